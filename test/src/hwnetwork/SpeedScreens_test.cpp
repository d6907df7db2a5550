// The speed screens as a person meets them: opened from the single-test list against a loopback
// maker server whose download sites serve at a set pace.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "../framework/FrameworkTest.h"
#include "LoopbackServer.h"
#include "PictureChecks.h"
#include "core/TestSpec.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hw/Location.h"
#include "hw/Telephony.h"
#include "hwtests/speed/CellularProTestViewController.h"
#include "hwtests/speed/WiFiProTestViewController.h"
#include "net/Reachability.h"
#include "os/Locale.h"
#include "os/Sandbox.h"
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

    // The configuration reply: the server's facts (a null one left out) and `sites` as
    // {name, path} on this server.
    void serveConfig(const std::vector<std::pair<std::string, std::string>>& sites,
                     const char* provider = "Loopback Net") {
        os::Value list = os::Value::array();
        for (const auto& [name, path] : sites)
            list.push_back({{"NAME", name}, {"URL", server.url(path)}, {"SIZE", kScreenFileBytes}});
        os::Value config = {{"IP", "203.0.113.9"}, {"SPEED_CONFIG", list}};
        if (provider) config["NETWORK_NAME"] = provider;
        server.route("GET", "/api/kvp_checkup/netspeed_cfg",
                     LoopbackServer::Reply::with(200, config.dump()));
    }

    // A site that fails its first `failures` requests, then serves at 400 KB/s.
    void serveFlaky(const std::string& path, int failures) {
        auto served = std::make_shared<std::atomic<int>>(0);
        server.route("GET", path, [served, failures](const LoopbackServer::Request&) {
            if ((*served)++ < failures)
                return LoopbackServer::Reply::with(500, "busy", "text/plain");
            return LoopbackServer::Reply::throttled(std::string(kScreenFileBytes, 'f'), 400 * 1024);
        });
    }

    // Waits until a download run has ended and its buttons show.
    void waitForRunEnd(const std::shared_ptr<WiFiProTestViewController>& screen) {
        ui::Tester tester(window);
        ASSERT_TRUE(os::RunLoop::main().runUntil(
            [&] {
                return screen->isMainObjectsInitialized() && !screen->engine().isDownloading() &&
                       tester.isVisible(*screen->bottomButton2());
            },
            300));
    }

    size_t configRequests() const {
        size_t n = 0;
        for (const auto& r : server.requests())
            if (r.path == "/api/kvp_checkup/netspeed_cfg") ++n;
        return n;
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

// The cellular test's device page and exam log: a success carries the carrier, the codes, the
// radio without its prefix and the place (empty while none is known); a failure only the four
// common keys; a provider the reply lacks is "-" on the page and in every entry.
TEST_F(SpeedScreenTest, CellularEntriesCarryTheCarrierRadioAndPlace) {
    struct Case {
        const char* what;
        const char* provider;  // null: the reply has none
        bool placeFound;
        const char* place;   // the location row at the end
        const char* logged;  // the entries' LOCATION
        const char* gps;
    };
    const Case cases[] = {
        {"a place and a provider", "Loopback Net", true, "Hsinchu", "Hsinchu",
         "24.800000,120.970000"},
        {"no place, no provider", nullptr, false, "-", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadPhone(nullptr);
        net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWWAN);
        device().telephony().setCarrier(hw::Carrier{"Kestrel Mobile", "466", "92", "tw"});
        // Reported as CTRadioAccessTechnologyLTE.
        device().telephony().setRadio(std::string("LTE"));
        auto& location = device().location();
        location.setServicesEnabled(true);
        location.setAuthorizationStatus(hw::AuthorizationStatus::AuthorizedWhenInUse);
        hw::Placemark place;
        place.coordinate = {24.8, 120.97};
        place.locality = "Hsinchu";
        location.setPlacemarks({place});
        location.setGeocoderFails(!c.placeFound);
        server.route("GET", "/gone.bin", LoopbackServer::Reply::with(404, "gone", "text/plain"));
        serveConfig({{"Fast", "/fast.bin"}, {"Gone", "/gone.bin"}}, c.provider);
        const size_t postsBefore = examLogsPosted().size();
        auto screen = open<CellularProTestViewController>(CheckTypeCellularPro);
        hw::Location fix;
        fix.coordinate = {24.8, 120.97};
        fix.horizontalAccuracy = 5;
        location.arriveAt(fix);
        waitForRunEnd(screen);
        EXPECT_EQ(screen->carrierNameLabel()->text(), "Kestrel Mobile");
        EXPECT_EQ(screen->radioTechLabel()->text(), "LTE");
        EXPECT_EQ(screen->locationNameLabel()->text(), c.place);
        EXPECT_EQ(screen->providerLabel()->text(), c.provider ? c.provider : "-");
        screen->closePressed();
        runFor(1);
        const auto logs = examLogsPosted();
        ASSERT_EQ(logs.size(), postsBefore + 1);
        const os::Value& log = logs.back();
        EXPECT_EQ(log["EXAM"], "speedcell");
        ASSERT_EQ(log["DATA"].size(), 2u);
        const os::Value& fast = log["DATA"][0];
        std::set<std::string> keys;
        for (const auto& [key, value] : fast.items()) keys.insert(key);
        EXPECT_EQ(keys, (std::set<std::string>{"NAME", "URL", "SPEED", "NETWORK_NAME", "MCCMNC",
                                               "CARRIER", "NETWORK_TYPE", "LOCATION", "GPS"}));
        EXPECT_EQ(fast["NAME"], "Fast");
        EXPECT_EQ(fast["URL"], server.url("/fast.bin"));
        EXPECT_TRUE(fast["SPEED"].is_number());
        EXPECT_EQ(fast["NETWORK_NAME"], c.provider ? c.provider : "-");
        EXPECT_EQ(fast["MCCMNC"], "46692");
        EXPECT_EQ(fast["CARRIER"], "Kestrel Mobile");
        EXPECT_EQ(fast["NETWORK_TYPE"], "LTE");
        EXPECT_EQ(fast["LOCATION"], c.logged);
        EXPECT_EQ(fast["GPS"], c.gps);
        EXPECT_EQ(log["DATA"][1], (os::Value{{"NAME", "Gone"},
                                             {"URL", server.url("/gone.bin")},
                                             {"SPEED", "NA"},
                                             {"NETWORK_NAME", c.provider ? c.provider : "-"}}));
    }
}

// A site that fails twice is started a third time and measured; a third failure shows "N/A"
// and logs "NA"; either way one entry per site.
TEST_F(SpeedScreenTest, ASiteFailsOnlyAfterItsThirdAttempt) {
    struct Case {
        int failures;
        bool measured;
    };
    for (const Case& c : {Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.failures);
        serveFlaky("/flaky.bin", c.failures);
        serveConfig({{"Flaky", "/flaky.bin"}});
        const size_t postsBefore = examLogsPosted().size();
        size_t attemptsBefore = 0;
        for (const auto& r : server.requests()) attemptsBefore += r.path == "/flaky.bin";
        auto screen = open<WiFiProTestViewController>(CheckTypeWiFiPro);
        waitForRunEnd(screen);
        ASSERT_EQ(screen->siteStatusLabels().size(), 1u);
        const std::string row = screen->siteStatusLabels()[0]->text();
        if (c.measured)
            EXPECT_NE(row.find("KB/s"), std::string::npos) << row;
        else
            EXPECT_EQ(row, "N/A");
        screen->closePressed();
        runFor(1);
        const auto logs = examLogsPosted();
        ASSERT_EQ(logs.size(), postsBefore + 1);
        ASSERT_EQ(logs.back()["DATA"].size(), 1u);
        EXPECT_EQ(logs.back()["DATA"][0]["SPEED"].is_number(), c.measured);
        size_t attempts = 0;
        for (const auto& r : server.requests()) attempts += r.path == "/flaky.bin";
        EXPECT_EQ(attempts - attemptsBefore, 3u);
    }
}

// Test again hides the buttons, clears the rows, asks the server for the device page again and
// downloads every site once more; the exam log then holds both runs.
TEST_F(SpeedScreenTest, TestAgainRunsEverySiteAgain) {
    auto screen = open<WiFiProTestViewController>(CheckTypeWiFiPro);
    waitForRunEnd(screen);
    ui::Tester tester(window);
    const size_t configsBefore = configRequests();
    ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_COMMON_TEST_AGAIN")));
    runFor(0.05);
    EXPECT_FALSE(tester.isVisible(*screen->bottomButton2()));
    EXPECT_TRUE(screen->engine().isDownloading());
    for (const auto& label : screen->siteStatusLabels())
        EXPECT_EQ(label->text().find("KB/s"), std::string::npos) << label->text();
    waitForRunEnd(screen);
    EXPECT_EQ(configRequests(), configsBefore + 1);
    EXPECT_EQ(screen->ipLabel()->text(), "203.0.113.9");
    EXPECT_EQ(screen->providerLabel()->text(), "Loopback Net");
    for (const auto& label : screen->siteStatusLabels())
        EXPECT_NE(label->text().find("KB/s"), std::string::npos) << label->text();
    complete(screen);
    const auto logs = examLogsPosted();
    ASSERT_EQ(logs.size(), 1u);
    ASSERT_EQ(logs[0]["DATA"].size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(logs[0]["DATA"][i]["NAME"], i % 2 == 0 ? "Fast" : "Slow");
        EXPECT_TRUE(logs[0]["DATA"][i]["SPEED"].is_number());
    }
}

// With location services off the single cellular test says so once it is on screen, and runs on
// when the person acknowledges it.
TEST_F(SpeedScreenTest, LocationServicesOffAreToldAndTheTestRunsOn) {
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWWAN);
    device().location().setServicesEnabled(false);
    auto screen = open<CellularProTestViewController>(CheckTypeCellularPro);
    runFor(0.5);
    ui::Tester tester(window);
    ASSERT_TRUE(tester.isAlertShowing()) << tester.screenText();
    EXPECT_EQ(tester.alertTitle(), CustomUtil::langStr("LOCALIZE_GPSTEST_NOT_ENABLED_ALERT_TITLE"));
    EXPECT_EQ(tester.alertMessage(),
              CustomUtil::langStr("LOCALIZE_GPSTEST_NOT_ENABLED_ALERT_CONTENT"));
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_OK")));
    runFor(0.5);
    EXPECT_FALSE(tester.isAlertShowing());
    EXPECT_FALSE(screen->hasEnded());
    waitForRunEnd(screen);
    EXPECT_EQ(screen->locationNameLabel()->text(), "-");
    complete(screen);
    ASSERT_FALSE(flow->reports.empty());
    EXPECT_EQ(flow->reports.back().score, CheckScorePassed);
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
    // Each site's name and progress, and the tabs, whole and in view.
    ui::Tester tester(window);
    EXPECT_EQ(kvtest::unseenTextReason(tester, "Fast"), "");
    EXPECT_EQ(kvtest::unseenTextReason(tester, "Slow"), "");
    EXPECT_EQ(kvtest::unseenReason(tester, *screen->siteStatusLabels()[0]), "");
    EXPECT_EQ(kvtest::unseenReason(tester, *screen->pageIndicator()), "");
    EXPECT_EQ(kvtest::unseenTextReason(
                  tester, CustomUtil::langStr("LOCALIZE_WIFI_PRO_PAGE_TITLE_DEVICE_INFO")),
              "");
    waitForRunEnd(screen);
    // Then the speeds and both buttons.
    for (const auto& label : screen->siteStatusLabels())
        EXPECT_EQ(kvtest::unseenReason(tester, *label), "");
    EXPECT_EQ(kvtest::unseenTextReason(tester, CustomUtil::langStr("LOCALIZE_COMMON_TEST_AGAIN")),
              "");
    EXPECT_EQ(kvtest::unseenReason(tester, *screen->bottomButton2()), "");
    complete(screen);
    EXPECT_FALSE(screen->isFailed());
}

}  // namespace
