// Strict Base64 (services::Crypto) and the app's helpers on it, which read server replies and the
// report image.
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "core/CustomUtil.h"
#include "services/Crypto.h"

namespace kvfuzz {

int base64(const uint8_t* data, size_t size) {
    const std::string text(textOf(data, size));
    const auto decoded = services::Crypto::base64Decode(text);
    if (decoded) {
        // Counts the trailing '=' signs: for "QQ==" the last other character is at 1, so 4 - 1 - 1
        // = 2, and the check below expects 4 / 4 * 3 - 2 = 1 byte.
        const size_t padding = text.empty() ? 0 : text.size() - 1 - text.find_last_not_of('=');
        check(decoded->size() == text.size() / 4 * 3 - padding,
              "three bytes per four letters, less the padding");
        check(services::Crypto::base64Decode(services::Crypto::base64Encode(*decoded)) == decoded,
              "decoded bytes encode and decode again");
    }
    // Both sides are optionals, so the two readers must also refuse the same texts.
    check(CustomUtil::dataOfBase64String(text) == decoded, "the app's reader is the strict one");
    // Checked one way only: decoded bytes may yield no string, but a string requires decoded
    // bytes.
    if (const auto string = CustomUtil::stringOfBase64String(text))
        check(decoded && string->size() == decoded->size(), "text of Base64 is its bytes");

    const std::string encoded = services::Crypto::base64Encode(text);
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 letters, and none give 0.
    check(encoded.size() == (text.size() + 2) / 3 * 4, "four letters per three bytes");
    const auto back = services::Crypto::base64Decode(encoded);
    check(back && services::textOf(*back) == text, "encoded bytes decode to themselves");
    check(CustomUtil::base64OfString(text) == encoded, "the app's writer is the strict one");
    return 0;
}

}  // namespace kvfuzz
