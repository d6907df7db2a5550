#pragma once
// URL helpers: percent-encoding, queries and the parts of an address.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/Value.h"

namespace net {

// Percent-encodes the UTF-8 bytes of `text`. Only the unreserved characters (letters, digits and
// "-._~") and the characters in `alsoAllowed` stay as they are; hexadecimal digits are upper case.
std::string percentEncode(std::string_view text, std::string_view alsoAllowed = {});
// Encodes for the query of a URL: besides the unreserved characters, "!$&'()*+,;=:@/?" stay.
std::string percentEncodeQuery(std::string_view text);
// Decodes "%XX" escapes (and "+" as a blank when `plusIsSpace`). Malformed escapes give nullopt.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace = false);

// "key=value&..." of a dictionary's members (values as text, both percent-encoded), in key order.
std::string queryString(const os::Value& parameters);
// Splits "a=1&b=2" into decoded pairs in their order; a part without "=" has an empty value.
// Parts whose escapes are malformed are kept undecoded.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query);
// Whether `text` holds a backslash, a control character or a blank, which URL readers treat
// differently from one another.
bool hasAmbiguousCharacters(std::string_view text);

// The parts of an absolute URL ("scheme://user@host:port/path?query#fragment", or
// "scheme:rest" for schemes without an authority such as "tel:" and "mailto:").
struct Url {
    std::string scheme;    // lower case
    std::string userInfo;  // "user:pass" before "@", as written
    std::string host;      // lower case, without brackets
    int port = -1;         // -1 when not given
    std::string path;      // "/" when an authority is given without a path
    std::string query;     // without "?"
    std::string fragment;
    bool hasAuthority = false;

    static std::optional<Url> parse(std::string_view text);
    // Only an address that every reader splits alike, for deciding whether to trust it: an
    // authority without user information, a host of letters, digits, "-" and ".", and no
    // backslash, control character or blank anywhere. Browsers read a backslash as "/" and drop
    // tabs and line breaks: to them https://evil.example\@trusted.example/ is on evil.example.
    static std::optional<Url> parseUnambiguous(std::string_view text);
    // The port given, or the scheme's default (80, 443), or -1.
    int effectivePort() const;
};

}  // namespace net
