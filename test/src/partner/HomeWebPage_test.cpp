// The first tab's home web page against a loopback partner server, driven on the Tester: the
// POST with the device and its scores, the action links (the sign-in and sign-up prompts among
// them), the error view and its retry, the
// reachability watch, the kiosk price query and a snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "PartnerTest.h"
#include "PictureChecks.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "gfx/Text.h"
#include "net/Reachability.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "os/Sandbox.h"
#include "os/UserDefaults.h"
#include "partner/PartnerToken.h"
#include "partner/RepairWebViewController.h"
#include "partner/TarnLoginViewController.h"
#include "partner/TarnRegisterViewController.h"
#include "partner/TarnexLoginController.h"
#include "partner/WebViewController.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/ShellScreens.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/WebView.h"

namespace {

using kvtest::LoopbackServer;

std::string page(const std::string& body) {
    return "<html><head><title>Partner</title></head><body>" + body + "</body></html>";
}

class HomeWebPageTest : public kvtest::PartnerTest {
  protected:
    HomeWebPageTest() {
        net::Transport::setShared(nullptr);  // real HTTP to the loopback server
        os::Locale::current().setPreferredLanguages({"en-US"});
        settings().setTarnexURL(server.url("/"));
        os::UserDefaults::standard().setBool(ShellScreens::kPrivacyTermsAgreedKey, true);
        server.route("POST", "/app/phone/price", [this](const LoopbackServer::Request&) {
            return LoopbackServer::Reply::with(homeStatus, homeHTML, "text/html");
        });
    }

    // The tab shell as the window's root, showing the web tab.
    void launchShell() {
        tabs = ShellScreens::makeTabBarContainer();
        window->setRootViewController(tabs);
        settle();
        tabs->setSelectedIndex(0);
        settle();
        auto navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().front());
        ASSERT_TRUE(navigation);
        home = std::dynamic_pointer_cast<WebViewController>(navigation->viewControllers().front());
        ASSERT_TRUE(home);
    }
    void settle() { tester.settle(10); }
    bool waitForText(const std::string& text) {
        return runUntil([&] { return tester.isShowing(text, false); }, 30);
    }
    std::vector<LoopbackServer::Request> homePosts() const {
        std::vector<LoopbackServer::Request> posts;
        for (const auto& request : server.requests())
            if (request.method == "POST" && request.path == "/app/phone/price")
                posts.push_back(request);
        return posts;
    }
    bool waitForPosts(size_t count) {
        return runUntil([&] { return homePosts().size() >= count; }, 30);
    }
    // Scores: check 4 failed, check 2 passed, check 3 not run.
    static void scoreSomeChecks() {
        CustomSetting::initializeDatabase();
        auto& db = DBHelper::getInstance();
        db.exeSQL("DELETE FROM checkup");
        int64_t order = 0;
        for (auto [id, score] : {std::pair<int64_t, int64_t>{4, 0}, {2, 100}, {3, -1}})
            db.exeSQL(
                "INSERT INTO checkup VALUES (?, 0, ?, 'fixture', ?, '2024-01-01 00:00:00', 1, 1, "
                "1)",
                {id, order++, score});
    }

    int homeStatus = 200;
    std::string homeHTML = page("<h1>Your phone is worth more</h1>");
    // After what its handler reads, so it stops (and finishes a request still being answered)
    // before those go.
    LoopbackServer server;
    std::shared_ptr<CustomTabBarContainer> tabs;
    std::shared_ptr<WebViewController> home;
    ui::Tester tester{window};
};

TEST_F(HomeWebPageTest, PostsTheDeviceAndItsScores) {
    scoreSomeChecks();
    launchShell();
    ASSERT_TRUE(waitForText("Your phone is worth more"));
    ASSERT_TRUE(waitForPosts(1));
    const auto first = homePosts().front();
    EXPECT_EQ(first.query, "is_member=0");
    EXPECT_EQ(first.header("Content-type"), "application/json");
    const os::Value body = os::parseJSON(first.body);
    ASSERT_TRUE(body.is_object()) << first.body;
    EXPECT_EQ(body["token"], "");  // no member signed in
    EXPECT_EQ(body["model"], CustomUtil::getMachRawName());
    EXPECT_EQ(body["capacity"], std::to_string(CustomUtil::getSpaceSize()));
    EXPECT_EQ(body["locale"], "en-US");
    EXPECT_EQ(body["udid"], CustomUtil::getOpenUUID());
    EXPECT_EQ(body["brand"], "Apple");
    EXPECT_EQ(body["atmRecycle"], false);
    // The score lists of the settings object (which also merge the camera pairs).
    const os::Value scores = CustomSetting::getScoreDict();
    for (const char* key : {"pass", "exams", "undone"}) EXPECT_EQ(body[key], scores[key]) << key;
    auto holds = [&body](const char* key, const char* id) {
        const auto& list = body[key];
        return std::find(list.begin(), list.end(), os::Value(id)) != list.end();
    };
    EXPECT_TRUE(holds("pass", "2"));
    EXPECT_TRUE(holds("exams", "4"));
    EXPECT_TRUE(holds("undone", "3"));
    EXPECT_EQ(body["isReset"], 1);
    EXPECT_FALSE(settings().isMember());
    // The loading picture goes half a second after the page is in.
    runFor(0.6);
    EXPECT_TRUE(home->loadingImageView()->isHidden());
    EXPECT_TRUE(home->errorView()->isHidden());

    // A signed-in member's token goes along; only the first request since start has isReset.
    PartnerToken::set("member-token-1");
    tabs->loadHomeRequestOnWebView();
    ASSERT_TRUE(waitForPosts(2));
    const os::Value second = os::parseJSON(homePosts()[1].body);
    EXPECT_EQ(second["token"], "member-token-1");
    EXPECT_FALSE(second.contains("isReset"));
    // The monitor echoes the request with the body's size, not its text, which carries the token.
    const std::string workLog = os::file::read(settings().workLogPath()).value_or("");
    const size_t echo = workLog.rfind("Webview Request <POST>: ");
    ASSERT_NE(echo, std::string::npos);
    const std::string size = os::format("\nBody:\n<%lu bytes>\n",
                                        static_cast<unsigned long>(homePosts()[1].body.size()));
    const size_t urlEnd = workLog.find('\n', echo);
    EXPECT_EQ(workLog.compare(urlEnd, size.size(), size), 0) << workLog.substr(echo, 400);
}

TEST_F(HomeWebPageTest, MemberLanguagesAndTheActivityPage) {
    os::Locale::current().setPreferredLanguages({"de-DE"});
    server.route("POST", "/activity/spring",
                 LoopbackServer::Reply::with(200, page("<p>Spring activity</p>"), "text/html"));
    settings().setGotoActivity(true);
    settings().setActivityURLPath("activity/spring");
    launchShell();
    // The activity page is shown once; the next load is the home page of a member language.
    ASSERT_TRUE(waitForText("Spring activity"));
    EXPECT_FALSE(settings().gotoActivity());
    EXPECT_EQ(server.requests().front().path, "/activity/spring");
    EXPECT_TRUE(homePosts().empty());
    tabs->loadHomeRequestOnWebView();
    ASSERT_TRUE(waitForText("Your phone is worth more"));
    ASSERT_EQ(homePosts().size(), 1u);
    EXPECT_EQ(homePosts().front().query, "is_member=1");
    EXPECT_TRUE(settings().isMember());
    // From now on each appearance reloads a member's page.
    tabs->setSelectedIndex(2);
    settle();
    tabs->setSelectedIndex(0);
    ASSERT_TRUE(waitForPosts(2));
}

TEST_F(HomeWebPageTest, ExamLinkSlidesToTheCheckTab) {
    homeHTML = page(R"(<a href="tarnex://?action=exam">Check my phone</a>
        <a href="tarnex://?action=exam&amp;from=banner">Banner</a>)");
    launchShell();
    ASSERT_TRUE(waitForText("Check my phone"));
    // With any further parameter the link matches nothing: only cancelled.
    ASSERT_TRUE(tester.followLink("Banner"));
    settle();
    EXPECT_EQ(tabs->selectedIndex(), 0);
    ASSERT_TRUE(tester.followLink("Check my phone"));
    runFor(0.1);
    EXPECT_EQ(tabs->selectedIndex(), 0);  // still sliding
    runFor(0.3);
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_EQ(tabs->currentViewController(), tabs->viewControllers()[2]);
    EXPECT_FALSE(tabs->viewControllers()[0]->view()->superview());
    // Action links are not loaded: the web view still shows the home page.
    EXPECT_EQ(home->webView()->URL(), server.url("/app/phone/price?is_member=0"));
}

TEST_F(HomeWebPageTest, ActionLinksOpenPagesAndSignOut) {
    settings().setRepairConfig({{"HTML", "<p>Repair offer</p>"}});
    homeHTML = page(R"(<a href="tarnex://?action=repair">Repair</a>
        <a href="tarnex://?url=https://www.example.org/deal">Deal</a>
        <a href="tarnex://?action=logout">Sign out</a>
        <a href="tarnex://?store=app/store?">Store</a>
        <a href="tarnex://?action=tab&amp;url=https://www.example.org/tab">Tab</a>)");
    server.route("GET", "/app/phone2/index",
                 LoopbackServer::Reply::with(200, page("<p>Signed out</p>"), "text/html"));
    server.route("GET", "/app/store",
                 LoopbackServer::Reply::with(200, page("<p>Store near you</p>"), "text/html"));
    launchShell();
    ASSERT_TRUE(waitForText("Repair"));

    ASSERT_TRUE(tester.followLink("Repair"));
    settle();
    auto repair =
        std::dynamic_pointer_cast<RepairWebViewController>(tabs->presentedViewController());
    ASSERT_TRUE(repair);
    EXPECT_EQ(repair->webType(), 1u);
    repair->webBackBtnPressed();
    settle();

    // "url=" opens the in-app browser over the page; so does the basic "tab" action.
    for (const char* link : {"Deal", "Tab"}) {
        ASSERT_TRUE(tester.followLink(link)) << link;
        settle();
        auto browser =
            std::dynamic_pointer_cast<MCWebViewController>(tabs->presentedViewController());
        ASSERT_TRUE(browser) << link;
        EXPECT_TRUE(browser->hasToolbar());
        browser->dismissViewControllerAnimated(false);
        settle();
    }

    settings().setCurrentLocation({{"latitude", 25.5}, {"longitude", 121.25}});
    ASSERT_TRUE(tester.followLink("Store"));
    ASSERT_TRUE(waitForText("Store near you"));
    EXPECT_EQ(home->webView()->URL(), server.url("/app/store?lat=25.500000&lng=121.250000"));

    home->loadWebRequest();
    ASSERT_TRUE(waitForText("Sign out"));
    PartnerToken::set("member-token-2");
    os::UserDefaults::standard().setBool(kUserDefaultTarnexMemberLoginStatus, true);
    ASSERT_TRUE(tester.followLink("Sign out"));
    ASSERT_TRUE(waitForText("Signed out"));
    EXPECT_FALSE(PartnerToken::get());
    EXPECT_TRUE(
        os::UserDefaults::standard().objectForKey(kUserDefaultTarnexMemberLoginStatus).is_null());
    EXPECT_EQ(home->webView()->URL(), server.url("/app/phone2/index?is_vi=0"));
}

TEST_F(HomeWebPageTest, SignInAndSignUpLinksOpenTheAccountPrompts) {
    homeHTML = page(R"(<a href="tarnex://?action=login">Sign in</a>
        <a href="tarnex://?action=register">Join</a>)");
    launchShell();
    ASSERT_TRUE(waitForText("Join"));
    struct Case {
        const char* link;
        bool registration;
    };
    for (const Case c : {Case{"Sign in", false}, Case{"Join", true}}) {
        SCOPED_TRACE(c.link);
        ASSERT_TRUE(tester.followLink(c.link));
        ui::NavigationController* flow = nullptr;
        ASSERT_TRUE(runUntil(
            [&] {
                for (auto* at : {static_cast<ui::ViewController*>(tabs.get()),
                                 static_cast<ui::ViewController*>(home.get())})
                    if (auto presented = std::dynamic_pointer_cast<ui::NavigationController>(
                            at->presentedViewController()))
                        flow = presented.get();
                return flow != nullptr;
            },
            5));
        const auto top = flow->topViewController();
        EXPECT_EQ(std::dynamic_pointer_cast<TarnRegisterViewController>(top) != nullptr,
                  c.registration);
        EXPECT_EQ(std::dynamic_pointer_cast<TarnLoginViewController>(top) != nullptr,
                  !c.registration);
        flow->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(HomeWebPageTest, ActionLinksFromAnotherHostAreIgnored) {
    LoopbackServer other;
    other.route("GET", "/",
                LoopbackServer::Reply::with(
                    200, page(R"(<a href="tarnex://?action=exam">Fake exam</a>)"), "text/html"));
    homeHTML = page("<a href=\"" + other.url("/") + "\">Elsewhere</a>");
    launchShell();
    ASSERT_TRUE(waitForText("Elsewhere"));
    ASSERT_TRUE(tester.followLink("Elsewhere"));  // ordinary links load
    ASSERT_TRUE(waitForText("Fake exam"));
    ASSERT_TRUE(tester.followLink("Fake exam"));
    runFor(1);
    EXPECT_EQ(tabs->selectedIndex(), 0);
}

TEST_F(HomeWebPageTest, HttpErrorShowsTheErrorViewAndRetryReloads) {
    homeStatus = 404;
    launchShell();
    ASSERT_TRUE(runUntil([&] { return !home->errorView()->isHidden(); }));
    EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_WEBVIEW_INACCESSIBLE_HINT")));
    EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_WEBVIEW_INACCESSIBLE_INFO")));
    EXPECT_TRUE(home->loadingImageView()->isHidden());
    const auto shot = kvtest::Environment::outputDir() / "partner-home-error.png";
    EXPECT_TRUE(tester.writeScreenshot(shot));

    // The network is up, so nothing else would reload the page: the retry button does.
    homeStatus = 200;
    const size_t before = homePosts().size();
    ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_WEBVIEW_RETRY")));
    ASSERT_TRUE(waitForText("Your phone is worth more"));
    EXPECT_EQ(homePosts().size(), before + 1);
    EXPECT_TRUE(home->errorView()->isHidden());
}

// A page past its bound came: the error view says it is too large, not that it cannot be reached,
// and the retry brings the page once it fits.
TEST_F(HomeWebPageTest, APagePastItsBoundIsSaidToBeTooLarge) {
    homeHTML = page(std::string(ui::WebView::kMaxPageBytes, 'x'));
    launchShell();
    ASSERT_TRUE(runUntil([&] { return !home->errorView()->isHidden(); }, 30));
    EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_WEBVIEW_TOO_LARGE_HINT")));
    EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_WEBVIEW_TOO_LARGE_INFO")));
    EXPECT_FALSE(tester.isShowing(CustomUtil::langStr("LOCALIZE_WEBVIEW_INACCESSIBLE_HINT")));
    homeHTML = page("<h1>Your phone is worth more</h1>");
    ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_WEBVIEW_RETRY")));
    ASSERT_TRUE(waitForText("Your phone is worth more"));
    EXPECT_TRUE(home->errorView()->isHidden());
}

// A partner server that cannot be reached (nothing listens, or it stopped answering) gets the
// error view with its retry, as a page it refuses does, not a loading picture spinning for ever.
TEST_F(HomeWebPageTest, UnreachableServerShowsTheErrorViewAndRetryReloads) {
    {
        LoopbackServer down;  // nothing listens at its port once it has gone
        settings().setTarnexURL(down.url("/"));
    }
    launchShell();
    ASSERT_TRUE(runUntil([&] { return !home->errorView()->isHidden(); }, 30));
    EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_WEBVIEW_INACCESSIBLE_HINT")));
    EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_WEBVIEW_INACCESSIBLE_INFO")));
    EXPECT_TRUE(home->loadingImageView()->isHidden());
    EXPECT_TRUE(homePosts().empty());
    const auto shot = kvtest::Environment::outputDir() / "partner-home-unreachable.png";
    EXPECT_TRUE(tester.writeScreenshot(shot));

    // Once the partner answers, the retry button brings its page.
    settings().setTarnexURL(server.url("/"));
    ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_WEBVIEW_RETRY")));
    ASSERT_TRUE(waitForText("Your phone is worth more"));
    EXPECT_EQ(homePosts().size(), 1u);
    EXPECT_TRUE(home->errorView()->isHidden());
    EXPECT_TRUE(runUntil([&] { return home->loadingImageView()->isHidden(); }, 5));
}

TEST_F(HomeWebPageTest, OfflineShowsNoNetworkAndReloadsOnceBack) {
    launchShell();
    ASSERT_TRUE(waitForText("Your phone is worth more"));
    ASSERT_TRUE(waitForPosts(1));
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    runFor(1.1);
    EXPECT_FALSE(home->errorView()->isHidden());
    EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_WEBVIEW_NO_NETWORK_HINT")));
    EXPECT_TRUE(home->shouldLoadRequestInTimer());
    // Offline, the retry button only hides the error view; the watch brings it back.
    ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_WEBVIEW_RETRY")));
    settle();
    runFor(1.1);
    EXPECT_FALSE(home->errorView()->isHidden());
    EXPECT_EQ(homePosts().size(), 1u);

    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(waitForPosts(2));
    ASSERT_TRUE(runUntil([&] { return home->errorView()->isHidden(); }));
    runFor(5);
    EXPECT_EQ(homePosts().size(), 2u);  // loaded once
    EXPECT_FALSE(home->shouldLoadRequestInTimer());
}

TEST_F(HomeWebPageTest, KioskPriceQuerySetsTheRecycleFlag) {
    std::string price = R"({"price": 0})";
    LoopbackServer kiosk;  // stops before `price`, which its handler reads
    kiosk.route("POST", "/api/app/available", [&price](const LoopbackServer::Request&) {
        return LoopbackServer::Reply::with(200, price);
    });
    settings().setAtmServerURL("http://127.0.0.1:" + std::to_string(kiosk.port()));
    launchShell();
    ASSERT_TRUE(waitForPosts(1));
    struct Case {
        std::string reply;
        bool recycle;
    };
    // Once the kiosk buys the model the flag stays, whatever later replies say.
    const Case cases[] = {{R"({"price": 0})", false},
                          {R"({"other": 1})", false},
                          {R"({"price": 150})", true},
                          {R"({"price": 0})", true}};
    size_t posts = homePosts().size();
    for (const auto& c : cases) {
        price = c.reply;
        home->apiGetAMTPrice();
        ASSERT_TRUE(waitForPosts(posts + 1)) << c.reply;
        posts = homePosts().size();
        EXPECT_EQ(os::parseJSON(homePosts().back().body)["atmRecycle"], c.recycle) << c.reply;
    }
    const auto query = kiosk.requests().front();
    const os::Value parameters = os::parseJSON(query.body);
    EXPECT_EQ(parameters["model"], CustomUtil::getMachRawName());
    EXPECT_EQ(parameters["capacity"], CustomUtil::getSpaceSize());

    // A failed query still reloads the home page.
    settings().setAtmServerURL("http://127.0.0.1:1");
    home->apiGetAMTPrice();
    ASSERT_TRUE(waitForPosts(posts + 1));
}

TEST_F(HomeWebPageTest, ConsoleTogglesTheTestButtonAndSnapshot) {
    settings().setIsAdministrator(true);
    settings().setRepairConfig({{"HTML", "<p>Repair offer</p>"}});
    homeHTML = page("<h1>Sell or repair your phone</h1><p>Get a price in one minute.</p>");
    launchShell();
    ASSERT_TRUE(waitForText("Sell or repair your phone"));
    runFor(0.6);
    const auto shot = kvtest::Environment::outputDir() / "partner-home.png";
    EXPECT_TRUE(tester.writeScreenshot(shot));
    EXPECT_TRUE(std::filesystem::exists(shot));

    ASSERT_TRUE(home->testButton());
    EXPECT_TRUE(home->testButton()->isHidden());
    EXPECT_EQ(home->consoleCommands(), std::vector<std::string>{"Show TestButton"});
    EXPECT_FALSE(home->runConsoleCommand("Show Something"));
    EXPECT_TRUE(home->runConsoleCommand("Show TestButton"));
    EXPECT_EQ(home->consoleCommands(), std::vector<std::string>{"Hide TestButton"});
    auto hit = tester.tap(*home->testButton());
    const auto* hitView = hit.get();
    ASSERT_EQ(hit, home->testButton()) << (hitView ? typeid(*hitView).name() : "none");
    settle();
    EXPECT_TRUE(
        std::dynamic_pointer_cast<RepairWebViewController>(tabs->presentedViewController()));
}

}  // namespace

namespace {

// The lines `text` takes in `width` when it breaks only at its spaces, each as wide as it is.
std::vector<double> lineWidthsBetweenWords(const std::string& text, double width,
                                           const gfx::TextLayoutOptions& oneLine) {
    std::vector<double> lines;
    std::string line;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && gfx::measureText(longer, 0, oneLine).size.width > width) {
            lines.push_back(gfx::measureText(line, 0, oneLine).size.width);
            line = word;
        } else {
            line = longer;
        }
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(gfx::measureText(line, 0, oneLine).size.width);
    return lines;
}

// The error view's heading and message break only between words in every language that sets
// spaces between its words, Korean included ("페이지에 접속할 수 없 / 습니다" broke inside its
// last word): the lines drawn are those of breaking at the spaces.
TEST_F(HomeWebPageTest, TheErrorViewBreaksItsLinesBetweenWords) {
    homeStatus = 404;
    for (const char* language : {"en", "de", "es", "fr", "it", "ko", "ru", "tr", "vi"}) {
        SCOPED_TRACE(language);
        os::Locale::current().setPreferredLanguages({language});
        launchShell();
        ASSERT_TRUE(runUntil([&] { return !home->errorView()->isHidden(); }));
        for (const auto& label : {home->errorLabel(), home->errorInfoLabel()}) {
            const std::string text = label->text();
            gfx::TextLayoutOptions drawn;
            drawn.font =
                label->font().withSize(label->font().pointSize() * label->fontScaleForBounds());
            drawn.numberOfLines = 0;
            const gfx::TextMetrics metrics = gfx::measureText(text, label->frame().width(), drawn);
            drawn.numberOfLines = 1;
            const auto lines = lineWidthsBetweenWords(text, label->frame().width(), drawn);
            EXPECT_EQ(metrics.lineCount, static_cast<int>(lines.size())) << text;
            EXPECT_NEAR(metrics.size.width, *std::max_element(lines.begin(), lines.end()), 0.5)
                << text;
            EXPECT_TRUE(kvtest::seenWhole(tester, *label, "\"" + text + "\""));
        }
        if (std::string(language) == "ko") {
            EXPECT_TRUE(tester.writeScreenshot(kvtest::Environment::outputDir() /
                                               "partner-home-error-ko.png"));
        }
    }
}

}  // namespace
