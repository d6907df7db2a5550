// The Wi-Fi and cellular connection tests from the single-test list: the public address comes from
// loopback services that stand in for the outside ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "../framework/FrameworkTest.h"
#include "LoopbackServer.h"
#include "core/DBHelper.h"
#include "framework/CustomImageMaker.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hw/SystemInfo.h"
#include "hwtests/connection/CellularTestViewController.h"
#include "hwtests/connection/ConnectionProbe.h"
#include "hwtests/connection/ConnectionTexts.h"
#include "hwtests/connection/WiFiTestViewController.h"
#include "net/Reachability.h"
#include "os/Bundle.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "simuser/SimulatedUser.h"
#include "simuser/Vocabulary.h"
#include "simuser/skills/NetworkTestSkill.h"
#include "tester/Tester.h"

namespace {

using kvtest::LoopbackServer;

class ConnectionScreenTest : public FrameworkTest {
  protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        CustomSetting::initializeDatabase();
        os::Bundle::main().setConfigurationOverrides(
            {{"deployment",
              {{"publicAddressEchoURL", server.url("/echo")},
               {"publicAddressPageURL", server.url("/page")}}}});
        CustomSetting::sharedInstance().setNetworkTypeProvider([] {
            switch (net::Reachability::shared().currentStatus()) {
                case net::NetworkStatus::ReachableViaWiFi:
                    return 0;
                case net::NetworkStatus::ReachableViaWWAN:
                    return 2;
                default:
                    return -1;
            }
        });
        server.route("GET", "/echo", LoopbackServer::Reply::with(200, "oops", "text/plain"));
        server.route(
            "GET", "/page",
            LoopbackServer::Reply::with(
                200, "<html><body>\nHello\n<b>My IP Address: 203.0.113.7</b>\n</body></html>",
                "text/html"));
    }

    // The Wi-Fi or mobile data test presented full screen, not started, and its count of stages.
    std::pair<std::shared_ptr<ItemListTestViewController>, int32_t> present(CheckType type) {
        std::shared_ptr<ItemListTestViewController> screen;
        int32_t stages = 0;
        if (type == CheckTypeWiFi) {
            auto wifi = std::make_shared<WiFiTestViewController>();
            stages = wifi->stageCountForTests();
            screen = wifi;
        } else {
            auto cellular = std::make_shared<CellularTestViewController>();
            stages = cellular->stageCountForTests();
            screen = cellular;
        }
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        CustomSetting::sharedInstance().setTestingID(type);
        flow->presentViewController(screen, true);
        runFor(0.6);
        return {screen, stages};
    }

    template <typename Screen>
    std::shared_ptr<Screen> runScreen(CheckType type) {
        auto screen = std::make_shared<Screen>();
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        CustomSetting::sharedInstance().setTestingID(type);
        flow->presentViewController(screen, true);
        runFor(0.6);
        screen->startPressed();
        EXPECT_TRUE(os::RunLoop::main().runUntil(
            [&] { return screen->stage() == screen->stageCountForTests(); }, 60));
        return screen;
    }

    static std::string phoneInfo(const std::string& key) {
        auto statement =
            DBHelper::getInstance().rawQuery("SELECT value FROM phone_info WHERE key=?", {key});
        return statement.next() ? statement.columnText(0).value_or("") : std::string("(none)");
    }

    LoopbackServer server;
};

// The echo answers nonsense, so the report page gives the address; the Wi-Fi address is en0's.
TEST_F(ConnectionScreenTest, WiFiTestPassesWithAnAddress) {
    auto screen = runScreen<WiFiTestViewController>(CheckTypeWiFi);
    EXPECT_NE(screen->wifiIP(), "-");
    EXPECT_EQ(screen->pubIP(), "203.0.113.7");
    ASSERT_TRUE(window->snapshot().writePNG(kvtest::Environment::outputDir() /
                                            "connection-wifi-phone.png"));
    screen->endPressed();
    runFor(1);
    EXPECT_FALSE(screen->isFailed());
    EXPECT_EQ(phoneInfo("WIFI_IP"), screen->wifiIP());
}

// A dead radio fails its own test: the first START warns with what is missing and the test does
// not start; started again, the test waits for the radio to join and fails with what it measured
// (nothing joined), a score of its own. The other radio's test on the same phone passes.
TEST_F(ConnectionScreenTest, ADeadRadioFailsItsOwnTest) {
    struct Case {
        const char* radio;
        bool wifiSwitchedOff;  // by the person, as the cellular test asks
        CheckType dead, healthy;
        const char* warning;  // the notice the first START shows, if any
        const char* reason;
    };
    const Case cases[] = {
        {"wifi", false, CheckTypeWiFi, CheckTypeCellular, "LOCALIZE_WIFITEST_WARN",
         "LOCALIZE_ONETAP_FAIL_WIFI"},
        // Off Wi-Fi, nothing tells a data switch that is off from a dead radio: no notice that
        // data is off, the test measures at once.
        {"cellular", true, CheckTypeCellular, CheckTypeWiFi, nullptr,
         "LOCALIZE_ONETAP_FAIL_CELLULAR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        loadDevice("iphone-8");
        os::Locale::current().setPreferredLanguages({"en"});
        makeWindow();
        hw::Fault dead;
        dead.dead = true;
        device().setFault(c.radio, dead);
        ui::Tester tester(window);
        if (c.wifiSwitchedOff) tester.switchWiFi(false);
        runFor(0.2);
        const size_t reportsBefore = flow->reports.size();
        auto screen = present(c.dead).first;
        if (c.warning) {
            ASSERT_TRUE(tester.tap(*screen->nextBtnView()));
            runFor(0.5);
            EXPECT_EQ(tester.alertMessage(), CustomUtil::langStr(c.warning));
            ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND")));
            runFor(0.5);
            EXPECT_EQ(screen->stage(), ItemListTestViewController::kNotStarted);
        }
        // Started (again): no notice; the radio is given its 10 seconds to join, and no more.
        ASSERT_TRUE(tester.tap(*screen->nextBtnView()));
        runFor(9.6);
        EXPECT_FALSE(tester.isAlertShowing());
        EXPECT_FALSE(screen->isFailed()) << "failed before its time";
        runFor(0.6);
        EXPECT_TRUE(screen->isFailed());
        EXPECT_EQ(screen->failureReason(), CustomUtil::langStr(c.reason));
        screen->closePressed();
        runFor(1);
        ASSERT_EQ(flow->reports.size(), reportsBefore + 1);
        EXPECT_EQ(flow->reports.back().score, CheckScoreFailed);
        flow->reports.clear();

        if (c.wifiSwitchedOff) tester.switchWiFi(true);
        runFor(0.2);
        const auto opened = present(c.healthy);
        const auto healthy = opened.first;
        const int32_t last = opened.second;
        ASSERT_TRUE(tester.tap(*healthy->nextBtnView()));
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return healthy->stage() == last; }, 60));
        ASSERT_TRUE(tester.tap(*healthy->nextBtnView()));
        runFor(1);
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports.back().score, CheckScorePassed);
        // The healthy radio's address is stored: the public one over mobile data.
        if (c.healthy == CheckTypeCellular) {
            EXPECT_EQ(phoneInfo("CELLULAR_IP"), "203.0.113.7");
        } else {
            EXPECT_TRUE(std::regex_match(phoneInfo("WIFI_IP"), std::regex(R"(\d+\.\d+\.\d+\.\d+)")))
                << phoneInfo("WIFI_IP");
        }
    }
}

// Start pressed as soon as the screen is up: the Wi-Fi test off Wi-Fi warns and does not run;
// the cellular test on mobile data runs.
TEST_F(ConnectionScreenTest, AStartPressedAtOnceKnowsTheNetwork) {
    ui::Tester(window).switchWiFi(false);
    runFor(0.2);
    ASSERT_EQ(net::Reachability::shared().currentStatus(), net::NetworkStatus::ReachableViaWWAN);
    auto wifi = std::make_shared<WiFiTestViewController>();
    wifi->setTestId(CheckTypeWiFi);
    wifi->setTestViewControllerDelegate(flow);
    flow->presentViewController(wifi, false);
    wifi->startPressed();
    runFor(1);
    EXPECT_EQ(wifi->stage(), ItemListTestViewController::kNotStarted);
    flow->dismissViewControllerAnimated(false);
    runFor(1);

    auto cellular = std::make_shared<CellularTestViewController>();
    cellular->setTestId(CheckTypeCellular);
    cellular->setTestViewControllerDelegate(flow);
    flow->presentViewController(cellular, false);
    cellular->startPressed();
    runFor(1);
    EXPECT_NE(cellular->stage(), ItemListTestViewController::kNotStarted);
}

// Each row of a connection test shows what its stage found, with its mark: the addresses, or "-"
// and the partial mark when no service gave one. A service that answers only after the stage's
// second is waited for.
TEST_F(ConnectionScreenTest, EachRowShowsWhatItsStageFoundWithItsMark) {
    const std::string page =
        "<html><body>\nHello\n<b>My IP Address: 203.0.113.7</b>\n</body></html>";
    struct Case {
        bool cellular;
        std::string page;
        double bytesPerSecond;  // the page's pace on the clock (0: at once)
        const char* publicAddress;
    };
    const Case cases[] = {
        {false, page, 0, "203.0.113.7"},
        {false, page, 20, "203.0.113.7"},
        {false, "<html><body>Hello</body></html>", 0, "-"},
        {true, page, 0, "203.0.113.7"},
        {true, page, 20, "203.0.113.7"},
        {true, "<html><body>Hello</body></html>", 0, "-"},
    };
    const gfx::Image passed = CustomImageMaker::imageWithCheckScore(CheckScorePassed);
    const gfx::Image partly = CustomImageMaker::imageWithCheckScore(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.cellular ? "cellular " : "wifi ") << c.bytesPerSecond
                                        << " " << c.publicAddress);
        server.route("GET", "/page",
                     c.bytesPerSecond > 0
                         ? LoopbackServer::Reply::throttled(c.page, c.bytesPerSecond)
                         : LoopbackServer::Reply::with(200, c.page, "text/html"));
        ui::Tester tester(window);
        tester.switchWiFi(!c.cellular);
        runFor(0.2);
        std::shared_ptr<TestViewController> screen;
        std::vector<std::string> rows;
        const std::string errorsRow = ConnectionTexts::itemWithValue(
            c.cellular ? "LOCALIZE_CELLULARTEST" : "LOCALIZE_WIFITEST", c.cellular ? 3 : 4,
            CustomUtil::langStr(c.cellular ? "LOCALIZE_CELLULARTEST_ITEM03_NORMAL"
                                           : "LOCALIZE_WIFITEST_ITEM04_NORMAL"));
        std::vector<const gfx::Image*> marks;
        if (c.cellular) {
            auto cellular = runScreen<CellularTestViewController>(CheckTypeCellular);
            rows = {CustomUtil::langStr("LOCALIZE_CELLULARTEST_ITEM01"),
                    ConnectionTexts::itemWithValue("LOCALIZE_CELLULARTEST", 2, c.publicAddress),
                    errorsRow};
            marks = {&passed, c.publicAddress == std::string("-") ? &partly : &passed, &passed};
            screen = cellular;
        } else {
            auto wifi = runScreen<WiFiTestViewController>(CheckTypeWiFi);
            ASSERT_NE(wifi->wifiIP(), "-");
            rows = {CustomUtil::langStr("LOCALIZE_WIFITEST_ITEM01"),
                    ConnectionTexts::itemWithValue("LOCALIZE_WIFITEST", 2, wifi->wifiIP()),
                    ConnectionTexts::itemWithValue("LOCALIZE_WIFITEST", 3, c.publicAddress),
                    errorsRow};
            marks = {&passed, &passed, c.publicAddress == std::string("-") ? &partly : &passed,
                     &passed};
            screen = wifi;
        }
        runFor(0.5);
        // The rows, one under the other in the stages' order; no row is left without its value.
        const std::vector<std::string> texts = tester.visibleTexts();
        for (int item = 2; item <= (c.cellular ? 3 : 4); ++item) {
            const std::string bare = CustomUtil::langStr(os::format(
                c.cellular ? "LOCALIZE_CELLULARTEST_ITEM%02d" : "LOCALIZE_WIFITEST_ITEM%02d",
                static_cast<int64_t>(item)));
            EXPECT_EQ(std::find(texts.begin(), texts.end(), bare), texts.end()) << bare;
        }
        auto at = texts.begin();
        for (const std::string& row : rows) {
            at = std::find(at, texts.end(), row);
            EXPECT_NE(at, texts.end()) << row << "\n" << tester.screenText();
            if (at == texts.end()) break;
        }
        for (size_t i = 0; i < marks.size(); ++i) {
            const auto& mark = screen->itemResultImg(i);
            ASSERT_TRUE(mark) << i;
            EXPECT_TRUE(tester.isVisible(*mark)) << i;
            // The same picture, drawn again or not.
            EXPECT_TRUE(mark->image().pngData() == marks[i]->pngData()) << "row " << i;
        }
        flow->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

// On Wi-Fi without an address of its own the phone reaches nothing: the Wi-Fi address and the
// public address read "-" with the partial mark, no service is asked, and Done fails the test. So
// it is when the system cannot list the interfaces at all.
TEST_F(ConnectionScreenTest, WithoutAWiFiAddressTheTestFails) {
    for (const bool listFails : {false, true}) {
        SCOPED_TRACE(listFails ? "the list cannot be read" : "no address on en0");
        auto interfaces = hw::Device::current().profile().network.interfaces;
        for (auto& spec : interfaces)
            if (spec.name == "en0") spec.ipv4.reset();
        if (!listFails) hw::Device::current().system().setInterfaces(interfaces);
        hw::Device::current().system().setInterfaceListFails(listFails);
        auto screen = runScreen<WiFiTestViewController>(CheckTypeWiFi);
        runFor(0.5);
        ui::Tester tester(window);
        const std::string shown = tester.screenText();
        for (int item : {2, 3})
            EXPECT_NE(shown.find(ConnectionTexts::itemWithValue("LOCALIZE_WIFITEST", item, "-")),
                      std::string::npos)
                << item << "\n"
                << shown;
        const gfx::Image partly = CustomImageMaker::imageWithCheckScore(60);
        for (size_t row : {1, 2})
            EXPECT_TRUE(screen->itemResultImg(row)->image().pngData() == partly.pngData()) << row;
        EXPECT_TRUE(server.requests().empty());
        ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_DONE")));
        runFor(1);
        EXPECT_TRUE(screen->isFailed());
        EXPECT_EQ(phoneInfo("WIFI_IP"), "-");
        screen->closePressed();
        runFor(1);
        flow->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

// Mobile data switched on but no network to reach (no signal): the test runs, its public address
// reads "-" with the partial mark, no service is asked, and Done fails the test.
TEST_F(ConnectionScreenTest, WithMobileDataOnButNoNetworkTheCellularTestFails) {
    ui::Tester tester(window);
    tester.switchWiFi(false);
    runFor(0.2);
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    runFor(0.2);
    auto screen = runScreen<CellularTestViewController>(CheckTypeCellular);
    runFor(0.5);
    const std::string shown = tester.screenText();
    EXPECT_NE(shown.find(ConnectionTexts::itemWithValue("LOCALIZE_CELLULARTEST", 2, "-")),
              std::string::npos)
        << shown;
    EXPECT_TRUE(screen->itemResultImg(1)->image().pngData() ==
                CustomImageMaker::imageWithCheckScore(60).pngData());
    EXPECT_TRUE(server.requests().empty());
    ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_DONE")));
    runFor(1);
    EXPECT_TRUE(screen->isFailed());
}

// The connection drops just after the start, while the first stage's second runs: the public
// address is asked when its stage comes, over no network, so it reads "-" with the partial mark
// and no service hears anything; the Wi-Fi test still passes on its own address, the mobile data
// test fails (a lost connection is the radio's, not a silent service). Back before the address's
// stage, the address is found and both pass.
TEST_F(ConnectionScreenTest, AConnectionThatDropsOrComesBackDuringAStage) {
    struct Case {
        bool cellular;
        double backAfter;  // seconds after the drop; 0: not back before the end
        const char* publicAddress;
        bool failed;
    };
    const Case cases[] = {
        {false, 0, "-", false},
        {false, 1.5, "203.0.113.7", false},
        {true, 0, "-", true},
        {true, 0.5, "203.0.113.7", false},
    };
    const gfx::Image passed = CustomImageMaker::imageWithCheckScore(CheckScorePassed);
    const gfx::Image partly = CustomImageMaker::imageWithCheckScore(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.cellular ? "cellular" : "wifi") << ", back after " << c.backAfter);
        ui::Tester tester(window);
        tester.switchWiFi(!c.cellular);
        runFor(0.2);
        const net::NetworkStatus connected = net::Reachability::shared().currentStatus();
        ASSERT_NE(connected, net::NetworkStatus::NotReachable);
        const size_t heard = server.requests().size();
        const size_t reportsBefore = flow->reports.size();
        const auto presented = present(c.cellular ? CheckTypeCellular : CheckTypeWiFi);
        const std::shared_ptr<ItemListTestViewController> screen = presented.first;
        ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")));
        runFor(0.1);
        ASSERT_EQ(screen->stage(), 0);
        net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
        if (c.backAfter > 0) {
            runFor(c.backAfter);
            net::Reachability::shared().setStatus(connected);
        }
        ASSERT_TRUE(
            os::RunLoop::main().runUntil([&] { return screen->stage() == presented.second; }, 60));
        runFor(0.2);
        const std::string shown = tester.screenText();
        const size_t row = c.cellular ? 2 : 3;
        EXPECT_NE(shown.find(ConnectionTexts::itemWithValue(
                      c.cellular ? "LOCALIZE_CELLULARTEST" : "LOCALIZE_WIFITEST",
                      static_cast<int>(row), c.publicAddress)),
                  std::string::npos)
            << shown;
        EXPECT_TRUE(screen->itemResultImg(row - 1)->image().pngData() ==
                    (c.publicAddress == std::string("-") ? partly : passed).pngData());
        EXPECT_EQ(server.requests().size() > heard, c.backAfter > 0);
        ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_DONE")));
        runFor(1);
        EXPECT_EQ(screen->isFailed(), c.failed);
        if (c.failed) {
            screen->closePressed();
            runFor(1);
        }
        ASSERT_EQ(flow->reports.size(), reportsBefore + 1) << "an end with its score";
        EXPECT_EQ(flow->reports.back().score, c.failed ? CheckScoreFailed : CheckScorePassed);
        flow->dismissViewControllerAnimated(false);
        runFor(1);
        net::Reachability::shared().setStatus(connected);
    }
}

// Transmission errors counted while a test runs: up to its radio's limit they read as normal on
// the screen, one more is too many (Wi-Fi allows 5000, cellular 10). Errors from before the test
// do not count; counters that did not move read as none, and counters that went back (reset while
// the test ran) count from zero, never as a wrap.
TEST_F(ConnectionScreenTest, ErrorsDuringTheTestReadAsNormalUpToTheRadiosLimit) {
    struct Case {
        bool cellular;
        uint64_t before, after;  // the radio's error total at the start and at the end
        bool normal;
    };
    for (const Case& c :
         {Case{false, 40000, 45000, true}, Case{false, 0, 5001, false}, Case{false, 0, 0, true},
          Case{false, 40000, 40000, true}, Case{false, 40000, 5000, true},
          Case{false, 40000, 5001, false}, Case{true, 900, 910, true}, Case{true, 0, 11, false},
          Case{true, 0, 0, true}, Case{true, 900, 900, true}, Case{true, 900, 10, true},
          Case{true, 900, 11, false}}) {
        SCOPED_TRACE(testing::Message()
                     << (c.cellular ? "cellular " : "wifi ") << c.before << " -> " << c.after);
        const char* prefix = c.cellular ? "pdp_ip" : "en";
        // The radio's errors, in and out, on its first interface; the other radio's interfaces
        // count a great many of their own, which are not this test's.
        auto setErrors = [prefix](uint64_t errors) {
            auto interfaces = hw::Device::current().profile().network.interfaces;
            bool first = true;
            for (auto& spec : interfaces) {
                const bool ours = spec.name.rfind(prefix, 0) == 0;
                const uint64_t count = ours ? (first ? errors : 0) : 7000 + errors;
                // In and out both count, unevenly.
                spec.errorsIn = count - count / 4;
                spec.errorsOut = count / 4;
                if (ours) first = false;
            }
            hw::Device::current().system().setInterfaces(interfaces);
        };
        setErrors(c.before);
        ui::Tester tester(window);
        tester.switchWiFi(!c.cellular);
        runFor(0.2);
        const auto presented = present(c.cellular ? CheckTypeCellular : CheckTypeWiFi);
        const std::shared_ptr<ItemListTestViewController> screen = presented.first;
        const int32_t stages = presented.second;
        ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START")));
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return screen->stage() >= 1; }, 60));
        setErrors(c.after);
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return screen->stage() == stages; }, 60));
        runFor(0.2);
        const std::string key =
            c.cellular ? "LOCALIZE_CELLULARTEST_ITEM03" : "LOCALIZE_WIFITEST_ITEM04";
        const std::string shown = tester.screenText();
        EXPECT_NE(shown.find(CustomUtil::langStr(key + (c.normal ? "_NORMAL" : "_ERROR"))),
                  std::string::npos)
            << shown;
        EXPECT_EQ(shown.find(CustomUtil::langStr(key + (c.normal ? "_ERROR" : "_NORMAL"))),
                  std::string::npos)
            << shown;
        // The row's mark: passed, or failed when there were too many.
        const auto& mark = screen->itemResultImg(c.cellular ? 2 : 3);
        ASSERT_TRUE(mark);
        EXPECT_TRUE(mark->image().pngData() == CustomImageMaker::imageWithCheckScore(
                                                   c.normal ? CheckScorePassed : CheckScoreFailed)
                                                   .pngData());
        flow->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

TEST(ConnectionProbeTest, AddressesAndCounters) {
    EXPECT_EQ(ConnectionProbe::addressFromEcho(" 198.51.100.4\n"), "198.51.100.4");
    EXPECT_FALSE(ConnectionProbe::addressFromEcho("abcdefgh"));
    EXPECT_FALSE(ConnectionProbe::addressFromEcho("999.1.1.1"));
    EXPECT_FALSE(ConnectionProbe::addressFromPage("My IP Address: 256.0.0.1"));
    EXPECT_EQ(ConnectionProbe::addressFromPage("Hi\nMy IP Address: 203.0.113.7\n"), "203.0.113.7");
    EXPECT_EQ(ConnectionProbe::errorsSince(10, 5010), 5000u);
    // Counters that were reset count from zero, never wrap.
    EXPECT_EQ(ConnectionProbe::errorsSince(4000000000u, 12), 12u);
}

// The addresses the Wi-Fi test shows, at the edges of their length: the shortest (7 characters)
// and the longest (15) dotted addresses are shown and pass; one a character short of an address,
// a number past 255 or with a leading zero is no address, "-" on the screen, and fails the test.
TEST_F(ConnectionScreenTest, AddressesAreShownFromTheShortestToTheLongest) {
    struct Case {
        const char* wifi;  // en0's address as the system lists it
        const char* echo;  // what the echo service answers
        const char *shownWiFi, *shownPublic;
    };
    const Case cases[] = {
        {"1.2.3.4", "255.255.255.255", "1.2.3.4", "255.255.255.255"},
        {"255.255.255.254", "0.0.0.0\n", "255.255.255.254", "0.0.0.0"},
        // An echo that is no address: the report page's address is taken.
        {"255.255.255.255", "1.2.3.", "255.255.255.255", "203.0.113.7"},
        {"1.2.3.4", "01.2.3.4", "1.2.3.4", "203.0.113.7"},
        {"1.2.3.4", "1.2.3.4.5", "1.2.3.4", "203.0.113.7"},
        {"1.2.3.", "1.2.3.4", "-", "-"},
        {"10.0.0.256", "1.2.3.4", "-", "-"},
        {"01.2.3.4", "1.2.3.4", "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wifi << " / " << c.echo);
        auto interfaces = hw::Device::current().profile().network.interfaces;
        for (auto& spec : interfaces)
            if (spec.name == "en0") spec.ipv4 = c.wifi;
        hw::Device::current().system().setInterfaces(interfaces);
        server.route("GET", "/echo", LoopbackServer::Reply::with(200, c.echo, "text/plain"));
        auto screen = runScreen<WiFiTestViewController>(CheckTypeWiFi);
        runFor(0.5);
        ui::Tester tester(window);
        const std::string shown = tester.screenText();
        EXPECT_NE(shown.find(ConnectionTexts::itemWithValue("LOCALIZE_WIFITEST", 2, c.shownWiFi)),
                  std::string::npos)
            << shown;
        EXPECT_NE(shown.find(ConnectionTexts::itemWithValue("LOCALIZE_WIFITEST", 3, c.shownPublic)),
                  std::string::npos)
            << shown;
        ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_DONE")));
        runFor(1);
        EXPECT_EQ(screen->isFailed(), std::string(c.shownWiFi) == "-");
        EXPECT_EQ(phoneInfo("WIFI_IP"), c.shownWiFi);
        flow->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

// The public address services are read to a size: the echo's answer up to 4 KB, the report
// page up to 256 KB. An echo one byte longer is passed over for the page; a page one byte longer
// gives no address, "-" on the screen.
TEST_F(ConnectionScreenTest, ThePublicAddressIsReadFromAnswersUpToTheirSize) {
    constexpr size_t kEcho = 4096, kPage = 256 * 1024;
    const std::string line = "\nMy IP Address: 198.51.100.9\n";
    // The echo's address, padded with blanks to `size` bytes.
    const auto echoOf = [](size_t size) {
        const std::string address = "192.0.2.1";
        return address + std::string(size - address.size(), ' ');
    };
    // The page's address line after a paragraph of `size` bytes in all.
    const auto pageOf = [&line](size_t size) {
        return "<p>" + std::string(size - line.size() - 7, 'x') + "</p>" + line;
    };
    struct Case {
        std::string echo, page;
        const char* shown;
    };
    const Case cases[] = {
        {echoOf(kEcho), pageOf(kPage), "192.0.2.1"},
        {echoOf(kEcho + 1), pageOf(kPage), "198.51.100.9"},
        {"oops", pageOf(kPage + 1), "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.echo.size() << " / " << c.page.size());
        server.route("GET", "/echo", LoopbackServer::Reply::with(200, c.echo, "text/plain"));
        server.route("GET", "/page", LoopbackServer::Reply::with(200, c.page, "text/html"));
        auto screen = runScreen<WiFiTestViewController>(CheckTypeWiFi);
        runFor(0.5);
        ui::Tester tester(window);
        const std::string shown = tester.screenText();
        EXPECT_NE(shown.find(ConnectionTexts::itemWithValue("LOCALIZE_WIFITEST", 3, c.shown)),
                  std::string::npos)
            << shown;
        ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_DONE")));
        runFor(1);
        flow->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

// A person opens each connection test and switches Wi-Fi as it asks. A working radio then
// carries the test to its end; a dead one joins nothing once the person has done as asked and
// started again, and the test fails with what it measured.
TEST_F(ConnectionScreenTest, ATestWhoseRadioWillNotComeFailsOnceThePersonDidAsAsked) {
    // Public address services that answer nothing useful, and how the test names them.
    struct Silent {
        LoopbackServer::Reply echo, page;
        const char* named;
    };
    // A busy echo's answer and a gone page read like addresses, and are still no answer.
    const Silent busy{
        LoopbackServer::Reply::with(503, "198.51.100.1", "text/plain"),
        LoopbackServer::Reply::with(404, "\nMy IP Address: 198.51.100.2\n", "text/html"),
        "127.0.0.1 (status 503), 127.0.0.1 (status 404)"};
    // Both answer, with no address in what they say.
    const Silent addressless{LoopbackServer::Reply::with(200, "oops", "text/plain"),
                             LoopbackServer::Reply::with(299, "<p>No address</p>", "text/html"),
                             "127.0.0.1 (no address in its answer), 127.0.0.1 (no address on "
                             "the page)"};
    struct Case {
        const char* name;
        CheckType type;
        net::NetworkStatus before;
        const char* deadPart;                    // null: all radios work
        const char* failureKey;                  // null: the test runs to its end and passes
        const char* switchedLine;                // the person's switch, in the journal
        bool startedFirst = false;               // Start was pressed before the person first looked
        const Silent* servicesSilent = nullptr;  // null: the services give the address
    };
    const Case cases[] = {
        {"Wi-Fi test, working radio", CheckTypeWiFi, net::NetworkStatus::ReachableViaWWAN, nullptr,
         nullptr, "switched Wi-Fi on and joined the network in reach, as the Wi-Fi test asked"},
        {"Wi-Fi test, dead radio", CheckTypeWiFi, net::NetworkStatus::ReachableViaWWAN, "wifi",
         "LOCALIZE_ONETAP_FAIL_WIFI",
         "switched Wi-Fi on and joined the network in reach, as the Wi-Fi test asked"},
        {"cellular test, working radio", CheckTypeCellular, net::NetworkStatus::ReachableViaWiFi,
         nullptr, nullptr, "switched Wi-Fi off, as the mobile data test asked"},
        {"cellular test, dead radio", CheckTypeCellular, net::NetworkStatus::ReachableViaWiFi,
         "cellular", "LOCALIZE_ONETAP_FAIL_CELLULAR",
         "switched Wi-Fi off, as the mobile data test asked"},
        // They switch at the sight of the warning, then read it in its alert: the same warning,
        // not a second one.
        {"Wi-Fi test started before a look, working radio", CheckTypeWiFi,
         net::NetworkStatus::ReachableViaWWAN, nullptr, nullptr,
         "switched Wi-Fi on and joined the network in reach, as the Wi-Fi test asked", true},
        {"Wi-Fi test started before a look, dead radio", CheckTypeWiFi,
         net::NetworkStatus::ReachableViaWWAN, "wifi", "LOCALIZE_ONETAP_FAIL_WIFI",
         "switched Wi-Fi on and joined the network in reach, as the Wi-Fi test asked", true},
        // Address services that do not answer over working mobile data are no fault of the
        // radio: the test ends without a score, naming them, and that is the person's reason.
        {"cellular test, silent address services", CheckTypeCellular,
         net::NetworkStatus::ReachableViaWiFi, nullptr, nullptr,
         "switched Wi-Fi off, as the mobile data test asked", false, &busy},
        {"cellular test, address services that answer without an address", CheckTypeCellular,
         net::NetworkStatus::ReachableViaWiFi, nullptr, nullptr,
         "switched Wi-Fi off, as the mobile data test asked", false, &addressless},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.servicesSilent) {
            server.route("GET", "/echo", c.servicesSilent->echo);
            server.route("GET", "/page", c.servicesSilent->page);
        }
        loadDevice("iphone-8");
        os::Locale::current().setPreferredLanguages({"en"});
        if (c.deadPart) {
            hw::Fault dead;
            dead.dead = true;
            device().setFault(c.deadPart, dead);
        }
        net::Reachability::shared().setStatus(c.before);
        runFor(0.2);
        std::shared_ptr<ItemListTestViewController> screen;
        if (c.type == CheckTypeWiFi)
            screen = std::make_shared<WiFiTestViewController>();
        else
            screen = std::make_shared<CellularTestViewController>();
        screen->setTestId(c.type);
        screen->setTestViewControllerDelegate(flow);
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        CustomSetting::sharedInstance().setTestingID(c.type);
        const size_t reportsBefore = flow->reports.size();
        flow->presentViewController(screen, true);
        runFor(0.6);

        ui::Tester tester(window);
        simuser::SimulatedUser person(tester, *simuser::Vocabulary::forLanguage("en"));
        simuser::NetworkTestSkill skill;
        if (c.startedFirst) {
            // Their first look finds the warning up.
            screen->startPressed();
            runFor(0.5);
            ASSERT_TRUE(tester.isAlertShowing());
            skill.answer(person);
        }
        // The person's looks: an alert is read and its one button pressed, then the screen.
        for (int look = 0; look < 4 * 60 && flow->presentedViewController(); ++look) {
            if (tester.isAlertShowing()) {
                skill.readAlert(person);
                ASSERT_TRUE(tester.tapAlertAction(tester.alertActionTitles().front()));
                runFor(1);
            }
            skill.answer(person);
            // The failure's page: read, and closed with its button, as from the list.
            if (screen->isFailed() &&
                tester.tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_FAILED_CLOSE")))
                runFor(1);
            runFor(0.25);
        }
        ASSERT_FALSE(flow->presentedViewController()) << "the test is still up";
        const auto& journal = person.journal();
        EXPECT_NE(std::find(journal.begin(), journal.end(), c.switchedLine), journal.end());
        if (c.servicesSilent) {
            EXPECT_EQ(flow->reports.size(), reportsBefore) << "closed without a score";
            EXPECT_EQ(person.closedWhy(),
                      os::format(CustomUtil::langStr("LOCALIZE_CELLULARTEST_SERVICES_SILENT"),
                                 c.servicesSilent->named));
            continue;
        }
        ASSERT_EQ(flow->reports.size(), reportsBefore + 1);
        if (!c.failureKey) {
            EXPECT_EQ(flow->reports.back().score, CheckScorePassed);
            continue;
        }
        EXPECT_EQ(flow->reports.back().score, CheckScoreFailed);
        EXPECT_EQ(screen->failureReason(), CustomUtil::langStr(c.failureKey));
        EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                                [](const std::string& line) {
                                    return line.find("closed the test") != std::string::npos;
                                }),
                  0)
            << "nothing left to close on a failed test";
    }
}

}  // namespace
