#pragma once
// Dates as text through ICU patterns ("yyyy-MM-dd HH:mm:ss.SSS", "yyyyMMddHHmmss", ...). Dates are
// seconds since 1970. Without an explicit zone or locale, the device's are used at the time of the
// call.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace os {

class DateFormatter {
  public:
    enum class Style { None, Short, Medium, Long, Full };

    // The locale's own pattern for a date and a time of these styles (empty locale: the device's
    // current one), to hand to a formatter.
    static std::string patternForStyles(Style date, Style time, const std::string& locale = {});
    // A time span in the locale's abbreviated units of days, hours, minutes and seconds
    // ("2 days, 3 hr, 0 min, 1 sec" in English, "2 日 3 時間 0 分 1 秒" in Japanese), from the
    // largest unit that is not zero.
    static std::string abbreviatedDuration(double seconds, const std::string& locale = {});

    explicit DateFormatter(std::string dateFormat = {});
    ~DateFormatter();
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;

    const std::string& dateFormat() const { return pattern_; }
    void setDateFormat(std::string pattern);
    // IANA zone ("Asia/Tokyo"); empty: the device's zone.
    const std::string& timeZone() const { return zone_; }
    void setTimeZone(std::string zone);
    // Locale identifier ("en_US_POSIX"); empty: the device's current locale.
    const std::string& locale() const { return locale_; }
    void setLocale(std::string identifier);

    std::string stringFromDate(double secondsSince1970) const;
    // The whole text must match the pattern with valid fields; nullopt otherwise.
    std::optional<double> dateFromString(std::string_view text) const;

  private:
    struct Impl;
    std::string pattern_, zone_, locale_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace os
