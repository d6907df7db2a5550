/*
 * Decodes, checks, repairs and encodes UTF-8. The reading side rests on sequenceAt, which measures
 * the well-formed sequence at an offset and gives 0 for anything else; the callers step by that
 * length or deal with the single bad byte.
 */
#include "os/Utf8.h"

namespace os {

namespace {

// The length of the well-formed sequence at `i`, or 0.
size_t sequenceAt(std::string_view s, size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint32_t cp = 0, minimum = 0;
    // The lead byte gives the length, the first payload bits and the smallest code point that
    // needs this length. C0 80 decodes to 0, below the minimum of 0x80, and is refused as
    // overlong.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which reads s[i + k] without a bounds check.
    if (s.size() - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

Utf8Letter utf8LetterAt(std::string_view text, size_t at) {
    const size_t length = sequenceAt(text, at);
    if (length == 0) return {static_cast<unsigned char>(text[at]), 1, false};
    const auto lead = static_cast<unsigned char>(text[at]);
    // The mask keeps the lead's payload bits, 0xFF >> 4 = 0x0F for length 3: E2 82 AC gives 0x2,
    // then 0x82, then 0x20AC.
    char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    return {code, length, true};
}

bool isValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = sequenceAt(bytes, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string validUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = sequenceAt(bytes, i);
        if (length == 0) {
            appendUtf8(out, 0xFFFD);
            // Moving on by one byte only keeps whatever starts right after the bad one: E2 41
            // becomes U+FFFD followed by "A".
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace os
