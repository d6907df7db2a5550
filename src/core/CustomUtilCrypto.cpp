// Base64 and SHA-512 texts of CustomUtil.
#include "core/CustomUtil.h"
#include "core/TextEncoding.h"
#include "services/Crypto.h"

// Turns text into Base64 or a SHA-512 hex string, and Base64 back into bytes or text, all through
// services::Crypto.
std::string CustomUtil::base64OfString(const std::string& text) {
    return services::Crypto::base64Encode(std::string_view(text));
}

std::optional<std::vector<uint8_t>> CustomUtil::dataOfBase64String(const std::string& base64) {
    return services::Crypto::base64Decode(base64);
}

std::optional<std::string> CustomUtil::stringOfBase64String(const std::string& base64) {
    auto bytes = services::Crypto::base64Decode(base64);
    if (!bytes) return std::nullopt;
    std::string text = services::textOf(*bytes);
    // Base64 can carry arbitrary bytes; those that do not form UTF-8 give nullopt here, while
    // dataOfBase64String still returns them.
    if (!textencoding::isValidUTF8(text)) return std::nullopt;
    return text;
}

std::string CustomUtil::sha512OfString(const std::string& text) {
    return services::Crypto::hex(services::Crypto::sha512(text));
}
