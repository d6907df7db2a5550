#pragma once
// The cellular plan's billing period: one rule for the recorder's alarms, its days-to-payday count
// and every screen that shows the period's usage. The payday is the last day of the period that
// ends on it; the day after it starts the next. Bounds are date texts "YYYY-MM-DD" compared as
// text (From < date <= To), so a payday the month lacks (31 in April) ends the period with the
// month's last day.
#include <string>

struct BillingPeriod {
    std::string from;  // exclusive
    std::string to;    // inclusive

    // Whether a "YYYY-MM-DD" day text (longer texts: their first ten characters) lies inside.
    bool contains(const std::string& day) const;

    // The period holding the local day (year, month, day) for a payday 1-31 (others count as 1).
    static BillingPeriod forPayday_year_month_day(int payday, int year, int month, int day);
    // The period holding today (the clock's local date in the device's zone).
    static BillingPeriod currentForPayday(int payday);
    // Whole days from the local day to the end of its period, at least 1 (on the payday and the
    // day before it: 1). A payday the target month lacks counts as that month's last day.
    static int remainingDaysForPayday_year_month_day(int payday, int year, int month, int day);
};
