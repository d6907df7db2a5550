// A server's reply, byte for byte, to a request with a body (a sign-in), as the transport reads it.
// Input: the reply as the server sends it; "{OTHER}" in it stands for the address of a server of
// another origin. Besides not crashing: however the reply is written (a status line spaced
// oddly, a tab, an old protocol version, several Location headers), nothing reaches the other
// origin, and no answer is taken from there.
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "RawReplyServer.h"
#include "net/CurlTransport.h"
#include "net/Url.h"

namespace kvfuzz {

int httpReply(const uint8_t* data, size_t size) {
    Scope scope;
    kvtest::RawReplyServer other(
        "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\ntheirs");
    std::string reply(textOf(data, size));
    const std::string placeholder = "{OTHER}", address = other.url("/landing");
    for (size_t at = reply.find(placeholder); at != std::string::npos;
         at = reply.find(placeholder, at + address.size()))
        reply.replace(at, placeholder.size(), address);
    kvtest::RawReplyServer first(reply);
    net::CurlTransport transport;
    const net::Response response =
        transport.sendSync({"POST", first.url("/signin"), {}, "password=fuzz-secret", 5});
    check(other.requests() == 0, "a request with a body never reaches another origin");
    check(response.body != "theirs", "no answer is taken from another origin");
    return 0;
}

}  // namespace kvfuzz
