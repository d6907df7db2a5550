#pragma once
// The one way the app reaches HTTP: a Transport carries requests and downloads. CurlTransport is
// the real one; FakeTransport answers from a script on the clock. Asynchronous completions and
// download progress always run on the main thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/Value.h"

namespace net {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Value of the first header named `name` (compared without regard to case).
std::optional<std::string> headerValue(const Headers& headers, std::string_view name);
// Replaces every header of that name by one with `value`.
void setHeader(Headers& headers, const std::string& name, const std::string& value);

// A request without a time-out of its own waits this long, as the platform's default does.
inline constexpr double kDefaultTimeout = 60.0;
// A reply body is held whole in memory, then decoded and logged, so every request takes a bounded
// one, cut while it comes. A request that names no size takes an answer of a few KB (a sign-in's,
// an upload's, a token check's); a page takes kPageBytes; only a transfer that needs more (the
// server configuration with its standards) names it, so no route is left without a bound.
inline constexpr size_t kAnswerBytes = 8 * 1024;
inline constexpr size_t kPageBytes = 1024 * 1024;
inline constexpr size_t kDefaultMaxBodyBytes = kAnswerBytes;
// A download without a limit of its own writes no more than this to its file.
inline constexpr int64_t kDefaultMaxDownloadBytes = 256 * 1024 * 1024;

struct Request {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::string body;
    double timeout = kDefaultTimeout;  // seconds; 0 or less means the default
    // The longest body taken; a longer one ends the request with TooLarge as soon as it is past
    // this. There is no unbounded request: 0 takes the default.
    size_t maxBodyBytes = kDefaultMaxBodyBytes;
    // The bound the request's body is held to.
    size_t bodyLimit() const { return maxBodyBytes > 0 ? maxBodyBytes : kDefaultMaxBodyBytes; }
};

enum class TransportError {
    None,
    BadURL,         // not an http or https address
    CannotConnect,  // refused, unknown host, no route
    NotConnected,   // the device has no network
    TimedOut,
    Certificate,  // the server's certificate or host name did not verify
    Cancelled,
    Failed,    // any other transport failure (including a local file error of a download)
    TooLarge,  // the body was longer than the request allows
    // A redirect not followed: https requests stay on https, requests with a body in their origin.
    RedirectRefused,
    BadReply,  // the reply could not be read as HTTP (a status line such as "HTTP/1.1 0307")
    // The reply began (its head came) and did not end in time: it stopped in the middle, came with
    // long gaps, or never ended. A server that sent nothing at all timed out.
    Unfinished,
};

std::string_view errorName(TransportError error);

struct Response {
    long status = 0;  // HTTP status; 0 when the transport failed
    Headers headers;
    std::string body;
    TransportError error = TransportError::None;
    std::string errorText;
    std::string url;  // the final address after redirects
    // A download ended on purpose once it held all its request takes (see DownloadRequest).
    bool cutShort = false;

    bool transportSucceeded() const { return error == TransportError::None; }
    std::string contentType() const;  // the media type, lower case, without parameters
};

// A started request or download; cancel() ends it with TransportError::Cancelled unless it has
// already completed.
class Task {
  public:
    virtual ~Task() = default;
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};

struct DownloadRequest {
    std::string url;
    Headers headers;
    double timeout = kDefaultTimeout;
    // Where the body goes; chosen by the caller, never by the server. Written only when the
    // download succeeds; nothing is left there otherwise.
    std::filesystem::path destination;
    // What the caller needs of a body whose length the server does not announce (0: all of it).
    int64_t expectedBytes = 0;
    // The most the file takes, whatever the server announces or sends (0: no limit). A download
    // that reaches its length (the announced one, else expectedBytes, never more than this) ends
    // there as a success with Response::cutShort set when the server had more to send.
    int64_t maxBytes = kDefaultMaxDownloadBytes;
};

class Transport {
  public:
    using Completion = std::function<void(const Response&)>;
    // Bytes received so far, and the total expected (-1 when the server did not say).
    using Progress = std::function<void(int64_t received, int64_t expected)>;

    virtual ~Transport() = default;

    // Sends asynchronously; `completion` runs once on the main thread.
    virtual std::shared_ptr<Task> send(Request request, Completion completion) = 0;
    // Sends on the calling thread and waits for the reply.
    virtual Response sendSync(const Request& request) = 0;
    // Downloads into request.destination; progress and completion on the main thread. The
    // response's body is empty: the data is in the file.
    virtual std::shared_ptr<Task> download(DownloadRequest request, Progress progress,
                                           Completion completion) = 0;

    // JSON POST of `body` with Content-Type "application/json" and the extra headers.
    std::shared_ptr<Task> postJSON(const std::string& url, const os::Value& body,
                                   const Headers& headers, double timeout, Completion completion);
    Response postJSONSync(const std::string& url, const os::Value& body, const Headers& headers,
                          double timeout);
    // GET asking for JSON (Accept: application/json).
    std::shared_ptr<Task> getJSON(const std::string& url, const Headers& headers, double timeout,
                                  Completion completion);
    // A plain form POST of `body` as given (no header is added).
    std::shared_ptr<Task> postForm(const std::string& url, const std::string& body,
                                   Completion completion, double timeout = kDefaultTimeout);

    // The app's transport: a CurlTransport unless one was installed (tests install fakes).
    static std::shared_ptr<Transport> shared();
    static void setShared(std::shared_ptr<Transport> transport);
    // The shared transport, as one environment holds it.
    struct Current;
    static std::shared_ptr<Current> makeCurrent();
};

}  // namespace net
