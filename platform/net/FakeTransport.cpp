/*
 * Answers network requests from a list of rules held in memory, without opening a connection. Both
 * send and download call answer() straight away, which records the request, picks a rule and works
 * out the response with its delay; the run loop then delivers that result on main. A FakeTask
 * stands between delivery and cancellation so that the completion runs at most once. sendSync
 * takes the same answer but returns it directly. Rules, recorded requests, fallback and progress
 * steps share mutex_, while the in-flight count is an atomic that tasks own jointly with the
 * transport.
 */
#include "net/FakeTransport.h"

#include <strings.h>

#include <atomic>
#include <filesystem>

#include "net/CookieStore.h"
#include "net/Reachability.h"
#include "net/Url.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"

namespace net {

namespace {

bool urlMatches(const std::string& pattern, const std::string& url) {
    if (!pattern.empty() && pattern.back() == '*') {
        return url.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    }
    return pattern == url;
}

Response errorResponse(TransportError error, const std::string& url) {
    Response response;
    response.error = error;
    response.errorText = std::string(errorName(error));
    response.url = url;
    return response;
}

// Called at delivery, not when the answer is chosen, so a cancelled request leaves no cookies
// behind. Responses built by errorResponse() carry no headers and so store nothing.
void storeCookies(const Response& response) {
    std::vector<std::string> setCookies;
    for (const auto& [name, value] : response.headers) {
        // The length test makes the prefix comparison a whole-name match, in any letter case.
        if (name.size() == 10 && strncasecmp(name.c_str(), "set-cookie", 10) == 0)
            setCookies.push_back(value);
    }
    if (!setCookies.empty()) CookieStore::shared().setCookiesFromHeaders(response.url, setCookies);
}

}  // namespace

// done_ changes from false to true once, under the mutex, and whoever changes it, claim() or
// cancel(), lowers the in-flight count and owes the completion.
class FakeTransport::FakeTask : public Task, public std::enable_shared_from_this<FakeTask> {
  public:
    FakeTask(Completion completion, std::string url, std::shared_ptr<std::atomic<int>> inFlight)
        : completion_(std::move(completion)),
          url_(std::move(url)),
          inFlight_(std::move(inFlight)) {}

    // Takes the right to complete; false when the task has already completed or was cancelled.
    bool claim() {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        done_ = true;
        --*inFlight_;
        return true;
    }
    bool isDone() const {
        std::lock_guard lock(mutex_);
        return done_;
    }
    // Runs without the mutex held, so the completion may call cancel() or isCancelled() on this
    // same task without deadlock.
    void complete(const Response& response) {
        if (completion_) completion_(response);
    }

    void cancel() override {
        {
            std::lock_guard lock(mutex_);
            if (done_) return;
            done_ = true;
            cancelled_ = true;
            --*inFlight_;
        }
        // The completion is posted, not called inside cancel(). The captured pointer keeps the
        // task alive until then, even if the caller drops its own.
        os::RunLoop::main().post([self = shared_from_this()] {
            self->complete(errorResponse(TransportError::Cancelled, self->url_));
        });
    }
    bool isCancelled() const override {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

  private:
    mutable std::mutex mutex_;
    bool done_ = false;
    bool cancelled_ = false;
    Completion completion_;
    std::string url_;
    // Shared so that a task finishing after the transport is gone still has a counter to lower.
    std::shared_ptr<std::atomic<int>> inFlight_;
};

FakeTransport::Reply FakeTransport::Reply::json(const os::Value& body, long status, double delay) {
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = body.dump();
    reply.delay = delay;
    return reply;
}

FakeTransport::Reply FakeTransport::Reply::text(std::string body, std::string contentType,
                                                long status, double delay) {
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", std::move(contentType)}};
    reply.body = std::move(body);
    reply.delay = delay;
    return reply;
}

FakeTransport::Reply FakeTransport::Reply::failure(TransportError error, double delay) {
    Reply reply;
    reply.status = 0;
    reply.error = error;
    reply.delay = delay;
    return reply;
}

// answer() turns this into TimedOut once the request's time-out has passed.
FakeTransport::Reply FakeTransport::Reply::silence() {
    Reply reply;
    reply.neverAnswers = true;
    return reply;
}

void FakeTransport::reply(const std::string& method, const std::string& url, Reply reply,
                          std::optional<int> times) {
    std::lock_guard lock(mutex_);
    rules_.push_back({method, url, [reply](const Request&) { return reply; }, times});
}

// The function runs during the send call, after mutex_ is released, so it may itself add rules or
// read requests.
void FakeTransport::replyWith(const std::string& method, const std::string& url,
                              std::function<Reply(const Request&)> make) {
    std::lock_guard lock(mutex_);
    rules_.push_back({method, url, std::move(make), std::nullopt});
}

void FakeTransport::setFallback(Reply reply) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(reply);
}

// Replies already scheduled still arrive, since their responses were worked out when the request
// was made. The fallback stays too.
void FakeTransport::clearRules() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

std::vector<Request> FakeTransport::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<Request> FakeTransport::requestsTo(const std::string& url) const {
    std::lock_guard lock(mutex_);
    std::vector<Request> out;
    for (const Request& r : requests_) {
        if (urlMatches(url, r.url)) out.push_back(r);
    }
    return out;
}

void FakeTransport::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

int FakeTransport::inFlight() const {
    return *inFlight_;
}

void FakeTransport::setProgressSteps(int steps) {
    std::lock_guard lock(mutex_);
    // At least 1, because download() divides by this number.
    progressSteps_ = steps < 1 ? 1 : steps;
}

std::pair<Response, double> FakeTransport::answer(const Request& original) {
    // Cookies go onto a copy before it is recorded, so requests() shows the Cookie header as sent.
    // A Cookie header set by the caller wins over the store.
    Request request = original;
    if (!headerValue(request.headers, "Cookie")) {
        std::string cookies = CookieStore::shared().cookieHeaderForURL(request.url);
        if (!cookies.empty()) setHeader(request.headers, "Cookie", cookies);
    }
    std::function<Reply(const Request&)> make;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        // Searched from the newest rule back, so a later rule overrides an earlier one for the
        // same URL. An empty method matches any method.
        for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
            if ((it->method.empty() || it->method == request.method) &&
                urlMatches(it->url, request.url)) {
                make = it->make;
                // With times = 2 the first match leaves 1 and the second leaves 0, which removes
                // the rule. std::next(it).base() is the forward iterator to the element that it
                // refers to. The erase invalidates the loop's iterator, so the break must follow;
                // make was copied beforehand.
                if (it->remaining && --*it->remaining <= 0) rules_.erase(std::next(it).base());
                break;
            }
        }
        if (!make) {
            Reply fallback = fallback_;
            make = [fallback](const Request&) { return fallback; };
        }
    }
    auto parsed = Url::parse(request.url);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https") ||
        parsed->host.empty()) {
        return {errorResponse(TransportError::BadURL, request.url), 0.0};
    }
    // Checked before make() is called, so a rule's function does not run while offline, though the
    // request is recorded and the rule's use is counted.
    if (Reachability::shared().currentStatus() == NetworkStatus::NotReachable) {
        return {errorResponse(TransportError::NotConnected, request.url), 0.0};
    }
    Reply reply = make(request);
    double timeout = request.timeout > 0 ? request.timeout : kDefaultTimeout;
    // The time-out comes before the reply's own error. With a time-out of 10, a delay of 12 gives
    // TimedOut at 10, even for a failure reply; a delay of exactly 10 is still delivered.
    if (reply.neverAnswers || reply.delay > timeout) {
        return {errorResponse(TransportError::TimedOut, request.url), timeout};
    }
    double delay = reply.delay < 0 ? 0 : reply.delay;
    if (reply.error != TransportError::None)
        return {errorResponse(reply.error, request.url), delay};
    if (reply.body.size() > request.bodyLimit())
        return {errorResponse(TransportError::TooLarge, request.url), delay};
    Response response;
    response.status = reply.status;
    response.headers = std::move(reply.headers);
    response.body = std::move(reply.body);
    response.url = request.url;
    return {std::move(response), delay};
}

std::shared_ptr<Task> FakeTransport::send(Request request, Completion completion) {
    auto [response, delay] = answer(request);
    ++*inFlight_;
    auto task = std::make_shared<FakeTask>(std::move(completion), request.url, inFlight_);
    // The closure holds the task, so dropping the returned pointer does not cancel the request.
    os::RunLoop::main().postAfter(delay, [task, response = std::move(response)] {
        if (!task->claim()) return;
        storeCookies(response);
        task->complete(response);
    });
    return task;
}

Response FakeTransport::sendSync(const Request& request) {
    auto [response, delay] = answer(request);
    // On a virtual clock the delay passes here; on a real clock the call returns without waiting.
    if (os::Clock::shared().isVirtual()) os::Clock::shared().advance(delay);
    storeCookies(response);
    return response;
}

std::shared_ptr<Task> FakeTransport::download(DownloadRequest request, Progress progress,
                                              Completion completion) {
    // Goes through answer() as a plain GET, so the same rules, cookies and recording apply as for
    // send().
    Request get;
    get.method = "GET";
    get.url = request.url;
    get.headers = request.headers;
    get.timeout = request.timeout;
    auto [response, delay] = answer(get);
    ++*inFlight_;
    auto task = std::make_shared<FakeTask>(std::move(completion), request.url, inFlight_);
    int steps;
    {
        std::lock_guard lock(mutex_);
        steps = progressSteps_;
    }
    bool ok = response.transportSucceeded() && response.status >= 200 && response.status <= 299;
    if (ok && progress) {
        auto total = static_cast<int64_t>(response.body.size());
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing makes the last step land exactly on the total: 10 bytes
            // in 3 steps report 3, 6 and 10. With a delay of 3 they are due at 1, 2 and 3.
            int64_t received = total * i / steps;
            os::RunLoop::main().postAfter(delay * i / steps, [task, progress, received, total] {
                // Only looks at the state: claim() here would use up the right to complete.
                if (!task->isDone()) progress(received, total);
            });
        }
    }
    std::filesystem::path destination = request.destination;
    os::RunLoop::main().postAfter(
        delay, [task, ok, destination, response = std::move(response)]() mutable {
            if (!task->claim()) return;
            // Must come before the write, because a failed write replaces the response and its
            // headers, cookies included.
            storeCookies(response);
            if (ok) {
                // The atomic write makes the destination's folders.
                if (destination.empty() || !os::file::writeAtomically(destination, response.body)) {
                    response = errorResponse(TransportError::Failed, response.url);
                }
            }
            // The completion never sees the body, whatever the status; on a 2xx reply it is in the
            // destination file, otherwise no file is written.
            response.body.clear();
            task->complete(response);
        });
    return task;
}

}  // namespace net
