// The in-app browser on the Tester: action links obeyed only from trusted pages, the kiosk
// commands, progress, back and forward, the more menu, the layouts and a snapshot.
#include "partner/MCWebViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PartnerTest.h"
#include "net/Url.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "partner/ActionLinks.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Pasteboard.h"
#include "ui/Screen.h"
#include "ui/Storyboard.h"
#include "ui/SystemSheets.h"
#include "ui/WebView.h"

namespace {

using net::FakeTransport;

// Joins the strings unescaped, so `body` may hold markup such as links, and `title` is what a test
// later expects from the web view's title().
std::string page(const std::string& title, const std::string& body) {
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

// Adds nothing to a view controller; its distinct type lets a dynamic cast tell a screen built
// from the kiosk storyboard from any other.
class KioskScreen : public ui::ViewController {};

class BrowserTest : public kvtest::PartnerTest {
  protected:
    // Scripts the answer in the fixture's transport, so it has to run before the page is loaded or
    // the link to it is followed.
    void serve(const std::string& url, const std::string& html) {
        transport->reply("GET", url, FakeTransport::Reply::text(html, "text/html"));
    }
    // A browser with its toolbar over the root screen, showing `url`.
    std::shared_ptr<MCWebViewController> open(const std::string& url, bool toolbar = true) {
        auto browser = std::make_shared<MCWebViewController>(toolbar);
        browser->loadURL(url);  // kept until the view exists
        // With no view yet the address can only be stored; presenting the browser below is what
        // starts the load, and settle() lets it finish before the caller looks at the page.
        EXPECT_EQ(browser->urlToLoad(), url);
        root->presentViewController(browser, false);
        settle();
        return browser;
    }
    void settle() { tester.settle(10); }

    // The base class constructor has already made `window` when this member is initialized, so the
    // tester gets the real window and not a null pointer.
    ui::Tester tester{window};
};

TEST_F(BrowserTest, ActionLinksActOnlyFromTrustedPages) {
    // All the pages carry the same links, so the address a page came from is the only thing that
    // can change the outcome.
    const std::string links =
        R"(<a href="tarnex://?action=browser&url=https://www.example.org/x">Go</a>
        <a href="tarnex://?action=exam">Exam</a>)";
    serve("https://shop.test.example/offers", page("Offers", links));
    serve("https://evil.example/offers", page("Evil", links));
    serve("http://shop.test.example/offers", page("Plain", links));

    auto browser = open("https://shop.test.example/offers");
    EXPECT_EQ(browser->webView()->title(), "Offers");
    ASSERT_TRUE(tester.followLink("Go"));
    settle();
    EXPECT_EQ(openedURLs(), (std::vector<std::string>{"https://www.example.org/x"}));
    // The link was acted on, not loaded.
    EXPECT_EQ(browser->webView()->URL(), "https://shop.test.example/offers");

    // Other hosts, and plain http on the same host, are not trusted with actions.
    for (const char* url : {"https://evil.example/offers", "http://shop.test.example/offers"}) {
        SCOPED_TRACE(url);
        // The trusted page has already opened a URL; without clearing the record the empty check
        // below would fail for the wrong reason.
        device().urls().clearOpened();
        browser->loadURL(url);
        settle();
        // Stops here if the load failed, because the old trusted page would still be showing and
        // "Go" would then be followed from it.
        ASSERT_EQ(browser->webView()->URL(), url);
        ASSERT_TRUE(tester.followLink("Go"));
        settle();
        EXPECT_TRUE(openedURLs().empty());
        // A refused action link must not turn into an ordinary navigation either, so the page
        // stays where it was.
        EXPECT_EQ(browser->webView()->URL(), url);
    }

    // The app's own promotion page file may act.
    device().urls().clearOpened();
    // The string is shown through a local file, so the page's address is that file's URL. The same
    // "Go" link that was refused on the other hosts must open its target from here.
    browser->loadHTMLString(page("Repair", links));
    settle();
    EXPECT_EQ(browser->webView()->URL(), ActionLinkPages::temporaryHTMLURL());
    ASSERT_TRUE(tester.followLink("Go"));
    settle();
    EXPECT_EQ(openedURLs(), (std::vector<std::string>{"https://www.example.org/x"}));
}

// Decides within the call itself, so a navigation is allowed or cancelled before the tester runs
// on. The list keeps the order in which the browser asked.
class RecordingAdviser : public MCWebViewControllerDelegate {
  public:
    void mcWebViewController_tryToLoadRequest_decisionHandler(
        MCWebViewController&, const ui::URLRequest& request,
        std::function<void(ui::NavigationActionPolicy)> decide) override {
        // Recorded before the decision, so a cancelled address appears in the list as well as an
        // allowed one.
        asked.push_back(request.url);
        decide(request.url.find("blocked") != std::string::npos
                   ? ui::NavigationActionPolicy::Cancel
                   : ui::NavigationActionPolicy::Allow);
    }
    std::vector<std::string> asked;
};

TEST_F(BrowserTest, AdviserHearsOnlyWhatIsNeitherCommandNorActionLink) {
    serve("https://shop.test.example/",
          page("Shop", R"(<a href="tarnex://?action=call&tel=1">Call</a>
        <a href="https://shop.test.example/blocked">Blocked</a>
        <a href="https://shop.test.example/next">Next</a>)"));
    // The "blocked" address gets no scripted reply, because the adviser cancels it before any page
    // is needed.
    serve("https://shop.test.example/next", page("Next", ""));
    auto adviser = std::make_shared<RecordingAdviser>();
    auto browser = std::make_shared<MCWebViewController>();
    // Set before loadURL() so that the first page is put to the adviser too, which is why the
    // expected list begins with the shop's own address. The open() helper presents the browser at
    // once and leaves no room for this.
    browser->setDelegate(adviser);
    browser->loadURL("https://shop.test.example/");
    root->presentViewController(browser, false);
    settle();
    for (const char* link : {"Call", "Blocked", "Next"}) {
        ASSERT_TRUE(tester.followLink(link)) << link;
        settle();
    }
    // "Call" is missing since the browser handles an action link itself, even one whose action
    // opens nothing here. "Blocked" is present although it was cancelled: being asked and being
    // allowed are separate things.
    EXPECT_EQ(adviser->asked, (std::vector<std::string>{"https://shop.test.example/",
                                                        "https://shop.test.example/blocked",
                                                        "https://shop.test.example/next"}));
    EXPECT_EQ(browser->webView()->URL(), "https://shop.test.example/next");
}

TEST_F(BrowserTest, RequestBodiesAndPagesStayOutOfTheLog) {
    serve("https://shop.test.example/", page("Shop", "<p>member secret-page-text</p>"));
    // Capture starts before the browser opens, so lines written during the page load are searched
    // as well as those of the form.
    os::SystemLog::shared().startCapture();
    auto browser = open("https://shop.test.example/");
    ui::NavigationAction form;
    form.request.url = "https://shop.test.example/login";
    form.request.method = "POST";
    // The body is 25 bytes long: "password=hunter2" is 16 and "&name=kai" is 9. The log must show
    // that count in place of the text, so a change here needs the same change in the expected "<25
    // bytes>".
    form.request.body = "password=hunter2&name=kai";
    form.navigationType = ui::NavigationType::FormSubmitted;
    // Handed straight to the policy method, so no page with a form is needed. The decision is
    // dropped because the test is about what gets logged on the way.
    browser->webView_decidePolicyForNavigationAction_decisionHandler(*browser->webView(), form,
                                                                     [](auto) {});
    settle();
    std::vector<std::string> lines = os::SystemLog::shared().stopCapture();
    // The settings keep messages of their own, so they are searched together with the system log.
    for (const auto& m : settings().customMessages()) lines.push_back(m);
    // Guards against an empty pass: if nothing were logged at all, the two checks for absent text
    // would succeed without proving anything.
    bool logged = false;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        EXPECT_EQ(line.find("secret-page-text"), std::string::npos) << line;
        if (line.find("Webview Request <POST>: https://shop.test.example/login") !=
            std::string::npos) {
            logged = true;
            EXPECT_NE(line.find("<25 bytes>"), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(logged);
}

TEST_F(BrowserTest, KioskCommands) {
    // Both identifiers build the same class. They are registered before a command is followed, so
    // the screen a command pushes can be made and recognised.
    ui::Storyboard::registerClass<KioskScreen>(MCWebViewController::kKioskStoryboard,
                                               MCWebViewController::kKioskCheckIdentifier);
    ui::Storyboard::registerClass<KioskScreen>(MCWebViewController::kKioskStoryboard,
                                               MCWebViewController::kSimCheckIdentifier);
    // "Finish" holds an encoded slash, "%2F", to show that the token is stored without being
    // decoded. "Empty" and "Longer" are near misses that must store nothing.
    const std::string commands = R"(<a href="atm://?action=ad_close">Start</a>
        <a href="atm://?action=finish&token=T-1%2F9">Finish</a>
        <a href="atm://?action=finish&token=">Empty</a>
        <a href="atm://?action=finishNOT&token=T-2">Longer</a>
        <a href="atm://?action=end">End</a>)";
    serve(std::string(kvtest::kKiosk) + "/webview/app/ad?margin=0", page("Kiosk", commands));
    serve("https://partner.test.example/ad", page("Partner", commands));
    // The two modes differ on purpose: "End" has to change the current one from professional to
    // general, and with equal values that change could not be seen.
    settings().setExamMode(ExamModeProfessional);
    settings().setLastExamMode(ExamModeGeneral);

    auto browser = MCWebViewController::initWithoutToolbar();
    browser->setIsATM(true);
    browser->loadURL(std::string(kvtest::kKiosk) + "/webview/app/ad?margin=0");
    // The browser is the bottom screen of a navigation controller because the kiosk commands push
    // onto it. From here on a count of 1 means only the browser is there, and 2 means a command
    // pushed a screen.
    auto navigation = ui::NavigationController::make(browser);
    root->presentViewController(navigation, false);
    settle();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(browser->webView()->frame(), ui::Screen::main().bounds());

    ASSERT_TRUE(tester.followLink("Start"));
    settle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KioskScreen>(navigation->topViewController()));
    // Popping brings the page back into view and the count back to 1, which the next commands are
    // measured against.
    navigation->popViewControllerAnimated(false);
    settle();

    // A finish command without a token does nothing, nor does a longer command that begins like
    // it; with a token it keeps the token as written.
    for (const char* link : {"Empty", "Longer"}) {
        ASSERT_TRUE(tester.followLink(link)) << link;
        settle();
        // Both signs of a finish are checked, the pushed screen and the stored token. Reading
        // "finishNOT" as "finish" would push a screen and store "T-2".
        EXPECT_EQ(navigation->viewControllers().size(), 1u) << link;
        EXPECT_EQ(settings().atmToken(), "") << link;
    }
    ASSERT_TRUE(tester.followLink("Finish"));
    settle();
    EXPECT_EQ(settings().atmToken(), "T-1%2F9");
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    navigation->popViewControllerAnimated(false);
    settle();

    // The kiosk's commands are taken only from the kiosk's own pages: other hosts, and the
    // kiosk's host over another scheme or port, neither start, finish nor end anything.
    const std::string kioskHost = net::Url::parse(kvtest::kKiosk)->host;
    for (const std::string& other :
         {std::string("https://partner.test.example/ad"), "http://" + kioskHost + "/webview/ad",
          "https://" + kioskHost + ":8443/webview/ad"}) {
        SCOPED_TRACE(other);
        serve(other, page("Other", commands));
        // The successful "Finish" above left its token in the settings; it is cleared so that the
        // empty check can only fail because of this page.
        settings().setAtmToken("");
        browser->loadURL(other);
        settle();
        ASSERT_EQ(browser->webView()->URL(), other);
        for (const char* link : {"Start", "Finish", "End"}) {
            ASSERT_TRUE(tester.followLink(link)) << link;
            settle();
        }
        EXPECT_EQ(settings().atmToken(), "");
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
        // An obeyed "End" would have dismissed the navigation controller and put the mode back to
        // general, so both still being in place shows it was ignored.
        EXPECT_EQ(root->presentedViewController(), navigation);
        EXPECT_EQ(settings().examMode(), ExamModeProfessional);
    }

    // End closes the kiosk pages and brings back the saved exam mode.
    browser->loadURL(std::string(kvtest::kKiosk) + "/webview/app/ad?margin=0");
    settle();
    ASSERT_TRUE(tester.followLink("End"));
    settle();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(settings().examMode(), ExamModeGeneral);
}

TEST_F(BrowserTest, KioskCommandParsing) {
    // `command` tells whether the text parses as a kiosk command at all; `action` and `token`
    // count only when it does.
    struct Case {
        const char* text;
        bool command;
        KioskCommand::Action action;
        const char* token;
    };
    const Case cases[] = {
        {"atm://?action=ad_close", true, KioskCommand::Action::AdClose, ""},
        {"atm://?action=ad_close&x", true, KioskCommand::Action::AdClose, ""},
        {"atm://?action=end", true, KioskCommand::Action::End, ""},
        {"atm://?action=end&from=ad", true, KioskCommand::Action::End, ""},
        {"atm://?action=finish&token=a&token=b", true, KioskCommand::Action::Finish, "a&token=b"},
        {"atm://?action=finish", true, KioskCommand::Action::Finish, ""},
        {"atm://?action=other", true, KioskCommand::Action::Other, ""},
        // A command is its whole name: one that only begins or ends like a command is another.
        {"atm://?action=ad_closed&x", true, KioskCommand::Action::Other, ""},
        {"atm://?action=endless", true, KioskCommand::Action::Other, ""},
        {"atm://?action=finishNOT&token=T", true, KioskCommand::Action::Other, ""},
        {"atm://?action=finish_later&token=T", true, KioskCommand::Action::Other, ""},
        {"atm://?action=fin&token=T", true, KioskCommand::Action::Other, ""},
        {"atm://?action=&token=T", true, KioskCommand::Action::Other, ""},
        {"atm://?action=xfinish&token=T", true, KioskCommand::Action::Other, ""},
        {"atm://action=end", false, KioskCommand::Action::Other, ""},
        {"https://kiosk.test.example/", false, KioskCommand::Action::Other, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto command = KioskCommand::parse(c.text);
        ASSERT_EQ(command.has_value(), c.command);
        // Texts that are no command give an empty optional, so there is no action or token to read
        // and the loop moves on.
        if (!command) continue;
        EXPECT_EQ(command->action, c.action);
        EXPECT_EQ(command->token, c.token);
    }
}

TEST_F(BrowserTest, ProgressBackForwardAndTitles) {
    serve("https://www.example.org/one", page("One", R"(<a href="/two">Next</a>)"));
    transport->reply("GET", "https://www.example.org/two",
                     FakeTransport::Reply::text(page("Two", "second page"), "text/html", 200, 1));
    auto browser = open("https://www.example.org/one");
    EXPECT_EQ(browser->titleLabel()->text(), "One");
    EXPECT_EQ(browser->urlLabel()->text(), "https://www.example.org/one");
    // The first page has nothing before or after it in the history, so both buttons are off.
    EXPECT_FALSE(browser->leftButton()->isEnabled());
    EXPECT_FALSE(browser->rightButton()->isEnabled());
    EXPECT_EQ(browser->webViewCurrentProgress(), 1);
    EXPECT_EQ(browser->progressBarView()->alpha(), 0);  // faded after the load

    ASSERT_TRUE(tester.followLink("Next"));
    // While loading the bar shows.
    os::RunLoop::main().runUntil([&] { return browser->webView()->isLoading(); }, 1);
    // Only a moment passes here, since settle() would let the load end and the bar fade before it
    // could be checked.
    runFor(0.05);
    EXPECT_EQ(browser->progressBarView()->alpha(), 1);
    EXPECT_LT(browser->webViewCurrentProgress(), 1);
    settle();
    EXPECT_EQ(browser->titleLabel()->text(), "Two");
    EXPECT_TRUE(browser->leftButton()->isEnabled());
    EXPECT_FALSE(browser->rightButton()->isEnabled());
    EXPECT_EQ(browser->progressBarView()->alpha(), 0);

    // Going back keeps page two as forward history, which is what turns the right button on and
    // lets the next tap return to it.
    tester.tap(*browser->leftButton());
    settle();
    EXPECT_EQ(browser->webView()->URL(), "https://www.example.org/one");
    EXPECT_TRUE(browser->rightButton()->isEnabled());
    tester.tap(*browser->rightButton());
    settle();
    EXPECT_EQ(browser->webView()->URL(), "https://www.example.org/two");

    // A link for a new window loads in this same view.
    serve("https://www.example.org/three", page("Three", ""));
    // The address is written in full because this page comes from a local file, against which a
    // relative link would resolve.
    browser->loadHTMLString(R"(<a href="https://www.example.org/three" target="_blank">New</a>)");
    settle();
    ASSERT_TRUE(tester.followLink("New"));
    settle();
    EXPECT_EQ(browser->webView()->URL(), "https://www.example.org/three");

    // Each loadHTMLString() writes this one file anew. It held the "New" link a moment ago and
    // must now hold exactly the second string, with nothing wrapped around it or left over.
    const auto file = os::Sandbox::shared().documents() / "temporary.html";
    browser->loadHTMLString("<p>second</p>");
    settle();
    EXPECT_EQ(*os::file::read(file), "<p>second</p>");

    tester.tap(*browser->closeButton());
    settle();
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(BrowserTest, MoreMenu) {
    serve("https://www.example.org/one", page("One", "text"));
    auto browser = open("https://www.example.org/one");
    tester.tap(*browser->moreButton());
    settle();
    // The order is compared too, so a new or moved menu entry has to be entered here as well.
    EXPECT_EQ(tester.alertActionTitles(), (std::vector<std::string>{"Share", "Copy Link", "Refresh",
                                                                    "Open in Browser", "Cancel"}));
    ASSERT_TRUE(tester.tapAlertAction("Open in Browser"));
    settle();
    EXPECT_EQ(openedURLs(), (std::vector<std::string>{"https://www.example.org/one"}));

    // Counted just before the refresh, so the check asks for one more request and does not depend
    // on how many loads came earlier.
    const size_t before = transport->requestsTo("https://www.example.org/one").size();
    tester.tap(*browser->moreButton());
    settle();
    ASSERT_TRUE(tester.tapAlertAction("Refresh"));
    settle();
    EXPECT_EQ(transport->requestsTo("https://www.example.org/one").size(), before + 1);

    tester.tap(*browser->moreButton());
    settle();
    ASSERT_TRUE(tester.tapAlertAction("Copy Link"));
    settle();
    EXPECT_EQ(ui::Pasteboard::general().string(), "https://www.example.org/one");

    // The result of the share sheet has to be scripted before "Share" is tapped, as nobody is
    // there to choose an activity.
    ui::SystemSheets::shared().scriptActivityResult(ui::kActivityTypeMail);
    tester.tap(*browser->moreButton());
    settle();
    ASSERT_TRUE(tester.tapAlertAction("Share"));
    settle();
    const auto shares = ui::SystemSheets::shared().shares();
    ASSERT_EQ(shares.size(), 1u);
    // The sizes are asserted before the elements are read, so a missing share ends the test and
    // does not index an empty list.
    ASSERT_EQ(shares[0].items.size(), 1u);
    EXPECT_EQ(shares[0].items[0].text, "https://www.example.org/one");
}

TEST_F(BrowserTest, LayoutsAndSnapshot) {
    serve("https://www.example.org/one",
          page("Kestrelvale partner page", "<h1>Welcome</h1><p>Trade in your phone.</p>"));
    const auto screen = ui::Screen::main().bounds();
    // The toolbar is 44 high and sits right under the status bar; the web view takes the rest.
    // With a status bar of 20 on a screen 667 high, the page would start at 64 and be 603 high.
    const double s = ui::Screen::main().statusBarHeight();
    auto browser = open("https://www.example.org/one");
    EXPECT_EQ(browser->webView()->frame(),
              ui::Rect(0, s + 44, screen.width(), screen.height() - s - 44));
    EXPECT_EQ(browser->toolBarView()->frame(), ui::Rect(0, s, screen.width(), 44));
    EXPECT_TRUE(tester.isShowing("Welcome", false));
    EXPECT_TRUE(tester.isShowing("Kestrelvale partner page"));
    const auto out = kvtest::Environment::outputDir() / "partner-browser.png";
    EXPECT_TRUE(tester.writeScreenshot(out));
    EXPECT_TRUE(std::filesystem::exists(out));
    // Frees the root screen, which is to present the second browser.
    browser->dismissViewControllerAnimated(false);
    settle();

    auto bare = open("https://www.example.org/one", false);
    // Without a toolbar the page also covers the strip under the status bar, so its frame is the
    // whole screen from 0.
    EXPECT_EQ(bare->webView()->frame(), ui::Rect(0, 0, screen.width(), screen.height()));
    EXPECT_TRUE(bare->toolBarView()->isHidden());
}

}  // namespace
