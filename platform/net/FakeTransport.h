#pragma once
// A transport that answers from a script, on the main run loop's clock: replies, delays, transport
// errors and servers that never answer. Every request is recorded. While the device has no network
// (net::Reachability), requests fail with NotConnected as they would on the device.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/Transport.h"

namespace net {

class FakeTransport : public Transport {
  public:
    struct Reply {
        long status = 200;
        Headers headers;
        std::string body;
        double delay = 0;  // clock seconds until the reply arrives
        TransportError error = TransportError::None;
        bool neverAnswers = false;  // the request then times out after its time-out

        static Reply json(const os::Value& body, long status = 200, double delay = 0);
        static Reply text(std::string body, std::string contentType = "text/plain",
                          long status = 200, double delay = 0);
        static Reply failure(TransportError error, double delay = 0);
        static Reply silence();
    };

    // A rule answers requests whose method matches (empty: any) and whose URL equals `url`, or
    // starts with it when it ends in "*". Rules added later win. A rule with `times` answers that
    // many requests and is then dropped; otherwise it stays.
    void reply(const std::string& method, const std::string& url, Reply reply,
               std::optional<int> times = std::nullopt);
    // A rule computed per request.
    void replyWith(const std::string& method, const std::string& url,
                   std::function<Reply(const Request&)> make);
    // What a request that matches no rule gets (by default CannotConnect).
    void setFallback(Reply reply);
    void clearRules();

    std::vector<Request> requests() const;
    // Requests sent so far to URLs that equal `url` (or start with it when it ends in "*").
    std::vector<Request> requestsTo(const std::string& url) const;
    void clearRequests();
    // Requests whose reply has not been delivered yet.
    int inFlight() const;

    std::shared_ptr<Task> send(Request request, Completion completion) override;
    // Answers at once; with a virtual clock the reply's delay (or the time-out) passes first.
    Response sendSync(const Request& request) override;
    std::shared_ptr<Task> download(DownloadRequest request, Progress progress,
                                   Completion completion) override;

    // Downloads report progress in this many equal steps over their delay (default 4).
    void setProgressSteps(int steps);

  private:
    struct Rule {
        std::string method;
        std::string url;
        std::function<Reply(const Request&)> make;
        std::optional<int> remaining;
    };
    class FakeTask;

    // The reply for a request and when it arrives (clock seconds from now).
    std::pair<Response, double> answer(const Request& request);

    mutable std::mutex mutex_;
    std::vector<Rule> rules_;
    Reply fallback_ = Reply::failure(TransportError::CannotConnect);
    std::vector<Request> requests_;
    std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
    int progressSteps_ = 4;
};

}  // namespace net
