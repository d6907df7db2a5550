#pragma once
// Where a text may be cut as a person reads it: between its words, also in scripts that write
// no spaces (Japanese and Chinese are split by a dictionary), and which of its letters are
// punctuation rather than part of a word.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Byte offsets into the UTF-8 text where one word or run of spaces and punctuation ends and the
// next begins, in order, without 0 and the text's size.
std::vector<size_t> wordBoundaries(std::string_view text);

// Whether the code point is a letter, a digit or a mark that goes with a letter: what a word is
// made of (punctuation, symbols and spaces of any script are not).
bool isWordLetter(char32_t codePoint);

}  // namespace os
