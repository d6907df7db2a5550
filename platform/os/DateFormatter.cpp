#include "os/DateFormatter.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <mutex>

#include "os/IcuTime.h"
#include "os/Locale.h"

namespace os {

struct DateFormatter::Impl {
    std::mutex mutex;
    std::unique_ptr<icu::SimpleDateFormat> format;
    // What `format` was built for, so that a change of the device zone or locale is picked up.
    std::string pattern, zone, locale;

    icu::SimpleDateFormat* get(const std::string& wantPattern, const std::string& wantZone,
                               const std::string& wantLocale) {
        const std::string zoneName = wantZone.empty() ? Clock::shared().timeZone() : wantZone;
        const std::string localeName =
            wantLocale.empty() ? Locale::current().identifier() : wantLocale;
        if (format && pattern == wantPattern && zone == zoneName && locale == localeName)
            return format.get();
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString::fromUTF8(wantPattern), icu::Locale(localeName.c_str()), status);
        if (U_FAILURE(status)) {
            format.reset();
            return nullptr;
        }
        made->adoptTimeZone(icutime::makeZone(zoneName).release());
        made->setLenient(false);
        format = std::move(made);
        pattern = wantPattern;
        zone = zoneName;
        locale = localeName;
        return format.get();
    }
};

DateFormatter::DateFormatter(std::string dateFormat)
    : pattern_(std::move(dateFormat)), impl_(std::make_unique<Impl>()) {}
DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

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
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return icutime::toSeconds(millis);
}

}  // namespace os
