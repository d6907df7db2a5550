/*
 * Converts between seconds since 1970 and calendar fields, and does date arithmetic, by way of an
 * ICU Gregorian calendar. Each such call makes its own calendar for the zone through
 * makeCalendar(), so calls share no calendar state. ICU failures are not reported: conversions
 * return zeros and arithmetic returns its input. The leap-year and month-length functions work
 * without ICU.
 */
#include "os/Calendar.h"

#include <unicode/gregocal.h>

#include <cmath>

#include "os/IcuTime.h"

namespace os {

namespace {

std::unique_ptr<icu::GregorianCalendar> makeCalendar(const std::string& zone) {
    UErrorCode status = U_ZERO_ERROR;
    // The zone is released because the ICU constructor adopts it and deletes it later.
    auto calendar =
        std::make_unique<icu::GregorianCalendar>(icutime::makeZone(zone).release(), status);
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

// Adds `amount` of `field`, keeping the part of the date below a millisecond.
double adding(double seconds, UCalendarDateFields field, int amount, const std::string& zone) {
    auto calendar = makeCalendar(zone);
    if (!calendar) return seconds;
    const double millis = icutime::toMillis(seconds);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(millis, status);
    calendar->add(field, amount, status);
    const UDate result = calendar->getTime(status);
    // One check is enough, since ICU calls do nothing once status holds a failure.
    if (U_FAILURE(status)) return seconds;
    return icutime::toSeconds(result) + (seconds - icutime::toSeconds(millis));
}

}  // namespace

DateComponents Calendar::components(double secondsSince1970, const std::string& zone) {
    DateComponents out;
    auto calendar = makeCalendar(zone);
    if (!calendar) return out;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(icutime::toMillis(secondsSince1970), status);
    out.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0, DateComponents from 1.
    out.month = calendar->get(UCAL_MONTH, status) + 1;
    out.day = calendar->get(UCAL_DATE, status);
    out.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    out.minute = calendar->get(UCAL_MINUTE, status);
    out.second = calendar->get(UCAL_SECOND, status);
    out.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status)) return DateComponents{};
    return out;
}

double Calendar::dateFromComponents(const DateComponents& c, const std::string& zone) {
    auto calendar = makeCalendar(zone);
    if (!calendar) return 0;
    // Without this the fields not set below, such as milliseconds, would keep the current time.
    calendar->clear();
    calendar->setLenient(true);
    calendar->set(UCAL_EXTENDED_YEAR, c.year);
    calendar->set(UCAL_MONTH, c.month - 1);
    calendar->set(UCAL_DATE, c.day);
    calendar->set(UCAL_HOUR_OF_DAY, c.hour);
    calendar->set(UCAL_MINUTE, c.minute);
    calendar->set(UCAL_SECOND, c.second);
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) return 0;
    return icutime::toSeconds(millis);
}

double Calendar::addingDays(double secondsSince1970, int days, const std::string& zone) {
    return adding(secondsSince1970, UCAL_DATE, days, zone);
}

double Calendar::addingMonths(double secondsSince1970, int months, const std::string& zone) {
    // The last-day rule makes single steps differ from one jump: 31 January 2023 plus 1 month is
    // 28 February and plus 1 more is 28 March, but plus 2 at once is 31 March.
    return adding(secondsSince1970, UCAL_MONTH, months, zone);
}

bool Calendar::isLeapYear(int year) {
    // 1900 divides by 100 but not by 400, so it is no leap year; 2000 is one.
    return year >= 1 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0);
}

int Calendar::daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Must come before the lookup, where month - 1 would otherwise leave the table.
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace os
