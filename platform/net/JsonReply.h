#pragma once
// Decoding a reply as JSON with the acceptance rules the request layer relies on.
#include <string>

#include "net/Transport.h"
#include "os/Value.h"

namespace net {

struct JsonReply {
    bool ok = false;
    os::Value value;    // the decoded body (null for an empty body)
    std::string error;  // why it was refused, when not ok
};

// Accepts a transport success with HTTP status 200 to 299, a content type of "application/json",
// "text/json" or "text/javascript" and a body that is valid JSON (or empty).
JsonReply decodeJSONReply(const Response& response);

}  // namespace net
