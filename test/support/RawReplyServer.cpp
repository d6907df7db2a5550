/*
 * Serves canned HTTP replies from one background thread. The constructor has the socket listening
 * before it starts that thread, so a client can connect as soon as the object exists. The thread
 * takes connections one after another and reads at most one request from each. The destructor
 * shuts the listener down to bring the thread out of its accept, then joins it.
 */
#include "RawReplyServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace kvtest {

namespace {

// Reads one request's head and its body of Content-Length bytes (at most 1 MB).
bool readRequest(int connection) {
    std::string got;
    char buffer[4096];
    size_t end = std::string::npos;
    // Searches from the start after each read, so a blank line split across two reads is still
    // found.
    while ((end = got.find("\r\n\r\n")) == std::string::npos) {
        const auto n = ::read(connection, buffer, sizeof buffer);
        if (n <= 0) return false;
        got.append(buffer, static_cast<size_t>(n));
    }
    size_t body = 0;
    for (size_t at = 0; at < end;) {
        const size_t next = got.find("\r\n", at);
        if (strncasecmp(got.c_str() + at, "Content-Length:", 15) == 0)
            body = std::strtoul(got.c_str() + at + 15, nullptr, 10);
        at = next + 2;
    }
    if (body > (1u << 20)) return false;
    // Part of the body may have come with the head: with end at 60 and a body of 10, reading stops
    // once 74 bytes are held.
    while (got.size() < end + 4 + body) {
        const auto n = ::read(connection, buffer, sizeof buffer);
        if (n <= 0) return false;
        got.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

RawReplyServer::RawReplyServer(std::string reply, Ending ending)
    : reply_(std::move(reply)), ending_(ending) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the kernel picks a free one and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    if (listener_ < 0 || ::bind(listener_, raw, length) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, raw, &length) != 0)
        std::abort();  // no loopback socket: nothing this server's users check would hold
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

RawReplyServer::~RawReplyServer() {
    ::shutdown(listener_, SHUT_RDWR);  // ends the accept
    thread_.join();
    // Only after the join may held_ be touched here, as no lock guards it.
    for (const int connection : held_) ::close(connection);
    ::close(listener_);
}

std::string RawReplyServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void RawReplyServer::serve() {
    for (;;) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        if (readRequest(connection)) {
            // Counted before the reply goes out, so a client that has its answer finds itself
            // counted.
            ++requests_;
            size_t sent = 0;
            while (sent < reply_.size()) {
                const auto n =
                    ::send(connection, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
        }
        if (ending_ == Ending::Hold) {
            held_.push_back(connection);
            continue;
        }
        if (ending_ == Ending::Reset) {
            // Lingering for zero seconds makes close send a reset.
            const linger now{1, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        }
        ::close(connection);
    }
}

}  // namespace kvtest
