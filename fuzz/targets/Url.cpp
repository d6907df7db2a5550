// The parts of an address (net::Url::parse and the stricter parseUnambiguous that trust decisions
// use) and percent-encoding.
#include "net/Url.h"

#include <algorithm>
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"

namespace kvfuzz {

namespace {

// Only A to Z count against a text, so digits, signs, bytes outside ASCII and an empty text all
// pass.
bool isLower(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

int url(const uint8_t* data, size_t size) {
    const std::string_view text = textOf(data, size);
    const auto parsed = net::Url::parse(text);
    if (parsed) {
        check(parsed->port >= -1 && parsed->port <= 65535, "a port is in range");
        check(isLower(parsed->scheme) && isLower(parsed->host), "scheme and host are lower case");
        check(!parsed->hasAuthority || !parsed->path.empty(), "an authority comes with a path");
        (void)parsed->effectivePort();
    }
    const auto strict = net::Url::parseUnambiguous(text);
    if (strict) {
        // Whatever the strict reader accepts, the lenient one must accept too. This comes first
        // because the comparison below dereferences parsed.
        check(parsed.has_value(), "an unambiguous address is an address");
        check(strict->host == parsed->host && strict->port == parsed->port &&
                  strict->scheme == parsed->scheme && strict->path == parsed->path,
              "both readers split an unambiguous address alike");
        check(!net::hasAmbiguousCharacters(text), "an unambiguous address has no odd characters");
        check(strict->userInfo.empty() && !strict->host.empty(), "a plain host, no user");
        // all_of holds for an empty host, so the emptiness test above is needed as well. Capitals,
        // '_', '%', ':' and brackets all fail here, which rules out an IPv6 literal.
        check(std::all_of(strict->host.begin(), strict->host.end(),
                          [](char c) {
                              return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                                     c == '.';
                          }),
              "an unambiguous host has letters, digits, '-' and '.' only");
    }

    const std::string encoded = net::percentEncode(text);
    check(!net::hasAmbiguousCharacters(encoded), "encoded text has no odd characters");
    // percentDecode may give no result, and an empty optional equals no string, so a failed decode
    // fails this check just as a wrong one does.
    check(net::percentDecode(encoded) == std::string(text), "encoding reads back");
    check(net::percentDecode(net::percentEncodeQuery(text)) == std::string(text),
          "query encoding reads back");
    // Here the raw input is decoded without being encoded first, so it may hold broken escapes
    // such as "%zz". No result is acceptable, and nothing is compared: the calls only have to get
    // through.
    if (const auto decoded = net::percentDecode(text, true)) (void)net::percentEncode(*decoded);
    return 0;
}

}  // namespace kvfuzz
