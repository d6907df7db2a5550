// The billing period's days left, counted on the calendar: every day of the winters around the
// leap day of 2000 (kept by the 400-year rule), of 2100 (dropped by the century rule) and of 2024.
#include "status/BillingPeriod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "os/Calendar.h"
#include "os/Format.h"

namespace {

std::string dayOf(double seconds) {
    const os::DateComponents d = os::Calendar::components(seconds, "UTC");
    return os::format("%d-%02d-%02d", d.year, d.month, d.day);
}

// The days left are the days after today up to the period's last day (at least 1): walked one
// calendar day at a time, across month ends, year ends and leap days, December to April.
TEST(BillingPeriod, DaysLeftAreTheCalendarDaysToThePeriodsLastDay) {
    std::string firstMismatch;
    for (const int year : {1999, 2023, 2099}) {
        double today = os::Calendar::dateFromComponents({year, 12, 1, 12, 0, 0, 0}, "UTC");
        for (int step = 0; step < 150; ++step, today = os::Calendar::addingDays(today, 1, "UTC")) {
            const os::DateComponents d = os::Calendar::components(today, "UTC");
            for (const int payday : {1, 15, 29, 30, 31}) {
                const BillingPeriod period =
                    BillingPeriod::forPayday_year_month_day(payday, d.year, d.month, d.day);
                int after = 0;
                for (double next = os::Calendar::addingDays(today, 1, "UTC");
                     period.contains(dayOf(next)); next = os::Calendar::addingDays(next, 1, "UTC"))
                    ++after;
                const int left = BillingPeriod::remainingDaysForPayday_year_month_day(
                    payday, d.year, d.month, d.day);
                if (firstMismatch.empty() &&
                    (!period.contains(dayOf(today)) || left != std::max(1, after)))
                    firstMismatch =
                        os::format("payday %d on %@: %@ to %@, %d days left, counted %d", payday,
                                   dayOf(today), period.from, period.to, left, after);
            }
        }
    }
    EXPECT_EQ(firstMismatch, "");
}

}  // namespace
