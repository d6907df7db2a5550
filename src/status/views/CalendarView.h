#pragma once
// A month calendar of the daily charging the charge recorder booked: a dot on each day that took
// more than one full battery's worth (100 percentage points), the charge cycles of the shown month
// and of all time, paging month by month over three panes, and a tap on a day to read its usage.
#include <array>
#include <memory>
#include <optional>

#include "gfx/Color.h"
#include "status/views/DateCellView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"

class CalendarView : public ui::View {
  public:
    static constexpr int kPanes = 3;
    static constexpr int kCells = 31;
    static const gfx::Color kLevel1Color;  // usage 101 ... 200
    static const gfx::Color kLevel2Color;  // usage above 200

    struct Day {
        int year = 0, month = 0, day = 0;
    };

    explicit CalendarView(const gfx::Rect& frame);
    static std::shared_ptr<CalendarView> initWithFrame(const gfx::Rect& frame);

    // Shows the month with its neighbours on the hidden panes, sets the header, marks today.
    void createMonthCalendar_withYear(int month, int year);
    // Lays out and fills one pane (0..2); a month above 12 does nothing.
    void refreshCalendar_withYear_Month(int pane, int year, int month);
    void pressNextMonth();
    void pressPreviousMonth();
    // A tap on day cell `index` (0..30) of the pane on screen.
    void cellPressed(int index);
    void markTodayCell();

    static int numberOfDaysinMonth_Year(int month, int year);
    static bool isLeapYear(int year);
    // A square view of the given side with a filled circle of the colour.
    static std::shared_ptr<ui::View> createPointWithColor_Width(const gfx::Color& color,
                                                                double width);

    int currentCalendarId() const { return currentCalendarId_; }
    int selectedCellId() const { return selectedCellId_; }
    int currentMonth() const { return currentMonth_; }
    int currentYear() const { return currentYear_; }
    const Day& today() const { return today_; }
    int chargeRecycleCnt(int pane) const { return chargeRecycleCnt_.at(pane); }
    const std::shared_ptr<DateCellView>& dateCell(int pane, int index) const {
        return dateCell_.at(pane).at(index);
    }
    const std::shared_ptr<ui::View>& dateView(int pane) const { return dateView_.at(pane); }
    const std::shared_ptr<ui::Label>& monthLabel() const { return monthLabel_; }
    const std::shared_ptr<ui::Label>& statisticMonthLabel() const { return statisticMonthLabel_; }
    const std::shared_ptr<ui::Label>& statisticTotalLabel() const { return statisticTotalLabel_; }
    const std::shared_ptr<ui::Label>& bottomPwrUsageDayLabel() const {
        return bottomPwrUsageDayLabel_;
    }
    const std::shared_ptr<ui::Button>& previousMonthBtn() const { return previousMonthBtn_; }
    const std::shared_ptr<ui::Button>& nextMonthBtn() const { return nextMonthBtn_; }

  private:
    void getToday();
    void setupCalendar();
    void showHeader();
    void showMonthStatistic(int cycles);
    void showDayStatistic(std::optional<int> usage);

    int currentCalendarId_ = 1;
    int selectedCellId_ = -1;
    std::shared_ptr<ui::View> monthView_;
    std::shared_ptr<ui::Label> monthLabel_;
    std::shared_ptr<ui::Button> previousMonthBtn_, nextMonthBtn_;
    std::shared_ptr<ui::View> statisticView_;
    std::shared_ptr<ui::Label> statisticMonthLabel_, statisticTotalLabel_;
    std::shared_ptr<ui::View> weekView_;
    std::array<std::shared_ptr<ui::View>, kPanes> dateView_;
    std::array<std::array<std::shared_ptr<DateCellView>, kCells>, kPanes> dateCell_;
    std::shared_ptr<ui::View> bottomPwrUsageView_;
    std::shared_ptr<ui::Label> bottomPwrUsageDayLabel_;
    int currentMonth_ = 0, currentYear_ = 0;
    Day today_;
    std::array<int, kPanes> chargeRecycleCnt_{};
};
