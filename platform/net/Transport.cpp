/*
 * Supplies what the transports have in common: header lookup, error names, media type parsing, the
 * JSON and form helpers, and the shared instance. The helpers only fill in a Request and pass it
 * to the virtual send() or sendSync(), so they behave alike over any transport. The shared
 * instance sits in a per-environment holder with its own mutex and is created on first use.
 */
#include "net/Transport.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "net/CurlTransport.h"
#include "os/EnvironmentSlot.h"

namespace net {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The size test must come first, because std::equal takes no end for b and would read past a
    // shorter one. The characters are taken as unsigned since std::tolower is undefined for
    // negative values.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

std::optional<std::string> headerValue(const Headers& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    return std::nullopt;
}

void setHeader(Headers& headers, const std::string& name, const std::string& value) {
    // Removes each spelling of the name, so setting "Content-Type" also drops an existing
    // "content-type". The new header goes to the end of the list.
    std::erase_if(headers, [&](const auto& h) { return equalsIgnoringCase(h.first, name); });
    headers.emplace_back(name, value);
}

std::string_view errorName(TransportError error) {
    switch (error) {
        case TransportError::None:
            return "none";
        case TransportError::BadURL:
            return "bad URL";
        case TransportError::CannotConnect:
            return "cannot connect to host";
        case TransportError::NotConnected:
            return "not connected to the Internet";
        case TransportError::TimedOut:
            return "timed out";
        case TransportError::Certificate:
            return "server certificate refused";
        case TransportError::Cancelled:
            return "cancelled";
        case TransportError::TooLarge:
            return "response too large";
        case TransportError::RedirectRefused:
            return "redirect refused";
        case TransportError::BadReply:
            return "reply could not be read";
        case TransportError::Unfinished:
            return "reply did not end";
        case TransportError::Failed:
            break;
    }
    // Reached by Failed and by a value outside the enumeration. With no default case above,
    // compilers can warn when a new enumerator has no name.
    return "failed";
}

std::string Response::contentType() const {
    auto value = headerValue(headers, "Content-Type");
    if (!value) return {};
    // Without a semicolon find() gives npos and the whole value is kept. "Application/JSON ;
    // charset=utf-8" is cut to "Application/JSON ", then trimmed and lowered to
    // "application/json".
    std::string type = value->substr(0, value->find(';'));
    auto b = type.find_first_not_of(" \t");
    auto e = type.find_last_not_of(" \t");
    // A blank value has to be caught here, as substr() throws when it starts at npos.
    type = b == std::string::npos ? std::string() : type.substr(b, e - b + 1);
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type;
}

static Request jsonPost(const std::string& url, const os::Value& body, const Headers& headers,
                        double timeout) {
    Request request;
    request.method = "POST";
    request.url = url;
    request.headers = headers;
    // Set after the caller's headers are copied, so it replaces a Content-Type given there.
    setHeader(request.headers, "Content-Type", "application/json");
    // Writes compact JSON. Invalid UTF-8 in a string becomes the replacement character, where the
    // default handler would throw.
    request.body = body.dump(-1, ' ', false, os::Value::error_handler_t::replace);
    request.timeout = timeout;
    return request;
}

std::shared_ptr<Task> Transport::postJSON(const std::string& url, const os::Value& body,
                                          const Headers& headers, double timeout,
                                          Completion completion) {
    return send(jsonPost(url, body, headers, timeout), std::move(completion));
}

Response Transport::postJSONSync(const std::string& url, const os::Value& body,
                                 const Headers& headers, double timeout) {
    return sendSync(jsonPost(url, body, headers, timeout));
}

// Leaves maxBodyBytes at its default, so a reply longer than 8 * 1024 = 8192 bytes ends with
// TooLarge. Larger documents need a Request of their own passed to send().
std::shared_ptr<Task> Transport::getJSON(const std::string& url, const Headers& headers,
                                         double timeout, Completion completion) {
    Request request;
    request.method = "GET";
    request.url = url;
    request.headers = headers;
    // An Accept header from the caller is kept, however its name is capitalised.
    if (!headerValue(request.headers, "Accept"))
        setHeader(request.headers, "Accept", "application/json");
    request.timeout = timeout;
    return send(std::move(request), std::move(completion));
}

std::shared_ptr<Task> Transport::postForm(const std::string& url, const std::string& body,
                                          Completion completion, double timeout) {
    Request request;
    request.method = "POST";
    request.url = url;
    request.body = body;
    request.timeout = timeout;
    return send(std::move(request), std::move(completion));
}

struct Transport::Current {
    std::mutex mutex;
    std::shared_ptr<Transport> transport;
};

// Current is defined only in this source file, so code elsewhere has to create one through this
// function.
std::shared_ptr<Transport::Current> Transport::makeCurrent() {
    return std::make_shared<Current>();
}

std::shared_ptr<Transport> Transport::shared() {
    auto& current = os::shared<Current>();
    std::lock_guard lock(current.mutex);
    // Checked and created under the lock, so threads racing for the first use get the same
    // transport. After setShared(nullptr) the next call creates a new one.
    if (!current.transport) current.transport = std::make_shared<CurlTransport>();
    return current.transport;
}

void Transport::setShared(std::shared_ptr<Transport> transport) {
    auto& current = os::shared<Current>();
    std::lock_guard lock(current.mutex);
    // Callers that already hold the earlier transport keep it alive and go on using it; only later
    // shared() calls see the new one.
    current.transport = std::move(transport);
}

}  // namespace net
