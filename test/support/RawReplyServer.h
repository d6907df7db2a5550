#pragma once
// A loopback server that answers every request with the same bytes, as written: for answers no
// well-behaved server library would send (a status line spaced oddly, a tab in it). It reads each
// request's head and its Content-Length body, counts it, answers and closes the connection.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace kvtest {

class RawReplyServer {
  public:
    // How the connection ends after the reply: closed, reset (no orderly end, as a server that
    // crashed leaves it), or held open, nothing more sent, until the server goes.
    enum class Ending { Close, Reset, Hold };
    explicit RawReplyServer(std::string reply, Ending ending = Ending::Close);
    ~RawReplyServer();
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    std::string url(const std::string& path) const;  // "http://127.0.0.1:<port><path>"
    int requests() const { return requests_; }

  private:
    void serve();

    std::string reply_;
    Ending ending_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> requests_ = 0;
    std::vector<int> held_;  // connections held open; the serving thread's own
    std::thread thread_;
};

}  // namespace kvtest
