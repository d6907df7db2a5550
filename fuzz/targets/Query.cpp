// Query strings: the platform's reader and writer (requests, opened links) and the app's own
// reader (CustomUtil::parseQueryString).
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "core/CustomUtil.h"
#include "net/Url.h"
#include "os/Value.h"

namespace kvfuzz {

int query(const uint8_t* data, size_t size) {
    const std::string text(textOf(data, size));
    const auto pairs = net::parseQuery(text);
    os::Value fields = os::Value::object();
    for (const auto& [key, value] : pairs) fields[key] = value;

    // What the app writes reads back as the fields it wrote.
    const std::string written = net::queryString(fields);
    const auto reread = net::parseQuery(written);
    check(reread.size() == fields.size(), "every field is written once");
    for (const auto& [key, value] : reread)
        check(fields.contains(key) && fields[key] == value, "a written field reads back");

    const std::map<std::string, std::string> app = CustomUtil::parseQueryString(text);
    for (const auto& [key, value] : app)
        check(key.find('&') == std::string::npos && value.find('&') == std::string::npos,
              "no field spans an '&'");
    return 0;
}

}  // namespace kvfuzz
