// The distribution builds cpp-httplib as a library with these features; its classes must be seen
// the same way here.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include "LoopbackServer.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "os/Clock.h"

namespace kvtest {

namespace {

// With these deleters the OpenSSL objects are freed on the throwing paths of makeSelfSigned() too.
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct ExtDeleter {
    void operator()(X509_EXTENSION* ext) const { X509_EXTENSION_free(ext); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

// A certificate for 127.0.0.1 that signs itself: right name, untrusted issuer.
std::pair<Cert, Key> makeSelfSigned() {
    Key key(EVP_EC_gen("P-256"));
    Cert cert(X509_new());
    if (!key || !cert) throw std::runtime_error("cannot create a test certificate");
    // The field holds the version less one: 2 means X.509 v3, the version that may carry
    // extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Offsets in seconds from now: valid since an hour ago, so that a client clock slightly behind
    // still accepts it, and for 86400 s to come.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    // Points into cert, so the entry is added in place and name must not be freed.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    // Clients that check an IP address look for an IP entry among the alternative names; the CN
    // alone would not satisfy them.
    std::unique_ptr<X509_EXTENSION, ExtDeleter> san(
        X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1"));
    if (san) X509_add_ext(cert.get(), san.get(), -1);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
        throw std::runtime_error("cannot sign the test certificate");
    }
    return {std::move(cert), std::move(key)};
}

// Gives an empty string when the certificate cannot be written.
std::string pemOf(X509* cert) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return {};
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    // The data belongs to the BIO and goes with it on return, hence the copy.
    return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// lambda takes unsigned char because std::tolower is undefined for negative values.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

// HTTP header names ignore case; when a name was sent more than once, the first one is returned.
std::optional<std::string> LoopbackServer::Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    return std::nullopt;
}

LoopbackServer::Reply LoopbackServer::Reply::with(int status, std::string body,
                                                  std::string contentType) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

LoopbackServer::Reply LoopbackServer::Reply::silence() {
    Reply reply;
    reply.hang = true;
    return reply;
}

LoopbackServer::Reply LoopbackServer::Reply::throttled(std::string body, double bytesPerSecond) {
    Reply reply = with(200, std::move(body), "application/octet-stream");
    reply.bytesPerSecond = bytesPerSecond;
    return reply;
}

LoopbackServer::Reply LoopbackServer::Reply::stalled(double clockSeconds) {
    Reply reply = silence();
    reply.stallSeconds = clockSeconds;
    return reply;
}

// The 16384 bytes are the piece that handle() repeats, not the length of the answer.
LoopbackServer::Reply LoopbackServer::Reply::endlessBody(size_t announcedLength) {
    Reply reply = with(200, std::string(16384, 'e'), "application/octet-stream");
    reply.endless = true;
    reply.announcedLength = announcedLength;
    return reply;
}

LoopbackServer::Reply LoopbackServer::Reply::trickle(size_t announcedLength, double wallSeconds,
                                                     std::string contentType, size_t piece) {
    Reply reply = with(200, "", std::move(contentType));
    reply.announcedLength = announcedLength;
    reply.trickleSeconds = wallSeconds;
    // A piece of 0 bytes would send nothing, so the least is 1.
    reply.tricklePiece = std::max<size_t>(1, piece);
    return reply;
}

namespace {

// Moves a virtual clock on by `seconds` of wire time.
void spendWireTime(double seconds) {
    // On a real clock this does nothing: paced replies then go out without delay.
    if (seconds > 0 && os::Clock::shared().isVirtual()) os::Clock::shared().advance(seconds);
}

}  // namespace

// State shared by the test's thread and the server's threads. The mutex guards routes, requests
// and stopping; scheme, certificatePem and port are set before the listening thread starts and are
// read without it.
struct LoopbackServer::Impl {
    Scheme scheme;
    std::string certificatePem;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = -1;
    mutable std::mutex mutex;
    // Notified by the destructor after it sets stopping; silent and trickling replies wait on it.
    std::condition_variable released;
    bool stopping = false;
    std::map<std::pair<std::string, std::string>, Handler> routes;
    std::vector<Request> requests;

    // Runs on the server's threads, possibly several at once. It records the request, finds its
    // handler and turns the Reply into a response. The first kind that applies wins: hang, then
    // trickle, endless, throttled, and last a plain body.
    void handle(const httplib::Request& in, httplib::Response& out) {
        Request request;
        request.method = in.method;
        request.path = in.path;
        // The target is the request line's text, still encoded: "/a?x=%20" gives the query
        // "x=%20".
        auto question = in.target.find('?');
        if (question != std::string::npos) request.query = in.target.substr(question + 1);
        request.body = in.body;
        for (const auto& [key, value] : in.headers) request.headers.emplace_back(key, value);
        Handler handler;
        {
            // The handler is copied under the lock but called after its release, so it may itself
            // call route() or requests() without deadlock, and a slow one does not hold up other
            // requests. Requests without a route are recorded too.
            std::lock_guard lock(mutex);
            requests.push_back(request);
            auto it = routes.find({in.method, in.path});
            if (it != routes.end()) handler = it->second;
        }
        if (!handler) {
            out.status = 404;
            out.set_content("not found", "text/plain");
            return;
        }
        Reply reply = handler(request);
        if (reply.hang) {
            // Time passes in steps of at most one second, so that other threads can act on the
            // clock in between: a stall of 2.5 s advances it by 1, 1 and 0.5.
            for (double left = reply.stallSeconds; left > 0; left -= 1.0) {
                spendWireTime(std::min(left, 1.0));
                std::this_thread::yield();
            }
            std::unique_lock lock(mutex);
            // The predicate covers spurious wakeups, and a server already stopping: then there is
            // no wait at all.
            released.wait(lock, [this] { return stopping; });
            out.status = 503;
            return;
        }
        out.status = reply.status;
        for (const auto& [key, value] : reply.headers) out.set_header(key, value);
        if (reply.trickleSeconds > 0) {
            const std::chrono::duration<double> pause(reply.trickleSeconds);
            // The providers run after handle() has returned, so the piece is shared with them
            // instead of living on this stack.
            const auto piece = std::make_shared<std::string>(reply.tricklePiece, 't');
            auto provide = [this, pause, piece](size_t length, httplib::DataSink& sink) {
                // The last piece of an announced length is cut to what remains: with 10 bytes
                // announced and pieces of 4, they are 4, 4 and 2.
                if (!sink.write(piece->data(), std::min(length, piece->size()))) return false;
                // The next piece after the pause, unless the server stops meanwhile.
                std::unique_lock lock(mutex);
                // wait_for gives true once the server is stopping; the provider then returns
                // false, which ends the transfer. A pause that runs out gives false, and the
                // transfer goes on.
                return !released.wait_for(lock, pause, [this] { return stopping; });
            };
            if (reply.announcedLength > 0)
                out.set_content_provider(reply.announcedLength, reply.contentType,
                                         [provide](size_t, size_t length, httplib::DataSink& sink) {
                                             return provide(length, sink);
                                         });
            else
                out.set_chunked_content_provider(reply.contentType,
                                                 [provide, piece](size_t, httplib::DataSink& sink) {
                                                     // sink.done() is not called, so the chunked body has
                                                     // no end of its own.
                                                     return provide(piece->size(), sink);
                                                 });
            return;
        }
        if (reply.endless) {
            auto piece = std::make_shared<std::string>(std::move(reply.body));
            auto provide = [piece](size_t offset, httplib::DataSink& sink) {
                // Continues the repeated body where the offset falls: with 16384 bytes, offset
                // 20000 starts at 3616 and writes the remaining 12768.
                const size_t at = offset % piece->size();
                return sink.write(piece->data() + at, piece->size() - at);
            };
            if (reply.announcedLength > 0)
                out.set_content_provider(reply.announcedLength, reply.contentType,
                                         [provide](size_t offset, size_t, httplib::DataSink& sink) {
                                             return provide(offset, sink);
                                         });
            else
                out.set_chunked_content_provider(reply.contentType, provide);
            return;
        }
        if (reply.bytesPerSecond > 0) {
            auto body = std::make_shared<std::string>(std::move(reply.body));
            const double rate = reply.bytesPerSecond;
            out.set_content_provider(
                body->size(), reply.contentType,
                [body, rate](size_t offset, size_t length, httplib::DataSink& sink) {
                    // The piece's time on the wire passes before it arrives.
                    const size_t piece = std::min<size_t>(length, 16384);
                    // At 8192 bytes a second, a body of 40000 goes out as 16384, 16384 and 7232
                    // bytes, which take 2, 2 and about 0.88 s of virtual time.
                    spendWireTime(static_cast<double>(piece) / rate);
                    return sink.write(body->data() + offset, piece);
                });
            return;
        }
        out.set_content(reply.body, reply.contentType.c_str());
    }
};

LoopbackServer::LoopbackServer(Scheme scheme) : impl_(std::make_unique<Impl>()) {
    impl_->scheme = scheme;
    if (scheme == Scheme::Https) {
        auto [cert, key] = makeSelfSigned();
        impl_->certificatePem = pemOf(cert.get());
        // The server's TLS context takes its own references to both, so cert and key may be
        // released at the end of this block.
        impl_->server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    if (!impl_->server->is_valid()) throw std::runtime_error("cannot start the loopback server");
    // The plain pointer stays valid because Impl lives on the heap and the destructor joins the
    // listening thread before freeing it.
    auto handler = [impl = impl_.get()](const httplib::Request& in, httplib::Response& out) {
        impl->handle(in, out);
    };
    // Matching all paths brings unrouted requests to handle() as well, which records them before
    // it answers 404.
    impl_->server->Get(".*", handler);
    impl_->server->Post(".*", handler);
    impl_->server->Put(".*", handler);
    impl_->server->Delete(".*", handler);
    // Binding apart from listening makes the port known, and a failure throwable, before the
    // thread starts.
    impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("cannot bind the loopback server");
    impl_->thread = std::thread([server = impl_->server.get()] { server->listen_after_bind(); });
    // stop() only works once the accept loop runs.
    while (!impl_->server->is_running()) std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set under the mutex, or a handler between its check of stopping and its wait could miss
        // the notification and sleep on.
        impl_->stopping = true;
    }
    // Handlers must be let go before the join: the listening thread ends only when its workers
    // have, and a silent reply would keep one waiting.
    impl_->released.notify_all();
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void LoopbackServer::route(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    // A later route for the same method and path replaces the earlier one.
    impl_->routes[{method, path}] = std::move(handler);
}

void LoopbackServer::route(const std::string& method, const std::string& path, Reply reply) {
    // Returns a fresh copy for each request, so handle() can move the body out of its own.
    route(method, path, [reply](const Request&) { return reply; });
}

int LoopbackServer::port() const {
    return impl_->port;
}

std::string LoopbackServer::url(const std::string& path) const {
    return std::string(impl_->scheme == Scheme::Https ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(impl_->port) + path;
}

std::string LoopbackServer::certificatePem() const {
    return impl_->certificatePem;
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    // The result is a snapshot. A request is in it before its handler runs, so one left hanging
    // shows up as well.
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

}  // namespace kvtest
