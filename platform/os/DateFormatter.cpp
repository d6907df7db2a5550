/*
 * Converts between seconds since 1970 and text with ICU, and also derives locale patterns and
 * duration texts. Formatting and parsing both lock the Impl, ask it for an ICU formatter that fits
 * the current pattern, zone and locale, and use it before unlocking. The Impl keeps its last
 * formatter, so repeated calls with the same settings skip the costly construction. The two static
 * functions share none of this state. ICU failures come back as an empty string or nullopt, not as
 * exceptions.
 */
#include "os/DateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/smpdtfmt.h>

#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "os/IcuTime.h"
#include "os/Locale.h"

namespace os {

struct DateFormatter::Impl {
    std::mutex mutex;
    std::unique_ptr<icu::SimpleDateFormat> format;
    // What `format` was built for, so that a change of the device zone or locale is picked up.
    std::string pattern, zone, locale;

    // The caller must hold `mutex` until it has finished with the returned pointer, because a
    // later call may destroy that formatter and build another. Null means that ICU could not build
    // one.
    icu::SimpleDateFormat* get(const std::string& wantPattern, const std::string& wantZone,
                               const std::string& wantLocale) {
        // Empty settings are resolved on each call and the resolved names are compared, so a
        // device zone change from UTC to Asia/Tokyo forces a rebuild even though the formatter's
        // own setting is still empty.
        const std::string zoneName = wantZone.empty() ? Clock::shared().timeZone() : wantZone;
        const std::string localeName =
            wantLocale.empty() ? Locale::current().identifier() : wantLocale;
        if (format && pattern == wantPattern && zone == zoneName && locale == localeName)
            return format.get();
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString::fromUTF8(wantPattern), icu::Locale(localeName.c_str()), status);
        if (U_FAILURE(status)) {
            // With no cached formatter the next call tries again, whatever the key strings still
            // hold from the last success.
            format.reset();
            return nullptr;
        }
        // ICU takes ownership of the zone, hence release().
        made->adoptTimeZone(icutime::makeZone(zoneName).release());
        // Strict parsing rejects a field out of range, such as 30 February, where lenient parsing
        // would roll it over into March.
        made->setLenient(false);
        format = std::move(made);
        pattern = wantPattern;
        zone = zoneName;
        locale = localeName;
        return format.get();
    }
};

namespace {

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
    switch (style) {
        case DateFormatter::Style::Short:
            return icu::DateFormat::kShort;
        case DateFormatter::Style::Medium:
            return icu::DateFormat::kMedium;
        case DateFormatter::Style::Long:
            return icu::DateFormat::kLong;
        case DateFormatter::Style::Full:
            return icu::DateFormat::kFull;
        case DateFormatter::Style::None:
            break;
    }
    return icu::DateFormat::kNone;
}

std::string localeOr(const std::string& locale) {
    return locale.empty() ? Locale::current().identifier() : locale;
}

}  // namespace

std::string DateFormatter::patternForStyles(Style date, Style time, const std::string& locale) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icuStyle(date), icuStyle(time), icu::Locale(localeOr(locale).c_str())));
    // The factory promises only a DateFormat, while toPattern() belongs to SimpleDateFormat. The
    // cast also gives null when the factory returned null, so both cases end in an empty pattern.
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple) return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    std::string out;
    pattern.toUTF8String(out);
    return out;
}

std::string DateFormatter::abbreviatedDuration(double seconds, const std::string& locale) {
    // Negative, infinite and NaN spans count as zero, and fractions of a second are dropped.
    auto whole = static_cast<int64_t>(std::isfinite(seconds) && seconds > 0 ? seconds : 0);
    // For 183601 seconds this gives 2 days, 51 % 24 = 3 hours, 3060 % 60 = 0 minutes and 1 second.
    const std::array<int64_t, 4> parts = {whole / 86400, whole / 3600 % 24, whole / 60 % 60,
                                          whole % 60};
    UErrorCode status = U_ZERO_ERROR;
    // The short width abbreviates in the locale's own words; the narrow one falls back to Latin
    // symbols in some languages ("2d3h0m1s" in Japanese).
    const icu::MeasureFormat format(icu::Locale(localeOr(locale).c_str()), UMEASFMT_WIDTH_SHORT,
                                    status);
    if (U_FAILURE(status)) return {};
    std::vector<icu::Measure> measures;
    measures.reserve(parts.size());
    // In the same order as `parts`, since one index serves both. Each function allocates a new
    // unit, which the Measure built from it then owns.
    icu::MeasureUnit* (*const units[])(UErrorCode&) = {
        &icu::MeasureUnit::createDay, &icu::MeasureUnit::createHour,
        &icu::MeasureUnit::createMinute, &icu::MeasureUnit::createSecond};
    // Stops at the seconds at the latest, so a zero span still yields one measure. Zeros after the
    // first non-zero part stay: 3600 gives 1 hour, 0 minutes and 0 seconds.
    size_t first = 0;
    while (first + 1 < parts.size() && parts[first] == 0) ++first;
    for (size_t i = first; i < parts.size(); ++i)
        measures.emplace_back(icu::Formattable(static_cast<int32_t>(parts[i])), units[i](status),
                              status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position,
                          status);
    if (U_FAILURE(status)) return {};
    std::string out;
    text.toUTF8String(out);
    return out;
}

DateFormatter::DateFormatter(std::string dateFormat)
    : pattern_(std::move(dateFormat)), impl_(std::make_unique<Impl>()) {}
// The destructor and the moves are defined here because the header leaves Impl incomplete. A
// moved-from formatter has no Impl, which the conversions below check for.
DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

// The setters leave the cached formatter alone; the next conversion sees the difference and
// rebuilds it.
void DateFormatter::setDateFormat(std::string pattern) {
    pattern_ = std::move(pattern);
}
void DateFormatter::setTimeZone(std::string zone) {
    zone_ = std::move(zone);
}
void DateFormatter::setLocale(std::string identifier) {
    locale_ = std::move(identifier);
}

std::string DateFormatter::stringFromDate(double secondsSince1970) const {
    if (!impl_) return {};
    std::lock_guard lock(impl_->mutex);
    auto* format = impl_->get(pattern_, zone_, locale_);
    if (!format) return {};
    icu::UnicodeString text;
    format->format(icutime::toMillis(secondsSince1970), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<double> DateFormatter::dateFromString(std::string_view text) const {
    if (!impl_) return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    auto* format = impl_->get(pattern_, zone_, locale_);
    if (!format) return std::nullopt;
    const auto input = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition position(0);
    const UDate millis = format->parse(input, position);
    // A parse may succeed on just the start of the text, so the end position is checked too:
    // "2026-03-02x" against "yyyy-MM-dd" stops at 10 of 11 and is refused. Both numbers count
    // UTF-16 units.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return icutime::toSeconds(millis);
}

}  // namespace os
