/*
 * Wraps another transport and logs each request around the forwarded call. A record is added
 * before the request goes out, and its index travels with the completion, which fills in the
 * outcome before the caller's own completion runs. Records are appended and not removed, so an
 * index stays valid for the life of the log.
 */
#include "net/RecordingTransport.h"

#include <utility>

#include "net/CurlTransport.h"
#include "os/Clock.h"

namespace net {

RecordingTransport::RecordingTransport(std::shared_ptr<Transport> inner)
    : inner_(inner ? std::move(inner) : std::make_shared<CurlTransport>()) {}

size_t RecordingTransport::Log::add(const std::string& method, const std::string& url) {
    Record record;
    record.method = method;
    record.url = url;
    record.time = os::Clock::shared().now();
    std::lock_guard lock(mutex);
    records.push_back(std::move(record));
    // Read under the same lock as the append, so requests sent at once from several threads get
    // different indexes.
    return records.size() - 1;
}

void RecordingTransport::Log::finish(size_t index, const Response& response) {
    std::lock_guard lock(mutex);
    Record& record = records.at(index);
    record.status = response.status;
    record.error = response.error;
    record.finished = true;
    if (!response.url.empty() && response.url != record.url) record.redirectedTo = response.url;
}

std::shared_ptr<Task> RecordingTransport::send(Request request, Completion completion) {
    // Must come before the forwarded call, which moves the request away.
    const size_t index = log_->add(request.method, request.url);
    return inner_->send(std::move(request), [log = log_, index, completion = std::move(completion)](
                                                const Response& response) {
        // Finishing first lets the caller's completion find its own request finished in records();
        // the log's mutex is free again by then.
        log->finish(index, response);
        if (completion) completion(response);
    });
}

Response RecordingTransport::sendSync(const Request& request) {
    const size_t index = log_->add(request.method, request.url);
    Response response = inner_->sendSync(request);
    log_->finish(index, response);
    return response;
}

std::shared_ptr<Task> RecordingTransport::download(DownloadRequest request, Progress progress,
                                                   Completion completion) {
    // A DownloadRequest carries no method, so GET is recorded for it.
    const size_t index = log_->add("GET", request.url);
    return inner_->download(
        std::move(request), std::move(progress),
        [log = log_, index, completion = std::move(completion)](const Response& response) {
            log->finish(index, response);
            if (completion) completion(response);
        });
}

std::vector<RecordingTransport::Record> RecordingTransport::records() const {
    std::lock_guard lock(log_->mutex);
    return log_->records;
}

}  // namespace net
