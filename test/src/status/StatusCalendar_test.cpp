// The charge-usage calendar as a person sees it: its bands and colours, where each day of a month
// sits, which days are greyed, the dots and figures of the booked charging, the selection circle,
// and paging with the header's buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Languages.h"
#include "PictureChecks.h"
#include "StatusTest.h"
#include "gfx/Text.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "status/views/CalendarView.h"
#include "tester/Tester.h"
#include "ui/Window.h"

namespace {

// The calendar at (0, 64, 390, 494): the header, statistics and bottom bars are 52 points tall,
// the week-day row 26, the day panes 312 (six rows of 52), a day 390 / 7 wide.
constexpr double kTop = 64, kW = 390, kH = 494, kF = 52, kWeek = 26, kRow = 52;
constexpr double kCol = kW / 7;
constexpr double kPaneTop = 2 * kF + kWeek;

const gfx::Color kHeader(0.29, 0.38, 0.47);
const gfx::Color kStatistic(0.42, 0.53, 0.63);
const gfx::Color kWeekRow(0.5, 0.59, 0.7);
const gfx::Color kWeekend(0.9, 0.9, 0.9);
const gfx::Color kLight(0.97, 0.97, 0.97);
const gfx::Color kWhite = gfx::Color::white();

std::string describe(const gfx::Color& c) {
    return os::format("(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
}

// The width a statistic's line takes as drawn: each part in its own font, shrunk as the label
// shrinks it.
double drawnWidth(const ui::Label& label) {
    const double scale = label.fontScaleForBounds();
    const gfx::AttributedString& text = *label.attributedText();
    gfx::AttributedString scaled(text.string());
    for (const auto& range : text.ranges()) {
        auto attributes = range.attributes;
        if (attributes.font)
            attributes.font = attributes.font->withSize(attributes.font->pointSize() * scale);
        scaled.addAttributes(attributes, range.start, range.length);
    }
    gfx::TextLayoutOptions options;
    options.font = label.font().withSize(label.font().pointSize() * scale);
    options.useParagraphStyle = true;
    return gfx::measureText(scaled, 0, options).size.width;
}

class CalendarTest : public StatusTest {
  protected:
    void SetUp() override {
        StatusTest::SetUp();
        setLocal(2026, 4, 20, 10);
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(kWhite);
        window->makeKeyAndVisible();
        calendar = CalendarView::initWithFrame(gfx::Rect(0, kTop, kW, kH));
        window->addSubview(calendar);
    }

    static void book(int year, int month, int day, int usage) {
        DBHelper::getInstance().exeSQL(
            "INSERT INTO charge_usage VALUES (NULL, ?, ?)",
            {os::format("%04d-%02d-%02d", year, month, day), int64_t{usage}});
    }

    // Builds the calendar again so that it reads the booked total and today.
    void rebuild(double width = kW) {
        calendar->removeFromSuperview();
        calendar = CalendarView::initWithFrame(gfx::Rect(0, kTop, width, kH));
        window->addSubview(calendar);
    }

    gfx::Image picture() {
        runFor(1);  // animations end
        return window->snapshot(1);
    }

    // The colour drawn at a point of the calendar.
    static ::testing::AssertionResult colourAt(const gfx::Image& image, double x, double y,
                                               const gfx::Color& expected) {
        const gfx::Color seen = image.pixel(int(std::floor(x)), int(std::floor(kTop + y)));
        if (kvtest::coloursNear(seen, expected, 2.5 / 255)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") " << describe(seen)
                                             << ", not " << describe(expected);
    }

    // How many pixels of a rect of the calendar are drawn in the colour.
    static int pixelsOf(const gfx::Image& image, const gfx::Rect& rect, const gfx::Color& colour) {
        int count = 0;
        for (int y = int(kTop + rect.minY()); y < int(kTop + rect.maxY()); ++y)
            for (int x = int(rect.minX()); x < int(rect.maxX()); ++x)
                count += kvtest::coloursNear(image.pixel(x, y), colour, 2.5 / 255) ? 1 : 0;
        return count;
    }

    const DateCellView& cell(int day) const {
        return *calendar->dateCell(calendar->currentCalendarId(), day - 1);
    }
    // A cell's frame in the calendar's coordinates.
    gfx::Rect cellFrame(int pane, int day) const {
        const auto& c = calendar->dateCell(pane, day - 1);
        return c->convertRect(c->bounds(), calendar.get());
    }
    std::string dayStatistic() const {
        return calendar->bottomPwrUsageDayLabel()->attributedText()->string();
    }
    std::string monthStatistic() const {
        return calendar->statisticMonthLabel()->attributedText()->string();
    }
    ui::Tester tester() const { return ui::Tester(window); }

    // Checks that pane `pane` shows the month whose day 1 falls in column `first` with `days`
    // days: each day in its column and row, weekends grey, the days after the last hidden.
    void expectMonth(int pane, int first, int days) const {
        for (int day = 1; day <= 31; ++day) {
            SCOPED_TRACE(day);
            const auto& c = calendar->dateCell(pane, day - 1);
            EXPECT_EQ(c->isHidden(), day > days);
            if (day > days) continue;
            const int column = (first + day - 1) % 7, row = (first + day - 1) / 7;
            const gfx::Rect frame = c->frame();
            EXPECT_NEAR(frame.x(), column * kCol, 1e-6);
            EXPECT_NEAR(frame.y(), row * kRow, 1e-6);
            EXPECT_NEAR(frame.width(), kCol, 1e-6);
            EXPECT_NEAR(frame.height(), kRow, 1e-6);
            EXPECT_EQ(c->backgroundColor(), column == 0 || column == 6 ? kWeekend : kWhite);
        }
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CalendarView> calendar;
};

// Header, statistics, week days, the day pane and the bottom bar each in its band and colour; every
// text whole and in its place.
TEST_F(CalendarTest, BandsColoursAndTexts) {
    book(2026, 4, 2, 150);
    book(2026, 4, 5, 270);
    book(2025, 1, 9, 1000);
    rebuild();
    // On a dark page the day panes keep their white.
    const gfx::Color page(0.1, 0.3, 0.1);
    window->setBackgroundColor(page);
    calendar->createMonthCalendar_withYear(4, 2026);
    const gfx::Image shot = picture();
    struct Spot {
        double x, y;
        gfx::Color colour;
    };
    // April 2026 begins on a Wednesday and ends on Thursday the 30th in the fifth row.
    const Spot spots[] = {
        {2, 2, kHeader},
        {kW - 2, kF - 2, kHeader},
        {2, kF + 2, kStatistic},
        {kW - 2, 2 * kF - 2, kStatistic},
        {2, 2 * kF + 2, kWeekRow},
        {kW - 2, 2 * kF + kWeek - 2, kWeekRow},
        {2, kPaneTop + 2, kWhite},                  // before the 1st
        {kW - 2, kPaneTop + 2, kWeekend},           // Saturday the 4th
        {2, kPaneTop + kRow + 2, kWeekend},         // Sunday the 5th
        {kCol + 2, kPaneTop + kRow + 2, kWhite},    // Monday the 6th
        {kW - 2, kPaneTop + 4 * kRow + 2, kWhite},  // after the 30th
        {2, kPaneTop + 6 * kRow - 2, kWhite},       // the sixth row is empty
        {2, kPaneTop + 6 * kRow + 2, kStatistic},
        {kW / 2 - 2, kH - 2, kStatistic},
        {kW / 2 + 2, kPaneTop + 6 * kRow + 2, kHeader},
        {kW - 2, kH - 2, kHeader},
        {kW / 2, kH + 2, page},  // below the calendar
        // The legend's dots: 13 points wide, 19.5 in from its left, in the middle of each half.
        {kW / 2 + 19.5 + 6.5, kPaneTop + 6 * kRow + 13, CalendarView::kLevel1Color},
        {kW / 2 + 19.5 + 6.5, kPaneTop + 6 * kRow + 39, CalendarView::kLevel2Color},
        {kW / 2 + 19.5 - 2, kPaneTop + 6 * kRow + 13, kHeader},
        {kW / 2 + 19.5 + 15, kPaneTop + 6 * kRow + 39, kHeader},
        {kW / 2 + 19.5 + 6.5, kPaneTop + 6 * kRow + 26, kHeader},
    };
    for (const Spot& s : spots) EXPECT_TRUE(colourAt(shot, s.x, s.y, s.colour));
    // Each legend dot round and whole: its colour five points out from its middle every way.
    for (const auto& [y, colour] : {std::pair{kPaneTop + 6 * kRow + 13, CalendarView::kLevel1Color},
                                    {kPaneTop + 6 * kRow + 39, CalendarView::kLevel2Color}})
        for (const auto& [dx, dy] : {std::pair{5.0, 0.0}, {-5.0, 0.0}, {0.0, 5.0}, {0.0, -5.0}})
            EXPECT_TRUE(colourAt(shot, kW / 2 + 26 + dx, y + dy, colour)) << dx << ", " << dy;

    ui::Tester look = tester();
    EXPECT_EQ(kvtest::unseenTexts(look), std::vector<std::string>{});
    // 150 + 270 points this month; 1420 in all.
    const char* whole[] = {"2026.04", "This month 4", "Total cycles 14",
                           "Day 0",   "Over 1 cycle", "Over 2 cycles"};
    for (const char* text : whole) EXPECT_EQ(kvtest::unseenTextReason(look, text), "") << text;
    const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(days[i]);
        auto label = std::dynamic_pointer_cast<ui::Label>(look.findByText(days[i]));
        ASSERT_TRUE(label);
        const gfx::Rect frame = label->convertRect(label->bounds(), calendar.get());
        EXPECT_NEAR(frame.midX(), (i + 0.5) * kCol, 1e-6);
        EXPECT_NEAR(frame.midY(), 2 * kF + kWeek / 2, 1e-6);
        EXPECT_NEAR(frame.width(), kCol, 1e-6);
        EXPECT_NEAR(label->font().pointSize(), 0.6 * kWeek, 1e-6);
        EXPECT_EQ(label->textColor(), kWhite);
        EXPECT_EQ(label->textAlignment(), gfx::TextAlignment::Center);
    }
    // The month in the middle of the header between its two buttons, which sit the same distance
    // in from either side, as squares of 0.8 of the header's height.
    const auto month = calendar->monthLabel();
    EXPECT_NEAR(month->convertRect(month->bounds(), calendar.get()).midX(), kW / 2, 1e-6);
    EXPECT_NEAR(month->font().pointSize(), 0.45 * kF, 1e-6);
    EXPECT_EQ(month->textColor(), kLight);
    const gfx::Rect previous = calendar->previousMonthBtn()->frame();
    const gfx::Rect next = calendar->nextMonthBtn()->frame();
    EXPECT_NEAR(previous.x(), kW - next.maxX(), 1e-6);
    EXPECT_NEAR(previous.x(), 0.64 * kF, 1e-6);
    for (const gfx::Rect& button : {previous, next}) {
        EXPECT_NEAR(button.width(), 0.8 * kF, 1e-6);
        EXPECT_NEAR(button.height(), 0.8 * kF, 1e-6);
        EXPECT_NEAR(button.midY(), kF / 2, 1e-6);
    }
    EXPECT_TRUE(kvtest::seenWhole(look, *calendar->previousMonthBtn(), "the previous button"));
    EXPECT_TRUE(kvtest::seenWhole(look, *calendar->nextMonthBtn(), "the next button"));
    // Drawn: the buttons' light arrows and the month's text in the middle between them.
    auto light = [&](const gfx::Rect& rect) {
        int count = 0;
        for (int y = int(kTop + rect.minY()); y < int(kTop + rect.maxY()); ++y)
            for (int x = int(rect.minX()); x < int(rect.maxX()); ++x) {
                const gfx::Color c = shot.pixel(x, y);
                count += c.r > 0.9 && c.g > 0.9 && c.b > 0.9 ? 1 : 0;
            }
        return count;
    };
    for (const gfx::Rect& part : {previous, next, gfx::Rect(kW / 2 - 40, 0, 80, kF)})
        EXPECT_GT(light(part), 20) << part.x();
    EXPECT_EQ(light(gfx::Rect(previous.maxX() + 1, 0, kW / 2 - 50 - previous.maxX(), kF)), 0);
    EXPECT_EQ(light(gfx::Rect(kW / 2 + 50, 0, next.minX() - 1 - (kW / 2 + 50), kF)), 0);

    // The statistics: the key's text smaller than the figure, both light, centred in their half.
    struct Statistic {
        std::shared_ptr<ui::Label> label;
        const char* key;
        double midX, midY;
    };
    const Statistic statistics[] = {
        {calendar->statisticMonthLabel(), "This month", kW / 4, 1.5 * kF},
        {calendar->statisticTotalLabel(), "Total cycles", 3 * kW / 4, 1.5 * kF},
        {calendar->bottomPwrUsageDayLabel(), "Day", kW / 4, kH - kF / 2}};
    for (const Statistic& s : statistics) {
        SCOPED_TRACE(s.key);
        const gfx::AttributedString& text = *s.label->attributedText();
        const gfx::Rect frame = s.label->convertRect(s.label->bounds(), calendar.get());
        EXPECT_NEAR(frame.midX(), s.midX, 1e-6);
        EXPECT_NEAR(frame.midY(), s.midY, 1e-6);
        EXPECT_NEAR(frame.width(), kW / 2, 1e-6);
        EXPECT_EQ(s.label->textColor(), kLight);
        EXPECT_EQ(s.label->textAlignment(), gfx::TextAlignment::Center);
        const auto key = text.attributesAt(0).font;
        const auto figure = text.attributesAt(text.length() - 1).font;
        ASSERT_TRUE(key && figure);
        EXPECT_NEAR(key->pointSize(), 0.33 * kF, 1e-6);
        EXPECT_NEAR(figure->pointSize(), 0.45 * kF, 1e-6);
        EXPECT_EQ(key->familyName(), figure->familyName());
        EXPECT_EQ(text.attributesAt(std::string(s.key).size() - 1).font, key);
        EXPECT_EQ(text.attributesAt(std::string(s.key).size() + 1).font, figure);
    }
    // The legend's texts right of their dots, light, one above the other.
    for (const char* text : {"Over 1 cycle", "Over 2 cycles"}) {
        SCOPED_TRACE(text);
        auto label = std::dynamic_pointer_cast<ui::Label>(look.findByText(text));
        ASSERT_TRUE(label);
        const gfx::Rect frame = label->convertRect(label->bounds(), calendar.get());
        EXPECT_GE(frame.minX(), kW / 2 + 19.5 + 13);
        EXPECT_NEAR(frame.maxX(), kW - 2.6, 1e-6);
        EXPECT_NEAR(frame.height(), kF / 2, 1e-6);
        EXPECT_EQ(label->textColor(), kLight);
        EXPECT_NEAR(label->font().pointSize(), 0.22 * kF, 1e-6);
    }
    // The month's days are the only numbers on show, each once.
    std::vector<std::string> numbers;
    for (const std::string& text : look.visibleTexts())
        if (text.find_first_not_of("0123456789") == std::string::npos) numbers.push_back(text);
    std::vector<std::string> april;
    for (int day = 1; day <= 30; ++day) april.push_back(std::to_string(day));
    std::sort(numbers.begin(), numbers.end());
    std::sort(april.begin(), april.end());
    EXPECT_EQ(numbers, april);
    // Each day's number on show, whole, in the colour of its state: dark until today, grey after
    // it, white on today's circle.
    for (int day = 1; day <= 30; ++day) {
        const auto& label = *cell(day).dateLabel();
        EXPECT_EQ(label.text(), std::to_string(day));
        EXPECT_TRUE(kvtest::seenWhole(look, label, "day " + std::to_string(day)));
    }
    struct Ink {
        int day;
        gfx::Color colour;
    };
    for (const Ink& ink : {Ink{12, DateCellView::kEnabledTextColor},
                           Ink{25, DateCellView::kDisabledTextColor}, Ink{20, kWhite}}) {
        SCOPED_TRACE(ink.day);
        const gfx::Rect frame = cellFrame(1, ink.day);
        const gfx::Rect digits(frame.midX() - 12, frame.midY() - 8, 24, 16);
        EXPECT_GT(pixelsOf(shot, digits, ink.colour), 20);
        EXPECT_EQ(pixelsOf(shot, frame, DateCellView::kEnabledTextColor) > 0, ink.day == 12);
    }
    // The day texts in the middle of the upper two thirds of their cells.
    const auto date = cell(12).dateLabel();
    const gfx::Rect band = date->frame();
    EXPECT_NEAR(band.y(), kRow / 6, 1e-6);
    EXPECT_NEAR(band.height(), 2 * kRow / 3, 1e-6);
    EXPECT_NEAR(band.width(), kCol, 1e-6);
    EXPECT_NEAR(date->font().pointSize(), 0.4 * kRow, 1e-6);
    EXPECT_EQ(date->textAlignment(), gfx::TextAlignment::Center);
}

// Each day in its weekday's column from a Sunday, weekends grey, as many days as the month has;
// the panes beside hold the months before and after, also across the turn of a year.
TEST_F(CalendarTest, DaysInTheirColumnsWithTheNeighbouringMonths) {
    struct Month {
        int year, month;
        int first, days;  // day 1's column (0 Sunday) and the day count
        int previousFirst, previousDays, nextFirst, nextDays;
    };
    const Month months[] = {
        {2026, 4, 3, 30, 0, 31, 5, 31},   // March 2026, May 2026
        {2025, 3, 6, 31, 6, 28, 2, 30},   // February 2025, April 2025
        {2024, 2, 4, 29, 1, 31, 5, 31},   // January 2024, March 2024
        {2024, 12, 0, 31, 5, 30, 3, 31},  // November 2024, January 2025
        {2025, 1, 3, 31, 0, 31, 6, 28},   // December 2024, February 2025
        {2100, 2, 1, 28, 5, 31, 1, 31},   // January 2100, March 2100
        {2000, 2, 2, 29, 6, 31, 3, 31},   // January 2000, March 2000
        {2026, 2, 0, 28, 4, 31, 0, 31},   // January 2026, March 2026
    };
    for (const Month& m : months) {
        SCOPED_TRACE(m.year * 100 + m.month);
        calendar->createMonthCalendar_withYear(m.month, m.year);
        EXPECT_EQ(calendar->monthLabel()->text(), os::format("%04d.%02d", m.year, m.month));
        EXPECT_EQ(calendar->currentCalendarId(), 1);
        {
            SCOPED_TRACE("shown");
            expectMonth(1, m.first, m.days);
        }
        {
            SCOPED_TRACE("before");
            expectMonth(0, m.previousFirst, m.previousDays);
        }
        {
            SCOPED_TRACE("after");
            expectMonth(2, m.nextFirst, m.nextDays);
        }
    }
}

// Days after today (20 April 2026) are greyed, in every later month and year; earlier ones keep
// the dark date.
TEST_F(CalendarTest, DaysAfterTodayAreGreyed) {
    struct Month {
        int year, month;
        int firstGrey;  // 32: none
    };
    const Month months[] = {{2026, 4, 21}, {2026, 3, 32}, {2026, 5, 1},  {2025, 12, 32},
                            {2027, 1, 1},  {2027, 3, 1},  {2025, 6, 32}, {2025, 4, 32}};
    for (const Month& m : months) {
        SCOPED_TRACE(m.year * 100 + m.month);
        calendar->createMonthCalendar_withYear(m.month, m.year);
        runFor(1);
        for (int day = 1; day <= 31; ++day) {
            SCOPED_TRACE(day);
            if (m.year == 2026 && m.month == 4 && day == 20) continue;  // today: selected
            const bool grey = day >= m.firstGrey;
            EXPECT_EQ(cell(day).isEnabled(), !grey);
            EXPECT_EQ(cell(day).dateLabel()->textColor(),
                      grey ? DateCellView::kDisabledTextColor : DateCellView::kEnabledTextColor);
        }
    }
}

// A dot under each day that took more than a battery's worth, its colour by the level; a tap on a
// day shows its usage with one decimal, and the month's and all time's cycles are whole batteries.
TEST_F(CalendarTest, DotsAndFiguresOfTheBookedCharging) {
    struct Day {
        int day, usage;
        std::optional<gfx::Color> dot;
        const char* shown;
    };
    const Day booked[] = {{2, 150, CalendarView::kLevel1Color, "Day 1.5"},
                          {3, 80, std::nullopt, "Day 0.8"},
                          {6, 1, std::nullopt, "Day 0.0"},
                          {8, 101, CalendarView::kLevel1Color, "Day 1.0"},
                          {9, 100, std::nullopt, "Day 1.0"},
                          {10, 200, CalendarView::kLevel1Color, "Day 2.0"},
                          {14, 201, CalendarView::kLevel2Color, "Day 2.0"},
                          {16, 270, CalendarView::kLevel2Color, "Day 2.7"},
                          {20, 130, CalendarView::kLevel1Color, "Day 1.3"},
                          {22, 154, CalendarView::kLevel1Color, "Day 1.5"},
                          {23, 156, CalendarView::kLevel1Color, "Day 1.6"},
                          {28, 0, std::nullopt, "Day 0"}};
    for (const Day& d : booked)
        if (d.usage > 0) book(2026, 4, d.day, d.usage);
    book(2026, 3, 31, 99);
    book(2026, 5, 1, 99);
    book(2025, 4, 2, 259);
    rebuild();
    calendar->createMonthCalendar_withYear(4, 2026);
    // Today's usage is shown at once.
    EXPECT_EQ(dayStatistic(), "Day 1.3");
    // 1543 points this month, 2000 in all.
    EXPECT_EQ(monthStatistic(), "This month 15");
    EXPECT_EQ(calendar->statisticTotalLabel()->attributedText()->string(), "Total cycles 20");
    const gfx::Image shot = picture();
    ui::Tester look = tester();
    for (const Day& d : booked) {
        SCOPED_TRACE(d.day);
        const gfx::Rect frame = cellFrame(1, d.day);
        const gfx::Color ground = cell(d.day).backgroundColor().value_or(kWhite);
        // The dot: 0.8 of the space below the date (from 44.2 to 51.1 points down the cell), in
        // its middle.
        const double x = frame.midX(), y = frame.maxY() - kRow / 12;
        for (const double down : {45.5, 47.5, 50.5})
            EXPECT_TRUE(colourAt(shot, x, frame.minY() + down, d.dot.value_or(ground))) << down;
        EXPECT_TRUE(colourAt(shot, x + 0.5 * kRow / 6, y, ground));
        EXPECT_TRUE(colourAt(shot, x - 0.5 * kRow / 6 - 1, y, ground));
        if (d.day != 20) {
            // today's circle reaches down to 43.3
            EXPECT_TRUE(colourAt(shot, x, frame.minY() + 43.5, ground));
        }
        EXPECT_EQ(cell(d.day).pointView()->isHidden(), !d.dot);
        ASSERT_TRUE(look.tap(cell(d.day)));
        EXPECT_EQ(dayStatistic(), d.shown);
        EXPECT_EQ(kvtest::unseenTextReason(look, d.shown), "");
    }
    // The months beside hold their own cycles, shown when paged to.
    look.tap(*calendar->previousMonthBtn());
    EXPECT_EQ(monthStatistic(), "This month 0");
    EXPECT_EQ(dayStatistic(), "Day");
    calendar->createMonthCalendar_withYear(4, 2025);
    EXPECT_EQ(monthStatistic(), "This month 2");
    calendar->createMonthCalendar_withYear(3, 2025);
    EXPECT_EQ(monthStatistic(), "This month 0");
    look.tap(*calendar->nextMonthBtn());
    EXPECT_EQ(monthStatistic(), "This month 2");
}

// Today is selected when its month is shown: a dark circle around its white date. A tap moves the
// circle; the day left takes its own colour back, grey after today.
TEST_F(CalendarTest, TheSelectionCircleFollowsTheTaps) {
    calendar->createMonthCalendar_withYear(4, 2026);
    ui::Tester look = tester();
    const gfx::Color circle(0.1, 0.1, 0.1, 1);
    const double radius = kRow / 3;
    auto expectSelected = [&](int day, bool selected) {
        SCOPED_TRACE(day);
        const gfx::Image shot = picture();
        const gfx::Rect frame = cellFrame(calendar->currentCalendarId(), day);
        const gfx::Color ground = cell(day).backgroundColor().value_or(kWhite);
        const double x = frame.midX(), y = frame.midY();
        // All round the circle, just inside its edge, seen four pixels to the point.
        const gfx::Image fine = window->snapshot(4);
        for (int k = 0; k < 24; ++k) {
            const double angle = k * std::numbers::pi / 12;
            const gfx::Color seen =
                fine.pixel(int(4 * (x + 0.93 * radius * std::cos(angle))),
                           int(4 * (kTop + y + 0.93 * radius * std::sin(angle))));
            EXPECT_TRUE(kvtest::coloursNear(seen, selected ? circle.blended(ground, 0.1) : ground,
                                            2.5 / 255))
                << k << ": " << describe(seen);
        }
        for (const auto& [dx, dy] : {std::pair{1.0, 0.0}, {-1.0, 0.0}, {0.0, 1.0}, {0.0, -1.0}}) {
            // Dark grey at 0.9 over the cell's ground inside the circle; the ground outside it.
            EXPECT_TRUE(colourAt(shot, x + dx * 0.85 * radius, y + dy * 0.85 * radius,
                                 selected ? circle.blended(ground, 0.1) : ground))
                << dx << ", " << dy;
            EXPECT_TRUE(colourAt(shot, x + dx * 1.2 * radius, y + dy * 1.2 * radius, ground));
        }
        EXPECT_EQ(cell(day).dateLabel()->textColor() == kWhite, selected);
    };
    EXPECT_EQ(calendar->selectedCellId(), 19);
    expectSelected(20, true);
    // The circle fades in on the day tapped and out on the one left, over 0.3 s.
    look.tap(cell(8));
    runFor(0.15);
    for (const int day : {8, 20}) {
        const double opacity = cell(day).selectedCircleView()->layer().presentationOpacity();
        EXPECT_GT(opacity, 0.2) << day;
        EXPECT_LT(opacity, 0.8) << day;
    }
    expectSelected(8, true);
    expectSelected(20, false);
    EXPECT_EQ(cell(20).dateLabel()->textColor(), DateCellView::kEnabledTextColor);
    look.tap(cell(8));  // the selected day again: it stays selected
    expectSelected(8, true);
    look.tap(cell(25));  // a day after today can be read too
    expectSelected(25, true);
    expectSelected(8, false);
    look.tap(cell(1));
    expectSelected(25, false);
    EXPECT_EQ(cell(25).dateLabel()->textColor(), DateCellView::kDisabledTextColor);
    look.tap(cell(3));
    expectSelected(1, false);
    // Shown again, the month selects today and lets go of the day selected before.
    calendar->createMonthCalendar_withYear(4, 2026);
    expectSelected(20, true);
    expectSelected(3, false);
    // Shown anew, the calendar lets go of a day selected on a month paged to.
    calendar->createMonthCalendar_withYear(3, 2026);
    EXPECT_EQ(calendar->selectedCellId(), -1);
    look.tap(*calendar->nextMonthBtn());
    look.tap(cell(1));
    expectSelected(1, true);
    calendar->createMonthCalendar_withYear(3, 2026);
    EXPECT_EQ(calendar->selectedCellId(), -1);
    runFor(1);
    for (int pane = 0; pane < 3; ++pane)  // the panes back in their places, March in view
        EXPECT_EQ(calendar->dateView(pane)->frame().x(), (pane - 1) * kW) << pane;
    EXPECT_EQ(calendar->monthLabel()->text(), "2026.03");
    look.tap(*calendar->nextMonthBtn());
    expectSelected(1, false);
    expectSelected(20, false);  // paging to today's month selects nothing
}

// The header's buttons page a month at a time, across the turn of a year both ways: the month
// slides in from the side, its neighbours are ready beside it, a selection is let go, and paging
// back to today's month selects nothing.
TEST_F(CalendarTest, PagingWithTheHeaderButtons) {
    // Dots in two months only: a pane refilled with another month shows none of them.
    book(2025, 11, 3, 150);
    book(2026, 2, 14, 250);
    calendar->createMonthCalendar_withYear(11, 2025);
    ui::Tester look = tester();
    EXPECT_EQ(dayStatistic(), "Day");  // not today's month: no day is read yet
    EXPECT_EQ(kvtest::unseenTextReason(look, "Day"), "");
    look.tap(cell(1));
    auto expectShown = [&](int year, int month) {
        SCOPED_TRACE(year * 100 + month);
        runFor(1);
        EXPECT_EQ(calendar->monthLabel()->text(), os::format("%04d.%02d", year, month));
        EXPECT_EQ(kvtest::unseenTextReason(look, calendar->monthLabel()->text()), "");
        EXPECT_EQ(dayStatistic(), "Day");
        EXPECT_EQ(calendar->selectedCellId(), -1);
        const int shown = calendar->currentCalendarId();
        EXPECT_EQ(calendar->dateView(shown)->frame().x(), 0);
        EXPECT_EQ(calendar->dateView((shown + 1) % 3)->frame().x(), kW);
        EXPECT_EQ(calendar->dateView((shown + 2) % 3)->frame().x(), -kW);
        // Each pane holds its month: day 1 in the column of that month's first weekday.
        const int offsets[] = {0, 1, -1};
        for (int i = 0; i < 3; ++i) {
            int y = year, m = month + offsets[i];
            if (m == 13) m = 1, ++y;
            if (m == 0) m = 12, --y;
            const os::DateComponents first = os::Calendar::components(
                os::Calendar::dateFromComponents({y, m, 1, 12, 0, 0, 0}, "UTC"), "UTC");
            const int pane = (shown + 3 + offsets[i]) % 3;
            SCOPED_TRACE(pane);
            EXPECT_NEAR(calendar->dateCell(pane, 0)->frame().x(), (first.weekday - 1) * kCol, 1e-6);
            const int days = os::Calendar::daysInMonth(y, m);
            EXPECT_FALSE(calendar->dateCell(pane, days - 1)->isHidden());
            if (days < 31) {
                EXPECT_TRUE(calendar->dateCell(pane, days)->isHidden());
            }
        }
        // No circle is left on any day of the month shown, and only its own dots.
        for (int day = 1; day <= 31; ++day) {
            EXPECT_EQ(cell(day).selectedCircleView()->alpha(), 0) << day;
            const bool dot = (month == 11 && day == 3) || (month == 2 && day == 14);
            EXPECT_EQ(cell(day).pointView()->isHidden(), !dot) << day;
        }
    };
    int year = 2025, month = 11;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(look.tap(*calendar->nextMonthBtn()));
        if (++month == 13) month = 1, ++year;
        expectShown(year, month);
        if (i == 2) look.tap(cell(9));
    }
    EXPECT_EQ(year * 100 + month, 202606);
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(look.tap(*calendar->previousMonthBtn()));
        if (--month == 0) month = 12, --year;
        expectShown(year, month);
        if (i == 4) look.tap(cell(1));
    }
    EXPECT_EQ(year * 100 + month, 202509);
    // Halfway through the slide, both months are on show; the slide takes half a second.
    for (const bool forwards : {true, false}) {
        SCOPED_TRACE(forwards);
        look.tap(forwards ? *calendar->nextMonthBtn() : *calendar->previousMonthBtn());
        runFor(0.25);
        const auto& pane = *calendar->dateView(calendar->currentCalendarId());
        const double x = pane.layer().presentationPosition().x;
        EXPECT_GT(forwards ? x : -x, forwards ? kW / 2 + 10 : -kW / 2 + 10);
        EXPECT_LT(forwards ? x : -x, forwards ? 1.5 * kW - 10 : kW / 2 - 10);
        runFor(0.3);
        EXPECT_NEAR(pane.layer().presentationPosition().x, kW / 2, 1e-6);
    }
}

// A calendar narrower than its page shows nothing of the months beside the one in view.
TEST_F(CalendarTest, TheNeighbouringMonthsStayOutOfSight) {
    const gfx::Color page(0.1, 0.3, 0.1);
    window->setBackgroundColor(page);
    calendar->removeFromSuperview();
    calendar = CalendarView::initWithFrame(gfx::Rect(40, kTop, kW - 80, kH));
    window->addSubview(calendar);
    calendar->createMonthCalendar_withYear(4, 2026);
    ui::Tester look = tester();
    for (int i = 0; i < 2; ++i) {
        const gfx::Image shot = picture();
        for (const double x : {2.0, 38.0, kW - 38, kW - 2})
            for (const double y : {kPaneTop + 2, kPaneTop + 3 * kRow, kPaneTop + 6 * kRow - 2})
                EXPECT_TRUE(colourAt(shot, x, y, page)) << i;
        look.tap(*calendar->nextMonthBtn());
    }
}

// Today is marked also on the first and the last day of a month.
TEST_F(CalendarTest, TodayMarkedOnTheFirstAndTheLastOfTheMonth) {
    struct Today {
        int year, month, day;
    };
    for (const Today& t : {Today{2026, 5, 1}, Today{2026, 5, 31}, Today{2024, 2, 29}}) {
        SCOPED_TRACE(t.day);
        setLocal(t.year, t.month, t.day, 10);
        rebuild();
        calendar->createMonthCalendar_withYear(t.month, t.year);
        runFor(1);
        EXPECT_EQ(calendar->selectedCellId(), t.day - 1);
        EXPECT_EQ(cell(t.day).selectedCircleView()->alpha(), 1);
        EXPECT_EQ(cell(t.day).dateLabel()->textColor(), kWhite);
        EXPECT_EQ(dayStatistic(), "Day 0");
    }
}

// In every language, with a thousand cycles booked, each text shows whole inside its bar, also on
// a screen as narrow as the smallest phone's.
TEST_F(CalendarTest, EveryTextWholeInEveryLanguage) {
    book(2023, 6, 1, 100000);
    book(2026, 4, 12, 250);
    for (const char* language : kvtest::kEveryLanguage) {
        SCOPED_TRACE(language);
        os::Locale::current().chooseLanguage(language);
        rebuild(320);
        calendar->createMonthCalendar_withYear(4, 2026);
        ui::Tester look = tester();
        look.tap(cell(12));
        runFor(1);
        EXPECT_EQ(kvtest::unseenTexts(look), std::vector<std::string>{});
        for (const auto& label : {calendar->statisticMonthLabel(), calendar->statisticTotalLabel(),
                                  calendar->bottomPwrUsageDayLabel()}) {
            SCOPED_TRACE(label->text());
            EXPECT_LE(drawnWidth(*label), label->bounds().width() + 0.5);
        }
    }
}

}  // namespace
