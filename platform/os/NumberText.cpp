#include "os/NumberText.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "os/Format.h"
#include "os/Locale.h"

namespace os {

std::string localizedDecimal(double value, int fractionDigits, const std::string& locale) {
    const int digits = std::clamp(fractionDigits, 0, 15);
    if (!std::isfinite(value)) return os::format("%f", value);
    const std::string name = locale.empty() ? Locale::current().identifier() : locale;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text =
        icu::number::NumberFormatter::withLocale(icu::Locale(name.c_str()))
            .precision(icu::number::Precision::fixedFraction(digits))
            .formatDouble(value, status)
            .toString(status);
    // A locale ICU cannot serve still gets a number.
    if (U_FAILURE(status)) return os::format("%.*f", digits, value);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string pluralCategory(const std::string& language, long long count) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale(language.c_str()), status));
    if (U_FAILURE(status) || !rules) return "other";
    std::string out;
    rules->select(static_cast<double>(count)).toUTF8String(out);
    return out;
}

}  // namespace os
