// The speed screens as a person meets them: opened from the single-test list against a loopback
// maker server whose download sites serve at a set pace.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../framework/FrameworkTest.h"
#include "LoopbackServer.h"
#include "core/TestSpec.h"
#include "hw/Faults.h"
#include "hwtests/speed/CellularProTestViewController.h"
#include "hwtests/speed/WiFiProTestViewController.h"
#include "net/Reachability.h"
#include "os/Locale.h"
#include "simuser/SimulatedUser.h"
#include "simuser/Vocabulary.h"
#include "simuser/skills/NetworkTestSkill.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace {

using kvtest::LoopbackServer;

constexpr size_t kScreenFileBytes = 256 * 1024;

class SpeedScreenTest : public FrameworkTest {
  protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        CustomSetting::sharedInstance().setApiServerURL(server.url("/"));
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
        TestSpec::overwriteRule_object("kCheckRuleWiFiProSpeedStandard", 100);
        TestSpec::overwriteRule_object("kCheckRuleWWANProSpeedStandard", 100);
        const os::Value config = {
            {"IP", "203.0.113.9"},
            {"NETWORK_NAME", "Loopback Net"},
            {"SPEED_CONFIG",
             {{{"NAME", "Fast"}, {"URL", server.url("/fast.bin")}, {"SIZE", kScreenFileBytes}},
              {{"NAME", "Slow"}, {"URL", server.url("/slow.bin")}, {"SIZE", kScreenFileBytes}}}}};
        server.route("GET", "/api/kvp_checkup/netspeed_cfg",
                     LoopbackServer::Reply::with(200, config.dump()));
        server.route("GET", "/fast.bin", [](const LoopbackServer::Request&) {
            return LoopbackServer::Reply::throttled(std::string(kScreenFileBytes, 'f'), 400 * 1024);
        });
        server.route("GET", "/slow.bin", [](const LoopbackServer::Request&) {
            return LoopbackServer::Reply::throttled(std::string(kScreenFileBytes, 's'), 40 * 1024);
        });
        server.route("POST", "/api/kvp_device/log/upload",
                     LoopbackServer::Reply::with(200, R"({"RESULT": "TRUE"})"));
    }

    template <typename Screen>
    std::shared_ptr<Screen> open(CheckType type) {
        auto screen = std::make_shared<Screen>();
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        CustomSetting::sharedInstance().setTestingID(type);
        flow->presentViewController(screen, true);
        runFor(0.6);
        return screen;
    }

    // Waits for the run's end, then presses Complete.
    void complete(const std::shared_ptr<WiFiProTestViewController>& screen) {
        ui::Tester tester(window);
        ASSERT_TRUE(os::RunLoop::main().runUntil(
            [&] {
                return screen->isMainObjectsInitialized() && !screen->engine().isDownloading() &&
                       tester.isVisible(*screen->bottomButton2());
            },
            300));
        tester.tap(*screen->bottomButton2());
        runFor(1);
    }

    // Taps the notice's button.
    void acknowledge() {
        runFor(1);
        ui::Tester tester(window);
        ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND")))
            << tester.screenText();
        runFor(1);
    }

    // An iPhone 8 in English, with `deadRadio` ("wifi", "cellular") dead when given.
    void loadPhone(const char* deadRadio) {
        loadDevice("iphone-8");
        os::Locale::current().setPreferredLanguages({"en"});
        if (deadRadio) {
            hw::Fault dead;
            dead.dead = true;
            device().setFault(deadRadio, dead);
        }
    }

    // Embeds the screen in the one-tap page and lets a person with the network skill follow it
    // until it reports (two minutes at most); returns the lines of their journal about Wi-Fi.
    template <typename Screen>
    std::vector<std::string> followEmbedded(CheckType type) {
        auto screen = std::make_shared<Screen>();
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        screen->setIsOneTap(true);
        screen->view()->setFrame(flow->view()->bounds().insetBy(0, 80));
        flow->view()->addSubview(screen->view());
        settle();
        ui::Tester tester(window);
        simuser::SimulatedUser person(tester, *simuser::Vocabulary::forLanguage("en"));
        simuser::NetworkTestSkill skill;
        const size_t reportsBefore = flow->reports.size();
        for (int look = 0; look < 4 * 120 && flow->reports.size() == reportsBefore; ++look) {
            skill.answer(person);
            runFor(0.25);
        }
        screen->view()->removeFromSuperview();
        std::vector<std::string> switches;
        for (const auto& line : person.journal())
            if (line.find("Wi-Fi") != std::string::npos) switches.push_back(line);
        return switches;
    }

    std::vector<os::Value> examLogsPosted() const {
        std::vector<os::Value> out;
        for (const auto& r : server.requests())
            if (r.path == "/api/kvp_device/log/upload") out.push_back(os::parseJSON(r.body));
        return out;
    }

    LoopbackServer server;
};

// A site at 400 KB/s passes a 100 KB/s standard though another is slow; the page shows both
// speeds, the device page the server's facts, and the exam log goes out once.
TEST_F(SpeedScreenTest, WiFiSpeedPassesWhenASiteReachesTheStandard) {
    auto screen = open<WiFiProTestViewController>(CheckTypeWiFiPro);
    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] {
            return !screen->siteStatusLabels().empty() &&
                   screen->siteStatusLabels()[0]->text().find('%') != std::string::npos;
        },
        60));
    ASSERT_TRUE(
        window->snapshot().writePNG(kvtest::Environment::outputDir() / "speedtest-wifi-phone.png"));
    complete(screen);
    ASSERT_EQ(screen->siteStatusLabels().size(), 2u);
    // About 400 KB/s: the served rate, give or take the link's latency and the clock's steps.
    const double measured = std::stod(screen->siteStatusLabels()[0]->text());
    EXPECT_NEAR(measured, 400, 40) << screen->siteStatusLabels()[0]->text();
    EXPECT_NE(screen->siteStatusLabels()[1]->text().find("KB/s"), std::string::npos);
    EXPECT_EQ(screen->ipLabel()->text(), "203.0.113.9");
    EXPECT_EQ(screen->providerLabel()->text(), "Loopback Net");
    ASSERT_FALSE(flow->reports.empty());
    EXPECT_EQ(flow->reports.back().score, CheckScorePassed);
    const auto logs = examLogsPosted();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["EXAM"], "speedwifi");
    ASSERT_EQ(logs[0]["DATA"].size(), 2u);
    EXPECT_NEAR(logs[0]["DATA"][0]["SPEED"].get<double>(), 400, 40);
    EXPECT_NEAR(logs[0]["DATA"][1]["SPEED"].get<double>(), 40, 4);
    EXPECT_EQ(logs[0]["DATA"][0]["NETWORK_NAME"], "Loopback Net");
}

// The server may give the standard as {"DOWNLOAD": n}: 500 KB/s is more than either site reaches.
TEST_F(SpeedScreenTest, AStandardAboveEverySiteFails) {
    TestSpec::overwriteRule_object("kCheckRuleWiFiProSpeedStandard", {{"DOWNLOAD", 500}});
    auto screen = open<WiFiProTestViewController>(CheckTypeWiFiPro);
    complete(screen);
    EXPECT_TRUE(screen->isFailed());
    EXPECT_TRUE(screen->engine().reached(300));
    // The failure page says why, in front of the finished test.
    ui::Tester tester(window);
    const std::string text = tester.screenText();
    EXPECT_NE(text.find("below the standard of 500.00 KB/s"), std::string::npos) << text;
    ASSERT_TRUE(window->snapshot().writePNG(kvtest::Environment::outputDir() /
                                            "speedtest-wifi-failed-phone.png"));
    auto close = screen->failedCloseBtn();
    ASSERT_TRUE(close);
    const auto centre = close->convertRect(close->bounds(), window.get()).center();
    const auto hit = window->hitTest(centre, nullptr);
    EXPECT_TRUE(hit && (hit == close || hit->isDescendantOf(close.get()))) << text;
}

// A configuration listing more sites than a run tests keeps the first ones, one row each, and the
// work log says how many it listed.
TEST_F(SpeedScreenTest, ALongSiteListIsCutWithALineInTheLog) {
    os::Value sites = os::Value::array();
    for (int i = 0; i < 25; ++i)
        sites.push_back({{"NAME", "Site " + std::to_string(i)},
                         {"URL", server.url("/missing.bin")},
                         {"SIZE", kScreenFileBytes}});
    server.route("GET", "/api/kvp_checkup/netspeed_cfg",
                 LoopbackServer::Reply::with(200, os::Value({{"SPEED_CONFIG", sites}}).dump()));
    auto screen = open<WiFiProTestViewController>(CheckTypeWiFiPro);
    complete(screen);
    EXPECT_EQ(screen->engine().sites().size(), SpeedTestEngine::kMaxSites);
    EXPECT_EQ(screen->siteStatusLabels().size(), SpeedTestEngine::kMaxSites);
    const auto log = os::file::read(CustomSetting::sharedInstance().workLogPath());
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("The speed configuration lists 25 sites; only the first 20 are tested."),
              std::string::npos);
}

// The same sites through a slow Wi-Fi radio: no site reaches the standard. The failure view's
// close posts nothing more.
TEST_F(SpeedScreenTest, SlowWiFiRadioFailsTheSpeedTest) {
    hw::Fault slow;
    slow.bandwidthKBps = 30;
    device().setFault("wifi", slow);
    auto screen = open<WiFiProTestViewController>(CheckTypeWiFiPro);
    complete(screen);
    EXPECT_TRUE(screen->hasEnded());
    EXPECT_TRUE(screen->isFailed());
    EXPECT_FALSE(screen->engine().reached(100));
    ui::Tester(window).tap(*screen->failedCloseBtn());
    runFor(1);
    ASSERT_FALSE(flow->reports.empty());
    EXPECT_EQ(flow->reports.back().score, CheckScoreFailed);
    EXPECT_EQ(examLogsPosted().size(), 1u);
}

// A dead Wi-Fi radio leaves the phone on mobile data: the Wi-Fi test cannot start, while the
// cellular test measures over the cellular link. Losing the network mid-run cancels it.
TEST_F(SpeedScreenTest, NetworkConditions) {
    hw::Fault dead;
    dead.dead = true;
    device().setFault("wifi", dead);
    runFor(0.1);
    ASSERT_EQ(net::Reachability::shared().currentStatus(), net::NetworkStatus::ReachableViaWWAN);
    {
        auto screen = open<WiFiProTestViewController>(CheckTypeWiFiPro);
        acknowledge();
        EXPECT_TRUE(screen->hasEnded());
        EXPECT_FALSE(screen->isMainObjectsInitialized());
        EXPECT_TRUE(flow->reports.empty());  // closed without a score
    }
    auto cellular = open<CellularProTestViewController>(CheckTypeCellularPro);
    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] { return cellular->isMainObjectsInitialized() && cellular->engine().isDownloading(); },
        60));
    ASSERT_TRUE(window->snapshot().writePNG(kvtest::Environment::outputDir() /
                                            "speedtest-cellular-phone.png"));
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    runFor(0.5);
    acknowledge();
    EXPECT_TRUE(cellular->hasEnded());
    EXPECT_FALSE(cellular->engine().isDownloading());
}

// A person waits for the speeds and presses Complete, once, reading the screen in their language.
TEST_F(SpeedScreenTest, APersonPressesCompleteWhenTheSpeedsShow) {
    os::Locale::current().setPreferredLanguages({"de"});
    auto screen = open<WiFiProTestViewController>(CheckTypeWiFiPro);
    ui::Tester tester(window);
    simuser::SimulatedUser person(tester, *simuser::Vocabulary::forLanguage("de"));
    simuser::NetworkTestSkill skill;
    for (int look = 0; look < 480 && !screen->hasEnded(); ++look) {
        runFor(0.25);
        skill.answer(person);
    }
    ASSERT_TRUE(screen->hasEnded());
    EXPECT_TRUE(screen->isMainObjectsInitialized());
    EXPECT_FALSE(screen->engine().isDownloading()) << "pressed only once the run had ended";
    runFor(1);
    ASSERT_FALSE(flow->reports.empty());
    EXPECT_EQ(flow->reports.back().score, CheckScorePassed);
    ASSERT_EQ(person.journal().size(), 1u);
}

// In a one-tap run the screen sits in the runner's panel: the Wi-Fi test passes there; the
// cellular one on a phone that stays on Wi-Fi counts down on the HUD and after 10 s is skipped
// with what it waited for; the Wi-Fi one on a phone that stays on mobile data likewise.
TEST_F(SpeedScreenTest, InAOneTapRun) {
    auto embed = [&](std::shared_ptr<WiFiProTestViewController> screen, CheckType type) {
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        screen->setIsOneTap(true);
        screen->view()->setFrame(flow->view()->bounds());
        flow->view()->addSubview(screen->view());
        settle();
        return screen;
    };
    auto wifi = embed(std::make_shared<WiFiProTestViewController>(), CheckTypeWiFiPro);
    complete(wifi);
    ASSERT_FALSE(flow->reports.empty());
    EXPECT_EQ(flow->reports.back().kind, "passed");
    auto cellular = embed(std::make_shared<CellularProTestViewController>(), CheckTypeCellularPro);
    runFor(11);
    ASSERT_FALSE(flow->reports.empty());
    EXPECT_EQ(flow->reports.back().kind, "unavailable");
    EXPECT_EQ(flow->reports.back().reason,
              CustomUtil::langStr("LOCALIZE_WWAN_PRO_WARN_TURN_WIFI_OFF"));
    EXPECT_FALSE(cellular->isMainObjectsInitialized());
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWWAN);
    auto offWiFi = embed(std::make_shared<WiFiProTestViewController>(), CheckTypeWiFiPro);
    runFor(11);
    EXPECT_EQ(flow->reports.back().kind, "unavailable");
    EXPECT_EQ(flow->reports.back().reason,
              CustomUtil::langStr("LOCALIZE_WIFI_PRO_WARN_TURN_WIFI_ON"));
    EXPECT_FALSE(offWiFi->isMainObjectsInitialized());
}

// In a one-tap run a person asked for Wi-Fi switches it on and joins the network in reach, once,
// whether or not they had switched it off; a mobile data test's request left on a finished row
// asks nothing, so Wi-Fi stays on while the Wi-Fi test downloads. A dead Wi-Fi radio joins
// nothing: the test waits out its time and is skipped with what it waited for.
TEST_F(SpeedScreenTest, APersonAskedForWiFiJoinsTheNetworkInReach) {
    struct Case {
        const char* name;
        net::NetworkStatus before;
        bool deadRadio;
        bool staleRow;
        bool joins;  // the person switches Wi-Fi on
        const char* outcome;
        net::NetworkStatus after;
    };
    const Case cases[] = {
        {"on mobile data", net::NetworkStatus::ReachableViaWWAN, false, false, true, "passed",
         net::NetworkStatus::ReachableViaWiFi},
        {"a finished row asks for Wi-Fi off", net::NetworkStatus::ReachableViaWiFi, false, true,
         false, "passed", net::NetworkStatus::ReachableViaWiFi},
        {"no network and the row", net::NetworkStatus::NotReachable, false, true, true, "passed",
         net::NetworkStatus::ReachableViaWiFi},
        {"dead Wi-Fi radio", net::NetworkStatus::ReachableViaWWAN, true, false, true, "unavailable",
         net::NetworkStatus::ReachableViaWWAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadPhone(c.deadRadio ? "wifi" : nullptr);
        net::Reachability::shared().setStatus(c.before);
        runFor(0.1);
        if (c.staleRow) {
            auto row = std::make_shared<ui::Label>();
            row->setText(CustomUtil::langStr("LOCALIZE_WWAN_PRO_WARN_TURN_WIFI_OFF"));
            row->setFrame({10, 40, 360, 30});
            flow->view()->addSubview(row);
        }
        const size_t reportsBefore = flow->reports.size();
        const auto switches = followEmbedded<WiFiProTestViewController>(CheckTypeWiFiPro);
        ASSERT_GT(flow->reports.size(), reportsBefore);
        EXPECT_EQ(flow->reports.back().kind, c.outcome) << flow->reports.back().reason;
        EXPECT_EQ(net::Reachability::shared().currentStatus(), c.after);
        std::vector<std::string> expected;
        if (c.joins)
            expected.push_back(
                "switched Wi-Fi on and joined the network in reach, as the Wi-Fi test asked");
        EXPECT_EQ(switches, expected);
    }
}

// In a one-tap run a person asked for mobile data switches Wi-Fi off, once. A working cellular
// radio then carries the test to its pass; a dead one leaves the phone without any network, and
// the test is skipped for the mobile data that never came, not for a Wi-Fi already off.
TEST_F(SpeedScreenTest, APersonAskedForMobileDataSwitchesWiFiOff) {
    struct Case {
        const char* name;
        bool deadRadio;
        const char* outcome;
        const char* reasonKey;  // null: no reason
        net::NetworkStatus after;
    };
    const Case cases[] = {
        {"working radio", false, "passed", nullptr, net::NetworkStatus::ReachableViaWWAN},
        {"dead radio", true, "unavailable", "LOCALIZE_ONETAP_FAIL_CELLULAR",
         net::NetworkStatus::NotReachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadPhone(c.deadRadio ? "cellular" : nullptr);
        net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWiFi);
        runFor(0.1);
        const size_t reportsBefore = flow->reports.size();
        const auto switches = followEmbedded<CellularProTestViewController>(CheckTypeCellularPro);
        ASSERT_GT(flow->reports.size(), reportsBefore);
        EXPECT_EQ(flow->reports.back().kind, c.outcome) << flow->reports.back().reason;
        if (c.reasonKey) {
            EXPECT_EQ(flow->reports.back().reason, CustomUtil::langStr(c.reasonKey));
        }
        EXPECT_EQ(net::Reachability::shared().currentStatus(), c.after);
        EXPECT_EQ(switches,
                  std::vector<std::string>{"switched Wi-Fi off, as the mobile data test asked"});
    }
}

// The tablet's page, mid-run.
TEST_F(SpeedScreenTest, TabletPage) {
    loadDevice("ipad-air-wifi");
    ui::followDeviceScreen();
    makeWindow();
    CustomSetting::sharedInstance().setApiServerURL(server.url("/"));
    auto screen = open<WiFiProTestViewController>(CheckTypeWiFiPro);
    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] {
            return !screen->siteStatusLabels().empty() &&
                   screen->siteStatusLabels()[0]->text().find('%') != std::string::npos;
        },
        60));
    ASSERT_TRUE(window->snapshot().writePNG(kvtest::Environment::outputDir() /
                                            "speedtest-wifi-tablet.png"));
    complete(screen);
    EXPECT_FALSE(screen->isFailed());
}

}  // namespace
