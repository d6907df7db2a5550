#pragma once
// UTF-8 checks and UTF-16 little-endian bytes of UTF-8 text, for the cipher and Base64 helpers.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace textencoding {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isValidUTF8(std::string_view bytes);
// UTF-16LE bytes without a byte-order mark; nullopt for text that is not valid UTF-8.
std::optional<std::vector<uint8_t>> utf16LittleEndian(std::string_view utf8);

}  // namespace textencoding
