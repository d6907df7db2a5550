#pragma once
// UTF-8 encoding of one code point, and checks of UTF-8 text.
#include <cstdint>
#include <string>
#include <string_view>

namespace os {

// Appends `codePoint` as UTF-8; values past U+10FFFF append nothing.
void appendUtf8(std::string& out, uint32_t codePoint);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);
// The text with each byte that starts no well-formed sequence replaced by U+FFFD.
std::string validUtf8(std::string_view bytes);

// One letter of UTF-8 text: its code point and its bytes.
struct Utf8Letter {
    char32_t codePoint = 0;
    size_t length = 0;
    bool valid = false;  // false: a byte that starts no well-formed sequence (length 1)
};
// The letter that begins at byte `at` (which must lie inside the text).
Utf8Letter utf8LetterAt(std::string_view text, size_t at);

}  // namespace os
