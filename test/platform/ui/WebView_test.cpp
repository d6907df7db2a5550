/*
 * Drives a web view against canned network replies and local files, and checks what it shows,
 * which callbacks it makes and what it refuses to load. The fixture puts one view in a window and
 * one recording delegate on it for both navigation and new windows. A typical check starts a load
 * or follows a link, lets the run loop settle, then compares the callback log, the URL, the title
 * or the drawn pixels. Loads finish asynchronously, so results are read after settling, and the
 * log is cleared when a step should be judged alone.
 */
#include "ui/WebView.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ControllerTest.h"
#include "net/FakeTransport.h"
#include "os/SystemLog.h"

using namespace ui;
using Reply = net::FakeTransport::Reply;

namespace {

// The page mixes what a parser has to treat differently: escaped ampersands in the title and in a
// link, a script whose text must not show, and relative, foreign, custom-scheme and new-window
// links. Checks rely on the order and the words of these links.
const char* kHome = R"(<html><head><title>Home &amp; Away</title>
<script>document.write("never shown")</script></head>
<body><h1>Welcome</h1><p>Check your phone.</p>
<a href="/next?x=1">Next page</a>
<a href="https://other.test/far">Far away</a>
<a href="tarnex://?action=call&amp;tel=123">Call us</a>
<a href="popup.html" target="_blank">New window</a>
</body></html>)";

// Records every callback; allows or cancels by a rule.
class Navigator : public WebViewNavigationDelegate, public WebViewUIDelegate {
  public:
    Log calls;
    // Both rules allow everything until a test replaces them, and a replaced rule stays in force
    // for later loads on the same fixture.
    std::function<bool(const NavigationAction&)> allowAction = [](const NavigationAction&) {
        return true;
    };
    std::function<bool(const NavigationResponse&)> allowResponse = [](const NavigationResponse&) {
        return true;
    };
    WebError lastError;
    // While this is null, a link that asks for a new window gets no view and loads nothing.
    std::shared_ptr<WebView> newWindowTarget;

    void webView_decidePolicyForNavigationAction_decisionHandler(
        WebView&, const NavigationAction& a,
        std::function<void(NavigationActionPolicy)> decide) override {
        // Logged before the decision, so a cancelled action leaves its entry too.
        calls.push_back("action " + a.request.url + type(a.navigationType));
        decide(allowAction(a) ? NavigationActionPolicy::Allow : NavigationActionPolicy::Cancel);
    }
    void webView_decidePolicyForNavigationResponse_decisionHandler(
        WebView&, const NavigationResponse& r,
        std::function<void(NavigationResponsePolicy)> decide) override {
        calls.push_back("response " + std::to_string(r.statusCode));
        decide(allowResponse(r) ? NavigationResponsePolicy::Allow
                                : NavigationResponsePolicy::Cancel);
    }
    void webView_didStartProvisionalNavigation(WebView&, const Navigation*) override {
        calls.push_back("start");
    }
    void webView_didCommitNavigation(WebView&, const Navigation*) override {
        calls.push_back("commit");
    }
    void webView_didFinishNavigation(WebView&, const Navigation*) override {
        calls.push_back("finish");
    }
    void webView_didFailProvisionalNavigation_withError(WebView&, const Navigation*,
                                                        const WebError& e) override {
        calls.push_back("fail " + std::to_string(e.code));
        // Keeps the latest failure. A later successful load does not reset it.
        lastError = e;
    }
    std::shared_ptr<WebView> webView_createWebViewForNavigationAction(
        WebView&, const NavigationAction& a) override {
        calls.push_back(std::string("new window ") + (a.targetsMainFrame ? "main" : "other"));
        // Handing back the view under test itself is allowed, and makes the new page replace the
        // old one there.
        return newWindowTarget;
    }

  private:
    static std::string type(NavigationType t) {
        switch (t) {
            case NavigationType::LinkActivated:
                return " (link)";
            case NavigationType::BackForward:
                return " (back/forward)";
            case NavigationType::Reload:
                return " (reload)";
            // Other kinds get no suffix, so a plain request is logged as just "action" and its
            // URL.
            default:
                return "";
        }
    }
};

class WebViewTest : public ControllerTest {
  public:
    void SetUp() override {
        ControllerTest::SetUp();
        window = makeWindow();
        transport = std::make_shared<net::FakeTransport>();
        // Installed before the first load, so that requests go to the canned replies below.
        net::Transport::setShared(transport);
        transport->reply("", "https://site.test/home", Reply::text(kHome, "text/html"));
        // The 0.2 holds this answer back, which gives a test time to start another load while this
        // one is still waiting.
        transport->reply(
            "", "https://site.test/next?x=1",
            Reply::text("<title>Next</title><p>Second page</p>", "text/html", 200, 0.2));
        transport->reply("", "https://other.test/far",
                         Reply::text("<title>Far</title>", "text/html"));
        transport->reply("", "https://site.test/missing", Reply::text("gone", "text/html", 404));
        // The width of 390 matters beyond the set-up: the drawing tests measure line ends and
        // empty margins against it.
        web = std::make_shared<WebView>(Rect{0, 0, 390, 844});
        navigator = std::make_shared<Navigator>();
        // One object plays both roles, so policy questions, load steps and new windows land in a
        // single log in the order they happened.
        web->setNavigationDelegate(navigator);
        web->setUIDelegate(navigator);
        window->addSubview(web);
    }
    // Returns after the load has settled, so a caller can check its outcome on the next line.
    // Tests that need to look at a load under way call `loadRequest` themselves.
    void load(const std::string& url) {
        web->loadRequest(URLRequest::get(url));
        settle();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<net::FakeTransport> transport;
    std::shared_ptr<WebView> web;
    std::shared_ptr<Navigator> navigator;
};
}  // namespace

TEST_F(WebViewTest, LoadsARequestThroughTheTransportAndReportsEachStep) {
    Log observed;
    // The callback holds `observed` by reference. Being declared before the token, the log is
    // destroyed after it at the end of the scope.
    auto token = web->observe([&](WebView& w, WebView::Property p) {
        switch (p) {
            case WebView::Property::EstimatedProgress:
                // The fraction is cut to a whole percentage, so 0.5 is logged as "progress 50".
                observed.push_back("progress " + std::to_string(int(w.estimatedProgress() * 100)));
                break;
            case WebView::Property::Loading:
                observed.push_back(w.isLoading() ? "loading" : "loaded");
                break;
            case WebView::Property::Title:
                observed.push_back("title " + w.title());
                break;
            case WebView::Property::URL:
                observed.push_back("url " + w.URL());
                break;
            default:
                break;
        }
    });
    URLRequest request;
    request.url = "https://site.test/home";
    request.method = "POST";
    request.headers = {{"Content-type", "application/json"}};
    request.body = R"({"token":""})";
    request.timeout = 120;
    web->loadRequest(request);
    // Loading is reported as soon as the call returns, before the loop has turned.
    EXPECT_TRUE(web->isLoading());
    settle();
    auto sent = transport->requestsTo("https://site.test/home");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body, R"({"token":""})");
    // The header was set as "Content-type" and is looked up in lower case, so the lookup must
    // ignore case.
    EXPECT_EQ(net::headerValue(sent[0].headers, "content-type"), "application/json");
    EXPECT_EQ(sent[0].timeout, 120);

    EXPECT_EQ(navigator->calls,
              (Log{"action https://site.test/home", "start", "response 200", "commit", "finish"}));
    // The whole list is compared, so order counts: the URL changes only after the progress has
    // reached 50, the title follows it, and loading ends last.
    EXPECT_EQ(observed, (Log{"loading", "progress 10", "progress 50", "url https://site.test/home",
                             "title Home & Away", "progress 80", "progress 100", "loaded"}));
    EXPECT_EQ(web->title(), "Home & Away");
    // The heading and the paragraph stand on their own lines, while the four links run on in one
    // line with the source's line breaks turned into spaces. Neither the title nor the script is
    // part of the text.
    EXPECT_EQ(web->pageText(), "Welcome\nCheck your phone.\nNext page Far away Call us New window");
    Tester t(window);
    EXPECT_TRUE(t.isShowing("Check your phone.", false));
    EXPECT_FALSE(t.isShowing("never shown", false));  // no script runs
    auto links = web->links();
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0].url, "https://site.test/next?x=1");
    // The page writes `&amp;` inside the address; the link must carry a plain `&`.
    EXPECT_EQ(links[2].url, "tarnex://?action=call&tel=123");
    // A person sees which words can be tapped, while the page shows.
    EXPECT_EQ(t.linkTexts(),
              (std::vector<std::string>{"Next page", "Far away", "Call us", "New window"}));
    web->setHidden(true);
    EXPECT_TRUE(t.linkTexts().empty());
    web->setHidden(false);

    token.reset();
    observed.clear();
    load("https://site.test/home");
    EXPECT_TRUE(observed.empty());  // the observation ended with its token
}

// A link is followed only when the navigation policy allows it.
TEST_F(WebViewTest, FollowsALinkOnlyWhenThePolicyAllows) {
    struct Case {
        const char* link;
        std::function<bool(const NavigationAction&)> policy;
        std::string expectedURL;
    };
    auto allowAll = [](const NavigationAction&) { return true; };
    // `rfind` with position 0 can match only at the start, so this and the next rule are prefix
    // tests on the URL.
    auto noActionLinks = [](const NavigationAction& a) {
        return a.request.url.rfind("tarnex:", 0) != 0;
    };
    auto sameSite = [](const NavigationAction& a) {
        return a.request.url.rfind("https://site.test/", 0) == 0;
    };
    std::vector<Case> cases = {
        {"Next page", allowAll, "https://site.test/next?x=1"},
        {"Next page", [](const NavigationAction&) { return false; }, "https://site.test/home"},
        {"Far away", sameSite, "https://site.test/home"},
        {"Far away", allowAll, "https://other.test/far"},
        {"Call us", noActionLinks, "https://site.test/home"},
    };
    for (auto& c : cases) {
        // The rule is opened up again before the home page is loaded; otherwise the previous
        // case's rule could block that load and leave the wrong page in place.
        navigator->allowAction = allowAll;
        load("https://site.test/home");
        // Drops the entries of the home load, so the first one left must come from the link.
        navigator->calls.clear();
        navigator->allowAction = c.policy;
        Tester t(window);
        // True means the link was found and followed up, not that the page changed; it holds for
        // the cancelled cases as well.
        EXPECT_TRUE(t.followLink(c.link));
        settle();
        EXPECT_EQ(web->URL(), c.expectedURL) << c.link;
        ASSERT_FALSE(navigator->calls.empty());
        EXPECT_NE(navigator->calls.front().find("(link)"), std::string::npos);
    }
    // A link the page does not have.
    Tester t(window);
    EXPECT_FALSE(t.followLink("Not on the page"));

    // An action link the delegate lets through fails: nothing can load it.
    navigator->allowAction = allowAll;
    load("https://site.test/home");
    navigator->calls.clear();
    t.followLink("Call us");
    settle();
    // The policy allowed the action, so the refusal comes later as a failed load, and the page
    // shown stays.
    EXPECT_EQ(navigator->calls.back(), "fail " + std::to_string(WebError::UnsupportedURL));
    EXPECT_EQ(web->URL(), "https://site.test/home");
}

TEST_F(WebViewTest, ANewWindowLinkGoesToTheViewTheDelegateGives) {
    load("https://site.test/home");
    transport->reply("", "https://site.test/popup.html",
                     Reply::text("<title>Popup</title>", "text/html"));
    Tester t(window);
    t.followLink("New window");
    settle();
    EXPECT_EQ(web->URL(), "https://site.test/home");  // no view given: nothing loads
    navigator->newWindowTarget = web;
    t.followLink("New window");
    settle();
    EXPECT_EQ(web->title(), "Popup");
}

TEST_F(WebViewTest, ResponsesAndFailuresTheDelegateHearsOf) {
    // Turns away the 404 by its status while the 200 of the home page passes.
    navigator->allowResponse = [](const NavigationResponse& r) { return r.statusCode < 400; };
    load("https://site.test/home");
    navigator->calls.clear();
    load("https://site.test/missing");
    // A response the delegate cancels is reported to it as an interrupted load.
    EXPECT_EQ(navigator->calls.back(), "fail " + std::to_string(WebError::FrameLoadInterrupted));
    EXPECT_EQ(web->title(), "Home & Away");  // the page stays
    EXPECT_FALSE(web->isLoading());

    // The star stands for the rest of the address, so "/x" below gets this failure.
    transport->reply("", "https://down.test/*", Reply::failure(net::TransportError::NotConnected));
    load("https://down.test/x");
    EXPECT_EQ(navigator->lastError.code, WebError::NotConnectedToInternet);
    EXPECT_EQ(navigator->lastError.domain, WebError::kDomain);

    // A new load while one is under way cancels the first.
    navigator->calls.clear();
    web->loadRequest(URLRequest::get("https://site.test/next?x=1"));
    // 0.05 is shorter than the 0.2 that the reply is held back, so the first load is still waiting
    // when the second starts.
    os::RunLoop::main().runFor(0.05);
    web->loadRequest(URLRequest::get("https://other.test/far"));
    settle();
    EXPECT_EQ(web->title(), "Far");
    // Searched for anywhere in the log, because the callbacks of the second load come in around
    // it.
    EXPECT_NE(std::find(navigator->calls.begin(), navigator->calls.end(),
                        "fail " + std::to_string(WebError::Cancelled)),
              navigator->calls.end());

    bool answered = false;
    // The handler sets the flag only when it is given an error, so this fails both if the script
    // is run without complaint and if no answer comes. It writes to a local by reference and
    // therefore has to run before the test ends.
    web->evaluateJavaScript("document.body.outerHTML",
                            [&](const os::Value&, const WebError* e) { answered = e != nullptr; });
    settle();
    EXPECT_TRUE(answered);
}

TEST_F(WebViewTest, BackForwardReloadAndHtmlStrings) {
    // The base address becomes the page's own URL, and the relative link is resolved against it.
    web->loadHTMLString_baseURL("<title>Local</title><a href='next?x=1'>Onward</a>",
                                "https://site.test/");
    settle();
    EXPECT_EQ(web->URL(), "https://site.test/");
    EXPECT_EQ(web->links().front().url, "https://site.test/next?x=1");
    EXPECT_FALSE(web->canGoBack());
    Tester t(window);
    t.followLink("Onward");
    settle();
    EXPECT_EQ(web->title(), "Next");
    EXPECT_TRUE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());

    navigator->calls.clear();
    web->goBack();
    settle();
    EXPECT_EQ(web->title(), "Local");  // from its own string, not the network
    // Going back asks the policy like any other navigation, with its own kind.
    EXPECT_EQ(navigator->calls.front(), "action https://site.test/ (back/forward)");
    EXPECT_TRUE(web->canGoForward());
    web->goForward();
    settle();
    EXPECT_EQ(web->title(), "Next");

    // The page has been fetched before, so the reload is measured as one request more, not as a
    // fixed total.
    size_t before = transport->requestsTo("https://site.test/next?x=1").size();
    navigator->calls.clear();
    web->reload();
    settle();
    EXPECT_EQ(transport->requestsTo("https://site.test/next?x=1").size(), before + 1);
    EXPECT_EQ(navigator->calls.front(), "action https://site.test/next?x=1 (reload)");
    // A reload replaces the current entry and leaves the back list as it was.
    EXPECT_TRUE(web->canGoBack());

    // A new page drops the forward list.
    web->goBack();
    settle();
    // Going back has just put "Next" on the forward list, so there is something for this load to
    // drop.
    load("https://other.test/far");
    EXPECT_FALSE(web->canGoForward());
}

TEST_F(WebViewTest, FilesLoadOnlyWithReadAccess) {
    auto docs = env.home() / "Documents";
    std::filesystem::create_directories(docs);
    std::ofstream(docs / "temporary.html") << "<title>Temporary</title><p>Saved page</p>";
    std::ofstream(env.home() / "secret.html") << "<title>Secret</title>";
    std::string file = "file://" + (docs / "temporary.html").string();
    // The second argument bounds what may be read; here it is the page file itself and nothing
    // beside it.
    web->loadFileURL_allowingReadAccessToURL(file, file);
    settle();
    EXPECT_EQ(web->title(), "Temporary");
    EXPECT_EQ(web->URL(), file);

    std::string secret = "file://" + (env.home() / "secret.html").string();
    web->loadFileURL_allowingReadAccessToURL(secret, file);
    settle();
    EXPECT_EQ(navigator->lastError.code, WebError::FileNotReadable);
    // Written out, this path starts with the permitted folder, yet ".." leads out of it. Comparing
    // the beginnings of the two strings would let it through, so the path has to be resolved
    // first.
    std::string sneaky = "file://" + (docs / ".." / "secret.html").string();
    web->loadFileURL_allowingReadAccessToURL(sneaky, "file://" + docs.string());
    settle();
    EXPECT_EQ(web->title(), "Temporary");
    // A file far larger than a page is shown (a sparse 300 MB) is refused unread, as such a page
    // from the network is.
    std::ofstream(docs / "huge.html") << "<title>Huge</title>";
    // `truncate` extends the file to 300 * 1024 * 1024 = 314572800 bytes without writing them. The
    // stream above is a temporary, closed at the end of its statement, so the title is already on
    // disk.
    ASSERT_EQ(::truncate((docs / "huge.html").c_str(), 300L * 1024 * 1024), 0);
    os::SystemLog::shared().startCapture();
    web->loadFileURL_allowingReadAccessToURL("file://" + (docs / "huge.html").string(),
                                             "file://" + docs.string());
    settle();
    const auto logged = os::SystemLog::shared().stopCapture();
    EXPECT_EQ(navigator->lastError.code, WebError::DataLengthExceedsMaximum);
    EXPECT_EQ(web->title(), "Temporary");
    // Guards the `front()` below, which must not be called on an empty log.
    ASSERT_FALSE(logged.empty());
    EXPECT_TRUE(logged.front().starts_with("huge.html holds 314572800 bytes")) << logged.front();
}

TEST_F(WebViewTest, RemotePagesNeverReachLocalFiles) {
    auto docs = env.home() / "Documents";
    std::filesystem::create_directories(docs);
    std::ofstream(env.home() / "secret.html") << "<title>Secret</title>";
    std::ofstream(docs / "other.html") << "<title>Other</title>";
    const std::string secret = "file://" + (env.home() / "secret.html").string();
    const std::string other = "file://" + (docs / "other.html").string();
    // The same file is linked twice, once plainly and once for a new window, because the two go
    // through different delegate calls.
    const std::string anchors = "<a href=\"" + secret + "\">Secret</a><a href=\"" + secret +
                                "\" target=\"_blank\">Secret window</a><a href=\"" + other +
                                "\">Other</a>";
    for (const char* url : {"https://site.test/links", "http://site.test/links"}) {
        SCOPED_TRACE(url);
        transport->reply("", url, Reply::text("<title>Links</title>" + anchors, "text/html"));
        load(url);
        ASSERT_EQ(web->title(), "Links");
        // Without a view to load into, the new-window link would stop for lack of a target and the
        // file rule would not be reached.
        navigator->newWindowTarget = web;
        for (const char* link : {"Secret", "Secret window"}) {
            SCOPED_TRACE(link);
            Tester t(window);
            // Makes sure the link was there to follow; an unchanged title would prove nothing
            // otherwise.
            ASSERT_TRUE(t.followLink(link));
            settle();
            EXPECT_EQ(web->title(), "Links");
            EXPECT_EQ(navigator->lastError.code, WebError::FileNotReadable);
        }
    }
    // Nor does a request that names a file: only a file load with read access reads one.
    web->loadRequest(URLRequest::get(secret));
    settle();
    EXPECT_EQ(web->title(), "Links");

    // A local page's links reach what it may read itself, and nothing beyond.
    std::ofstream(docs / "index.html") << "<title>Index</title>" << anchors;
    // Access is given to the whole folder. The page's links inherit it: other.html lies inside,
    // secret.html one level above.
    web->loadFileURL_allowingReadAccessToURL("file://" + (docs / "index.html").string(),
                                             "file://" + docs.string());
    settle();
    ASSERT_EQ(web->title(), "Index");
    Tester t(window);
    ASSERT_TRUE(t.followLink("Secret"));
    settle();
    EXPECT_EQ(web->title(), "Index");
    ASSERT_TRUE(t.followLink("Other"));
    settle();
    EXPECT_EQ(web->title(), "Other");
    // Returning to a local page works without granting access again.
    web->goBack();
    settle();
    EXPECT_EQ(web->title(), "Index");
}

TEST_F(WebViewTest, LargePagesAreRefusedAndLongTextIsCut) {
    // Past a megabyte a page is refused with its own failure, before it is read.
    const std::string huge = "<title>Huge</title>" + std::string(WebView::kMaxPageBytes, 'x');
    transport->reply("", "https://site.test/huge", Reply::text(huge, "text/html"));
    load("https://site.test/home");
    load("https://site.test/huge");
    EXPECT_EQ(navigator->lastError.code, WebError::DataLengthExceedsMaximum);
    EXPECT_EQ(web->URL(), "https://site.test/home");
    // The page's request names its bound, so the transport cuts a longer body as it comes.
    ASSERT_FALSE(transport->requests().empty());
    EXPECT_EQ(transport->requests().back().maxBodyBytes, WebView::kMaxPageBytes);
    // The limit also holds for a page handed over as a string, which does not pass through the
    // transport.
    web->loadHTMLString_baseURL(huge, "https://site.test/");
    settle();
    EXPECT_EQ(web->URL(), "https://site.test/home");

    // Just under it, a page of one long word is shown in part, and laid out.
    std::string word(WebView::kMaxPageBytes - 100, 'w');
    transport->reply("", "https://site.test/word",
                     Reply::text("<title>Word</title><p>" + word + "</p>", "text/html"));
    load("https://site.test/word");
    ASSERT_EQ(web->title(), "Word");
    // The text remains available in full; only what is drawn is shortened.
    EXPECT_EQ(web->pageText().size(), word.size());
    web->layoutIfNeeded();
    ASSERT_FALSE(web->scrollView()->subviews().empty());
    const std::string shown = web->scrollView()->subviews().front()->displayedText();
    EXPECT_LT(shown.size(), 64u * 1024);
    // The shortened text ends in an ellipsis, so a reader can tell that something follows.
    EXPECT_TRUE(shown.ends_with("\u2026"));
    // Even in its cut form the word fills more than the view's height, so the page can scroll.
    EXPECT_GT(web->scrollView()->contentSize().height, web->bounds().height());
    ASSERT_EQ(web->shownParagraphs().size(), 1u);
    EXPECT_TRUE(web->shownParagraphs().front().cut) << "the page's text is not shown whole";
}

// A page whose body keeps room at its top (as a page keeps clear of a status bar drawn over it)
// shows its first line below that room.
TEST_F(WebViewTest, TheBodysTopPaddingKeepsTheTextBelowIt) {
    // Gives the topmost row that holds a dark, opaque pixel, or -1 if nothing is drawn. Rows are
    // compared with page points below, so the snapshot has to have one pixel per point.
    const auto firstInkRow = [this](const std::string& body) {
        web->loadHTMLString_baseURL(body + "<h1>Recycle your phone here</h1></body>",
                                    "https://site.test/");
        settle();
        const Image shot = web->snapshot(1);
        for (int y = 0; y < shot.pixelHeight(); ++y)
            for (int x = 0; x < shot.pixelWidth(); ++x)
                if (shot.pixel(x, y).r < 0.5 && shot.pixel(x, y).a > 0.5) return y;
        return -1;
    };
    const int plain = firstInkRow("<body>");
    const int padded = firstInkRow("<body style=\"padding-top:59px\">");
    // A blank picture gives -1, which would pass the "less than 59" check, so it is ruled out
    // first.
    ASSERT_GE(plain, 0);
    EXPECT_LT(plain, 59);
    EXPECT_GE(padded, 59 + 8);
    // The heading's own distance from the top is the same in both pictures and cancels out,
    // leaving the padding alone.
    EXPECT_NEAR(padded - plain, 59, 1);
}

// A link's words are found where the page draws them: on the line of their paragraph where they
// begin, as far down as they run (a page's paragraphs are laid out one under another), and no
// link is found that the page does not have.
TEST_F(WebViewTest, ALinksWordsAreFoundWhereThePageDrawsThem) {
    // Each of these words takes up a line of its own, which pushes the far link to the third line
    // of its paragraph.
    const std::string words(60, 'w');
    web->loadHTMLString_baseURL(
        "<h1>Trade in</h1><p>Second line</p><a href='/near'>Near link</a><p>" + words + " " +
            words + " <a href='/far'>Far link</a></p>",
        "https://site.test/");
    settle();
    // A link can be asked for by its words or, as on the next line, by its full address.
    const auto near = web->linkFrame("Near link");
    const auto far = web->linkFrame("https://site.test/far");
    // The frames are optional and are dereferenced from here on, so a missing one has to stop the
    // test.
    ASSERT_TRUE(near);
    ASSERT_TRUE(far);
    EXPECT_FALSE(web->linkFrame("Nowhere"));
    // One line each: the near link's is the page's third, the far one's below the two long words.
    const double line = near->height();
    EXPECT_GT(line, 10);
    EXPECT_NEAR(far->height(), line, 1);
    // With a line of 20 and the near link ending at 70, the far one has to start at 109 or lower:
    // two lines down, less one point for rounding.
    EXPECT_GE(far->y(), near->maxY() + 2 * line - 1);
    // The words are drawn there: ink inside each band, none on its line beyond the words' end;
    // the page's two lines above the near link, and nothing above those.
    const Image shot = web->snapshot(1);
    // Counts dark, opaque pixels in a rectangle given in points. The top is clamped to 0 because a
    // band above the first line can reach past the picture's edge; `x` is taken as given.
    const auto inkIn = [&](const Rect& r) {
        int ink = 0;
        for (int y = std::max(0, static_cast<int>(r.y())); y < static_cast<int>(r.maxY()); ++y)
            for (int x = static_cast<int>(r.x()); x < static_cast<int>(r.maxX()); ++x)
                if (shot.pixel(x, y).r < 0.5 && shot.pixel(x, y).a > 0.5) ++ink;
        return ink;
    };
    for (const Rect& band : {*near, *far}) {
        EXPECT_GT(inkIn(band), 0);
        // The strip runs from 2 points after the words to x = 380. It is a point shorter at top
        // and bottom, so that ink of the neighbouring lines is not counted.
        EXPECT_EQ(inkIn({band.maxX() + 2, band.y() + 1, 380 - band.maxX() - 2, band.height() - 2}),
                  0);
    }
    // One and two lines up are "Second line" and "Trade in", which must show ink; three lines up
    // is above the page's text and must be empty.
    for (int above = 1; above <= 3; ++above)
        EXPECT_EQ(inkIn({near->x(), near->y() - above * line + 1, near->width(), line - 2}) > 0,
                  above < 3)
            << above << " lines above";
}

// The page tells where it draws each paragraph: one under another below the room its body keeps
// at the top, as wide as its words, moving with the page as it scrolls; a paragraph shown whole
// is not cut.
TEST_F(WebViewTest, EachParagraphIsToldWhereThePageDrawsIt) {
    std::string words = "Take";
    // Gives a text of 124 characters, too long for one line but made of short words, so it wraps
    // without breaking any.
    for (int i = 0; i < 12; ++i) words += " the phone";
    web->loadHTMLString_baseURL(
        "<body style=\"padding-top:40px\"><h1>Trade in</h1><p>" + words + "</p><p>Ends</p></body>",
        "https://site.test/");
    settle();
    const auto paragraphs = web->shownParagraphs();
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[0].text, "Trade in");
    EXPECT_EQ(paragraphs[1].text, words);
    EXPECT_EQ(paragraphs[2].text, "Ends");
    // Paragraphs touch: where one ends, the next begins, with half a point allowed for rounding.
    EXPECT_NEAR(paragraphs[2].rect.y(), paragraphs[1].rect.maxY(), 0.5);
    const Rect heading = paragraphs[0].rect, body = paragraphs[1].rect;
    // The first paragraph starts 8 points below the body's padding, and the same 8 is kept free at
    // the right edge below.
    EXPECT_NEAR(heading.y(), 40 + 8, 0.5);
    EXPECT_NEAR(body.y(), heading.maxY(), 0.5);
    EXPECT_GT(body.height(), 1.5 * heading.height()) << "more than one line";
    EXPECT_LE(body.maxX(), 390 - 8 + 0.5);
    for (const auto& p : paragraphs) EXPECT_FALSE(p.cut);
    // Ink inside each where the page lies in the view, none above the first nor beside the
    // heading's words.
    const Rect top = web->scrollView()->convertRect(heading, web.get());
    const Image shot = web->snapshot(1);
    const auto inkIn = [&](const Rect& r) {
        int ink = 0;
        for (int y = std::max(0, static_cast<int>(r.y())); y < static_cast<int>(r.maxY()); ++y)
            for (int x = std::max(0, static_cast<int>(r.x())); x < static_cast<int>(r.maxX()); ++x)
                if (shot.pixel(x, y).r < 0.5 && shot.pixel(x, y).a > 0.5) ++ink;
        return ink;
    };
    EXPECT_GT(inkIn(top), 0);
    EXPECT_GT(inkIn(web->scrollView()->convertRect(body, web.get())), 0);
    EXPECT_EQ(inkIn({0, 0, 390, top.y()}), 0);
    EXPECT_EQ(inkIn({top.maxX() + 2, top.y(), 380 - top.maxX(), top.height()}), 0);
    // Scrolled, the words go up with the page.
    web->scrollView()->setContentOffset(web->scrollView()->contentOffset() + Point{0, 30});
    // The paragraph's own rectangle stays tied to the content; it is the conversion that takes in
    // the scroll offset and moves it up by 30.
    EXPECT_NEAR(web->scrollView()->convertRect(web->shownParagraphs()[0].rect, web.get()).y(),
                top.y() - 30, 0.5);
}

// A paragraph that loses part of its words is told as cut: a word too wide for a line, broken
// inside, or the end of a page too long to show all of; the paragraphs before it are whole.
TEST_F(WebViewTest, AParagraphThatLosesPartOfItsWordsIsCut) {
    std::string many;
    while (many.size() < 40 * 1024) many += "words ";
    // The two texts lose words in different ways: 70 letters without a space have to be broken
    // inside the word, while the second wraps normally but, at 40962 bytes, runs past what the
    // page shows.
    for (const std::string& last : {std::string(70, 'w'), many}) {
        web->loadHTMLString_baseURL("<p>Whole</p><p>" + last + "</p>", "https://site.test/");
        settle();
        const auto paragraphs = web->shownParagraphs();
        ASSERT_EQ(paragraphs.size(), 2u);
        // The mark belongs to a single paragraph, so a cut further down must not spread to the one
        // before.
        EXPECT_FALSE(paragraphs[0].cut);
        EXPECT_TRUE(paragraphs[1].cut) << last.size() << " bytes";
    }
}
