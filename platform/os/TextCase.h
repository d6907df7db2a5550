#pragma once
// Texts compared as a person reads them: case set aside in any script ("État" and "état",
// "Проверка" and "проверка"), and how many letters apart two names are.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The text with its case folded (Unicode full case folding), for comparing names.
std::string foldCase(std::string_view text);

// Letters (code points) to insert, delete or change, or neighbours to swap, to turn one text into
// the other.
size_t letterDistance(std::string_view a, std::string_view b);

// How many letters (code points) the text has.
size_t letterCount(std::string_view text);

// Of `names`, the one nearest to `given` in any case, when it is at most a quarter of its letters
// (and at least one) away: the name a slip of the keys was meant for. The first of equally near
// ones.
std::optional<std::string> nearestText(std::string_view given,
                                       const std::vector<std::string>& names);

}  // namespace os
