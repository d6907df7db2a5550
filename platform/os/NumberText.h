#pragma once
// Numbers as a locale writes them: its decimal mark, digit grouping and digits.
#include <string>

namespace os {

// `value` with exactly `fractionDigits` digits after the decimal mark ("118.9" in en_US, "118,9"
// in de_DE). An empty locale is the device's current one.
std::string localizedDecimal(double value, int fractionDigits, const std::string& locale = {});

}  // namespace os
