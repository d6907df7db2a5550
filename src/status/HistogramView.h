#pragma once
// The network screen's history: a bar per day of one calendar month's cellular usage, coloured by
// its quarter of the month's scale, with month paging.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/View.h"

namespace ui {
class Button;
class Label;
class ScrollView;
}  // namespace ui

class HistogramView : public ui::View {
  public:
    explicit HistogramView(const gfx::Rect& frame);
    static std::shared_ptr<HistogramView> initWithFrame(const gfx::Rect& frame);

    void createHistogramWithMonth_Year(int month, int year);
    void refreshHistogramWithMonth_Year(int month, int year);
    void pressNextMonth();
    void pressPreviousMonth();
    static int numberOfDaysinMonth_Year(int month, int year);
    static bool isLeapYear(int year);
    static std::string getFormattedSize(int64_t kilobytes);

    int currentMonth() const { return currentMonth_; }
    int currentYear() const { return currentYear_; }
    std::string heading() const;
    // Bar labels of days 1..31 and the four scale labels.
    const std::array<std::shared_ptr<ui::Label>, 31>& bars() const { return usageBarLabel_; }
    const std::array<std::shared_ptr<ui::Label>, 4>& scale() const { return xAxisLabel_; }
    const std::array<std::shared_ptr<ui::Label>, 7>& dayLabels() const { return yAxisLabel_; }

  private:
    void setupHistogram(const gfx::Rect& frame);

    std::shared_ptr<ui::View> monthView_;
    std::shared_ptr<ui::Label> monthLabel_;
    std::shared_ptr<ui::Button> previousMonthBtn_, nextMonthBtn_;
    std::array<std::shared_ptr<ui::Label>, 4> xAxisLabel_;
    std::shared_ptr<ui::ScrollView> usageScroll_;
    std::shared_ptr<ui::View> usageView_;
    std::array<std::shared_ptr<ui::Label>, 31> usageBarLabel_;
    std::array<std::shared_ptr<ui::Label>, 7> yAxisLabel_;
    int currentMonth_ = 1, currentYear_ = 2000;
    bool ready_ = false;
};
