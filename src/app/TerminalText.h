#pragma once
// Text laid out in a terminal's columns: the report's tables line up whatever the language, since
// East Asian wide letters take two columns.
#include <cstddef>
#include <string>

namespace TerminalText {

// Terminal columns of UTF-8 text.
size_t columns(const std::string& text);
// The text followed by spaces to `width` columns, and at least one space.
std::string padded(const std::string& text, size_t width);
// The text's words on lines of at most `width` columns (a longer word alone on its line), parted
// by newlines.
std::string wrapped(const std::string& text, size_t width);

}  // namespace TerminalText
