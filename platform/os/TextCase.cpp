#include "os/TextCase.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <vector>

namespace os {

namespace {

std::u32string letters(std::string_view text) {
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::u32string out;
    for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1))
        out.push_back(static_cast<char32_t>(unicode.char32At(i)));
    return out;
}

}  // namespace

std::string foldCase(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string out;
    unicode.foldCase().toUTF8String(out);
    return out;
}

size_t letterDistance(std::string_view a, std::string_view b) {
    const std::u32string x = letters(a), y = letters(b);
    std::vector<size_t> row(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= x.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= y.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] != y[j - 1])});
            diagonal = above;
        }
    }
    return row[y.size()];
}

size_t letterCount(std::string_view text) {
    return letters(text).size();
}

}  // namespace os
