/*
 * Compares texts by code points rather than bytes, so that a letter of several bytes counts once.
 * nearestText folds the case of both sides, measures them with letterDistance and keeps the
 * closest name within a limit set by the length of the given text.
 */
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
    // Three rows: a swap of neighbours looks two back.
    std::vector<size_t> before(y.size() + 1), last(y.size() + 1), row(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j) last[j] = j;
    for (size_t i = 1; i <= x.size(); ++i) {
        row[0] = i;
        for (size_t j = 1; j <= y.size(); ++j) {
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (x[i - 1] != y[j - 1])});
            // With x = "ab" and y = "ba" this finds the swap at i = j = 2 and costs before[0] + 1
            // = 1, where two changes would cost 2.
            if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // The two swaps rotate the rows without copying: the row just filled ends up in last, and
        // the oldest becomes row, to be overwritten.
        std::swap(before, last);
        std::swap(last, row);
    }
    return last[y.size()];
}

size_t letterCount(std::string_view text) {
    return letters(text).size();
}

std::optional<std::string> nearestText(std::string_view given,
                                       const std::vector<std::string>& names) {
    const std::string wanted = foldCase(given);
    // A quarter of the letters wrong at most, and at least one allowed.
    const size_t allowed = std::max<size_t>(1, letterCount(wanted) / 4);
    std::optional<std::string> nearest;
    // Starting one past the limit lets the strict comparison below both enforce it and keep the
    // first of equal names. Eight letters allow 2 changes, three allow 1.
    size_t best = allowed + 1;
    for (const auto& name : names) {
        const size_t distance = letterDistance(wanted, foldCase(name));
        if (distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

}  // namespace os
