#pragma once
// Texts compared as a person reads them: case set aside in any script ("État" and "état",
// "Проверка" and "проверка"), and how many letters apart two names are.
#include <string>
#include <string_view>

namespace os {

// The text with its case folded (Unicode full case folding), for comparing names.
std::string foldCase(std::string_view text);

// Letters (code points) to insert, delete or change, or neighbours to swap, to turn one text into
// the other.
size_t letterDistance(std::string_view a, std::string_view b);

// How many letters (code points) the text has.
size_t letterCount(std::string_view text);

}  // namespace os
