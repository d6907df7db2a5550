#pragma once
// UTF-8 encoding of one code point.
#include <cstdint>
#include <string>

namespace os {

// Appends `codePoint` as UTF-8; values past U+10FFFF append nothing.
void appendUtf8(std::string& out, uint32_t codePoint);

}  // namespace os
