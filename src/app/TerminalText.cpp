/*
 * Decodes UTF-8 to measure text in terminal columns, the measure by which the padding and the
 * wrapping both lay text out.
 */
#include "app/TerminalText.h"

#include <algorithm>

namespace TerminalText {

size_t columns(const std::string& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A stray continuation byte (0x80 to 0xBF) counts as one byte, so malformed text still
        // moves the loop on.
        const size_t length = lead < 0x80    ? 1
                              : lead >= 0xF0 ? 4
                              : lead >= 0xE0 ? 3
                              : lead >= 0xC0 ? 2
                                             : 1;
        // The shift keeps the lead byte's payload bits: for length 3 the mask is 0x0F, so 0xE4
        // gives 4.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        // A sequence cut off by the end of the text is not read past it.
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        const bool wide =
            (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0xA4CF) ||
            (point >= 0xAC00 && point <= 0xD7A3) || (point >= 0xF900 && point <= 0xFAFF) ||
            (point >= 0xFE30 && point <= 0xFE4F) || (point >= 0xFF00 && point <= 0xFF60) ||
            (point >= 0xFFE0 && point <= 0xFFE6) || (point >= 0x20000 && point <= 0x3FFFD);
        count += wide ? 2 : 1;
        i += length;
    }
    return count;
}

std::string padded(const std::string& text, size_t width) {
    const size_t used = columns(text);
    // Comparing first keeps the unsigned subtraction from wrapping when the text fills or exceeds
    // the width.
    return text + std::string(width > used ? width - used : 1, ' ');
}

std::string wrapped(const std::string& text, size_t width) {
    std::string out, line;
    size_t start = 0;
    while (start < text.size()) {
        // Without the clamp, npos + 1 would set start back to 0 and the loop would never end.
        const size_t space = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, space - start);
        start = space + 1;
        if (word.empty()) continue;
        if (!line.empty() && columns(line) + 1 + columns(word) > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

}  // namespace TerminalText
