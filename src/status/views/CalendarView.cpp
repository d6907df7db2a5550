/*
 * Shows a month of charge usage with three panes of day cells that are reused from month to month.
 * The constructor builds the views, and createMonthCalendar_withYear then fills the panes with the
 * previous, the chosen and the next month. Paging slides two panes, gives the third a new role and
 * refills just that one. currentCalendarId_ is the visible pane and selectedCellId_ a cell on it,
 * or -1, so a selection must be cleared on the old pane when the visible pane changes. Usage comes
 * from ChargeManager in points, 100 to a cycle.
 */
#include "status/views/CalendarView.h"

#include <numbers>
#include <string>

#include "core/CustomUtil.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "gfx/Path.h"
#include "gfx/Text.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "status/ChargeManager.h"
#include "ui/GestureRecognizers.h"
#include "ui/Layer.h"

const gfx::Color CalendarView::kLevel1Color(0.33, 0.88, 0.67);
const gfx::Color CalendarView::kLevel2Color(1.0, 0.68, 0.43);

namespace {

gfx::TextAttributes calendarFontAttributes(const gfx::Font& font) {
    gfx::TextAttributes attributes;
    attributes.font = font;
    return attributes;
}

const gfx::Color kHeaderColor(0.29, 0.38, 0.47);
const gfx::Color kStatisticColor(0.42, 0.53, 0.63);
const gfx::Color kWeekColor(0.5, 0.59, 0.7);
const gfx::Color kLightText(0.97, 0.97, 0.97);
const gfx::Color kWeekendColor(0.9, 0.9, 0.9);

gfx::Font helvetica(double size) {
    // Falls back to the system font at the same size when the named font is not available.
    return gfx::Font::named("Helvetica", size).value_or(gfx::Font::systemFont(size));
}

// "<key text> <value>" with the key's text smaller, as the statistics show it.
gfx::AttributedString statisticText(const std::string& keyText, const std::string& value,
                                    double height) {
    // Without a value there is no trailing space, which would push the centred text off the
    // middle.
    const std::string whole = value.empty() ? keyText : keyText + " " + value;
    gfx::AttributedString text(whole, calendarFontAttributes(helvetica(0.45 * height)));
    // Restyles the key's characters from the start of the text, after the whole has been given the
    // larger font. In a bar 40 high the key is 13.2 points and the value 18.
    text.addAttributes(calendarFontAttributes(helvetica(0.33 * height)), 0, keyText.size());
    return text;
}

std::shared_ptr<ui::Label> statisticLabel(const gfx::Rect& frame) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setTextColor(kLightText);
    label->setAdjustsFontSizeToFitWidth(true);
    return label;
}

// Compares year, then month, then day. Equal dates give false, so today itself counts as not
// after. Since it works on plain numbers, it also accepts the days past a month's end that the
// cell loop passes in.
bool after(const CalendarView::Day& a, const CalendarView::Day& b) {
    if (a.year != b.year) return a.year > b.year;
    if (a.month != b.month) return a.month > b.month;
    return a.day > b.day;
}

}  // namespace

CalendarView::CalendarView(const gfx::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clear());
    // The date is stored at this point; the refresh and the marking of today compare with it and
    // do not ask the clock again.
    getToday();
    setupCalendar();
}

std::shared_ptr<CalendarView> CalendarView::initWithFrame(const gfx::Rect& frame) {
    return std::make_shared<CalendarView>(frame);
}

void CalendarView::getToday() {
    const os::DateComponents now = os::Calendar::components(os::Clock::shared().now());
    today_ = {now.year, now.month, now.day};
}

int CalendarView::numberOfDaysinMonth_Year(int month, int year) {
    // The two arguments change places here: this class passes the month first, the calendar takes
    // the year first.
    return os::Calendar::daysInMonth(year, month);
}

bool CalendarView::isLeapYear(int year) {
    return os::Calendar::isLeapYear(year);
}

// Returns a square view with a filled circle of radius width / 2 as its own layer. The view starts
// at the origin, and the caller moves it into place.
std::shared_ptr<ui::View> CalendarView::createPointWithColor_Width(const gfx::Color& color,
                                                                   double width) {
    auto view = std::make_shared<ui::View>(gfx::Rect(0, 0, width, width));
    auto dot = std::make_shared<ui::ShapeLayer>();
    dot->setFrame(gfx::Rect(0, 0, width, width));
    dot->setPath(gfx::Path::arc({width / 2, width / 2}, width / 2, 0, 2 * std::numbers::pi, true));
    dot->setFillColor(color);
    dot->setStrokeColor(std::nullopt);
    view->layer().addSublayer(dot);
    return view;
}

// Divides the height into 19 parts: 2 for the month bar, 2 for the statistics, 1 for the weekdays,
// 12 for the days and 2 for the bottom bar. For H = 380, f is 40, the days start at 100 and are
// 240 high, and the bottom bar starts at 340. Changing one share means changing the others.
void CalendarView::setupCalendar() {
    const double W = bounds().width(), H = bounds().height();
    const double f = 2 * H / 19;

    monthView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, W, f));
    monthView_->setBackgroundColor(kHeaderColor);
    monthLabel_ = std::make_shared<ui::Label>(gfx::Rect(0, 0, W, f));
    monthLabel_->setTextAlignment(gfx::TextAlignment::Center);
    monthLabel_->setTextColor(kLightText);
    monthLabel_->setFont(helvetica(0.45 * f));
    monthView_->addSubview(monthLabel_);
    // Makes both arrow buttons; the handler is passed as a pointer to a member. The action holds a
    // plain this, as the calendar owns the buttons and a shared pointer would form a cycle.
    auto button = [&](const char* image, double x, const char* id, void (CalendarView::*action)()) {
        auto b = ui::Button::make();
        b->setFrame(gfx::Rect(x, 0.1 * f, 0.8 * f, 0.8 * f));
        b->setImage(gfx::Image::named(image));
        b->setAccessibilityIdentifier(id);
        b->addAction([this, action](ui::Control&, const ui::Event*) { (this->*action)(); },
                     ui::ControlEvent::TouchUpInside);
        monthView_->addSubview(b);
        return b;
    };
    previousMonthBtn_ = button("calendar_previous_btn.png", 0.64 * f, "Calendar.previous",
                               &CalendarView::pressPreviousMonth);
    // Mirrors the left button: W - 1.44 f plus the width of 0.8 f leaves the same 0.64 f at the
    // right edge.
    nextMonthBtn_ = button("calendar_next_btn.png", W - 1.44 * f, "Calendar.next",
                           &CalendarView::pressNextMonth);
    addSubview(monthView_);

    statisticView_ = std::make_shared<ui::View>(gfx::Rect(0, f, W, f));
    statisticView_->setBackgroundColor(kStatisticColor);
    statisticMonthLabel_ = statisticLabel(gfx::Rect(0, 0, W / 2, f));
    // Starts with the key alone; showMonthStatistic adds the number once a month has been read.
    statisticMonthLabel_->setAttributedText(
        statisticText(CustomUtil::langStr("LOCALIZE_STATUSBATTERY_CALENDAR_MONTH_USAGE"), "", f));
    // The total is set here once, in whole cycles, so 1234 points show as 12. Changing the month
    // does not touch it.
    statisticTotalLabel_ = statisticLabel(gfx::Rect(W / 2, 0, W / 2, f));
    statisticTotalLabel_->setAttributedText(
        statisticText(CustomUtil::langStr("LOCALIZE_STATUSBATTERY_CALENDAR_TOTAL_USAGE"),
                      os::format("%d", ChargeManager::getChargeTotalUsage() / 100), f));
    statisticView_->addSubview(statisticMonthLabel_);
    statisticView_->addSubview(statisticTotalLabel_);
    addSubview(statisticView_);

    const double weekHeight = H / 19;
    weekView_ = std::make_shared<ui::View>(gfx::Rect(0, 2 * f, W, weekHeight));
    weekView_->setBackgroundColor(kWeekColor);
    static constexpr const char* kDays[] = {
        "LOCALIZE_STATUSBATTERY_CALENDAR_SUN", "LOCALIZE_STATUSBATTERY_CALENDAR_MON",
        "LOCALIZE_STATUSBATTERY_CALENDAR_TUE", "LOCALIZE_STATUSBATTERY_CALENDAR_WED",
        "LOCALIZE_STATUSBATTERY_CALENDAR_THU", "LOCALIZE_STATUSBATTERY_CALENDAR_FRI",
        "LOCALIZE_STATUSBATTERY_CALENDAR_SAT"};
    // Sunday comes first, matching refreshCalendar_withYear_Month, which puts weekday 1 in the
    // leftmost column.
    for (int i = 0; i < 7; ++i) {
        auto label = std::make_shared<ui::Label>(gfx::Rect(i * W / 7, 0, W / 7, weekHeight));
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setTextColor(gfx::Color::white());
        label->setFont(helvetica(0.6 * weekHeight));
        label->setText(CustomUtil::langStr(kDays[i]));
        weekView_->addSubview(label);
    }
    addSubview(weekView_);

    const double paneHeight = 12 * H / 19;
    // Six rows cover the longest case: a month of 31 days that starts on a Saturday has 1 day in
    // the first row, 28 in the next four and 2 in the sixth.
    const double cellWidth = W / 7, cellHeight = paneHeight / 6;
    for (int pane = 0; pane < kPanes; ++pane) {
        // The panes start at -W, 0 and W, so the middle one is in view and its neighbours wait on
        // either side.
        auto view = std::make_shared<ui::View>(
            gfx::Rect((pane - 1) * W, 2 * f + weekHeight, W, paneHeight));
        view->setBackgroundColor(gfx::Color::white());
        for (int i = 0; i < kCells; ++i) {
            // Cell i stands for day i + 1 in each month, so its text is set once. It has no place
            // yet; the refresh moves it to the column and row of its date.
            auto cell = std::make_shared<DateCellView>(gfx::Rect(0, 0, cellWidth, cellHeight));
            cell->setDateText(std::to_string(i + 1));
            cell->setTag(i);
            // The tap carries the cell's index but not its pane. cellPressed uses the visible
            // pane, which is the one a finger can reach.
            auto tap = std::make_shared<ui::TapGestureRecognizer>(
                [this, i](ui::GestureRecognizer&) { cellPressed(i); });
            tap->setNumberOfTapsRequired(1);
            tap->setNumberOfTouchesRequired(1);
            cell->addGestureRecognizer(tap);
            view->addSubview(cell);
            dateCell_[pane][i] = cell;
        }
        dateView_[pane] = view;
        addSubview(view);
    }

    bottomPwrUsageView_ = std::make_shared<ui::View>(gfx::Rect(0, 17 * H / 19, W, f));
    bottomPwrUsageView_->setBackgroundColor(kStatisticColor);
    bottomPwrUsageDayLabel_ = statisticLabel(gfx::Rect(0, 0, W / 2, f));
    // Called after the label is made, because the font size is taken from the label's height.
    showDayStatistic(std::nullopt);
    bottomPwrUsageView_->addSubview(bottomPwrUsageDayLabel_);
    auto legend = std::make_shared<ui::View>(gfx::Rect(W / 2, 0, W / 2, f));
    legend->setBackgroundColor(kHeaderColor);
    const double dot = 0.25 * f;
    const std::pair<gfx::Color, const char*> levels[] = {
        {kLevel1Color, "LOCALIZE_STATUSBATTERY_CALENDAR_USAGE_LV1"},
        {kLevel2Color, "LOCALIZE_STATUSBATTERY_CALENDAR_USAGE_LV2"}};
    // Both entries get half the bar, with the dot centred in its half. For f = 40 the dot is 10
    // wide and the dots start at 5 and 25.
    for (int row = 0; row < 2; ++row) {
        const double y = row * f / 2;
        auto point = createPointWithColor_Width(levels[row].first, dot);
        point->setFrame(gfx::Rect(0.1 * W / 2, y + (f / 2 - dot) / 2, dot, dot));
        legend->addSubview(point);
        auto label = std::make_shared<ui::Label>(
            gfx::Rect(0.1 * W / 2 + 1.6 * dot, y, W / 2 - 0.1 * W / 2 - 1.8 * dot, f / 2));
        label->setTextColor(kLightText);
        label->setFont(helvetica(0.22 * f));
        label->setAdjustsFontSizeToFitWidth(true);
        label->setText(CustomUtil::langStr(levels[row].second));
        legend->addSubview(label);
    }
    bottomPwrUsageView_->addSubview(legend);
    addSubview(bottomPwrUsageView_);
    // Without clipping, the panes parked at -W and W would be drawn beside the calendar.
    setClipsToBounds(true);
}

void CalendarView::showHeader() {
    monthLabel_->setText(os::format("%04d.%02d", currentYear_, currentMonth_));
}

void CalendarView::showMonthStatistic(int cycles) {
    statisticMonthLabel_->setAttributedText(
        statisticText(CustomUtil::langStr("LOCALIZE_STATUSBATTERY_CALENDAR_MONTH_USAGE"),
                      os::format("%d", cycles), statisticMonthLabel_->bounds().height()));
}

// No usage leaves the key alone, which means that no day is selected. A day without usage reads
// "0" and not "0.0", and 150 points read "1.5".
void CalendarView::showDayStatistic(std::optional<int> usage) {
    const std::string key = CustomUtil::langStr("LOCALIZE_STATUSBATTERY_CALENDAR_TODAY_USAGE");
    std::string value;
    if (usage) value = *usage == 0 ? "0" : os::format("%.1f", *usage / 100.0);
    bottomPwrUsageDayLabel_->setAttributedText(
        statisticText(key, value, bottomPwrUsageDayLabel_->bounds().height()));
}

// Fills one pane with one month and leaves the current month and the selection alone, so it can
// also prepare panes out of view. A month outside 1 to 12 or an unknown pane is ignored.
void CalendarView::refreshCalendar_withYear_Month(int pane, int year, int month) {
    if (month > 12 || month < 1 || pane < 0 || pane >= kPanes) return;
    const double W = bounds().width();
    const double cellWidth = W / 7, cellHeight = dateView_[pane]->bounds().height() / 6;
    // Noon on the first, built and read back in UTC, so the device's time zone cannot move it to a
    // neighbouring weekday.
    const int weekday =
        os::Calendar::components(
            os::Calendar::dateFromComponents({year, month, 1, 12, 0, 0, 0}, "UTC"), "UTC")
            .weekday;
    const auto usage = ChargeManager::getChargeUsageWithMonth_Year(month, year);
    const int days = numberOfDaysinMonth_Year(month, year);
    // e is the column from 1 to 7 and r the row. If the first is a Wednesday, e starts at 4, day 4
    // fills the Saturday column and day 5 opens row 1 in column 1.
    int e = weekday, r = 0, total = 0;
    for (int i = 0; i < kCells; ++i) {
        const auto& cell = dateCell_[pane][i];
        cell->setFrame(gfx::Rect(cellWidth * (e - 1), r * cellHeight, cellWidth, cellHeight));
        cell->setBackgroundColor(e == 1 || e == 7 ? kWeekendColor : gfx::Color::white());
        // Cells past the month's end are placed like the others but hidden. They must be shown
        // again for a longer month, so the flag is set on each pass.
        cell->setHidden(i >= days);
        if (after({year, month, i + 1}, today_))
            cell->setDisable();
        else
            cell->setEnable();
        // The usage map is keyed by the day in two digits, "07" and not "7". A day without an
        // entry counts as 0.
        const auto found = usage.find(os::format("%02d", i + 1));
        const int points = found == usage.end() ? 0 : found->second;
        cell->setUsage(points);
        if (i < days) total += points;
        // More than 200 points get the second colour, 101 to 200 the first, and up to 100 none.
        // The last branch is needed because a reused cell may still carry the dot of another
        // month.
        if (points > 200)
            cell->setPointColor(kLevel2Color);
        else if (points > 100)
            cell->setPointColor(kLevel1Color);
        else
            cell->setPointColor(std::nullopt);
        if (e == 7) {
            e = 1;
            ++r;
        } else {
            ++e;
        }
    }
    // Whole cycles, so 250 points count as 2. The number is kept per pane, so paging can show it
    // without reading the month again.
    chargeRecycleCnt_[pane] = total / 100;
    // A pane being prepared out of view must not overwrite the number of the month on screen.
    if (pane == currentCalendarId_) showMonthStatistic(chargeRecycleCnt_[pane]);
}

// Goes straight to a month and puts the panes back in their starting places, however often the
// user has paged before.
void CalendarView::createMonthCalendar_withYear(int month, int year) {
    const double W = bounds().width();
    currentMonth_ = month;
    currentYear_ = year;
    // Comes before the visible pane is reset, because the selected cell belongs to the old one.
    if (selectedCellId_ >= 0) dateCell_[currentCalendarId_][selectedCellId_]->hideCircle();
    selectedCellId_ = -1;
    // The panes start again from their places: the month on the middle one.
    currentCalendarId_ = 1;
    for (int pane = 0; pane < kPanes; ++pane) {
        gfx::Rect frame = dateView_[pane]->frame();
        frame.origin.x = (pane - 1) * W;
        dateView_[pane]->setFrame(frame);
    }
    // The neighbours cross the year where needed: for January 2024, pane 0 gets December 2023.
    refreshCalendar_withYear_Month(0, month == 1 ? year - 1 : year, month == 1 ? 12 : month - 1);
    refreshCalendar_withYear_Month(2, month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1);
    refreshCalendar_withYear_Month(1, year, month);
    showHeader();
    // Needs the refreshed middle pane, since it reads the usage stored in today's cell.
    markTodayCell();
}

// Moves one month on by rotating the panes' roles. From p = 1, pane 2 slides in, pane 1 slides out
// to the left and pane 0 goes round to the right, where it is refilled. Going from November to
// December 2024 fills it with January 2025.
void CalendarView::pressNextMonth() {
    const double W = bounds().width();
    const int p = currentCalendarId_;
    const auto& previous = dateView_[(p + 2) % 3];
    const auto& current = dateView_[p];
    const auto& next = dateView_[(p + 1) % 3];
    // Moved outside the animation, so the pane changes sides at once and is not seen crossing the
    // calendar.
    gfx::Rect jump = previous->frame();
    jump.origin.x = W;
    previous->setFrame(jump);
    ui::View::animate(0.5, [current, next, W] {
        gfx::Rect a = current->frame(), b = next->frame();
        a.origin.x = -W;
        b.origin.x = 0;
        current->setFrame(a);
        next->setFrame(b);
    });
    if (currentMonth_ == 12) {
        currentMonth_ = 1;
        ++currentYear_;
    } else {
        ++currentMonth_;
    }
    // Uses p, the pane being left, where the circle is. After paging no day is selected, even in
    // today's month.
    if (selectedCellId_ >= 0) dateCell_[p][selectedCellId_]->hideCircle();
    selectedCellId_ = -1;
    currentCalendarId_ = (p + 1) % 3;
    // Runs after the month and the pane index have moved on, because both the target pane and its
    // date are derived from the new values.
    refreshCalendar_withYear_Month((currentCalendarId_ + 1) % 3,
                                   currentMonth_ == 12 ? currentYear_ + 1 : currentYear_,
                                   currentMonth_ == 12 ? 1 : currentMonth_ + 1);
    showHeader();
    // The pane now in view was filled earlier and the refresh above was for another one, so the
    // number has to come from the stored counts.
    showMonthStatistic(chargeRecycleCnt_[currentCalendarId_]);
    showDayStatistic(std::nullopt);
}

// The mirror of pressNextMonth. From p = 1, pane 2 jumps to the left side, pane 0 slides in and
// becomes current, and pane 2 is refilled with the month before it. Going from February to January
// 2024 fills it with December 2023. Adding 2 modulo 3 steps back by one without a negative index.
void CalendarView::pressPreviousMonth() {
    const double W = bounds().width();
    const int p = currentCalendarId_;
    const auto& previous = dateView_[(p + 2) % 3];
    const auto& current = dateView_[p];
    const auto& next = dateView_[(p + 1) % 3];
    gfx::Rect jump = next->frame();
    jump.origin.x = -W;
    next->setFrame(jump);
    ui::View::animate(0.5, [current, previous, W] {
        gfx::Rect a = current->frame(), b = previous->frame();
        a.origin.x = W;
        b.origin.x = 0;
        current->setFrame(a);
        previous->setFrame(b);
    });
    if (currentMonth_ == 1) {
        currentMonth_ = 12;
        --currentYear_;
    } else {
        --currentMonth_;
    }
    if (selectedCellId_ >= 0) dateCell_[p][selectedCellId_]->hideCircle();
    selectedCellId_ = -1;
    currentCalendarId_ = (p + 2) % 3;
    refreshCalendar_withYear_Month((currentCalendarId_ + 2) % 3,
                                   currentMonth_ == 1 ? currentYear_ - 1 : currentYear_,
                                   currentMonth_ == 1 ? 12 : currentMonth_ - 1);
    showHeader();
    showMonthStatistic(chargeRecycleCnt_[currentCalendarId_]);
    showDayStatistic(std::nullopt);
}

// Moves the circle to the tapped day. A second tap on the selected day returns early and keeps the
// selection, so the code below can hide the old circle without hiding the new one.
void CalendarView::cellPressed(int index) {
    if (index < 0 || index >= kCells || index == selectedCellId_) return;
    const auto& pane = dateCell_[currentCalendarId_];
    pane[index]->showCircle();
    if (selectedCellId_ >= 0) pane[selectedCellId_]->hideCircle();
    selectedCellId_ = index;
    // The usage was stored in the cell by the refresh, so a tap reads nothing from ChargeManager.
    showDayStatistic(pane[index]->usage());
}

// Selects today when its month is the one shown and otherwise changes nothing. Unlike cellPressed
// it goes on when today is already selected, so the circle and the day's figure are set again.
void CalendarView::markTodayCell() {
    if (currentYear_ != today_.year || currentMonth_ != today_.month) return;
    // Days count from 1 and cells from 0, so the 15th is cell 14.
    const int index = today_.day - 1;
    if (index < 0 || index >= kCells) return;
    const auto& pane = dateCell_[currentCalendarId_];
    pane[index]->showCircle();
    // The extra comparison keeps the circle just shown when today was already the selected cell.
    if (selectedCellId_ >= 0 && selectedCellId_ != index) pane[selectedCellId_]->hideCircle();
    selectedCellId_ = index;
    showDayStatistic(pane[index]->usage());
}
