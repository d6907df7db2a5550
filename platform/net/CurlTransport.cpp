#include "net/CurlTransport.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "net/CookieStore.h"
#include "net/NetworkLinks.h"
#include "net/Reachability.h"
#include "net/Transfers.h"
#include "net/Url.h"
#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "os/Queue.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"

namespace net {

struct CurlTransport::Routes {
    // "scheme://host:port/path" of an address; empty when it cannot be read.
    static std::string of(const std::string& url) {
        const auto parsed = Url::parse(url);
        if (!parsed || parsed->host.empty()) return {};
        return parsed->scheme + "://" + parsed->host + ":" +
               std::to_string(parsed->effectivePort()) + parsed->path;
    }
    bool endsNot(const std::string& route) const {
        std::lock_guard lock(mutex);
        return unfinished.count(route) > 0;
    }
    // What became of a transfer to the route.
    void heard(const std::string& route, TransportError error) {
        if (route.empty()) return;
        std::lock_guard lock(mutex);
        if (error == TransportError::None)
            unfinished.erase(route);
        else if (error == TransportError::Unfinished || error == TransportError::TimedOut ||
                 error == TransportError::TooLarge)
            unfinished.insert(route);
    }

    mutable std::mutex mutex;
    std::set<std::string> unfinished;
};

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

class CurlTask : public Task, public std::enable_shared_from_this<CurlTask> {
  public:
    void cancel() override { cancelled_ = true; }
    bool isCancelled() const override { return cancelled_; }
    // Ends the transfer at once, also a wait of its on the clock: its environment is ending, and
    // the clock may never move again.
    void stop() {
        cancelled_ = true;
        if (!stopped_.exchange(true)) wake_.signal();
    }
    // Waits `seconds` of clock time on the transfer's thread, or until stopped.
    void wait(double seconds) {
        if (wake_.wait(seconds)) wake_.signal();  // stopped: every later wait ends at once too
    }
    // Counts the transfer in with its environment's transfers, so that their end stops it.
    Transfers::Token track() {
        return Transfers::track([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->stop();
        });
    }

  private:
    std::atomic<bool> cancelled_ = false, stopped_ = false;
    os::Semaphore wake_;
};

// Where the body of a transfer goes, and who hears of its progress.
struct Sink {
    std::string* memory = nullptr;
    std::FILE* file = nullptr;
    CurlTask* task = nullptr;
    std::function<void(int64_t, int64_t)> progress;  // called on the transfer's thread
    Headers* headers = nullptr;
    size_t limit = 0;  // of the body in memory
    bool tooLarge = false;
    // Of the body in a file: what the caller needs without an announced length, the most taken,
    // the length settled at the first byte (0: none), what is written, and whether it was enough.
    int64_t fileExpected = 0, fileMax = 0, fileLimit = -1, fileWritten = 0;
    bool enough = false;
    NetworkStatus path = NetworkStatus::Unknown;  // the link the transfer goes over
    // The transfer's handle; whether the current answer names a next address, and whether its
    // body is that of a redirect about to be followed (not the caller's: dropped).
    CURL* easy = nullptr;
    bool answerHasLocation = false;
    std::optional<bool> redirectBody;
    size_t redirectBodyBytes = 0;
    std::string answeredBy;    // the address of the last answer
    bool answerBegan = false;  // a line of an answer's head came
    // Over plain http, whether a byte of an answer came before a whole line of its head did (a
    // head trickled a byte now and then), and what the connection had received before this
    // address was asked (-1: not yet known).
    bool plainHttp = false, headBegan = false;
    int64_t receivedBefore = -1;
    curl_socket_t socket = CURL_SOCKET_BAD;  // of the connection, once curl made it
    // What the silence watch sees: the counts last heard, when anything last came or went (wall
    // clock), the wall time the server kept the transfer waiting before that, the clock time the
    // request's time-out falls due, and whether it fell due in silence.
    curl_off_t heardDown = -1, heardUp = -1;
    std::chrono::steady_clock::time_point lastHeard = std::chrono::steady_clock::now();
    std::chrono::duration<double> waitedBefore{0};
    double deadline = 0;
    bool timedOutInSilence = false;
    double silentServerSeconds = CurlTransport::kSilentServerWallSeconds;
    CurlTransport::Routes* routes = nullptr;  // of the transport that made the transfer
};

// Waits `seconds` of clock time on the transfer's thread: with a virtual clock the thread is parked
// meanwhile, so the main loop moves the clock to the end of the wait. A transfer the main thread
// makes itself (sendSync) is not paced: waiting there would run the loop inside curl's callback.
void waitOnLink(CurlTask& task, double seconds) {
    if (seconds <= 0 || os::RunLoop::main().isCurrentThread()) return;
    task.wait(seconds);
}

// The longest a transfer on a virtual clock may take on the wall clock whatever its time-out.
constexpr double kWallBackstopSeconds = 300;

// The pace at which what comes is a flow, not a byte now and then: a piece of `bytes` pays for
// bytes / kFlowingBytesPerWallSecond of the wait before it. A host too busy to read a steady
// transfer promptly then does not make its server look silent.
constexpr double kFlowingBytesPerWallSecond = 16 * 1024;

// The watch looks at a transfer when curl reports on it, about once a wall second, and a busy host
// may report later still: the backstop leaves it this long beyond the silence it lets pass, so a
// small request's silent server is waited out on the clock, not cut by the wall clock first.
constexpr double kWatchMarginWallSeconds = 5;

// How long a transfer on a virtual clock may take on the wall clock: the silence the watch lets
// pass with its margin, and the most it sends and takes (0: no limit) at the flowing pace. A flow
// that has not brought all its request takes by then was slower than that pace most of the way,
// and the watch or the limit would have ended it but for the wait falling between pieces: it is a
// reply that does not end, not a busy host.
double wallSecondsFor(double silentServerSeconds, size_t sent, size_t most) {
    if (most == 0) return kWallBackstopSeconds;
    const double flowing = static_cast<double>(sent + most) / kFlowingBytesPerWallSecond;
    return std::min(kWallBackstopSeconds, silentServerSeconds + kWatchMarginWallSeconds + flowing);
}

// Something came from the server (or it took `bytes` of what was sent): the wait since the last
// thing it sent is its doing, less what the piece's size pays for.
void heard(Sink& sink, size_t bytes) {
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<double> paid(static_cast<double>(bytes) /
                                             kFlowingBytesPerWallSecond);
    const std::chrono::duration<double> waited = now - sink.lastHeard;
    if (waited > paid) sink.waitedBefore += waited - paid;
    sink.lastHeard = now;
}

// The received bytes take their time on the link before they count. Time parked here is the
// link's, not the server's.
void paceReceived(Sink& sink, size_t bytes) {
    if (auto* links = os::EnvironmentSlot<NetworkLinks>::madeIfAny()) {
        waitOnLink(*sink.task, links->delayFor(sink.path, bytes));
        sink.lastHeard = std::chrono::steady_clock::now();
    }
}

// The length a download's file takes: the announced one, else what the caller needs, never more
// than its most (0: no limit).
int64_t fileLimitOf(const Sink& sink) {
    int64_t limit = sink.fileExpected;
    if (auto length = headerValue(*sink.headers, "Content-Length")) {
        try {
            limit = std::max<int64_t>(0, std::stoll(*length));
        } catch (...) {
        }
    }
    if (sink.fileMax > 0 && (limit <= 0 || limit > sink.fileMax)) limit = sink.fileMax;
    return limit;
}

// The most of a redirect's body that is read (and dropped) before the redirect is given up.
constexpr size_t kMaxRedirectBodyBytes = 64 * 1024;

// The statuses whose answer names the next address to ask.
bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t bytes = size * count;
    heard(*sink, bytes);
    if (!sink->redirectBody) {
        long status = 0;
        curl_easy_getinfo(sink->easy, CURLINFO_RESPONSE_CODE, &status);
        sink->redirectBody = isRedirect(status) && sink->answerHasLocation;
    }
    if (*sink->redirectBody) {
        sink->redirectBodyBytes += bytes;
        if (sink->redirectBodyBytes <= kMaxRedirectBodyBytes) return bytes;
        sink->tooLarge = true;
        return 0;  // ends the transfer
    }
    if (sink->file) {
        if (sink->fileLimit < 0) sink->fileLimit = fileLimitOf(*sink);
        if (sink->fileLimit > 0 &&
            sink->fileWritten + static_cast<int64_t>(bytes) >= sink->fileLimit) {
            // All the file takes: the rest is not fetched.
            const auto take = static_cast<size_t>(sink->fileLimit - sink->fileWritten);
            if (std::fwrite(data, 1, take, sink->file) != take) return 0;
            sink->fileWritten += static_cast<int64_t>(take);
            paceReceived(*sink, take);
            if (take == bytes) return bytes;  // curl ends the transfer at its announced length
            sink->enough = true;
            return 0;
        }
        // A short write makes curl fail with a write error.
        if (std::fwrite(data, 1, bytes, sink->file) != bytes) return 0;
        sink->fileWritten += static_cast<int64_t>(bytes);
    } else if (sink->memory) {
        if (sink->limit && sink->memory->size() + bytes > sink->limit) {
            sink->tooLarge = true;
            return 0;  // ends the transfer
        }
        sink->memory->append(data, bytes);
    }
    paceReceived(*sink, bytes);
    return bytes;
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// "scheme://host:port" of a parsed address, the port filled in by its scheme.
std::optional<std::string> originOf(CURLU* url) {
    std::string origin;
    for (auto [part, flags] : {std::pair{CURLUPART_SCHEME, 0u}, std::pair{CURLUPART_HOST, 0u},
                               std::pair{CURLUPART_PORT, unsigned{CURLU_DEFAULT_PORT}}}) {
        char* text = nullptr;
        if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return std::nullopt;
        std::string value(text);
        curl_free(text);
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        origin += (origin.empty() ? "" : part == CURLUPART_HOST ? "://" : ":") + value;
    }
    return origin;
}

// Whether two addresses share scheme, host and port (an address that cannot be read shares none).
bool sameOrigin(const std::string& a, const std::string& b) {
    UrlHandle from(curl_url()), to(curl_url());
    if (!from || !to || curl_url_set(from.get(), CURLUPART_URL, a.c_str(), 0) != CURLUE_OK ||
        curl_url_set(to.get(), CURLUPART_URL, b.c_str(), 0) != CURLUE_OK)
        return false;
    const auto x = originOf(from.get()), y = originOf(to.get());
    return x && y && *x == *y;
}

size_t writeHeader(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t bytes = size * count;
    heard(*sink, bytes);
    sink->answerBegan = true;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer (after 100 Continue). Its status is curl's to read, not ours.
        sink->headers->clear();
        sink->answerHasLocation = false;
        char* address = nullptr;
        curl_easy_getinfo(sink->easy, CURLINFO_EFFECTIVE_URL, &address);
        if (address) sink->answeredBy = address;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        const std::string name(line.substr(0, colon));
        if (strcasecmp(name.c_str(), "location") == 0 && !value.empty())
            sink->answerHasLocation = true;
        sink->headers->emplace_back(name, std::string(value));
    }
    return bytes;
}

// Whether the server has been silent too long (see CurlTransport::kSilentServerWallSeconds); if so,
// waits on the clock, a second at a time, until the transfer is cancelled or its time-out falls
// due.
bool waitedOutSilence(Sink& sink) {
    auto& clock = os::Clock::shared();
    if (!clock.isVirtual() || os::RunLoop::main().isCurrentThread()) return false;
    const std::chrono::duration<double> silent =
        sink.waitedBefore + (std::chrono::steady_clock::now() - sink.lastHeard);
    if (silent.count() < sink.silentServerSeconds) return false;
    // Each step is parked and ends at a clock time of its own, so whatever the app does meanwhile
    // (a cut-off, a cancel) happens at the same clock time on every run.
    while (!sink.task->isCancelled() && clock.now() < sink.deadline)
        sink.task->wait(std::min(1.0, sink.deadline - clock.now()));
    sink.timedOutInSilence = !sink.task->isCancelled();
    return true;
}

// Keeps the socket of the transfer's connection as curl makes it.
int noteSocket(void* user, curl_socket_t socket, curlsocktype) {
    static_cast<Sink*>(user)->socket = socket;
    return CURL_SOCKOPT_OK;
}

// What the transfer's connection has received, as the system counts it; -1 when unknown.
int64_t bytesReceived(curl_socket_t socket) {
    if (socket == CURL_SOCKET_BAD) return -1;
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return -1;
    return static_cast<int64_t>(info.tcpi_bytes_received);
}

// Curl hears an answer's head a whole line at a time; over plain http every byte the connection
// receives after the request is the answer's, so a head that stops within its first line is seen
// to have begun all the same. (Over https the connection also receives the session's own records.)
void noteHeadBytes(Sink& sink) {
    if (!sink.plainHttp || sink.answerBegan || sink.headBegan) return;
    const int64_t received = bytesReceived(sink.socket);
    if (received < 0) return;
    if (sink.receivedBefore < 0) {
        sink.receivedBefore = received;
        return;
    }
    sink.headBegan = received > sink.receivedBefore;
}

int transferInfo(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* sink = static_cast<Sink*>(user);
    if (sink->task->isCancelled()) return 1;  // aborts the transfer
    noteHeadBytes(*sink);
    if (ulnow != sink->heardUp) {
        // The server took what was sent.
        const curl_off_t took = ulnow - std::max<curl_off_t>(0, sink->heardUp);
        heard(*sink, static_cast<size_t>(std::max<curl_off_t>(0, took)));
    }
    if (dlnow != sink->heardDown || ulnow != sink->heardUp) {
        sink->heardDown = dlnow;
        sink->heardUp = ulnow;
    } else if (waitedOutSilence(*sink)) {
        return 1;
    }
    if (sink->progress) sink->progress(dlnow, dltotal > 0 ? dltotal : -1);
    return 0;
}

// `answered`: the answer's head had begun to come.
TransportError mapError(CURLcode code, bool answered) {
    switch (code) {
        case CURLE_OK:
            return TransportError::None;
        case CURLE_OPERATION_TIMEDOUT:
            return TransportError::TimedOut;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return TransportError::CannotConnect;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return TransportError::Certificate;
        case CURLE_ABORTED_BY_CALLBACK:
            return TransportError::Cancelled;
        // The address was checked before the transfer began: what curl cannot take now is the
        // reply ("HTTP/1.1 0307", "HTTP/2.1 307").
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_WEIRD_SERVER_REPLY:
            return TransportError::BadReply;
        // An answer that began and could not be taken apart (a chunk size that is no number, a
        // body that does not unpack, one cut short of its length) came all the same; before its
        // head, a connection that failed is a server that did not answer.
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_BAD_CONTENT_ENCODING:
            return answered ? TransportError::BadReply : TransportError::Failed;
        case CURLE_URL_MALFORMAT:
            return TransportError::BadURL;
        default:
            return TransportError::Failed;
    }
}

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Response failure(TransportError error, std::string text, const std::string& url) {
    Response response;
    response.error = error;
    response.errorText = std::move(text);
    response.url = url;
    return response;
}

bool startsWithHttp(const std::string& url) {
    return url.size() > 7 && strncasecmp(url.c_str(), "http://", 7) == 0;
}

// The most redirects one request follows.
constexpr int kMaxRedirects = 10;

// Asks `method` of the transfer, with `body` when it sends one.
void setMethod(CURL* h, const std::string& method, const std::string* body) {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(body ? body->size() : 0));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body ? body->data() : "");
    }
}

// The headers one address gets: the caller's, and the cookies the store keeps for it. A Cookie or
// Authorization the caller gave goes only to the origin it was given for.
HeaderList headersFor(const Request& request, const std::string& url, bool firstOrigin) {
    curl_slist* raw = nullptr;
    bool callerCookie = false;
    for (const auto& [name, value] : request.headers) {
        const bool credential = strcasecmp(name.c_str(), "cookie") == 0 ||
                                strcasecmp(name.c_str(), "authorization") == 0;
        if (credential && !firstOrigin) continue;
        callerCookie = callerCookie || strcasecmp(name.c_str(), "cookie") == 0;
        raw = curl_slist_append(raw, (name + ": " + value).c_str());
    }
    if (!callerCookie) {
        std::string cookies = CookieStore::shared().cookieHeaderForURL(url);
        if (!cookies.empty()) raw = curl_slist_append(raw, ("Cookie: " + cookies).c_str());
    }
    raw = curl_slist_append(raw, "Expect:");
    return HeaderList(raw);
}

// Why the redirect from `from` to `to` is not followed; empty when it is.
std::string redirectRefusal(const std::string& from, const std::string& to, bool secure,
                            bool hasBody) {
    const auto target = Url::parse(to);
    const std::string scheme = target ? target->scheme : "";
    if (secure && scheme != "https") return "an https request only follows https redirects";
    if (scheme != "http" && scheme != "https") return "only http and https redirects are followed";
    if (hasBody && !sameOrigin(from, to))
        return "a request with a body follows no redirect to another origin";
    return {};
}

// Starts the body over for the next address: what a redirect's answer left is not the caller's.
void restartBody(Sink& sink) {
    if (sink.memory) sink.memory->clear();
    if (sink.file && sink.fileWritten > 0) {
        std::fflush(sink.file);
        if (::ftruncate(::fileno(sink.file), 0) == 0) std::rewind(sink.file);
    }
    sink.fileWritten = 0;
    sink.fileLimit = -1;
    sink.tooLarge = false;
}

// Runs one transfer on the calling thread. Redirects are followed here rather than by curl: the
// status and the next address that decide it are the ones curl itself read from the answer, and
// the next address is checked before anything is sent there.
Response transfer(const Request& request, Sink& sink, const std::string& trustedCertificatesPem) {
    globalInit();
    // Stopped before it began: its environment is ending, and what it would reach may be gone.
    if (sink.task->isCancelled())
        return failure(TransportError::Cancelled, "cancelled", request.url);
    auto parsed = Url::parse(request.url);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https") ||
        parsed->host.empty()) {
        return failure(TransportError::BadURL, "unsupported URL", request.url);
    }
    // The simulated device decides whether there is a network: without one, nothing leaves.
    if (Reachability::shared().currentStatus() == NetworkStatus::NotReachable)
        return failure(TransportError::NotConnected, "the device has no network", request.url);
    // A 307 or 308 would re-send the body, and every redirect the headers, to where it points.
    const bool secure = parsed->scheme == "https";
    sink.path = Reachability::shared().currentStatus();
    if (auto* links = os::EnvironmentSlot<NetworkLinks>::madeIfAny())
        waitOnLink(*sink.task, links->link(sink.path).latency);
    if (sink.task->isCancelled()) {
        return failure(TransportError::Cancelled, "cancelled", request.url);
    }
    EasyHandle easy(curl_easy_init());
    if (!easy) return failure(TransportError::Failed, "cannot create a transfer", request.url);
    CURL* h = easy.get();
    sink.easy = h;
    const bool hasBody = request.method != "GET" && request.method != "HEAD";
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Response response;
    sink.headers = &response.headers;
    std::string memory;
    if (!sink.file) sink.memory = &memory;
    if (!sink.file) {
        sink.limit = request.bodyLimit();
        // A declared length over the limit is refused before the body starts (a redirect's, over
        // what is read of one); one that announces less is cut as it comes.
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(std::max(sink.limit, kMaxRedirectBodyBytes)));
    }

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_blob trusted{const_cast<char*>(trustedCertificatesPem.data()),
                      trustedCertificatesPem.size(), CURL_BLOB_COPY};
    if (!trustedCertificatesPem.empty()) curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &trusted);
    const double timeout = request.timeout > 0 ? request.timeout : kDefaultTimeout;
    sink.deadline = os::Clock::shared().now() + timeout;
    // Where the silence watch meets the time-out on a virtual clock, the wall clock only backs it
    // up: a host too busy to move a steady transfer along in the time-out's wall seconds has not
    // seen its server fall silent.
    const bool watched = os::Clock::shared().isVirtual() && !os::RunLoop::main().isCurrentThread();
    const size_t most =
        sink.file ? static_cast<size_t>(std::max<int64_t>(0, sink.fileMax)) : sink.limit;
    const double wallTimeout =
        watched ? wallSecondsFor(sink.silentServerSeconds, hasBody ? request.body.size() : 0, most)
                : timeout;
    sink.lastHeard = std::chrono::steady_clock::now();
    const auto started = sink.lastHeard;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, writeHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, transferInfo);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, noteSocket);
    curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, &sink);

    std::string url = request.url, method = request.method, refusal, refusedTarget;
    bool sendsBody = hasBody;
    HeaderList headerList;
    CURLcode code = CURLE_OK;
    for (int redirects = 0;; ++redirects) {
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        setMethod(h, method, sendsBody ? &request.body : nullptr);
        headerList = headersFor(request, url, sameOrigin(url, request.url));
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
        // The time-out covers the whole chain of addresses.
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                         std::max(1L, static_cast<long>((wallTimeout - spent.count()) * 1000)));
        sink.redirectBody.reset();
        sink.redirectBodyBytes = 0;
        sink.answerHasLocation = false;
        sink.answerBegan = false;
        sink.plainHttp = startsWithHttp(url);
        sink.headBegan = false;
        // A first address has a connection of its own, which received nothing before it asked.
        sink.receivedBefore = redirects == 0 ? 0 : -1;
        code = curl_easy_perform(h);
        if (code != CURLE_OK) break;
        long status = 0;
        char* next = nullptr;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next);
        if (!isRedirect(status) || !next) break;
        refusedTarget = next;
        refusal = redirectRefusal(url, refusedTarget, secure, hasBody);
        if (!refusal.empty()) break;
        if (redirects == kMaxRedirects) {
            code = CURLE_TOO_MANY_REDIRECTS;
            break;
        }
        // As browsers do: a 303 asks with GET, and so does a 301 or 302 that answered a POST.
        if (status == 303 ? method != "HEAD" : method == "POST" && status != 307 && status != 308) {
            method = "GET";
            sendsBody = false;
        }
        url = refusedTarget;
        restartBody(sink);
    }
    // Where it really went: the last address that answered (a redirect refused names one that
    // was never asked).
    response.url = sink.answeredBy.empty() ? url : sink.answeredBy;
    if (!refusal.empty()) {
        response.error = TransportError::RedirectRefused;
        response.errorText =
            "redirect from " + response.url + " to " + refusedTarget + " refused: " + refusal;
        response.headers.clear();
        return response;
    }
    if (code == CURLE_WRITE_ERROR && sink.enough) {
        code = CURLE_OK;
        response.cutShort = true;
    }
    if (code != CURLE_OK) {
        const bool began = sink.answerBegan || sink.headBegan;
        response.error = (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
                             ? TransportError::TooLarge
                             : mapError(code, began);
        response.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        if (sink.timedOutInSilence) {
            response.error = TransportError::TimedOut;
            response.errorText = "the server sent nothing before the time-out";
        }
        // A reply that began is one that did not end, not a server that never answered.
        if (response.error == TransportError::TimedOut && began) {
            response.error = TransportError::Unfinished;
            if (sink.timedOutInSilence)
                response.errorText = sink.answerBegan
                                         ? "the reply began and then stopped before the time-out"
                                         : "the reply's head began and then stopped before the "
                                           "time-out";
        }
        response.headers.clear();
        return response;
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(memory);
    std::vector<std::string> setCookies;
    for (const auto& [name, value] : response.headers) {
        if (name.size() == 10 && strncasecmp(name.c_str(), "set-cookie", 10) == 0) {
            setCookies.push_back(value);
        }
    }
    if (!setCookies.empty()) CookieStore::shared().setCookiesFromHeaders(response.url, setCookies);
    return response;
}

// A transfer, watched as what became of its route's last one asks.
Response perform(const Request& request, Sink& sink, const std::string& trustedCertificatesPem) {
    const std::string route = CurlTransport::Routes::of(request.url);
    if (sink.routes && sink.routes->endsNot(route))
        sink.silentServerSeconds = CurlTransport::kShortestSilentServerWallSeconds;
    Response response = transfer(request, sink, trustedCertificatesPem);
    if (sink.routes) sink.routes->heard(route, response.error);
    return response;
}

}  // namespace

CurlTransport::CurlTransport() : routes_(std::make_shared<Routes>()) {
    globalInit();
}

CurlTransport::CurlTransport(std::string trustedCertificatesPem)
    : trustedCertificatesPem_(std::move(trustedCertificatesPem)),
      routes_(std::make_shared<Routes>()) {
    globalInit();
}

void CurlTransport::setSilentServerSeconds(double seconds) {
    if (seconds > 0 && seconds <= kSilentServerWallSeconds)
        silentServerSeconds_ = std::max(seconds, kShortestSilentServerWallSeconds);
}

std::shared_ptr<Task> CurlTransport::send(Request request, Completion completion) {
    auto task = std::make_shared<CurlTask>();
    os::Queue::io().async([request = std::move(request), completion = std::move(completion), task,
                           tracked = task->track(), trusted = trustedCertificatesPem_,
                           silent = silentServerSeconds_, routes = routes_]() mutable {
        Sink sink;
        sink.task = task.get();
        sink.silentServerSeconds = silent;
        sink.routes = routes.get();
        Response response = perform(request, sink, trusted);
        os::Queue::main().async([completion, response = std::move(response)] {
            if (completion) completion(response);
        });
        tracked.reset();
    });
    return task;
}

Response CurlTransport::sendSync(const Request& request) {
    auto task = std::make_shared<CurlTask>();
    const auto tracked = task->track();
    Sink sink;
    sink.task = task.get();
    sink.silentServerSeconds = silentServerSeconds_;
    sink.routes = routes_.get();
    return perform(request, sink, trustedCertificatesPem_);
}

std::shared_ptr<Task> CurlTransport::download(DownloadRequest request, Progress progress,
                                              Completion completion) {
    auto task = std::make_shared<CurlTask>();
    os::Queue::io().async([request = std::move(request), progress = std::move(progress),
                           completion = std::move(completion), task, tracked = task->track(),
                           trusted = trustedCertificatesPem_, silent = silentServerSeconds_,
                           routes = routes_]() mutable {
        namespace fs = std::filesystem;
        auto finish = [&completion](Response response) {
            os::Queue::main().async([completion, response = std::move(response)] {
                if (completion) completion(response);
            });
        };
        if (request.destination.empty()) {
            finish(failure(TransportError::Failed, "no destination", request.url));
            return;
        }
        os::file::createDirectories(request.destination.parent_path());
        fs::path partial = request.destination;
        partial += ".part";
        Response response;
        {
            // Never through a link planted at the name: what is written lands in the folder; nor
            // into a pipe that would wait for a reader.
            const int fd = os::file::openRegular(partial, O_WRONLY | O_CREAT | O_TRUNC).release();
            std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
                fd >= 0 ? ::fdopen(fd, "wb") : nullptr, &std::fclose);
            if (fd >= 0 && !file) ::close(fd);
            if (!file) {
                finish(
                    failure(TransportError::Failed, "cannot write the destination", request.url));
                return;
            }
            Sink sink;
            sink.task = task.get();
            sink.silentServerSeconds = silent;
            sink.routes = routes.get();
            sink.file = file.get();
            sink.fileExpected = request.expectedBytes;
            sink.fileMax = request.maxBytes;
            auto lastReport = std::make_shared<std::chrono::steady_clock::time_point>();
            auto lastBytes = std::make_shared<int64_t>(-1);
            if (progress) {
                // Hops to main, at most about twenty times a second.
                sink.progress = [progress, lastReport, lastBytes](int64_t received,
                                                                  int64_t expected) {
                    auto now = std::chrono::steady_clock::now();
                    bool done = expected > 0 && received >= expected;
                    if (received == *lastBytes) return;
                    if (!done && now - *lastReport < std::chrono::milliseconds(50)) return;
                    *lastReport = now;
                    *lastBytes = received;
                    os::Queue::main().async(
                        [progress, received, expected] { progress(received, expected); });
                };
            }
            Request get;
            get.method = "GET";
            get.url = request.url;
            get.headers = request.headers;
            get.timeout = request.timeout;
            response = perform(get, sink, trusted);
            const bool written = std::fflush(file.get()) == 0 && !std::ferror(file.get());
            if (response.transportSucceeded() && !written) {
                response =
                    failure(TransportError::Failed, "cannot write the destination", request.url);
            }
        }
        bool ok = response.transportSucceeded() && response.status >= 200 && response.status <= 299;
        if (ok && !os::file::rename(partial, request.destination)) {
            ok = false;
            response =
                failure(TransportError::Failed, "cannot move the download into place", request.url);
        }
        if (!ok) os::file::remove(partial);
        finish(std::move(response));
        tracked.reset();
    });
    return task;
}

}  // namespace net
