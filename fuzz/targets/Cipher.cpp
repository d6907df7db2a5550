// The text cipher of the kiosk QR code (NSString's AES helpers) and the UTF-8 to UTF-16 layer under
// it. The first byte gives the length of the key text; the rest is the text or the cipher bytes.
#include <algorithm>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "core/NSStringAES.h"
#include "core/TextEncoding.h"
#include "services/Crypto.h"

namespace kvfuzz {

int cipher(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t keyLength = std::min<size_t>(data[0] % 64, size - 1);
    const std::string key(textOf(data + 1, keyLength));
    const std::string text(textOf(data + 1 + keyLength, size - 1 - keyLength));
    const std::vector<uint8_t> bytes(text.begin(), text.end());

    // Bytes from outside decrypt to something or to nothing.
    (void)NSString::AES128operation_data_key_iv(NSString::kCCDecrypt, bytes, key, std::nullopt);
    (void)NSString::AES128operation_data_key_iv(NSString::kCCDecrypt, bytes, key, key);

    const auto utf16 = textencoding::utf16LittleEndian(text);
    check(utf16.has_value() == textencoding::isValidUTF8(text), "only valid UTF-8 converts");
    if (!utf16) return 0;
    check(utf16->size() % 2 == 0 && utf16->size() <= text.size() * 2, "two bytes a unit");
    const auto encrypted =
        NSString::AES128operation_data_key_iv(NSString::kCCEncrypt, *utf16, key, std::string());
    if (!textencoding::isValidUTF8(key)) {
        check(!encrypted, "a key text that is not UTF-8 is refused");
        return 0;
    }
    check(encrypted && encrypted->size() % 16 == 0 && encrypted->size() > utf16->size(),
          "whole padded blocks");
    const auto decrypted =
        NSString::AES128operation_data_key_iv(NSString::kCCDecrypt, *encrypted, key, std::string());
    check(decrypted == utf16, "what is encrypted decrypts to itself");

    // The app's own form, with the deployment's key, for a key length of 0.
    if (keyLength == 0) {
        Scope scope;
        const auto base64 = NSString::aci_encryptWithAES(text);
        check(base64 && services::Crypto::base64Decode(*base64).has_value(),
              "the deployment's cipher gives Base64");
    }
    return 0;
}

}  // namespace kvfuzz
