#pragma once
// Numbers as a locale writes them: its decimal mark, digit grouping and digits.
#include <string>

namespace os {

// `value` with exactly `fractionDigits` digits after the decimal mark ("118.9" in en_US, "118,9"
// in de_DE). An empty locale is the device's current one.
std::string localizedDecimal(double value, int fractionDigits, const std::string& locale = {});

// The plural category a language's grammar gives a whole count, by its CLDR rules: "zero", "one",
// "two", "few", "many" or "other" (ru: 1 and 21 "one", 3 "few", 5 and 11 "many"; fr: 0 and 1
// "one"). A language without rules of its own takes the root's: every count is "other".
std::string pluralCategory(const std::string& language, long long count);

}  // namespace os
