/*
 * Finds word boundaries with ICU's break iterator, which works in UTF-16, and maps them back to
 * byte offsets of the UTF-8 original.
 */
#include "os/TextBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "os/Utf8.h"

namespace os {

std::vector<size_t> wordBoundaries(std::string_view text) {
    std::vector<size_t> out;
    // Malformed bytes would turn into U+FFFD in the conversion, which counts back as three bytes
    // and could shift the offsets after it.
    if (text.empty() || !isValidUtf8(text)) return out;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !words) return out;
    words->setText(unicode);
    // UTF-16 offsets back to UTF-8 ones, counting as the text is walked once.
    int32_t utf16 = 0;
    size_t utf8 = 0;
    // In "hé you" the UTF-16 boundaries 2 and 3 become bytes 3 and 4; the one at the text's end is
    // left out.
    for (int32_t at = words->next(); at != icu::BreakIterator::DONE && at < unicode.length();
         at = words->next()) {
        while (utf16 < at) {
            const UChar32 c = unicode.char32At(utf16);
            utf16 += U16_LENGTH(c);
            utf8 += U8_LENGTH(c);
        }
        out.push_back(utf8);
    }
    return out;
}

bool isWordLetter(char32_t codePoint) {
    const auto c = static_cast<UChar32>(codePoint);
    return u_isalnum(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

}  // namespace os
