/*
 * Loads pages from strings, local files or HTTP and shows their text in a scroll view, with
 * history, links and delegate callbacks. A load passes through start (action policy), fetch
 * (getting the body), respond (response policy) and commit (state, history, display); failures
 * before commit end in failProvisional. Two counters guard the asynchronous steps: decision_ drops
 * answers to superseded policy questions, and generation_ drops results of loads that were stopped
 * or replaced. Closures that wait for a delegate, the run loop or the network hold the view
 * weakly, so it may go away in the middle of a load.
 */
#include "ui/WebView.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Context.h"
#include "gfx/Text.h"
#include "net/Url.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"

namespace ui {

namespace {

// Draws the page's text; the Tester reads it. Laying text out costs time for every character,
// so a page shows its first kMaxShownBytes of text and an ellipsis.
class WebPageView : public View {
  public:
    static constexpr size_t kMaxShownBytes = 32 * 1024;

    void setText(std::string t) {
        // Remembered so that paragraphs() can mark the last paragraph as incomplete.
        shortened_ = t.size() > kMaxShownBytes;
        if (shortened_) {
            // In UTF-8 the bytes after a character's first have the top bits 10. If a two-byte
            // character sits at 32767 and 32768, t[32768] is such a byte, so cut steps back to
            // 32767 and the whole character goes. The index is valid because the text is longer
            // than the limit.
            size_t cut = kMaxShownBytes;
            // Not inside a character.
            while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
            t.resize(cut);
            t += "\u2026";
        }
        text_ = std::move(t);
        setNeedsLayout();
    }
    // What the page's style keeps clear above its text.
    void setTopSpace(double points) {
        topSpace_ = std::max(0.0, points);
        setNeedsLayout();
    }
    double heightFor(double width) const {
        // Empty text takes no height, not even the top space; layoutSubviews then falls back to
        // the height of the view.
        if (text_.empty()) return 0;
        return gfx::measureText(text_, width - 2 * kInset, options()).size.height + 2 * kInset +
               topSpace_;
    }
    void draw(gfx::Context& ctx) override {
        Rect b = bounds().insetBy(kInset, kInset);
        // Moves the top down and shortens the box by the same amount, so the bottom inset stays: a
        // view 400 high with a top space of 20 draws from y 28 with a height of 364.
        b.origin.y += topSpace_;
        b.size.height = std::max(0.0, b.height() - topSpace_);
        gfx::drawText(ctx, text_, b, options());
    }
    std::string displayedText() const override { return text_; }

    // Where the words of the text from byte `begin` to `end` are drawn: the band of the lines
    // they take, as wide as those lines' text (a paragraph's lines are laid out on their own);
    // null when they are not shown.
    std::optional<Rect> bandOf(size_t begin, size_t end) const {
        // Offsets are bytes of the shown text, so a range past a shortened page's end has no band.
        if (begin >= end || end > text_.size()) return std::nullopt;
        const double width = bounds().width() - 2 * kInset;
        // Finds the newline before the words, which starts their paragraph. In "ab\ncd" with begin
        // 3, the newline is at 2 and from is 3. The test for 0 keeps begin - 1 from wrapping
        // round.
        const size_t paragraph = begin == 0 ? std::string::npos : text_.rfind('\n', begin - 1);
        const size_t from = paragraph == std::string::npos ? 0 : paragraph + 1;
        // Words that run over a newline are measured up to the end of their first paragraph.
        end = std::min(end, text_.find('\n', begin));
        // The paragraphs above, then the lines of this one before the words' first.
        double top = kInset + topSpace_;
        // Measures every paragraph above on its own, since wrapping starts afresh after a newline.
        // A newline is found each time, because from lies just after one.
        for (size_t at = 0; at < from;) {
            const size_t next = text_.find('\n', at);
            top += gfx::measureText(text_.substr(at, next - at), width, options()).size.height;
            at = next + 1;
        }
        const double line = gfx::measureText("Xg", width, options()).size.height;
        // Measuring up to the first word and then through the last tells which lines the words
        // take. If the text before fills 3 lines and the text through the end 4, firstLine is 2
        // and the band is 2 lines high, because the words may begin on the third line.
        const auto before = gfx::measureText(text_.substr(from, begin - from), width, options());
        const auto through = gfx::measureText(text_.substr(from, end - from), width, options());
        const int firstLine = begin == from ? 0 : std::max(0, before.lineCount - 1);
        // The band starts at the left inset and not at the first word. At least one line is given
        // even if both measurements end on the same line.
        return Rect(kInset, top + firstLine * line, std::min(through.size.width, width),
                    std::max(1, through.lineCount - firstLine) * line);
    }

    // Each paragraph of the text as drawn, where it lies in this view (as wide as its widest
    // line); blank ones are left out.
    std::vector<WebView::ShownParagraph> paragraphs() const {
        std::vector<WebView::ShownParagraph> out;
        const double width = bounds().width() - 2 * kInset;
        double top = kInset + topSpace_;
        // The bound includes size(), so the last paragraph is handled even when it is empty.
        // Adding 1 to end then steps past the size and ends the loop.
        for (size_t at = 0; at <= text_.size();) {
            const size_t end = std::min(text_.find('\n', at), text_.size());
            const std::string paragraph = text_.substr(at, end - at);
            const auto laid = gfx::measureText(paragraph, width, options());
            if (paragraph.find_first_not_of(" \t") != std::string::npos)
                out.push_back(
                    {paragraph,
                     Rect(kInset, top, std::min(laid.size.width, width), laid.size.height),
                     laid.brokeWord || (shortened_ && end == text_.size())});
            // Blank paragraphs are left out of the result but still push the following ones down.
            top += laid.size.height;
            at = end + 1;
        }
        return out;
    }

  private:
    static constexpr double kInset = 8;
    // Shared by measuring and drawing; different options in one of them would put heights and link
    // bands out of step with the text on screen.
    static gfx::TextLayoutOptions options() {
        gfx::TextLayoutOptions o;
        o.font = Font::systemFont(16);
        o.numberOfLines = 0;
        return o;
    }
    std::string text_;
    double topSpace_ = 0;
    bool shortened_ = false;  // the page's text was cut to kMaxShownBytes
};

// Meant for a response whose transport failed. Refused redirects are reported like certificate
// failures, and a kind without its own case becomes a lost connection.
WebError errorFor(const net::Response& r) {
    WebError e;
    switch (r.error) {
        case net::TransportError::BadURL:
            e.code = WebError::BadURL;
            break;
        case net::TransportError::CannotConnect:
            e.code = WebError::CannotConnectToHost;
            break;
        case net::TransportError::NotConnected:
            e.code = WebError::NotConnectedToInternet;
            break;
        case net::TransportError::TimedOut:
            e.code = WebError::TimedOut;
            break;
        case net::TransportError::Certificate:
        case net::TransportError::RedirectRefused:
            e.code = WebError::SecureConnectionFailed;
            break;
        case net::TransportError::Cancelled:
            e.code = WebError::Cancelled;
            break;
        case net::TransportError::TooLarge:
            e.code = WebError::DataLengthExceedsMaximum;
            break;
        default:
            e.code = WebError::NetworkConnectionLost;
            break;
    }
    // The transport's own text is preferred; the general name of the error fills in when there is
    // none.
    e.description = r.errorText.empty() ? std::string(net::errorName(r.error)) : r.errorText;
    return e;
}

std::optional<std::filesystem::path> filePath(const std::string& url) {
    // Gives null for anything but a file URL with a decodable, non-empty path. weakly_canonical
    // resolves links and dot segments in the part that exists, so isInside compares real locations
    // rather than spellings.
    auto parsed = net::Url::parse(url);
    if (!parsed || parsed->scheme != "file") return std::nullopt;
    auto decoded = net::percentDecode(parsed->path);
    if (!decoded || decoded->empty()) return std::nullopt;
    return std::filesystem::weakly_canonical(std::filesystem::path(*decoded));
}

bool isInside(const std::filesystem::path& file, const std::filesystem::path& access) {
    // Compares whole path components, not characters: a folder named site does not contain a file
    // under site2, although the string is a prefix. Equal paths pass, so access can also be given
    // to a single file.
    if (file == access) return true;
    auto f = file.begin();
    for (auto a = access.begin(); a != access.end(); ++a, ++f) {
        if (a->empty()) continue;  // a trailing separator
        if (f == file.end() || *f != *a) return false;
    }
    return true;
}

}  // namespace

WebView::WebView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::white());
    scrollView_ = std::make_shared<ScrollView>(bounds());
    scrollView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    content_ = std::make_shared<WebPageView>();
    scrollView_->addSubview(content_);
    addSubview(scrollView_);
}

WebView::~WebView() {
    // Ends the request still under way, since nobody is left to show its result.
    if (task_) task_->cancel();
}

std::shared_ptr<net::Transport> WebView::transport() const {
    // A transport set on this view goes before the shared one.
    return transport_ ? transport_ : net::Transport::shared();
}

void WebView::layoutSubviews() {
    Rect b = bounds();
    scrollView_->setFrame(b);
    auto page = std::static_pointer_cast<WebPageView>(content_);
    // The page is at least as tall as the view; a short page therefore gives a content size equal
    // to the bounds.
    double h = std::max(page->heightFor(b.width()), b.height());
    content_->setFrame({0, 0, b.width(), h});
    scrollView_->setContentSize({b.width(), h});
}

// ---- observation --------------------------------------------------------------------------------

WebView::Token WebView::observe(Observer observer) {
    // The list keeps weak pointers, so the returned token owns the observer: dropping the token
    // ends the observation, and ignoring the return value ends it at once.
    auto holder = std::make_shared<Observer>(std::move(observer));
    observers_.push_back(holder);
    return holder;
}

void WebView::notify(Property p) {
    std::erase_if(observers_, [](const auto& w) { return w.expired(); });
    // Strong copies are collected first, so that an observer may add or drop observers during the
    // round. One dropped in mid-round is still called in that round.
    std::vector<std::shared_ptr<Observer>> live;
    for (auto& w : observers_)
        if (auto o = w.lock()) live.push_back(o);
    // An observer may release the web view itself.
    auto keep = weak_from_this().lock();
    for (auto& o : live) (*o)(*this, p);
}

void WebView::setProgress(double p) {
    // Unchanged values are not announced, so callers can set progress or loading without checking
    // first.
    if (p == progress_) return;
    progress_ = p;
    notify(Property::EstimatedProgress);
}

void WebView::setLoading(bool l) {
    if (l == loading_) return;
    loading_ = l;
    notify(Property::Loading);
}

// ---- loading ------------------------------------------------------------------------------------

std::shared_ptr<Navigation> WebView::loadRequest(const URLRequest& request) {
    // A file URL loaded this way carries no read access, so fetch reports it as unreadable.
    NavigationAction action{request, NavigationType::Other, true};
    return start(action, {}, std::nullopt);
}

std::shared_ptr<Navigation> WebView::loadHTMLString_baseURL(const std::string& html,
                                                            const std::string& baseURL) {
    // The request just records the base; the page comes from source.html. The base becomes the
    // page's URL, against which its links are resolved.
    NavigationAction action{URLRequest::get(baseURL.empty() ? "about:blank" : baseURL),
                            NavigationType::Other, true};
    Source source;
    source.kind = Source::Kind::String;
    source.html = html;
    return start(action, source, std::nullopt);
}

std::shared_ptr<Navigation> WebView::loadFileURL_allowingReadAccessToURL(
    const std::string& fileURL, const std::string& readAccessURL) {
    NavigationAction action{URLRequest::get(fileURL), NavigationType::Other, true};
    Source source;
    source.kind = Source::Kind::File;
    source.readAccess = readAccessURL;
    return start(action, source, std::nullopt);
}

std::shared_ptr<Navigation> WebView::loadItem(long index, NavigationType type) {
    // Also covers reload before any page was committed: the history is empty, so every index is
    // out of range.
    if (index < 0 || index >= static_cast<long>(history_.size())) return nullptr;
    const Item& item = history_[static_cast<size_t>(index)];
    NavigationAction action{item.request, type, true};
    Source source;
    // A page loaded from a string has nothing to fetch again and comes back from the copy in its
    // history item.
    if (item.html) {
        source.kind = Source::Kind::String;
        source.html = *item.html;
    } else if (item.url.rfind("file:", 0) == 0) {
        source.kind = Source::Kind::File;
        source.readAccess = item.readAccess;
    }
    // Passing the index makes commit replace that entry instead of cutting off the entries after
    // it.
    return start(action, source, index);
}

std::shared_ptr<Navigation> WebView::reload() {
    return loadItem(index_, NavigationType::Reload);
}

std::shared_ptr<Navigation> WebView::goBack() {
    return canGoBack() ? loadItem(index_ - 1, NavigationType::BackForward) : nullptr;
}

std::shared_ptr<Navigation> WebView::goForward() {
    return canGoForward() ? loadItem(index_ + 1, NavigationType::BackForward) : nullptr;
}

void WebView::stopLoading() {
    // Everything already posted or waiting for this load now carries an old number and is ignored
    // when it arrives.
    ++generation_;
    if (task_) {
        // Taken out of task_ before cancelling, so the member is already empty if cancel calls
        // back.
        auto t = std::move(task_);
        t->cancel();
    }
    auto d = navigationDelegate();
    WebError cancelled{WebError::kDomain, WebError::Cancelled, "cancelled"};
    // Which failure the delegate hears depends on how far the load got: before commit it is a
    // provisional failure, after commit and before finish a plain one. The navigation is moved to
    // a local, which clears the state and keeps the object alive during the call.
    if (provisional_) {
        auto n = std::move(provisional_);
        setLoading(false);
        if (d) d->webView_didFailProvisionalNavigation_withError(*this, n.get(), cancelled);
    } else if (committed_ && loading_) {
        auto n = std::move(committed_);
        setLoading(false);
        if (d) d->webView_didFailNavigation_withError(*this, n.get(), cancelled);
    }
    setLoading(false);
}

std::shared_ptr<Navigation> WebView::start(const NavigationAction& action, Source source,
                                           std::optional<long> historyIndex) {
    auto navigation = std::make_shared<Navigation>(action.request);
    // If question 4 is still open when question 5 is asked, a late answer to 4 finds decision_ at
    // 5 and does nothing.
    uint64_t decision = ++decision_;
    std::weak_ptr<View> weak = weak_from_this();
    // Shared by all copies of the handler, so a second answer through another copy is ignored too.
    auto answered = std::make_shared<bool>(false);
    auto decide = [weak, decision, navigation, action, source, historyIndex,
                   answered](NavigationActionPolicy policy) {
        if (*answered) return;
        *answered = true;
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->decision_ != decision || policy == NavigationActionPolicy::Cancel)
            return;
        // A link for a new window leaves this page alone. The UI delegate may supply another web
        // view, which loads the request; without one nothing happens.
        if (!action.targetsMainFrame) {
            auto ui = self->uiDelegate();
            if (auto other =
                    ui ? ui->webView_createWebViewForNavigationAction(*self, action) : nullptr)
                other->loadRequest(action.request);
            return;
        }
        // The current load is stopped after the policy allows the new one, so a refused navigation
        // does not disturb it.
        self->stopLoading();
        self->fetch(++self->generation_, navigation, action, source, historyIndex);
    };
    if (auto d = navigationDelegate())
        d->webView_decidePolicyForNavigationAction_decisionHandler(*this, action, decide);
    else
        decide(NavigationActionPolicy::Allow);
    // Returned even when the policy is still open or has refused; the object alone does not tell
    // that a load began.
    return navigation;
}

void WebView::fetch(uint64_t generation, std::shared_ptr<Navigation> navigation,
                    NavigationAction action, Source source, std::optional<long> historyIndex) {
    // The provisional navigation is recorded before the first notification, so observers and the
    // delegate already see the load under way.
    provisional_ = navigation;
    committed_.reset();
    setLoading(true);
    setProgress(0.1);
    if (auto d = navigationDelegate())
        d->webView_didStartProvisionalNavigation(*this, navigation.get());
    if (generation != generation_) return;  // the delegate started something else
    std::weak_ptr<View> weak = weak_from_this();
    const std::string& url = action.request.url;
    // Answers through the run loop, so a page at hand responds after the load call has returned,
    // as a network page normally would. A stop in between changes generation_ and drops the
    // answer. The lambdas copy url by value, although it is a reference here.
    auto later = [weak, generation](std::function<void(WebView&)> f) {
        os::RunLoop::main().post([weak, generation, f] {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (self && self->generation_ == generation) f(*self);
        });
    };

    // The address about:blank without a string source gives an empty page.
    if (source.kind == Source::Kind::String || url == "about:blank") {
        std::string body = source.kind == Source::Kind::String ? source.html : std::string();
        later([=](WebView& self) {
            self.respond(generation, navigation, action, historyIndex,
                         {url, 200, "text/html", {}, true}, body, source);
        });
        return;
    }
    if (source.kind == Source::Kind::File || url.rfind("file:", 0) == 0) {
        // Read access comes only from the app's own file load (or the local page it loaded): a
        // request, link or new window from anywhere else has none.
        auto file = filePath(url);
        // Both conditions are needed: a file source without a read access URL gets no access, and
        // the load then ends in FileNotReadable.
        auto access = source.kind == Source::Kind::File && !source.readAccess.empty()
                          ? filePath(source.readAccess)
                          : std::nullopt;
        std::string body;
        bool ok = false, tooLarge = false;
        if (file && access && isInside(*file, *access)) {
            // A link inside the folder is not a way out of it; a page larger than any page is
            // shown is not read.
            if (auto text = os::file::read(*file, kMaxPageBytes)) {
                body = std::move(*text);
                ok = true;
            } else {
                // errno is read right after the failed read and kept in a bool, because other
                // calls may change it before the posted block runs.
                tooLarge = errno == EFBIG;
            }
        }
        later([=](WebView& self) {
            if (tooLarge) {
                self.failProvisional(navigation,
                                     {WebError::kDomain, WebError::DataLengthExceedsMaximum,
                                      "The page is larger than 1 MB and is not shown"});
                return;
            }
            if (!ok) {
                self.failProvisional(navigation, {WebError::kDomain, WebError::FileNotReadable,
                                                  "The file could not be read"});
                return;
            }
            self.respond(generation, navigation, action, historyIndex,
                         {url, 200, "text/html", {}, true}, body, source);
        });
        return;
    }
    auto parsed = net::Url::parse(url);
    // Strings and files were handled above, so what remains must be HTTP or HTTPS; text that does
    // not parse as a URL fails the same way.
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) {
        later([=](WebView& self) {
            self.failProvisional(navigation, {WebError::kDomain, WebError::UnsupportedURL,
                                              "unsupported URL: " + url});
        });
        return;
    }
    net::Request request;
    request.method = action.request.method;
    request.url = url;
    request.headers = action.request.headers;
    request.body = action.request.body;
    request.timeout = action.request.timeout;
    // Lets the transport give up early; respond checks the size again for bodies from other
    // sources.
    request.maxBodyBytes = kMaxPageBytes;
    // Set after the request's own headers have been copied, so the view's agent has the last word.
    if (!userAgent_.empty()) net::setHeader(request.headers, "User-Agent", userAgent_);
    task_ = transport()->send(
        request, [weak, generation, navigation, action, historyIndex](const net::Response& r) {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            // An answer for a stopped or replaced load must not touch task_, which may belong to a
            // newer one by now.
            if (!self || self->generation_ != generation) return;
            self->task_.reset();
            // Looks at the transport alone. The HTTP status is passed on in the response, for the
            // delegate to judge.
            if (!r.transportSucceeded()) {
                self->failProvisional(navigation, errorFor(r));
                return;
            }
            // The response's URL, where it has one, becomes the page's URL in commit; the history
            // item still keeps the original request for reloading.
            NavigationResponse response{r.url.empty() ? action.request.url : r.url, r.status,
                                        r.contentType(), r.headers, true};
            self->respond(generation, navigation, action, historyIndex, response, r.body, {});
        });
}

void WebView::respond(uint64_t generation, std::shared_ptr<Navigation> navigation,
                      NavigationAction action, std::optional<long> historyIndex,
                      NavigationResponse response, std::string body, Source source) {
    // The check that covers strings, which no transport or file read has limited.
    if (body.size() > kMaxPageBytes) {
        failProvisional(navigation, {WebError::kDomain, WebError::DataLengthExceedsMaximum,
                                     "The page is larger than 1 MB and is not shown"});
        return;
    }
    source.html.clear();  // the body is the page; no second copy rides along
    setProgress(0.5);
    std::weak_ptr<View> weak = weak_from_this();
    auto answered = std::make_shared<bool>(false);
    // The same one-answer pattern as in start, guarded by generation_ because the load may be
    // stopped while the delegate decides.
    auto decide = [weak, generation, navigation, action, historyIndex, response, body, source,
                   answered](NavigationResponsePolicy policy) {
        if (*answered) return;
        *answered = true;
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->generation_ != generation) return;
        if (policy == NavigationResponsePolicy::Cancel) {
            // A refusal counts as a failed load, and the page shown before stays.
            self->failProvisional(navigation, {WebError::kDomain, WebError::FrameLoadInterrupted,
                                               "Frame load interrupted"});
            return;
        }
        self->commit(navigation, action, historyIndex, response.url, body, source);
    };
    if (auto d = navigationDelegate())
        d->webView_decidePolicyForNavigationResponse_decisionHandler(*this, response, decide);
    else
        decide(NavigationResponsePolicy::Allow);
}

void WebView::commit(std::shared_ptr<Navigation> navigation, const NavigationAction& action,
                     std::optional<long> historyIndex, const std::string& url, std::string body,
                     const Source& source) {
    const bool fromString = source.kind == Source::Kind::String;
    auto keep = weak_from_this().lock();
    // From here on stopLoading reports a failure of a committed navigation, no longer a
    // provisional one.
    provisional_.reset();
    committed_ = navigation;
    // Old values are taken before anything changes, so that just the properties that really differ
    // are announced below.
    bool back = canGoBack(), forward = canGoForward();
    std::string oldTitle = title_, oldURL = url_;
    html_ = std::move(body);
    document_ = HtmlDocument::parse(html_);
    url_ = url;
    title_ = document_.title;
    // Kept for clickLink, which lends it to file links on this page. Any other kind of page clears
    // it, so a remote page does not inherit the access of a local one before it.
    readAccess_ = source.kind == Source::Kind::File ? source.readAccess : std::string();
    // A page loaded from a string keeps its source for going back and reloading.
    Item item{action.request, url_, title_,
              fromString ? std::optional<std::string>(html_) : std::nullopt, readAccess_};
    // Going back, forward or reloading rewrites its entry and keeps the others. The bound is
    // checked again because the history may have shrunk since the load was asked for.
    if (historyIndex && *historyIndex < static_cast<long>(history_.size())) {
        index_ = *historyIndex;
        history_[static_cast<size_t>(index_)] = item;
    } else {
        // A new page drops the entries ahead of the current one: with 3 entries and index_ 0,
        // resize leaves 1, the push makes 2, and index_ becomes 1.
        history_.resize(static_cast<size_t>(index_ + 1));
        history_.push_back(item);
        index_ = static_cast<long>(history_.size()) - 1;
    }
    std::static_pointer_cast<WebPageView>(content_)->setText(document_.text);
    std::static_pointer_cast<WebPageView>(content_)->setTopSpace(document_.topSpace);
    scrollView_->setContentOffset(scrollView_->minimumContentOffset());
    setNeedsLayout();
    // Announced after the history, URL, title and text are all set, so an observer reads a
    // consistent page.
    if (url_ != oldURL) notify(Property::URL);
    if (title_ != oldTitle) notify(Property::Title);
    if (canGoBack() != back) notify(Property::CanGoBack);
    if (canGoForward() != forward) notify(Property::CanGoForward);
    setProgress(0.8);
    // Read before the delegate call: if the delegate stops the load in didCommit, generation_
    // moves on and the finish below is dropped.
    uint64_t generation = generation_;
    if (auto d = navigationDelegate()) d->webView_didCommitNavigation(*this, navigation.get());
    std::weak_ptr<View> weak = weak_from_this();
    os::RunLoop::main().post([weak, generation, navigation] {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->generation_ != generation) return;
        // Cleared along with the loading flag before didFinish, so the delegate sees a view that
        // is no longer loading.
        self->committed_.reset();
        self->setProgress(1.0);
        self->setLoading(false);
        if (auto d = self->navigationDelegate())
            d->webView_didFinishNavigation(*self, navigation.get());
    });
}

void WebView::failProvisional(const std::shared_ptr<Navigation>& navigation, WebError error) {
    auto keep = weak_from_this().lock();
    // The previous page, its URL and the history stay as they are. The argument must not be a
    // reference to provisional_ itself, which is emptied here before the delegate gets the
    // navigation.
    provisional_.reset();
    task_.reset();
    // Progress goes to 1.0 on failure as well, so a progress bar does not stop halfway.
    setProgress(1.0);
    setLoading(false);
    if (auto d = navigationDelegate())
        d->webView_didFailProvisionalNavigation_withError(*this, navigation.get(), error);
}

// ---- links and script ---------------------------------------------------------------------------

std::vector<WebView::Link> WebView::links() const {
    // The page's base may itself be relative, so it is resolved against the page's URL before the
    // links are resolved against it.
    std::string base = document_.baseHref.empty() ? url_ : resolveURL(url_, document_.baseHref);
    std::vector<Link> out;
    for (auto& l : document_.links) out.push_back({l.text, resolveURL(base, l.href), l.target});
    return out;
}

std::optional<Rect> WebView::linkFrame(const std::string& textOrURL) const {
    for (const auto& l : links()) {
        if (l.text != textOrURL && l.url != textOrURL) continue;
        // A link without text has no words to locate.
        if (l.text.empty()) return std::nullopt;
        // The offset comes from the full document text. It also fits the shown text, which is the
        // same up to the cut; a link beyond the cut gets null from bandOf.
        const size_t at = document_.text.find(l.text);
        if (at == std::string::npos) return std::nullopt;
        const auto page = std::static_pointer_cast<WebPageView>(content_);
        const auto band = page->bandOf(at, at + l.text.size());
        return band ? std::optional<Rect>(content_->convertRect(*band, this)) : std::nullopt;
    }
    return std::nullopt;
}

std::vector<WebView::ShownParagraph> WebView::shownParagraphs() const {
    auto paragraphs = std::static_pointer_cast<WebPageView>(content_)->paragraphs();
    // These rectangles are in the scroll view's coordinates, whereas linkFrame answers in those of
    // the web view.
    for (auto& p : paragraphs) p.rect = content_->convertRect(p.rect, scrollView_.get());
    return paragraphs;
}

bool WebView::clickLink(const std::string& textOrURL) {
    for (const Link& l : links()) {
        // Matches the text as it stands or the resolved URL, not the href as written in the page;
        // the first match is taken.
        if (l.text != textOrURL && l.url != textOrURL) continue;
        if (l.url.rfind("javascript:", 0) == 0) return false;  // no script runs here
        // A target of _blank clears targetsMainFrame, which makes start turn to the UI delegate.
        NavigationAction action{URLRequest::get(l.url), NavigationType::LinkActivated,
                                l.target != "_blank"};
        Source source;
        if (l.url.rfind("file:", 0) == 0) {
            // A local page's links reach what it may read itself; a remote page's reach nothing.
            source.kind = Source::Kind::File;
            source.readAccess = readAccess_;
        }
        start(action, source, std::nullopt);
        // True means that the navigation was asked for; the policy may still refuse it.
        return true;
    }
    return false;
}

void WebView::evaluateJavaScript(
    const std::string&, std::function<void(const os::Value&, const WebError*)> completion) {
    if (!completion) return;
    // The script is ignored, and the error arrives through the run loop, so completion does not
    // run inside this call. The error pointer is valid just during the callback.
    os::RunLoop::main().post([completion] {
        WebError e{WebError::kDomain, WebError::JavaScriptUnavailable,
                   "JavaScript is not available in this web view"};
        completion(os::Value(), &e);
    });
}

}  // namespace ui
