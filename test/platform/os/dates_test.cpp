/*
 * Checks how dates, durations and calendar fields are turned into text or numbers and back, under
 * chosen locales and time zones. The locale and the clock are shared device settings; formatters
 * and calendar calls use them unless given a zone or locale of their own, so many cases run once
 * with an explicit zone and once through the device. The tables centre on New York's clock
 * changes, with Tokyo as a zone that has none. Instants are seconds since 1970 in UTC, held as
 * doubles so that fractions of a second survive.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/DateFormatter.h"
#include "os/Locale.h"

namespace {

using os::Calendar;
using os::DateComponents;
using os::DateFormatter;

// Instants around New York's 2026 daylight-saving changes (8 March and 1 November, 02:00 local).
constexpr double kBeforeSpring = 1772953199.0;  // 2026-03-08 06:59:59 UTC
// One second after kBeforeSpring, yet the New York clock goes from 01:59:59 to 03:00:00.
constexpr double kAfterSpring = 1772953200.0;   // 2026-03-08 07:00:00 UTC
constexpr double kBeforeFall = 1793512799.0;    // 2026-11-01 05:59:59 UTC
// One second after kBeforeFall the New York clock goes from 01:59:59 back to 01:00:00, so that
// hour occurs twice.
constexpr double kAfterFall = 1793512800.0;     // 2026-11-01 06:00:00 UTC

using DatesTest = kvtest::EnvironmentTest;

TEST_F(DatesTest, LocaleSettingsComeFromTheDeviceNotTheHost) {
    auto& locale = os::Locale::current();
    EXPECT_EQ(locale.identifier(), "en_US");
    EXPECT_EQ(locale.preferredLanguages(), std::vector<std::string>{"en-US"});

    struct Case {
        const char* identifier;
        const char* language;
        const char* region;
    };
    // A script between language and region is skipped: "zh_Hant_HK" gives "zh" and "HK". Without a
    // region, as in "ja", the region code is empty text.
    const Case cases[] = {
        {"zh_TW", "zh", "TW"}, {"zh_Hant_HK", "zh", "HK"}, {"ja", "ja", ""}, {"en_GB", "en", "GB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        locale.setIdentifier(c.identifier);
        EXPECT_EQ(locale.identifier(), c.identifier);
        EXPECT_EQ(locale.languageCode(), c.language);
        EXPECT_EQ(locale.regionCode(), c.region);
    }
    locale.setPreferredLanguages({"zh-Hant-HK", "en-GB"});
    EXPECT_EQ(locale.preferredLanguages(), (std::vector<std::string>{"zh-Hant-HK", "en-GB"}));
    locale.setTimeZone("Asia/Tokyo");
    EXPECT_EQ(locale.timeZone(), "Asia/Tokyo");
    // The zone was set through the locale, and the clock must report the same one.
    EXPECT_EQ(os::Clock::shared().timeZone(), "Asia/Tokyo");
}

// Choosing a language keeps the region: the locale is the language with the device's region, so
// dates follow the language.
TEST_F(DatesTest, AChosenLanguageKeepsTheRegion) {
    struct Case {
        const char* identifier;
        const char* tag;
        const char* locale;
    };
    // The tag's own region gives way to the device's: "pt-BR" on de_DE gives pt_DE. For Chinese
    // the tag's region still decides the script, so "zh-CN" on en_US becomes zh_Hans_US. The
    // script is left out where the device's region already implies it, as with "zh-Hant" in TW.
    const Case cases[] = {
        {"zh_TW", "de", "de_TW"},
        {"en_US", "de", "de_US"},
        {"zh_TW", "zh-Hant", "zh_TW"},
        {"zh_TW", "zh-Hans", "zh_Hans_TW"},
        {"en_US", "zh-Hans-CN", "zh_Hans_US"},
        {"ja_JP", "en-GB", "en_JP"},
        {"ja", "ko", "ko"},
        {"de_DE", "pt-BR", "pt_DE"},
        {"en_US", "zh-CN", "zh_Hans_US"},
        {"zh_CN", "zh-TW", "zh_Hant_CN"},
    };
    auto& locale = os::Locale::current();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.identifier) + " " + c.tag);
        locale.setIdentifier(c.identifier);
        locale.chooseLanguage(c.tag);
        EXPECT_EQ(locale.identifier(), c.locale);
        // The preferred languages become just the chosen tag, with its own region kept as given.
        EXPECT_EQ(locale.preferredLanguages(), std::vector<std::string>{c.tag});
    }
    locale.setIdentifier("zh_TW");
    locale.chooseLanguage("de");
    // The pattern call takes no locale, so it has to come after the language is chosen to give the
    // German order of day, month and year.
    const os::DateFormatter formatter(os::DateFormatter::patternForStyles(
        os::DateFormatter::Style::Medium, os::DateFormatter::Style::None));
    // Fixes the day: the instant is 06:59:59 UTC, which is still 7 March in zones seven hours or
    // more behind.
    os::Clock::shared().setTimeZone("UTC");
    EXPECT_EQ(formatter.stringFromDate(kBeforeSpring), "08.03.2026");
}

TEST_F(DatesTest, FormatsInTwoZonesAcrossDaylightSaving) {
    struct Case {
        const char* zone;
        const char* pattern;
        double date;
        const char* text;
    };
    // 1772945999 is 04:59:59 UTC on 8 March but 23:59:59 on the 7th in New York, so the day must
    // be taken in the zone. In the last row the .999 must not round up to midnight.
    const Case cases[] = {
        {"America/New_York", "yyyy-MM-dd HH:mm:ss.SSS", kBeforeSpring + 0.5,
         "2026-03-08 01:59:59.500"},
        {"America/New_York", "yyyy-MM-dd HH:mm:ss.SSS", kAfterSpring, "2026-03-08 03:00:00.000"},
        {"America/New_York", "yyyyMMddHHmmss", kBeforeFall, "20261101015959"},
        {"America/New_York", "yyyyMMddHHmmss", kAfterFall, "20261101010000"},
        {"America/New_York", "yyyy-MM-dd", 1772945999.0, "2026-03-07"},
        {"America/New_York", "HH:mm:ss.SSS", kAfterSpring + 0.123, "03:00:00.123"},
        {"Asia/Tokyo", "yyyy-MM-dd HH:mm:ss.SSS", kBeforeSpring + 0.5, "2026-03-08 15:59:59.500"},
        {"Asia/Tokyo", "yyyy-MM-dd HH:mm:ss.SSS", kAfterSpring, "2026-03-08 16:00:00.000"},
        {"Asia/Tokyo", "yyyyMMddHHmmss", kAfterFall, "20261101150000"},
        {"Asia/Tokyo", "yyyy-MM-dd", 1772463600.0, "2026-03-03"},
        {"Asia/Tokyo", "HH:mm:ss.SSS", 1772463599.999, "23:59:59.999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        DateFormatter explicitZone(c.pattern);
        // This check runs before the device's zone is changed below. At the first Tokyo row the
        // device is still on New York from the row before, so the formatter's own zone has to win.
        explicitZone.setTimeZone(c.zone);
        EXPECT_EQ(explicitZone.stringFromDate(c.date), c.text);

        // Without a zone of its own, the formatter follows the device.
        os::Clock::shared().setTimeZone(c.zone);
        DateFormatter deviceZone(c.pattern);
        EXPECT_EQ(deviceZone.stringFromDate(c.date), c.text);
    }
}

TEST_F(DatesTest, ParsesInTwoZonesAcrossDaylightSaving) {
    struct Case {
        const char* zone;
        const char* pattern;
        const char* text;
        std::optional<double> date;
    };
    // The two New York midnights are 82800 seconds apart, since 8 March lasts only 23 hours there.
    // Parsing is strict: 30 February is refused rather than carried into March, and text left over
    // after the pattern is a failure.
    const Case cases[] = {
        {"America/New_York", "yyyy-MM-dd HH:mm:ss.SSS", "2026-03-08 01:59:59.500",
         kBeforeSpring + 0.5},
        {"America/New_York", "yyyy-MM-dd HH:mm:ss.SSS", "2026-03-08 03:00:00.000", kAfterSpring},
        {"America/New_York", "yyyyMMddHHmmss", "20261101005959", kBeforeFall - 3600},
        {"America/New_York", "yyyyMMddHHmmss", "20261101020000", kAfterFall + 3600},
        // 02:30 does not exist on the spring day; 01:30 happens twice on the fall day (the later is
        // taken).
        {"America/New_York", "yyyy-MM-dd HH:mm:ss.SSS", "2026-03-08 02:30:00.000", std::nullopt},
        {"America/New_York", "yyyy-MM-dd HH:mm:ss.SSS", "2026-11-01 01:30:00.000",
         kAfterFall + 1800},
        {"America/New_York", "yyyy-MM-dd", "2026-03-08", 1772946000.0},  // local midnight, EST
        {"America/New_York", "yyyy-MM-dd", "2026-03-09", 1773028800.0},  // local midnight, EDT
        {"Asia/Tokyo", "yyyy-MM-dd HH:mm:ss.SSS", "2026-03-08 16:00:00.000", kAfterSpring},
        {"Asia/Tokyo", "yyyyMMddHHmmss", "20261101150000", kAfterFall},
        {"Asia/Tokyo", "yyyy-MM-dd", "2026-03-03", 1772463600.0},
        // Bad input is a clear failure.
        {"Asia/Tokyo", "yyyy-MM-dd", "2026-13-01", std::nullopt},
        {"Asia/Tokyo", "yyyy-MM-dd", "2026-02-30", std::nullopt},
        {"Asia/Tokyo", "yyyy-MM-dd", "2026-03-03 trailing", std::nullopt},
        {"Asia/Tokyo", "yyyy-MM-dd", "", std::nullopt},
        {"Asia/Tokyo", "yyyyMMddHHmmss", "not a date", std::nullopt},
        {"Asia/Tokyo", "HH:mm:ss.SSS", "25:00:00.000", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " '" + c.text + "'");
        DateFormatter formatter(c.pattern);
        formatter.setTimeZone(c.zone);
        const auto parsed = formatter.dateFromString(c.text);
        // Has to be an ASSERT: going on after a mismatch could read an empty optional below.
        ASSERT_EQ(parsed.has_value(), c.date.has_value());
        if (c.date) {
            EXPECT_NEAR(*parsed, *c.date, 1e-6);
            // The way back must give the same text. This holds for the repeated 01:30 too, as both
            // of its instants print alike.
            EXPECT_EQ(formatter.stringFromDate(*parsed), c.text);
        }
    }
}

TEST_F(DatesTest, FormatterFollowsTheDeviceLocaleUnlessGivenOne) {
    DateFormatter formatter("EEEE");
    formatter.setTimeZone("Asia/Tokyo");
    EXPECT_EQ(formatter.stringFromDate(os::kDefaultVirtualStart), "Monday");
    // The formatter already exists, so the device's locale must be looked up when formatting, not
    // when constructing. Once it is given its own locale below, the Japanese device setting no
    // longer counts.
    os::Locale::current().setIdentifier("ja_JP");
    EXPECT_EQ(formatter.stringFromDate(os::kDefaultVirtualStart), "月曜日");
    formatter.setLocale("en_US_POSIX");
    EXPECT_EQ(formatter.stringFromDate(os::kDefaultVirtualStart), "Monday");
}

// A span reads in the locale's own abbreviated words, never in Latin unit letters where the
// language writes its units otherwise; leading zero units are left out.
TEST_F(DatesTest, ADurationReadsInTheLanguagesOwnAbbreviatedUnits) {
    struct Case {
        const char* locale;
        double seconds;
        const char* text;
    };
    // 183601 is 2 * 86400 + 3 * 3600 + 1, hence two days, three hours, no minutes and one second.
    // A zero between larger and smaller units stays, while 61 seconds starts at the minutes. A
    // negative span reads as zero seconds. The words follow the language, so ja_TW reads like
    // ja_JP.
    const Case cases[] = {
        {"en_US", 183601, "2 days, 3 hr, 0 min, 1 sec"},
        {"ja_JP", 183601, "2 日 3 時間 0 分 1 秒"},
        {"ja_TW", 183601, "2 日 3 時間 0 分 1 秒"},
        {"ko_KR", 183601, "2일 3시간 0분 1초"},
        {"zh_Hans_CN", 183601, "2天3小时0分钟1秒"},
        {"zh_Hant_TW", 183601, "2 天 3 小時 0 分鐘 1 秒"},
        {"tr_TR", 183601, "2 gün 3 sa. 0 dk. 1 sn."},
        {"de_DE", 183601, "2 Tg., 3 Std., 0 Min. und 1 Sek."},
        {"ja_JP", 61, "1 分 1 秒"},
        {"en_US", -5, "0 sec"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(DateFormatter::abbreviatedDuration(c.seconds, c.locale), c.text);
    }
    // Without a locale the device's current one is taken.
    os::Locale::current().setIdentifier("ja_JP");
    // Only leading zeros are dropped: the zero minutes and seconds after the hour are kept.
    EXPECT_EQ(DateFormatter::abbreviatedDuration(3600), "1 時間 0 分 0 秒");
}

TEST_F(DatesTest, CalendarComponentsInTwoZones) {
    struct Case {
        const char* zone;
        double date;
        DateComponents expected;
    };
    // The last member is the weekday, counted from 1 for Sunday to 7 for Saturday. The instant
    // 1767225600 is midnight UTC on 1 January 2026, so New York still gives Wednesday, 31 December
    // 2025, while Tokyo gives Thursday.
    const Case cases[] = {
        {"UTC", os::kDefaultVirtualStart, {2026, 3, 2, 9, 0, 0, 2}},
        {"Asia/Tokyo", os::kDefaultVirtualStart, {2026, 3, 2, 18, 0, 0, 2}},
        {"Asia/Tokyo", 1772463600.0, {2026, 3, 3, 0, 0, 0, 3}},
        {"America/New_York", kBeforeSpring, {2026, 3, 8, 1, 59, 59, 1}},
        {"America/New_York", kAfterSpring, {2026, 3, 8, 3, 0, 0, 1}},
        {"America/New_York", 1772945999.0, {2026, 3, 7, 23, 59, 59, 7}},
        {"America/New_York", 1767225600.0, {2025, 12, 31, 19, 0, 0, 4}},
        {"Asia/Tokyo", 1767225600.0, {2026, 1, 1, 9, 0, 0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.date));
        // Members are compared one by one so that a failure names the field that differs.
        const auto check = [&](const DateComponents& got) {
            EXPECT_EQ(got.year, c.expected.year);
            EXPECT_EQ(got.month, c.expected.month);
            EXPECT_EQ(got.day, c.expected.day);
            EXPECT_EQ(got.hour, c.expected.hour);
            EXPECT_EQ(got.minute, c.expected.minute);
            EXPECT_EQ(got.second, c.expected.second);
            EXPECT_EQ(got.weekday, c.expected.weekday);
        };
        check(Calendar::components(c.date, c.zone));
        os::Clock::shared().setTimeZone(c.zone);
        check(Calendar::components(c.date));  // the device's zone
        // Uses the device's zone set just above, so it must stay after that call. The way back is
        // exact because no row lies in the repeated autumn hour.
        EXPECT_EQ(Calendar::dateFromComponents(c.expected), c.date);
    }
}

TEST_F(DatesTest, DatesFromComponentsCarryOver) {
    struct Case {
        DateComponents components;
        double expected;  // in Asia/Tokyo
    };
    // Fields out of range carry over, unlike in text parsing: 08:59:60 becomes 09:00 in Tokyo,
    // which is midnight UTC. The weekday 7 in the third row contradicts the date, a Thursday, and
    // changes nothing.
    const Case cases[] = {
        {{2025, 13, 1, 9, 0, 0}, 1767225600.0},    // month 13: January of the next year
        {{2026, 3, 0, 0, 0, 0}, 1772204400.0},     // day 0: 28 February
        {{2026, 1, 1, 9, 0, 0, 7}, 1767225600.0},  // the weekday is ignored
        {{2026, 1, 1, 8, 59, 60}, 1767225600.0},   // second 60
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Calendar::dateFromComponents(c.components, "Asia/Tokyo"), c.expected);
    }
}

TEST_F(DatesTest, AddingDaysAndMonthsKeepsTheWallClock) {
    struct Case {
        const char* zone;
        double date;
        int days;
        int months;
        double expected;
    };
    constexpr double kNoonSat7MarchNY = 1772902800.0;  // 2026-03-07 12:00 EST
    constexpr double kJan31NoonUTC = 1769860800.0;
    // A day is a step on the local calendar, not 86400 seconds: noon to noon over the spring
    // change is 23 hours in New York but 24 in Tokyo. A month step keeps the day where it exists
    // and otherwise takes the month's last day, so 31 January moves 28 days on to 28 February. The
    // quarter second must survive the addition.
    const Case cases[] = {
        {"America/New_York", kNoonSat7MarchNY, 1, 0,
         kNoonSat7MarchNY + 23 * 3600},  // over the spring change
        {"America/New_York", kNoonSat7MarchNY + 23 * 3600, -1, 0, kNoonSat7MarchNY},
        {"Asia/Tokyo", kNoonSat7MarchNY, 1, 0, kNoonSat7MarchNY + 86400},
        {"Asia/Tokyo", kNoonSat7MarchNY + 0.25, 30, 0, kNoonSat7MarchNY + 30 * 86400 + 0.25},
        {"UTC", kJan31NoonUTC, 0, 1, kJan31NoonUTC + 28 * 86400},   // 31 January -> 28 February
        {"UTC", kJan31NoonUTC, 0, -2, kJan31NoonUTC - 62 * 86400},  // -> 30 November
        {"UTC", kJan31NoonUTC, 0, 12, kJan31NoonUTC + 365 * 86400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.days) + "d " +
                     std::to_string(c.months) + "m");
        // Each row sets either days or months. If a row had both, the days would be ignored.
        const double result = c.months ? Calendar::addingMonths(c.date, c.months, c.zone)
                                       : Calendar::addingDays(c.date, c.days, c.zone);
        EXPECT_NEAR(result, c.expected, 1e-6);
    }
}

}  // namespace
