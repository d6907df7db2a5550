/*
 * Splits URLs into their parts and converts text to and from percent-encoded form. Url::parse()
 * cuts the text down step by step: scheme, fragment, query, then authority and path; it decodes no
 * escapes. parseUnambiguous() runs parse() and adds stricter checks, one of them on the original
 * text because the parsed parts do not show enough. The query helpers build on percentEncode() and
 * percentDecode(), and the functions share no state.
 */
#include "net/Url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace net {

namespace {

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

std::string percentEncode(std::string_view text, std::string_view alsoAllowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, because a negative char would make c >> 4 negative and index outside kHex.
        auto c = static_cast<unsigned char>(ch);
        // Only ASCII may be listed as allowed; other bytes always belong to a UTF-8 sequence.
        if (isUnreserved(c) || (c < 0x80 && alsoAllowed.find(ch) != std::string_view::npos)) {
            out += ch;
        } else {
            out += '%';
            // The high half of the byte comes first: 0xC3 gives 12 and 3, so "%C3".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string percentEncodeQuery(std::string_view text) {
    return percentEncode(text, "!$&'()*+,;=:@/?");
}

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Two digits must follow: in "%4" i + 2 equals the size, 2, and decoding fails, while
            // "%41" has size 3 and gives "A".
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>((hi << 4) | lo);
            // Skips the two digits, leaving the "%" to the loop's ++i. Decoded output is not
            // decoded again: "%2541" gives "%41".
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string queryString(const os::Value& parameters) {
    if (!parameters.is_object()) return {};
    std::string out;
    for (const auto& [key, value] : parameters.items()) {
        // Each pair adds at least "=", so out is empty only before the first pair, even when a key
        // is empty.
        if (!out.empty()) out += '&';
        out += percentEncode(key);
        out += '=';
        out += percentEncode(os::stringValue(value));
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    // The last part sets end to the size and start to one past it, which ends the loop. An empty
    // query gets one pass and yields no pairs.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        std::string_view part = query.substr(start, end - start);
        if (!part.empty()) {
            size_t eq = part.find('=');
            // Without "=" eq is npos and this takes the whole part. The first "=" splits, so
            // "a=b=c" gives "a" and "b=c".
            std::string_view key = part.substr(0, eq);
            std::string_view value =
                eq == std::string_view::npos ? std::string_view{} : part.substr(eq + 1);
            auto k = percentDecode(key, true);
            auto v = percentDecode(value, true);
            // Key and value fall back separately: "%zz=%41" gives "%zz" and "A".
            out.emplace_back(k ? *k : std::string(key), v ? *v : std::string(value));
        }
        start = end + 1;
    }
    return out;
}

std::optional<Url> Url::parse(std::string_view text) {
    Url url;
    size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view scheme = text.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    url.scheme = lowered(scheme);
    std::string_view rest = text.substr(colon + 1);

    // The fragment goes first, since a "?" after "#" belongs to it: in "x:a#b?c" the fragment is
    // "b?c" and the query stays empty.
    size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        url.hasAuthority = true;
        rest = rest.substr(2);
        size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
        size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            url.userInfo = std::string(authority.substr(0, at));
            authority = authority.substr(at + 1);
        }
        std::string_view hostPart = authority;
        std::string_view portPart;
        // Brackets keep the colons of an IPv6 address apart from the port's: "[::1]:8080" has
        // close at 4, so hostPart is "::1" and after is ":8080".
        if (!authority.empty() && authority.front() == '[') {
            size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            hostPart = authority.substr(1, close - 1);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') return std::nullopt;
                portPart = after.substr(1);
            }
        } else {
            size_t portColon = authority.rfind(':');
            if (portColon != std::string_view::npos) {
                hostPart = authority.substr(0, portColon);
                portPart = authority.substr(portColon + 1);
            }
        }
        url.host = lowered(hostPart);
        // A colon with nothing after it, as in "host:", leaves the port at -1.
        if (!portPart.empty()) {
            int port = 0;
            auto [end, ec] =
                std::from_chars(portPart.data(), portPart.data() + portPart.size(), port);
            // from_chars stops at the first character that is no digit, so end must be checked to
            // refuse "80x". It accepts a minus sign, hence the test for negatives.
            if (ec != std::errc() || end != portPart.data() + portPart.size() || port < 0 ||
                port > 65535) {
                return std::nullopt;
            }
            url.port = port;
        }
    } else {
        url.path = std::string(rest);
    }
    return url;
}

bool hasAmbiguousCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c == 0x7F || c == '\\';
    });
}

std::optional<Url> Url::parseUnambiguous(std::string_view text) {
    if (hasAmbiguousCharacters(text)) return std::nullopt;
    auto url = parse(text);
    if (!url || !url->hasAuthority || url->host.empty()) return std::nullopt;
    // parse() keeps what follows the last "@"; any "@" before the path is user information.
    const std::string_view afterScheme = text.substr(text.find("//") + 2);
    if (afterScheme.substr(0, afterScheme.find_first_of("/?#")).find('@') != std::string_view::npos)
        return std::nullopt;
    const bool plainHost = std::all_of(url->host.begin(), url->host.end(), [](char c) {
        // Upper case needs no range because parse() has lowered the host. A colon fails, which
        // refuses IPv6 addresses.
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
    if (!plainHost) return std::nullopt;
    return url;
}

int Url::effectivePort() const {
    if (port >= 0) return port;
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return -1;
}

}  // namespace net
