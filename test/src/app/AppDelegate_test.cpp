// The launch sequence, the tab it starts on, the network type, the life-cycle handlers and opened
// push notifications and the partner accounts' gate it installs, on a scripted device and
// transport.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "LaunchFixture.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "flows/CheckFlowHooks.h"
#include "flows/home/CheckNewViewController.h"
#include "framework/TestViewController.h"
#include "gfx/Context.h"
#include "hw/Device.h"
#include "net/Reachability.h"
#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "os/UserDefaults.h"
#include "partner/TarnexLoginController.h"
#include "server/CustomSettingLogSenderDelegate.h"
#include "server/MCLogSender.h"
#include "services/Analytics.h"
#include "services/FacebookLogin.h"
#include "services/GoogleSignIn.h"
#include "services/PushClient.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/HUDView.h"
#include "tester/Tester.h"
#include "ui/NavigationController.h"
#include "ui/PageControl.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace {

using kvtest::LaunchTest;

// Reads one stored setting by its key, which is bound as a parameter rather than pasted into the
// SQL. A key without a row gives nullopt, so a caller can tell a setting that was not written from
// one written as an empty text: the first-launch test asks has_value() and empty() separately.
std::optional<std::string> appConfig(const std::string& key) {
    DBStatement row =
        DBHelper::getInstance().rawQuery("SELECT value FROM app_config WHERE key=?", {key});
    if (!row.next()) return std::nullopt;
    return row.columnText(0);
}

// Returns the first column of the query's first row as an integer, so it serves for a COUNT(*) and
// for a single score alike. A query without a row gives -1, which fails the "greater than 0"
// checks and also differs from the scores expected here, 0 included.
int64_t count(const std::string& sql) {
    DBStatement row = DBHelper::getInstance().rawQuery(sql);
    return row.next() ? row.columnInt(0) : -1;
}

TEST_F(LaunchTest, FirstLaunchRunsTheWholeSequence) {
    auto& app = launch();
    // The results are read after one second of test time, when the configuration request has been
    // answered; the kConfigDone status checked further down depends on that answer.
    runFor(1);

    // Window and shell.
    auto window = app.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(window->backgroundColor(), gfx::Color::white());
    EXPECT_EQ(window->overrideUserInterfaceStyle(), ui::UserInterfaceStyle::Light);
    EXPECT_TRUE(std::dynamic_pointer_cast<CustomTabBarContainer>(window->rootViewController()));
    EXPECT_EQ(AppDelegate::getShareValue(), delegate);

    // Database: first launch set-up, device facts, launch time, catalogue.
    EXPECT_EQ(app.databaseMigration(), AppDelegate::DatabaseMigration::FirstLaunch);
    EXPECT_GT(count("SELECT COUNT(*) FROM phone_info"), 0);
    EXPECT_TRUE(appConfig("APP_LAST_LAUNCH_TIMESTAMP").has_value());
    EXPECT_FALSE(appConfig("APP_LAST_LAUNCH_TIMESTAMP")->empty());
    EXPECT_GT(count("SELECT COUNT(*) FROM checkup WHERE isEnabled=1"), 0);

    // Both records posted before the first configuration request, which was answered.
    std::vector<std::string> launchRequests;
    // Query strings are cut off, as the comparison fixes just the method and the path. An address
    // without '?' stays whole: find() gives npos and substr(0, npos) takes the entire text. The
    // shell's request is left out because it would upset the exact comparison below.
    for (const auto& request : transport->requests()) {
        if (request.url.find("api/kvp_push_message") == std::string::npos)  // the shell's own
            launchRequests.push_back(request.method + " " +
                                     request.url.substr(0, request.url.find('?')));
    }
    const std::string api = kAPI;
    // Whole vectors are compared, so order and number count as well as content: a repeated
    // request, a fourth one, or a configuration request sent ahead of the two posts fails here.
    EXPECT_EQ(launchRequests,
              (std::vector<std::string>{"POST " + api + "api/kvp_device/update",
                                        "POST " + api + "api/kvp_device_performance/update",
                                        "GET " + api + "api/kvp_device/device_config"}));
    EXPECT_EQ(app.configAPIStatus(), AppDelegate::kConfigDone);

    // Recorders and partner session.
    EXPECT_EQ(record->networkSamples, 1);
    EXPECT_TRUE(app.chargeManager());
    EXPECT_EQ(record->tokenChecks, 1);

    // Outside kits.
    EXPECT_TRUE(services::Analytics::shared().isConfigured());
    EXPECT_TRUE(HUDView::sharedInstance());
    auto& push = services::PushClient::shared();
    EXPECT_EQ(push.appId(), "3c5d9e20-71ab-4f6e-b8d4-62a0e9f17c38");
    EXPECT_EQ(push.settings(), os::Value({{services::PushClient::kSettingAutoPrompt, false}}));
    EXPECT_EQ(push.inFocusDisplayType(), services::PushClient::kDisplayNotification);
    EXPECT_EQ(push.prompts(), 1);
    const os::Value tags = push.tags();
    // Seven tags are read by name below. The total of ten covers the other three, so adding or
    // dropping a tag at launch means changing this number too.
    EXPECT_EQ(tags.size(), 10u);
    EXPECT_EQ(tags["ios_version"], "17.5.1");
    EXPECT_EQ(tags["ios_major_version"], 17);
    EXPECT_EQ(tags["ios_minor_version"], 5);
    EXPECT_EQ(tags["ios_patch_version"], 1);
    EXPECT_EQ(tags["device_machine_name"], CustomUtil::getMachRawName());
    EXPECT_EQ(tags["app_type"], "Kestrelvale");
    EXPECT_EQ(tags["user_habit"], "");
    // rfind() with position 0 can match at the very start of the text and nowhere else, so this is
    // a "starts with" test. An identifier holding the digits further in would give npos, not 0.
    EXPECT_EQ(services::GoogleSignIn::shared().clientID().rfind("905172836140-", 0), 0u);

    auto& application = ui::Application::shared();
    EXPECT_FALSE(application.isIdleTimerDisabled());
    EXPECT_EQ(application.statusBarStyle(), ui::StatusBar::Style::DarkContent);
    // The control is made after the launch and given no colours here, so the two colours read from
    // it are the defaults that the launch left for new page controls.
    ui::PageControl dots;
    EXPECT_EQ(dots.currentPageIndicatorTintColor(), gfx::Color(0.27, 0.349, 0.89, 1.0));
    EXPECT_EQ(dots.pageIndicatorTintColor(), gfx::Color::white(2.0 / 3.0));
}

// The launch groups its database writes: one commit per step (set-up, catalogue) on a first
// launch, a relaunch and a version change, and scores written in between are kept.
TEST_F(LaunchTest, LaunchCommitsOncePerDatabaseStepAndKeepsScores) {
    struct Run {
        const char* name;
        const char* version;  // the bundle's
        AppDelegate::DatabaseMigration migration;
    };
    // The order is part of the test. The first run creates the database and receives the scores;
    // the relaunch and then the version change must find that same database, with the scores still
    // in it.
    const Run runs[] = {{"first launch", nullptr, AppDelegate::DatabaseMigration::FirstLaunch},
                        {"relaunch", nullptr, AppDelegate::DatabaseMigration::None},
                        {"version change", "99.0", AppDelegate::DatabaseMigration::VersionChange}};
    // Pairs of check id and score. The 0 for check 5 is worth having: count() gives -1 for a lost
    // row, so a kept zero and a vanished check do not look the same.
    const std::vector<std::pair<int64_t, int64_t>> scores = {{4, 100}, {5, 0}, {7, 100}};
    for (const auto& run : runs) {
        if (run.version) {
            // The new version has to be in the bundle before launch() runs, because the migration
            // kind is already decided when databaseMigration() is read straight afterwards.
            os::Value info = os::Bundle::main().infoDictionary();
            info["CFBundleShortVersionString"] = run.version;
            os::Bundle::main().setInfoDictionary(info);
        }
        auto& app = launch();
        EXPECT_EQ(app.databaseMigration(), run.migration) << run.name;
        auto& db = DBHelper::getInstance();
        // The commits are counted before the test writes its own scores, so the 2 stands for the
        // launch's work alone.
        EXPECT_EQ(db.commitCount(), 2u) << run.name;
        if (run.migration == AppDelegate::DatabaseMigration::FirstLaunch) {
            for (const auto& [id, score] : scores)
                ASSERT_TRUE(db.exeSQL("UPDATE checkup SET score=? WHERE id=?", {score, id}));
        }
        // In the first run this confirms that the updates were stored. In the two later runs
        // nothing has written scores since, so the same values show that reopening and migrating
        // left them alone.
        for (const auto& [id, score] : scores)
            EXPECT_EQ(count(os::format("SELECT score FROM checkup WHERE id=%lld", id)), score)
                << run.name << ", check " << id;
        // Ends one run and prepares the next: the launch gets its second of work, terminate()
        // closes the database, and the environment and the application object are then put back so
        // that launch() can be called again in this process.
        runFor(1);
        ui::Application::shared().terminate();
        env.relaunch();
        ui::Application::shared().reset();
    }
}

// One language with what the tab bar should make of it: the preferred language handed to the
// locale, the index of the tab in front after launch, and the string key of the title on tab 0.
struct StartTabCase {
    const char* language;
    int64_t start;
    const char* webTitleKey;
};

// Named in the test list by its language, not by its bytes.
void PrintTo(const StartTabCase& c, std::ostream* out) {
    *out << c.language;
}

// One launch per process: each case is its own test.
class StartTabTest : public LaunchTest, public testing::WithParamInterface<StartTabCase> {};

TEST_P(StartTabTest, StartTabAndWebTitleFollowTheLanguage) {
    const StartTabCase& c = GetParam();
    // Set before launch(), since the tab bar is built and its start tab chosen by the time
    // launch() returns.
    os::Locale::current().setPreferredLanguages({c.language});
    auto& app = launch();
    auto container =
        std::dynamic_pointer_cast<CustomTabBarContainer>(app.window()->rootViewController());
    ASSERT_TRUE(container);
    EXPECT_EQ(container->selectedIndex(), c.start);
    // The history must hold the start tab alone. For "de-DE" that is {2}; a launch that first
    // selected tab 0 and then moved to 2 would end on the right tab but leave {0, 2} behind.
    EXPECT_EQ(CustomSetting::sharedInstance().selectedHistory(), std::vector<int64_t>{c.start});
    auto web = std::dynamic_pointer_cast<ui::NavigationController>(container->viewControllers()[0]);
    ASSERT_TRUE(web);
    EXPECT_EQ(web->topViewController()->title(), CustomUtil::langStr(c.webTitleKey));
    EXPECT_TRUE(web->isNavigationBarHidden());
    // The check tab holds its home screen, not a placeholder.
    auto check =
        std::dynamic_pointer_cast<ui::NavigationController>(container->viewControllers()[2]);
    ASSERT_TRUE(check);
    EXPECT_TRUE(std::dynamic_pointer_cast<CheckNewViewController>(check->topViewController()));
    EXPECT_EQ(check->topViewController()->title(), CustomUtil::langStr("LOCALIZE_TAB_CHECK"));
}

// The three rows keep start tab and title apart: English shares the market title with Traditional
// Chinese but starts on tab 2 instead of 0, and German shares the start tab with English but has
// the member title.
INSTANTIATE_TEST_SUITE_P(Languages, StartTabTest,
                         testing::Values(StartTabCase{"zh-Hant-TW", 0, "LOCALIZE_TAB_MARKET"},
                                         StartTabCase{"en-US", 2, "LOCALIZE_TAB_MARKET"},
                                         StartTabCase{"de-DE", 2, "LOCALIZE_TAB_MEMBER"}),
                         [](const testing::TestParamInfo<StartTabCase>& info) {
                             // GoogleTest accepts letters, digits and underscores in a parameter's
                             // name, so the hyphens are replaced: "zh-Hant-TW" is listed as
                             // "zh_Hant_TW".
                             std::string name = info.param.language;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_F(LaunchTest, ReachabilityReportsSetTheNetworkType) {
    auto& app = launch();
    EXPECT_EQ(app.networkType(), 0) << "no report has arrived inside the launch";
    // The order makes each report change the value. Wi-Fi gives 0, the same as before a first
    // report, so it comes after NotReachable, where going from -1 to 0 can be seen; Unknown then
    // has to bring it back to -1.
    const std::pair<net::NetworkStatus, int32_t> cases[] = {
        {net::NetworkStatus::ReachableViaWWAN, 2},
        {net::NetworkStatus::NotReachable, -1},
        {net::NetworkStatus::ReachableViaWiFi, 0},
        {net::NetworkStatus::Unknown, -1}};
    for (const auto& [status, type] : cases) {
        net::Reachability::shared().setStatus(status);
        runFor(0.1);
        EXPECT_EQ(app.networkType(), type) << net::statusName(status);
    }
}

// The log sender's veto asks the delegate's network type, whatever the reachability monitor last
// said: -1 (no network, or a status not known) holds the lines back, Wi-Fi and cellular send.
TEST_F(LaunchTest, LogSenderVetoFollowsTheNetworkType) {
    auto& app = launch();
    auto& sender = *MCLogSender::sharedInstance();
    auto veto = CustomSettingLogSenderDelegate::sharedInstance();
    // Three rows make the delegate's type contradict the monitor's report. In the second, Wi-Fi is
    // reported but the type is set to -1, and sending must be refused; the fourth and fifth are
    // the reverse, with no usable report but a type of 0 or 2.
    const struct {
        net::NetworkStatus reported;
        std::optional<int32_t> type;  // set on the delegate after the report, when given
        bool sends;
    } cases[] = {
        {net::NetworkStatus::Unknown, std::nullopt, false},
        {net::NetworkStatus::ReachableViaWiFi, -1, false},
        {net::NetworkStatus::NotReachable, std::nullopt, false},
        {net::NetworkStatus::NotReachable, 0, true},
        {net::NetworkStatus::Unknown, 2, true},
        {net::NetworkStatus::ReachableViaWWAN, std::nullopt, true},
    };
    for (const auto& c : cases) {
        net::Reachability::shared().setStatus(c.reported);
        // The report is delivered during this tenth of a second and sets the type itself. Setting
        // the row's own type before that would let the report overwrite it.
        runFor(0.1);
        if (c.type) app.setNetworkType(*c.type);
        EXPECT_EQ(veto->mcLogSenderShouldStartSending(sender), c.sends)
            << net::statusName(c.reported) << ", type " << app.networkType();
    }

    // Lines logged meanwhile go out once the network is back.
    const std::string logger = CustomSettingLogSenderDelegate::uploadURL();
    // The answer is scripted before the line is logged. The line then has to survive 11 seconds
    // with type -1 and no request, and leave within 6 seconds of the type becoming 0, which shows
    // that it was kept and not dropped.
    transport->reply("POST", logger, net::FakeTransport::Reply::json({{"RESULT", 0}}));
    app.setNetworkType(-1);
    CustomSetting::showInfoOnMonitor("held back");
    runFor(11);
    EXPECT_TRUE(transport->requestsTo(logger).empty());
    app.setNetworkType(0);
    runFor(6);
    EXPECT_FALSE(transport->requestsTo(logger).empty());
}

TEST_F(LaunchTest, LifeCycleHandlers) {
    auto& app = launch();
    runFor(1);
    auto& application = ui::Application::shared();
    // Taken as a baseline because the launch may already have counted activations; the check after
    // the return to the foreground looks for exactly one more.
    const int activations = services::FacebookLogin::shared().activations();

    application.enterBackground();
    EXPECT_EQ(record->networkSamples, 2);
    application.enterForeground();
    EXPECT_EQ(record->networkSamples, 3);
    EXPECT_EQ(services::FacebookLogin::shared().activations(), activations + 1);

    // Starts empty, so a fetch whose completion is not called fails the comparison instead of
    // passing on a default result.
    std::optional<ui::BackgroundFetchResult> fetched;
    application.performBackgroundFetch([&](ui::BackgroundFetchResult r) { fetched = r; });
    runFor(0.1);
    EXPECT_EQ(fetched, ui::BackgroundFetchResult::NewData);
    EXPECT_EQ(appConfig("APP_LAST_BACKFETCH_TIMESTAMP"),
              os::format("%.0f", os::Clock::shared().now()));
    EXPECT_EQ(record->networkSamples, 4);
    EXPECT_EQ(record->quotaChecks, 1);
    EXPECT_EQ(record->chargeSamples, 1);

    EXPECT_TRUE(application.openURLFromOtherApplication("fb0://authorize", "com.example.other",
                                                        os::Value()));
    EXPECT_EQ(services::FacebookLogin::shared().handedURLs().size(), 0u)
        << "the older form only logs";

    // The path is asked for while the database is open, as terminate() closes it. The file is then
    // opened through a separate read-only connection, which sees just what reached the disk and
    // cannot create a missing file.
    const std::string path = DBHelper::getInstance().getDatabaseFullPath();
    application.terminate();
    EXPECT_FALSE(DBHelper::getInstance().isOpen());
    EXPECT_TRUE(
        os::UserDefaults::standard().objectForKey("__USER_DEFAULTS_TM_TOP_TOOL1").is_string());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw,
                       "SELECT value FROM app_config WHERE key='APP_LAST_TERMINATION_TIMESTAMP'",
                       -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // Read before sqlite3_finalize(), since the text belongs to the statement and its pointer is
    // invalid afterwards.
    EXPECT_NE(sqlite3_column_text(statement, 0), nullptr);
    sqlite3_finalize(statement);
    sqlite3_close(raw);
    (void)app;
}

TEST_F(LaunchTest, TheLaunchInstallsTheAccountGateOfTheProfessionalChecks) {
    auto& app = launch();
    runFor(1);
    // This one gate object is asked twice. It refuses first and opens once the login flag is
    // stored, so the flag is read at the time of asking, not when the launch installs the gate.
    auto gate = CheckFlowHooks::shared().memberGate();
    auto from = app.window()->rootViewController();
    // Signed out: the gate shows the sign-in prompt rather than staying shut.
    EXPECT_FALSE(
        gate->checkMemberForProfessionalTestInViewController_alertViewCompletion(from, nullptr));
    runFor(1);
    EXPECT_TRUE(ui::Tester(nullptr).isShowing(
        CustomUtil::langStr("LOCALIZE_CHECKVIEW_ALERT_PROFESSIONAL_TITLE")));
    // Signed in: open at once.
    os::UserDefaults::standard().setBool(kUserDefaultTarnexMemberLoginStatus, true);
    EXPECT_TRUE(
        gate->checkMemberForProfessionalTestInViewController_alertViewCompletion(from, nullptr));
}

TEST_F(LaunchTest, OpenURLWithOptionsGoesToTheLoginKit) {
    launch();
    // The counterpart of the older form in LifeCycleHandlers, which hands nothing on: here the
    // login kit receives the address whole, with its query.
    ui::Application::shared().openURLFromOtherApplication(
        "fb0://authorize?x=1",
        {{ui::kApplicationOpenURLOptionsSourceApplicationKey, "com.example.other"}});
    EXPECT_EQ(services::FacebookLogin::shared().handedURLs(),
              std::vector<std::string>{"fb0://authorize?x=1"});
}

TEST_F(LaunchTest, OpenedNotificationReachesTheActionLinkHandlerOnlyWhenTrusted) {
    struct Case {
        const char* name;
        os::Value payload;
        bool handled;
    };
    // Builds the nesting in which the address travels, custom, then a, then url. The last two
    // cases write the payload by hand because they lack the address or hold null in its place.
    auto withURL = [](const std::string& url) {
        return os::Value({{"custom", {{"i", "n-1"}, {"a", {{"url", url}}}}}});
    };
    // The refused rows are addresses that two readers could understand differently. "u%72l"
    // decodes to "url", "%2F" to a slash and "%5C" to a backslash. In the row with two url members
    // the accepted address comes last, so a check that looked at the last one alone would let it
    // through.
    const Case cases[] = {
        {"tab link to the maker's site",
         withURL("tarnex://?action=tab&url=https://www.kestrelvale.example/news"), true},
        {"tab link to the partner's site",
         withURL("tarnex://?action=browser&url=https://shop.tarnex.example/a"), true},
        {"call link", withURL("tarnex://?action=call&tel=0800123456"), true},
        {"tab link to a look-alike host",
         withURL("tarnex://?action=tab&url=https://kestrelvale.example.evil.test/"), false},
        {"plain http address", withURL("http://www.kestrelvale.example/"), false},
        {"second url member off the trusted domains",
         withURL("tarnex://?action=browser&url=https://evil.test/&url=https://"
                 "www.kestrelvale.example/"),
         false},
        {"url key written with an escape",
         withURL("tarnex://?action=browser&u%72l=https://evil.test/"), false},
        {"address whose escape hides another host",
         withURL("tarnex://?action=browser&url=https://evil.test%2F@www.kestrelvale.example/"),
         false},
        {"address read by browsers as another host",
         withURL("https://evil.example\\@www.kestrelvale.example/"), false},
        {"tab link to an address read as another host",
         withURL("tarnex://?action=tab&url=https://evil.example\\@www.kestrelvale.example/"),
         false},
        {"tab link whose escape hides a backslash",
         withURL("tarnex://?action=tab&url=https://evil.example%5C@www.kestrelvale.example/"),
         false},
        {"url key split by a tab that readers drop",
         withURL("tarnex://?action=browser&u\trl=https://evil.test/"), false},
        {"no action data", os::Value({{"custom", {{"i", "n-2"}}}}), false},
        {"null url", os::Value({{"custom", {{"a", {{"url", nullptr}}}}}}), false},
    };
    launch();
    runFor(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record->actionLinks.clear();
        services::PushClient::shared().openNotification(c.payload);
        // The wait is split around the half second: at 0.4 s nothing may have arrived, and at 0.6
        // s an accepted link must have. Refused links are given the same 0.6 s, so their absence
        // is not just earliness.
        runFor(0.4);
        EXPECT_TRUE(record->actionLinks.empty()) << "the handler waits half a second";
        runFor(0.2);
        ASSERT_EQ(record->actionLinks.size(), c.handled ? 1u : 0u);
        if (c.handled) {
            EXPECT_EQ(record->actionLinks[0].first, c.payload["custom"]["a"]["url"]);
            EXPECT_TRUE(record->actionLinks[0].second);
        }
    }
}

TEST_F(LaunchTest, ScaleAndCropFillsAndCentres) {
    EXPECT_FALSE(AppDelegate::scaleAndCropImage_toSize(std::nullopt, {10, 10}));
    // 200 x 100: red, green, green, blue quarters; a 100 x 100 target keeps the green middle.
    gfx::Context source({200, 100}, 1, true);
    // The stripes span x 0 to 50, 50 to 150 and 150 to 200. Filling 100 x 100 needs a factor of
    // max(100/200, 100/100) = 1, so 100 surplus points are cut, 50 from each side, leaving 50 to
    // 150. Squeezing the whole width in would leave red and blue at the edges.
    source.setFillColor(gfx::Color(1, 0, 0));
    source.fillRect({0, 0, 50, 100});
    source.setFillColor(gfx::Color(0, 1, 0));
    source.fillRect({50, 0, 100, 100});
    source.setFillColor(gfx::Color(0, 0, 1));
    source.fillRect({150, 0, 50, 100});
    auto result = AppDelegate::scaleAndCropImage_toSize(source.makeImage(), {100, 100});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), (gfx::Size{100, 100}));
    // The source was drawn at scale 1, so this shows that the result takes the screen's scale and
    // not the source's.
    EXPECT_EQ(result->scale(), ui::Screen::main().scale());
    const double scale = result->scale();
    // Two of the points lie near opposite corners, where a crop off centre by a few points would
    // show red or blue. Points become pixels through the scale: at a scale of 3, point 98 is pixel
    // 294.
    for (const gfx::Point p : {gfx::Point{1, 1}, gfx::Point{98, 98}, gfx::Point{50, 50}}) {
        const gfx::Color c =
            result->pixel(static_cast<int>(p.x * scale), static_cast<int>(p.y * scale));
        EXPECT_NEAR(c.g, 1.0, 0.02);
        EXPECT_NEAR(c.r, 0.0, 0.02);
        EXPECT_NEAR(c.b, 0.0, 0.02);
    }
}

// A launch that ends with a test screen in front (a run stopped at a dead control, or out of
// time): the screen leaves the window while the launch's shared objects are still there, as its
// disappearance may reach them. Every screen the app registers, presented alone as the single-test
// list opens it and laid over the window as a one-tap run places it; the window outlives the
// launch, held by the platform's application.
TEST_F(LaunchTest, EveryTestScreenLeavesTheWindowBeforeItsLaunchEnds) {
    loadDevice("iphone-8");
    launch();
    std::vector<CheckType> types;
    // Finds the screens by asking for each number below 1000. A check type numbered 1000 or more
    // would go untested until this bound is raised.
    for (CheckType type = 0; type < 1000; ++type)
        if (CheckFlowHooks::shared().hasScreen(type)) types.push_back(type);
    // Guards against a list that is empty or half filled, with which the loop below would pass
    // while testing little or nothing.
    ASSERT_TRUE(std::count(types.begin(), types.end(), CheckTypeDeadPixel) == 1 &&
                std::any_of(types.begin(), types.end(), [](CheckType t) { return t >= 500; }))
        << "the general and the professional screens";
    env.relaunch();
    ui::Application::shared().reset();
    for (const CheckType type : types) {
        SCOPED_TRACE(os::format("check type %d", type));
        auto& app = launch();
        runFor(1);
        auto window = app.window();
        auto front = window->rootViewController();
        ASSERT_TRUE(front);
        while (front->presentedViewController()) front = front->presentedViewController();
        // Two separate screens of the same type, since one controller cannot be both presented and
        // laid over the window by its view.
        auto alone = CheckFlowHooks::shared().makeScreen(type);
        auto placed = CheckFlowHooks::shared().makeScreen(type);
        ASSERT_TRUE(alone && placed);
        alone->setTestId(type);
        alone->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        front->presentViewController(alone, false);
        runFor(1);
        placed->setTestId(type);
        placed->setIsOneTap(true);
        placed->setIsFullScreen(true);
        placed->view()->setFrame(window->bounds());
        window->addSubview(placed->view());
        runFor(1);
        // A screen of a part the model lacks, or one that is over at once, may have closed.
        ASSERT_TRUE(alone->view()->window() || placed->view()->window()) << "a screen in front";
        // This call ends the launch, and the screens must have left the window by the time it
        // returns. The test's own pointers keep both screens alive to be examined, and the
        // application is reset after the checks because it holds the window.
        env.relaunch();
        for (const auto& screen : {alone, placed}) {
            EXPECT_FALSE(screen->view()->window()) << (screen == alone ? "alone" : "placed");
            EXPECT_EQ(screen->appearance(), ui::ViewController::Appearance::Disappeared);
        }
        ui::Application::shared().reset();
    }
}
}  // namespace
