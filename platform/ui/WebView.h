#pragma once
// The web view stand-in: it loads pages (requests through the app's transport, HTML strings with
// a base address, files the app allows), keeps a back/forward list, reports title, address,
// progress and loading to observers, asks its navigation delegate about every navigation and
// response and tells it of start, commit, finish and failure. It shows the page's text and can
// follow the page's links; it runs no script.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/Transport.h"
#include "os/Value.h"
#include "ui/HtmlDocument.h"
#include "ui/ScrollView.h"

namespace ui {

class WebView;

struct URLRequest {
    enum class CachePolicy { UseProtocolCachePolicy, ReloadIgnoringLocalCacheData };
    std::string url;
    std::string method = "GET";
    net::Headers headers;
    std::string body;
    double timeout = net::kDefaultTimeout;
    CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy;

    static URLRequest get(std::string url, double timeout = net::kDefaultTimeout) {
        URLRequest r;
        r.url = std::move(url);
        r.timeout = timeout;
        return r;
    }
};

enum class NavigationType {
    LinkActivated,
    FormSubmitted,
    BackForward,
    Reload,
    FormResubmitted,
    Other
};
enum class NavigationActionPolicy { Cancel, Allow };
enum class NavigationResponsePolicy { Cancel, Allow };

struct NavigationAction {
    URLRequest request;
    NavigationType navigationType = NavigationType::Other;
    bool targetsMainFrame = true;  // false for a link that opens a new window
};

struct NavigationResponse {
    std::string url;
    long statusCode = 0;
    std::string mimeType;
    net::Headers headers;
    bool isForMainFrame = true;
};

struct WebError {
    static constexpr const char* kDomain = "WebViewErrorDomain";
    enum Code : long {
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        NotConnectedToInternet = -1009,
        SecureConnectionFailed = -1200,
        FileNotReadable = -1102,
        DataLengthExceedsMaximum = -1103,
        FrameLoadInterrupted = 102,
        JavaScriptUnavailable = 4,
    };
    std::string domain = kDomain;
    long code = 0;
    std::string description;
};

// One navigation, for telling navigations apart in the delegate's calls.
class Navigation {
  public:
    explicit Navigation(URLRequest request) : request_(std::move(request)) {}
    const URLRequest& request() const { return request_; }

  private:
    URLRequest request_;
};

class WebViewNavigationDelegate {
  public:
    virtual ~WebViewNavigationDelegate() = default;
    // The handler must be called once (later is fine).
    virtual void webView_decidePolicyForNavigationAction_decisionHandler(
        WebView&, const NavigationAction&, std::function<void(NavigationActionPolicy)> decide) {
        decide(NavigationActionPolicy::Allow);
    }
    virtual void webView_decidePolicyForNavigationResponse_decisionHandler(
        WebView&, const NavigationResponse&, std::function<void(NavigationResponsePolicy)> decide) {
        decide(NavigationResponsePolicy::Allow);
    }
    virtual void webView_didStartProvisionalNavigation(WebView&, const Navigation*) {}
    virtual void webView_didCommitNavigation(WebView&, const Navigation*) {}
    virtual void webView_didFinishNavigation(WebView&, const Navigation*) {}
    virtual void webView_didFailProvisionalNavigation_withError(WebView&, const Navigation*,
                                                                const WebError&) {}
    virtual void webView_didFailNavigation_withError(WebView&, const Navigation*, const WebError&) {
    }
};

class WebViewUIDelegate {
  public:
    virtual ~WebViewUIDelegate() = default;
    // A link asks for a new window: return a web view to load it in, or null for none.
    virtual std::shared_ptr<WebView> webView_createWebViewForNavigationAction(
        WebView&, const NavigationAction&) {
        return nullptr;
    }
};

class WebView : public View {
  public:
    // A page larger than this is refused with DataLengthExceedsMaximum; its text is not read, and
    // one from the network is cut as soon as it is past this.
    static constexpr size_t kMaxPageBytes = net::kPageBytes;

    enum class Property { Title, URL, EstimatedProgress, Loading, CanGoBack, CanGoForward };
    using Observer = std::function<void(WebView&, Property)>;
    using Token = std::shared_ptr<void>;

    explicit WebView(const Rect& frame = {});
    ~WebView() override;

    // Each returns the navigation it starts (null when it starts none).
    std::shared_ptr<Navigation> loadRequest(const URLRequest& request);
    std::shared_ptr<Navigation> loadHTMLString_baseURL(const std::string& html,
                                                       const std::string& baseURL);
    // A "file://" address; read only when it lies inside `readAccessURL` (a file or folder). This
    // is the only way to a local file: a request, a page's link or a new window that names one
    // reads it only from a local page, inside that page's read access.
    std::shared_ptr<Navigation> loadFileURL_allowingReadAccessToURL(
        const std::string& fileURL, const std::string& readAccessURL);
    std::shared_ptr<Navigation> reload();
    std::shared_ptr<Navigation> goBack();
    std::shared_ptr<Navigation> goForward();
    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ + 1 < static_cast<long>(history_.size()); }
    void stopLoading();

    bool isLoading() const { return loading_; }
    const std::string& title() const { return title_; }
    const std::string& URL() const { return url_; }
    double estimatedProgress() const { return progress_; }
    // The page as loaded, and what it shows.
    const std::string& html() const { return html_; }
    const std::string& pageText() const { return document_.text; }

    struct Link {
        std::string text;
        std::string url;  // absolute
        std::string target;
    };
    std::vector<Link> links() const;
    // Where the words of the page's first link whose text or address is `textOrURL` are drawn,
    // in this view's coordinates (the band of the lines they take); null when there is none.
    std::optional<Rect> linkFrame(const std::string& textOrURL) const;
    // The page's text as drawn, a paragraph at a time: its words and where they lie, in
    // scrollView()'s coordinates (the page's own: scrolling moves them with it); `cut` when they
    // do not show whole (the page was too long to show all of, or a word too wide for a line is
    // broken inside).
    struct ShownParagraph {
        std::string text;
        Rect rect;
        bool cut = false;
    };
    std::vector<ShownParagraph> shownParagraphs() const;
    // Follows the page's first link whose text or address is `textOrURL`, as a tap would;
    // false when the page has no such link.
    bool clickLink(const std::string& textOrURL);

    // No script runs here: the completion gets an error.
    void evaluateJavaScript(const std::string& script,
                            std::function<void(const os::Value&, const WebError*)> completion);

    // Called after each change of a property; the observation lasts as long as the token.
    [[nodiscard]] Token observe(Observer observer);

    void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> d) {
        navigationDelegate_ = std::move(d);
    }
    std::shared_ptr<WebViewNavigationDelegate> navigationDelegate() const {
        return navigationDelegate_.lock();
    }
    void setUIDelegate(std::weak_ptr<WebViewUIDelegate> d) { uiDelegate_ = std::move(d); }
    std::shared_ptr<WebViewUIDelegate> uiDelegate() const { return uiDelegate_.lock(); }
    // The transport pages are fetched with (the app's shared one unless set).
    void setTransport(std::shared_ptr<net::Transport> t) { transport_ = std::move(t); }
    bool allowsBackForwardNavigationGestures() const { return backForwardGestures_; }
    void setAllowsBackForwardNavigationGestures(bool a) { backForwardGestures_ = a; }
    const std::string& customUserAgent() const { return userAgent_; }
    void setCustomUserAgent(std::string ua) { userAgent_ = std::move(ua); }

    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }

    void layoutSubviews() override;

  private:
    struct Item {
        URLRequest request;
        std::string url;
        std::string title;
        std::optional<std::string> html;  // pages loaded from a string keep it
        std::string readAccess;           // local pages keep what they were allowed to read
    };
    struct Source {
        enum class Kind { Network, String, File } kind = Kind::Network;
        std::string html;
        std::string readAccess;
    };
    std::shared_ptr<Navigation> start(const NavigationAction& action, Source source,
                                      std::optional<long> historyIndex);
    void fetch(uint64_t generation, std::shared_ptr<Navigation> navigation, NavigationAction action,
               Source source, std::optional<long> historyIndex);
    void respond(uint64_t generation, std::shared_ptr<Navigation> navigation,
                 NavigationAction action, std::optional<long> historyIndex,
                 NavigationResponse response, std::string body, Source source);
    void commit(std::shared_ptr<Navigation> navigation, const NavigationAction& action,
                std::optional<long> historyIndex, const std::string& url, std::string body,
                const Source& source);
    void failProvisional(const std::shared_ptr<Navigation>& navigation, WebError error);
    void setProgress(double p);
    void setLoading(bool l);
    void notify(Property p);
    std::shared_ptr<Navigation> loadItem(long index, NavigationType type);
    std::shared_ptr<net::Transport> transport() const;

    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<View> content_;
    std::weak_ptr<WebViewNavigationDelegate> navigationDelegate_;
    std::weak_ptr<WebViewUIDelegate> uiDelegate_;
    std::shared_ptr<net::Transport> transport_;
    std::vector<std::weak_ptr<Observer>> observers_;
    std::shared_ptr<net::Task> task_;
    std::shared_ptr<Navigation> provisional_, committed_;
    uint64_t generation_ = 0;  // a load under way; older callbacks are dropped
    uint64_t decision_ = 0;    // the navigation whose policy answer is awaited

    std::vector<Item> history_;
    long index_ = -1;
    std::string html_, title_, url_, userAgent_;
    std::string readAccess_;  // of the page shown, when it is a local file
    HtmlDocument document_;
    double progress_ = 0;
    bool loading_ = false, backForwardGestures_ = false;
};

}  // namespace ui
