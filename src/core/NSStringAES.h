#pragma once
// The text cipher whose output the recycle-kiosk QR code carries: AES-128-CBC with PKCS#7 padding,
// the key and IV being MD5 digests of UTF-16LE texts, both texts deployment settings. Whoever reads
// the kiosk's QR code holds the same two texts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class NSString {
  public:
    NSString() = delete;

    static constexpr int kCCEncrypt = 0;
    static constexpr int kCCDecrypt = 1;

    // Base64 of the text's encryption under the deployment's key text; nullopt on failure.
    static std::optional<std::string> aci_encryptWithAES(const std::string& text);
    // Encrypts (0) or decrypts (1) the data. Key: MD5 of the key text's UTF-16LE bytes; IV: MD5 of
    // the IV text's UTF-16LE bytes, or 16 zero bytes without one. nullopt when the cipher fails.
    static std::optional<std::vector<uint8_t>> AES128operation_data_key_iv(
        int operation, const std::vector<uint8_t>& data, const std::string& key,
        const std::optional<std::string>& iv);
    // The key text of the deployment ("" when it is missing).
    static std::string cipherKeyText();
    // The IV text of the deployment; the empty text when it is missing (its digest is still the
    // IV, as for any text).
    static std::string cipherIVText();
};
