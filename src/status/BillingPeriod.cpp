/*
 * Works out which billing period a date falls in and how many days of it are left. The bounds are
 * texts that contains() compares, while the days left are counted with real day numbers; both
 * choose the closing month by whether the day is past the payday.
 */
#include "status/BillingPeriod.h"

#include <algorithm>
#include <cstdint>

#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Format.h"

namespace {

int validPayday(int payday) {
    return payday >= 1 && payday <= 31 ? payday : 1;
}

std::string dayText(int year, int month, int day) {
    return os::format("%d-%02d-%02d", year, month, day);
}

// Days since 1970-01-01 of a proleptic Gregorian date (the civil-days algorithm).
int64_t civilDays(int64_t year, int month, int day) {
    // January and February count with the year before, so a leap day comes last. For 1970-01-01
    // year becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 584388 + 135080 - 719468 is
    // 0.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

bool BillingPeriod::contains(const std::string& day) const {
    const std::string date = day.substr(0, 10);
    return date > from && date <= to;
}

BillingPeriod BillingPeriod::forPayday_year_month_day(int payday, int year, int month, int day) {
    const int p = validPayday(payday);
    // The payday itself still belongs to the period it closes. Payday 31 on 2024-04-30 gives
    // 2024-03-31 to 2024-04-31, which is no real date but sorts after the whole of April.
    if (day > p) {
        const int toYear = month == 12 ? year + 1 : year;
        const int toMonth = month == 12 ? 1 : month + 1;
        return {dayText(year, month, p), dayText(toYear, toMonth, p)};
    }
    const int fromYear = month == 1 ? year - 1 : year;
    const int fromMonth = month == 1 ? 12 : month - 1;
    return {dayText(fromYear, fromMonth, p), dayText(year, month, p)};
}

BillingPeriod BillingPeriod::currentForPayday(int payday) {
    const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
    return forPayday_year_month_day(payday, today.year, today.month, today.day);
}

int BillingPeriod::remainingDaysForPayday_year_month_day(int payday, int year, int month, int day) {
    const int p = validPayday(payday);
    int targetYear = year, targetMonth = month;
    if (p < day) {
        targetYear = month == 12 ? year + 1 : year;
        targetMonth = month == 12 ? 1 : month + 1;
    }
    // A payday the month lacks closes the period on the month's last day, as the bounds do.
    const int targetDay = std::min(p, os::Calendar::daysInMonth(targetYear, targetMonth));
    const int64_t days =
        civilDays(targetYear, targetMonth, targetDay) - civilDays(year, month, day);
    // From December 20 to payday 15 is 26 days; on the payday the difference is 0 and 1 is
    // returned.
    return days < 2 ? 1 : static_cast<int>(days);
}
