#pragma once
// The request layer's HTTP client object: one per request, with its own time-out. It encodes
// requests (plain or JSON), decodes replies as JSON (status 200 to 299, a JSON content type, a
// valid body) and hands the outcome to a success or a failure handler. Asynchronous handlers run on
// the main thread; the synchronous POST runs them on the calling thread before it returns. Server
// certificates and host names are always verified.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/Transport.h"
#include "os/Value.h"

class CustomAPISessionManager : public std::enable_shared_from_this<CustomAPISessionManager> {
  public:
    using Success = std::function<void(const os::Value& reply)>;
    using Failure = std::function<void(const os::Value& error)>;
    using Progress = std::function<void(double fraction)>;
    // (response, decoded reply, error); the error is null on success.
    using Completion =
        std::function<void(const net::Response&, const os::Value&, const os::Value&)>;

    enum class RequestEncoding { Plain, JSON };

    static std::shared_ptr<CustomAPISessionManager> create(
        float timeout, std::shared_ptr<net::Transport> transport = net::Transport::shared());

    float timeoutInterval() const { return timeout_; }
    RequestEncoding requestEncoding() const { return encoding_; }
    // JSON: the body is the parameters as JSON, with "Content-Type" and the device's first
    // preferred language as `HTTP_ACCEPT_LANGUAGE`.
    void setRequestEncoding(RequestEncoding encoding) { encoding_ = encoding; }
    // The longest reply body taken (0: the transport's default, an answer of a few KB); a longer
    // one fails as too large.
    size_t maxReplyBytes() const { return maxReplyBytes_; }
    void setMaxReplyBytes(size_t bytes) { maxReplyBytes_ = bytes; }

    // The request for `method`, or the encoding error.
    std::optional<net::Request> requestWithMethod_URLString_parameters_error(
        const std::string& method, const std::string& url, const os::Value& parameters,
        os::Value& error) const;

    void POST(const std::string& url, const os::Value& parameters, const net::Headers& headers,
              Success success, Failure failure);
    void GET(const std::string& url, const os::Value& parameters, const net::Headers& headers,
             Success success, Failure failure);

    // Synchronous POST: returns after the handler has run on the calling thread.
    void POSTSync(const std::string& url, const os::Value& parameters, const net::Headers& headers,
                  const Progress& progress, Success success, Failure failure);
    void
    dataTaskSyncWithHTTPMethod_URLString_parameters_headers_uploadProgress_downloadProgress_success_failure(
        const std::string& method, const std::string& url, const os::Value& parameters,
        const net::Headers& headers, const Progress& uploadProgress,
        const Progress& downloadProgress, Success success, Failure failure);
    void dataTaskSyncWithRequest_uploadProgress_downloadProgress_completionHandler(
        const net::Request& request, const Progress& uploadProgress,
        const Progress& downloadProgress, const Completion& completion);

    // The error object of a reply that failed: {"error", "description", "statusCode"}.
    static os::Value errorObject(const std::string& error, const std::string& description,
                                 long statusCode = 0);

  private:
    CustomAPISessionManager(float timeout, std::shared_ptr<net::Transport> transport);
    void send(const std::string& method, const std::string& url, const os::Value& parameters,
              const net::Headers& headers, Success success, Failure failure);
    // Decodes a response into (reply, error).
    static std::pair<os::Value, os::Value> decode(const net::Response& response);

    float timeout_;
    std::shared_ptr<net::Transport> transport_;
    RequestEncoding encoding_ = RequestEncoding::Plain;
    size_t maxReplyBytes_ = net::kDefaultMaxBodyBytes;
};
