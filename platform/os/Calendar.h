#pragma once
// The Gregorian calendar in a time zone (the device's unless one is given).
#include <string>

namespace os {

struct DateComponents {
    int year = 0;
    int month = 0;  // 1...12
    int day = 0;    // 1...31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0;  // 1 Sunday ... 7 Saturday; ignored when making a date
};

class Calendar {
  public:
    static DateComponents components(double secondsSince1970, const std::string& zone = {});
    // Fields out of range carry over (month 13 is January of the next year, day 0 the last of the
    // month before).
    static double dateFromComponents(const DateComponents& components,
                                     const std::string& zone = {});
    // Calendar arithmetic: the wall-clock time is kept across daylight-saving changes, and a day
    // past the end of the target month becomes its last day.
    static double addingDays(double secondsSince1970, int days, const std::string& zone = {});
    static double addingMonths(double secondsSince1970, int months, const std::string& zone = {});
    // Gregorian rules for any year from 1; a year before that is not a leap year.
    static bool isLeapYear(int year);
    // 28 to 31; 0 for a month outside 1...12.
    static int daysInMonth(int year, int month);
};

}  // namespace os
