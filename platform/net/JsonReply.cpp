/*
 * Turns a finished Response into a JsonReply through checks in a fixed order: transport error,
 * HTTP status, media type, blank body, then the parse. The first check that fails fills in the
 * error text and returns, leaving ok false and value untouched.
 */
#include "net/JsonReply.h"

#include "os/Format.h"

namespace net {

JsonReply decodeJSONReply(const Response& response) {
    JsonReply reply;
    if (!response.transportSucceeded()) {
        reply.error =
            os::format("%@: %@", std::string(errorName(response.error)), response.errorText);
        return reply;
    }
    if (response.status < 200 || response.status > 299) {
        reply.error = os::format("Request failed: HTTP status %ld", response.status);
        return reply;
    }
    std::string type = response.contentType();
    if (type != "application/json" && type != "text/json" && type != "text/javascript") {
        reply.error = os::format("Request failed: unacceptable content-type: %@",
                                 type.empty() ? std::string("(none)") : type);
        return reply;
    }
    // A body of nothing but spaces, tabs and line ends is accepted with a null value; the parser
    // would refuse it.
    bool blank = response.body.find_first_not_of(" \t\r\n") == std::string::npos;
    if (blank) {
        reply.ok = true;
        return reply;
    }
    os::Value value = os::parseJSON(response.body);
    if (value.is_discarded()) {
        reply.error = "The reply is not valid JSON.";
        return reply;
    }
    reply.ok = true;
    reply.value = std::move(value);
    return reply;
}

}  // namespace net
