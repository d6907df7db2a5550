/*
 * Walks UTF-8 one code point at a time with a strict decoder that both public functions share, so
 * text accepted by isValidUTF8 is exactly the text utf16LittleEndian can convert.
 */
#include "core/TextEncoding.h"

namespace textencoding {

namespace {

// Decodes one code point at `i`, moving past it; false for a malformed sequence.
bool decode(std::string_view s, size_t& i, uint32_t& cp) {
    const auto lead = static_cast<unsigned char>(s[i]);
    size_t length = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        cp = lead;
        ++i;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    // A sequence cut off by the end of the text fails before its missing bytes are read.
    if (i + length > s.size()) return false;
    for (size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
    return true;
}

void putUnit(std::vector<uint8_t>& out, uint32_t unit) {
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>(unit >> 8));
}

}  // namespace

bool isValidUTF8(std::string_view bytes) {
    size_t i = 0;
    uint32_t cp = 0;
    while (i < bytes.size()) {
        if (!decode(bytes, i, cp)) return false;
    }
    return true;
}

std::optional<std::vector<uint8_t>> utf16LittleEndian(std::string_view utf8) {
    std::vector<uint8_t> out;
    out.reserve(utf8.size() * 2);
    size_t i = 0;
    uint32_t cp = 0;
    while (i < utf8.size()) {
        if (!decode(utf8, i, cp)) return std::nullopt;
        if (cp >= 0x10000) {
            // Surrogate pair: U+1F600 leaves 0xF600, whose upper bits give D83D and lower ten bits
            // DE00, stored as 3D D8 00 DE.
            cp -= 0x10000;
            putUnit(out, 0xD800 | (cp >> 10));
            putUnit(out, 0xDC00 | (cp & 0x3FF));
        } else {
            putUnit(out, cp);
        }
    }
    return out;
}

}  // namespace textencoding
