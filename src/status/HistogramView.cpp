/*
 * Draws a month of daily network usage as horizontal bars, one row per day, under a heading with
 * previous and next buttons. initWithFrame() builds the labels and bars once; after that
 * createHistogramWithMonth_Year() records the month and has refreshHistogramWithMonth_Year()
 * restyle those same views from the monitor's figures. The buttons step the recorded month and go
 * through the same path, so the heading, scale and bars change together.
 */
#include "status/HistogramView.h"

#include <algorithm>

#include "core/CustomSetting.h"
#include "gfx/Font.h"
#include "os/Calendar.h"
#include "os/Format.h"
#include "os/Value.h"
#include "status/NetworkMonitor.h"
#include "status/StatusScreenSupport.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

namespace {

constexpr gfx::Color kHeadingBlue{0.27, 0.65, 0.88, 1};
constexpr gfx::Color kGreen{0.34, 0.76, 0.37, 1};
constexpr gfx::Color kPurple{0.82, 0.51, 0.88, 1};
constexpr gfx::Color kRed{0.99, 0.46, 0.47, 1};
constexpr double kRowHeight = 15;

gfx::Font histogramFont(double size) {
    // Callers derive sizes from the view's height, so a flat frame could ask for 0; the floor
    // keeps at least one point. The system font stands in when Helvetica cannot be had.
    const double points = std::max(size, 1.0);
    return gfx::Font::named("Helvetica", points).value_or(gfx::Font::systemFont(points));
}

}  // namespace

HistogramView::HistogramView(const gfx::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clear());
    setClipsToBounds(true);
}

std::shared_ptr<HistogramView> HistogramView::initWithFrame(const gfx::Rect& frame) {
    auto view = std::make_shared<HistogramView>(frame);
    // Kept out of the constructor because setup calls shared_from_this(), which works only once a
    // shared_ptr owns the view.
    view->setupHistogram(frame);
    return view;
}

bool HistogramView::isLeapYear(int year) {
    return os::Calendar::isLeapYear(year);
}

int HistogramView::numberOfDaysinMonth_Year(int month, int year) {
    return os::Calendar::daysInMonth(year, month);
}

std::string HistogramView::getFormattedSize(int64_t kb) {
    // The limits are exclusive at the top of each unit: 1024 gives "1024 KB", 1025 gives "1 MB",
    // 1048576 gives "1024 MB" and 1572864 gives "1.5 GB".
    if (kb > 1048576) return os::format("%.1f GB", double(kb) / 1048576.0);
    if (kb >= 1025) return os::format("%.0f MB", double(kb) / 1024.0);
    return os::format("%lld KB", static_cast<long long>(kb));
}

std::string HistogramView::heading() const {
    return monthLabel_ ? monthLabel_->text() : std::string();
}

void HistogramView::setupHistogram(const gfx::Rect& frame) {
    const double W = frame.width(), H = frame.height();
    // The layout hangs on c: the heading takes c, the scale strip c / 2 and the scrolling rows the
    // remaining 6c. A height of 300 gives 40, 20 and 240, while 31 rows need 465, hence the
    // scrolling.
    const double c = H / 7.5;
    monthView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, W, c));
    addSubview(monthView_);
    monthLabel_ = std::make_shared<ui::Label>(gfx::Rect(0, 0, W, c));
    monthLabel_->setTextAlignment(gfx::TextAlignment::Center);
    monthLabel_->setTextColor(kHeadingBlue);
    monthLabel_->setFont(histogramFont(0.45 * c));
    monthView_->addSubview(monthLabel_);
    // The buttons belong to this view and keep their actions, so a strong pointer in them would
    // form a cycle and the view would never be freed.
    std::weak_ptr<HistogramView> weak = std::static_pointer_cast<HistogramView>(shared_from_this());
    auto makeButton = [&](const char* image, double x, const char* name, bool next) {
        auto button = ui::Button::make();
        button->setFrame({x, 0.2 * c, 0.6 * c, 0.6 * c});
        button->setImage(gfx::Image::named(image));
        button->setAccessibilityLabel(name);
        button->addAction(
            [weak, next](ui::Control&, const ui::Event*) {
                auto self = weak.lock();
                if (!self) return;
                next ? self->pressNextMonth() : self->pressPreviousMonth();
            },
            ui::ControlEvent::TouchUpInside);
        monthView_->addSubview(button);
        return button;
    };
    previousMonthBtn_ = makeButton("histogram_previous_btn.png", 0.3 * c, "previous month", false);
    nextMonthBtn_ = makeButton("histogram_next_btn.png", W - 0.9 * c, "next month", true);

    auto strip = std::make_shared<ui::View>(gfx::Rect(0.1 * W, c, 0.9 * W, c / 2));
    addSubview(strip);
    const std::array<gfx::Color, 4> colours{kHeadingBlue, kGreen, kPurple, kRed};
    const std::array<const char*, 4> first{"50MB", "100MB", "150MB", "200MB"};
    // Each label spans a quarter of the bar area, 0.2 * W of its 0.8 * W, so its right edge lies
    // where a bar reaching that label's mark ends.
    for (size_t i = 0; i < xAxisLabel_.size(); ++i) {
        auto label = std::make_shared<ui::Label>(
            gfx::Rect((0.1 + 0.2 * static_cast<double>(i)) * W - 0.1 * W, c / 8, 0.2 * W, c / 4));
        label->setFont(histogramFont(c / 4));
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setTextColor(colours[i]);
        label->setText(first[i]);
        strip->addSubview(label);
        xAxisLabel_[i] = label;
    }

    const double top = c * 1.5;
    usageScroll_ = std::make_shared<ui::ScrollView>(gfx::Rect(0, top, W, H - top));
    usageScroll_->setContentSize({W, 31 * kRowHeight});
    usageScroll_->setShowsVerticalScrollIndicator(false);
    addSubview(usageScroll_);
    usageView_ = std::make_shared<ui::View>(gfx::Rect(0.1 * W, 0, 0.8 * W, 31 * kRowHeight));
    usageScroll_->addSubview(usageView_);
    for (size_t day = 0; day < usageBarLabel_.size(); ++day) {
        auto bar = std::make_shared<ui::Label>(
            gfx::Rect(0, static_cast<double>(day) * kRowHeight, 2, kRowHeight - 1));
        bar->setTextAlignment(gfx::TextAlignment::Right);
        bar->setFont(histogramFont(9));
        bar->setBackgroundColor(gfx::Color::gray());
        usageView_->addSubview(bar);
        usageBarLabel_[day] = bar;
    }
    // The last entry is only a starting value; each refresh moves it to the month's real last day.
    const std::array<int, 7> days{1, 5, 10, 15, 20, 25, 31};
    for (size_t i = 0; i < yAxisLabel_.size(); ++i) {
        auto label = std::make_shared<ui::Label>(
            gfx::Rect(0.025 * W, (days[i] - 1) * kRowHeight, 0.05 * W, kRowHeight));
        label->setTextAlignment(gfx::TextAlignment::Right);
        label->setFont(histogramFont(c / 4));
        label->setText(os::format("%d", days[i]));
        usageScroll_->addSubview(label);
        yAxisLabel_[i] = label;
    }
    // Until this is set a refresh returns at once, as the bars and labels it writes to do not
    // exist yet.
    ready_ = true;
}

void HistogramView::createHistogramWithMonth_Year(int month, int year) {
    currentMonth_ = month;
    currentYear_ = year;
    refreshHistogramWithMonth_Year(month, year);
    if (monthLabel_) monthLabel_->setText(os::format("%04d.%02d", year, month));
}

void HistogramView::refreshHistogramWithMonth_Year(int month, int year) {
    if (!ready_ || month > 12 || month < 1) return;
    const int n = numberOfDaysinMonth_Year(month, year);
    const os::Value d = NetworkMonitor::getDailyUsageWithMonth_Year(month, year);
    CustomSetting::showInfoOnMonitorWithFormat("dict: %@", d);
    // Every bar goes back to a grey stub two points wide, because days the new data leaves out are
    // not touched again below. Index i is day i + 1, so i >= n hides the days past the month's
    // end.
    for (size_t i = 0; i < usageBarLabel_.size(); ++i) {
        auto& bar = usageBarLabel_[i];
        gfx::Rect f = bar->frame();
        bar->setFrame({0, f.origin.y, 2, f.height()});
        bar->setBackgroundColor(gfx::Color::gray());
        bar->setText("");
        bar->setAttributedText(std::nullopt);
        bar->setHidden(static_cast<int>(i) >= n);
    }
    // Key "0" carries the figure that sets the scale, not a day. M is at least 1, so T is never 0
    // as a divisor.
    int64_t M = 1;
    if (d.is_object() && d.contains("0")) M = std::max<int64_t>(1, os::intValue(d["0"]));
    const int64_t T = 11 * M / 10 > 0 ? 11 * M / 10 : 1;
    // The full width stands for 1.1 * M, so a day equal to M stops short of the edge. M = 1000
    // gives T = 1100 and marks of 275, 550, 825 and 1100.
    const std::array<int64_t, 4> marks{11 * M / 40, 11 * M / 20, 3 * T / 4, T};
    for (size_t i = 0; i < xAxisLabel_.size(); ++i) {
        xAxisLabel_[i]->setText(getFormattedSize(marks[i]));
        // With M at 1 the first three marks all round down to 0, so only the last is shown.
        xAxisLabel_[i]->setHidden(M == 1 && i < 3);
    }
    const double width = usageView_->frame().width();
    if (d.is_object()) {
        for (auto it = d.begin(); it != d.end(); ++it) {
            const int64_t day = os::intValueOf(it.key());
            // Skips the scale entry "0" and keeps the index below within the month's visible bars.
            if (day < 1 || day > 31 || day > n) continue;
            auto& bar = usageBarLabel_[static_cast<size_t>(day - 1)];
            const int64_t value = os::intValue(it.value());
            const gfx::Rect f = bar->frame();
            bar->setFrame(
                {0, f.origin.y, std::max(2.0, double(value) / double(T) * width), f.height()});
            // A day without usage stays a grey stub with no text.
            if (value < 1) continue;
            // A value on a mark takes the next colour: with M = 1000, 274 is blue and 275 is
            // green.
            const gfx::Color colour = value < marks[0]   ? kHeadingBlue
                                      : value < marks[1] ? kGreen
                                      : value < marks[2] ? kPurple
                                                         : kRed;
            bar->setBackgroundColor(colour);
            const std::string size = getFormattedSize(value);
            gfx::AttributedString text(
                os::format("%@_", size),
                status::textAttributes(histogramFont(9), gfx::Color::black()));
            // The trailing underscore is drawn clear, so it acts as padding between the
            // right-aligned size and the bar's end. The size text is plain ASCII, so its byte
            // length is also the underscore's position.
            text.addAttributes(status::textAttributes(std::nullopt, gfx::Color::clear()),
                               size.size(), 1);
            bar->setAttributedText(text);
        }
    }
    yAxisLabel_[6]->setText(os::format("%d", n));
    gfx::Rect last = yAxisLabel_[6]->frame();
    // Puts the label on the last day's row: 28 days give 27 * 15 = 405.
    yAxisLabel_[6]->setFrame({last.origin.x, (n - 1) * kRowHeight, last.width(), last.height()});
}

void HistogramView::pressNextMonth() {
    // December rolls over to January of the next year, so the month passed on stays within 1 to
    // 12, which the refresh requires.
    if (++currentMonth_ > 12) {
        currentMonth_ = 1;
        ++currentYear_;
    }
    createHistogramWithMonth_Year(currentMonth_, currentYear_);
    usageScroll_->setContentOffset({0, 0}, true);
}

void HistogramView::pressPreviousMonth() {
    if (--currentMonth_ < 1) {
        currentMonth_ = 12;
        --currentYear_;
    }
    createHistogramWithMonth_Year(currentMonth_, currentYear_);
    // The new month is shown from its first day, wherever the old one was scrolled to.
    usageScroll_->setContentOffset({0, 0}, true);
}
