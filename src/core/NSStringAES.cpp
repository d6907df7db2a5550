/*
 * Encrypts text with AES-128 in CBC mode and returns it as Base64, taking the key and IV texts
 * from the deployment settings. The text, the key and the IV are first turned into UTF-16
 * little-endian bytes; MD5 then reduces the key and IV to the 16 bytes each that the cipher needs.
 * A conversion, digest or cipher step that fails is passed up as nullopt.
 */
#include "core/NSStringAES.h"

#include "core/Deployment.h"
#include "core/TextEncoding.h"
#include "os/SystemLog.h"
#include "services/Crypto.h"

namespace {

std::optional<services::Bytes> md5OfUTF16(const std::string& text) {
    // The digest is taken over the UTF-16 bytes; hashing the string's own bytes would give another
    // key, and existing ciphertext would no longer decrypt.
    auto bytes = textencoding::utf16LittleEndian(text);
    if (!bytes) return std::nullopt;
    return services::Crypto::md5(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace

std::string NSString::cipherKeyText() {
    return Deployment::string("stringCipherKey");
}

std::string NSString::cipherIVText() {
    return Deployment::string("stringCipherIV");
}

std::optional<std::vector<uint8_t>> NSString::AES128operation_data_key_iv(
    int operation, const std::vector<uint8_t>& data, const std::string& key,
    const std::optional<std::string>& iv) {
    if (operation != kCCEncrypt && operation != kCCDecrypt) return std::nullopt;
    auto keyBytes = md5OfUTF16(key);
    if (!keyBytes) return std::nullopt;
    // Without an IV text the cipher starts from a block of 16 zero bytes, the AES block size.
    services::Bytes ivBytes(16, 0);
    if (iv) {
        auto digest = md5OfUTF16(*iv);
        if (!digest) return std::nullopt;
        ivBytes = *digest;
    }
    return services::Crypto::aes128CBC(operation == kCCEncrypt
                                           ? services::Crypto::Operation::Encrypt
                                           : services::Crypto::Operation::Decrypt,
                                       data, *keyBytes, ivBytes);
}

std::optional<std::string> NSString::aci_encryptWithAES(const std::string& text) {
    const std::string key = cipherKeyText();
    // Deployment::string gives "" for a missing or non-text setting, so this stops text from being
    // encrypted under a key derived from nothing.
    if (key.empty()) {
        os::SystemLog::shared().write(
            "The string cipher has no key text in the deployment settings.");
        return std::nullopt;
    }
    auto plain = textencoding::utf16LittleEndian(text);
    if (!plain) return std::nullopt;
    auto encrypted = AES128operation_data_key_iv(kCCEncrypt, *plain, key, cipherIVText());
    if (!encrypted) return std::nullopt;
    return services::Crypto::base64Encode(*encrypted);
}
