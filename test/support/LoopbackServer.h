#pragma once
// A real HTTP server on 127.0.0.1 and a free port, for tests that want real HTTP. The HTTPS variant
// serves a self-signed certificate made when the server starts, which a verifying client must
// refuse unless told to trust certificatePem(). Tests that use it link PkgConfig::HTTPLIB and
// OpenSSL::SSL.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kvtest {

class LoopbackServer {
  public:
    struct Request {
        std::string method;
        std::string path;
        std::string query;  // as sent, without "?"
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        std::optional<std::string> header(const std::string& name) const;
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        std::vector<std::pair<std::string, std::string>> headers;
        bool hang = false;  // never answers; the handler is released when the server stops
        // The wire's pace on a virtual clock: the body goes out in pieces, and after each the
        // server moves the clock on by the piece's time at this many bytes a second (0: at once).
        double bytesPerSecond = 0;
        // Clock seconds that pass before a silent server (hang) stops moving the clock.
        double stallSeconds = 0;
        // Sends its body again and again until the client goes: without a length (chunked), or
        // announcing `announcedLength` bytes when it is positive.
        bool endless = false;
        size_t announcedLength = 0;
        // Announces `announcedLength` bytes (0: none, chunked, without end), then sends
        // `tricklePiece` bytes each this many wall seconds until the client goes or the server
        // stops (0: not so).
        double trickleSeconds = 0;
        size_t tricklePiece = 1;

        static Reply with(int status, std::string body,
                          std::string contentType = "application/json");
        static Reply silence();
        // A file served at `bytesPerSecond` of virtual time.
        static Reply throttled(std::string body, double bytesPerSecond);
        // A dead server: answers nothing while `clockSeconds` pass, then hangs.
        static Reply stalled(double clockSeconds);
        // A body that never ends (see `endless`).
        static Reply endlessBody(size_t announcedLength = 0);
        // A server that answers at once and then all but dies (see `trickleSeconds`).
        static Reply trickle(size_t announcedLength, double wallSeconds,
                             std::string contentType = "application/octet-stream",
                             size_t piece = 1);
    };
    using Handler = std::function<Reply(const Request&)>;
    enum class Scheme { Http, Https };

    explicit LoopbackServer(Scheme scheme = Scheme::Http);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Answers requests of `method` ("GET", "POST", ...) to exactly `path`; others get 404.
    void route(const std::string& method, const std::string& path, Handler handler);
    void route(const std::string& method, const std::string& path, Reply reply);

    int port() const;
    std::string url(const std::string& path = "/") const;  // "http://127.0.0.1:<port><path>"
    // The HTTPS variant's certificate as PEM (empty for plain HTTP), for a client that trusts it.
    std::string certificatePem() const;
    std::vector<Request> requests() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kvtest
