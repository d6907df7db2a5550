#pragma once
// A transport that passes every request on to another one unchanged and keeps a record of what was
// sent and how it ended, so that a run can report at its end what was posted and what failed.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/Transport.h"

namespace net {

class RecordingTransport : public Transport {
  public:
    struct Record {
        std::string method, url;
        long status = 0;
        TransportError error = TransportError::None;
        double time = 0;        // os::Clock seconds when it was sent
        bool finished = false;  // false until its reply (or failure) arrived
        // Where it last went, when a redirect took it from `url` (empty: nowhere else).
        std::string redirectedTo;
    };

    // Passes requests on to `inner`; a CurlTransport when null.
    explicit RecordingTransport(std::shared_ptr<Transport> inner = nullptr);

    std::shared_ptr<Task> send(Request request, Completion completion) override;
    Response sendSync(const Request& request) override;
    std::shared_ptr<Task> download(DownloadRequest request, Progress progress,
                                   Completion completion) override;

    // Every request so far, in the order sent. Safe from any thread.
    std::vector<Record> records() const;

  private:
    // Shared with the completions, which may outlive the transport.
    struct Log {
        std::mutex mutex;
        std::vector<Record> records;
        size_t add(const std::string& method, const std::string& url);
        void finish(size_t index, const Response& response);
    };

    std::shared_ptr<Transport> inner_;
    std::shared_ptr<Log> log_ = std::make_shared<Log>();
};

}  // namespace net
