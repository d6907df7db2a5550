// The report page of the charge-rate screen: the last run's levels, time and estimated full-charge
// time, with buttons to test again or complete.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "gfx/Font.h"
#include "gfx/Path.h"
#include "hwtests/battery/BatteryChargeTestViewController.h"
#include "os/Clock.h"
#include "os/DateFormatter.h"
#include "os/Format.h"
#include "os/PropertyList.h"
#include "os/Random.h"
#include "ui/Animation.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

namespace {

// Results run from 0 to n - 1, so 20 + reportRandomBelow(341) spans 20 to 360.
int64_t reportRandomBelow(uint64_t n) {
    return static_cast<int64_t>(os::Random::shared().uniformInt(n));
}

// A value that is not a list comes back as an empty vector, which showResult then turns down by
// its check for empty lists.
std::vector<double> reportNumbersOf(const os::Value& list) {
    std::vector<double> out;
    if (!list.is_array()) return out;
    for (const auto& item : list) out.push_back(os::doubleValue(item));
    return out;
}

}  // namespace

// Builds the page from the last history record, or from made-up numbers when a console demo flag
// is set. A run that has just ended takes the same way as an old one, so finish has to store its
// record before calling this. Without a usable record it returns false and builds no page, though
// the trace and timer have been stopped by then.
bool BatteryChargeTestViewController::showResult() {
    // The trace's completion reads this flag and draws no further batch; resetAllData clears it
    // for the next run.
    shouldStopAnimation_ = true;
    checkTimer_.reset();
    const bool demo = msUseFakeDataPassed_ || msUseFakeDataFailed_;
    double date = os::Clock::shared().now();
    int64_t start = 0, end = 0;
    double elapsed = 0, perPoint = 0;
    if (demo) {
        // Demo levels start at 40 to 80 percent and rise by two points.
        start = 40 + reportRandomBelow(41);
        end = start + 2;
        if (msUseFakeDataPassed_) {
            chargeResult_ = Normal;
            perPoint = static_cast<double>(20 + reportRandomBelow(341));
        } else {
            // The three failures are equally likely. Too fast gets a pace of 0 to 19 seconds a
            // point, too slow 361 to 600, and unable a fixed 300.
            switch (reportRandomBelow(3)) {
                case 0:
                    chargeResult_ = TooFast;
                    perPoint = static_cast<double>(reportRandomBelow(20));
                    break;
                case 1:
                    chargeResult_ = TooSlow;
                    perPoint = static_cast<double>(361 + reportRandomBelow(600 - 360));
                    break;
                default:
                    chargeResult_ = Unable;
                    perPoint = 300;
                    break;
            }
        }
        // One point at the chosen pace plus 50 to 149 seconds for the partial point before it.
        elapsed = perPoint + 50 + static_cast<double>(reportRandomBelow(100));
    } else {
        const os::Value history = CustomSetting::sharedInstance().historyOfTest(testId_);
        if (!history.is_array() || history.empty()) return false;
        const os::Value& record = history.back();
        CustomSetting::showInfoOnMonitorWithFormat("Showing history (%d):\n%@",
                                                   static_cast<int>(testId_), record.dump());
        chargeResult_ = static_cast<uint64_t>(
            os::intValue(record.value("kTestHistoryBatteryChargeResult", os::Value())));
        const auto times =
            reportNumbersOf(record.value("kTestHistoryBatteryChargeElapsedTimes", os::Value()));
        const auto levels =
            reportNumbersOf(record.value("kTestHistoryBatteryChargeBatteryLevels", os::Value()));
        // Times and levels belong together by index, so lists of different length cannot be
        // paired, and front and back below need at least one entry.
        if (times.size() != levels.size() || times.empty()) return false;
        start = static_cast<int64_t>(levels.front());
        end = static_cast<int64_t>(levels.back());
        // A record without a readable date shows today's.
        if (record.contains("kTestHistoryDate"))
            date = os::PropertyList::dateOf(record["kTestHistoryDate"]).value_or(date);
        elapsed = times.back() - times.front();
        // The first, partial point is left out; a record without a further whole point (a stall
        // or a fall) has no pace to tell.
        const int64_t points = end - start - 1;
        // Levels 50, 51, 52 at 0, 40 and 130 seconds leave 52 - 50 - 1 = 1 whole point, and (130 -
        // 40) / 1 gives a pace of 90 seconds. A stall, 50 and 50, leaves -1 point, so the pace
        // stays 0 and the estimate reads as unknown.
        if (times.size() >= 2 && points > 0) perPoint = (times.back() - times[1]) / points;
    }
    const int64_t estimate = estimatedFullChargeSeconds(perPoint);

    const double w = view()->bounds().width(), h = view()->bounds().height();
    // A page still open is taken away first, so two pages do not lie on top of each other.
    if (historyView_) historyView_->removeFromSuperview();
    historyView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, w, h));
    historyView_->setBackgroundColor(CustomSetting::customColor(28));
    view()->addSubview(historyView_);
    // The page was added last and covers the whole view, so the close button has to be raised
    // above it.
    bringCloseButtonToFront();

    std::weak_ptr<BatteryChargeTestViewController> weak =
        std::static_pointer_cast<BatteryChargeTestViewController>(shared_from_this());
    // Comes before the layout further down, which takes its lower limit from bottomLabel_.
    auto buttons = showButtonsWithTitle1_title2_completion_notice(
        CustomUtil::langStr("LOCALIZE_COMMON_TEST_AGAIN"),
        CustomUtil::langStr("LOCALIZE_COMMON_COMPLETE"),
        [weak](int32_t number) {
            auto self = weak.lock();
            if (!self) return;
            // Number 1 is "test again". The page goes first, then prepareForChargeTest resets the
            // samples and flags and builds a new strip.
            if (number == 1) {
                self->removeObjectsOfTestResult();
                self->prepareForChargeTest();
                return;
            }
            if (self->batteryData_.empty()) {
                // Opened from the history (or a console demo): nothing new to report.
                self->closePressed();
            } else if (self->testScore_ == 100) {
                // testScore_ was set by finish, so the button's outcome follows the stored
                // verdict.
                self->testPassed();
            } else {
                // The run's reason is the report's verdict: too slow, too fast or unable.
                self->strDict_[kTestStringFailedMessage] =
                    localizedChargeResult(self->chargeResult_);
                self->setupString(self->strDict_);
                self->testFailed();
            }
        },
        CustomUtil::langStr("LOCALIZE_COMMON_ABOVE_DATA_ONLY_FOR_REFERENCE"));
    setBottomLabelFontSize(10);
    if (bottomLabel_) bottomLabel_->setTextColor(CustomSetting::customColor(9));

    // A heartbeat drawn from left to right.
    const double strokeWidth = std::max(0.0, w - 60);
    auto stroke = ui::ShapeLayer::make();
    stroke->setFrame({30, 0.1 * h, strokeWidth, 100});
    stroke->setFillColor(std::nullopt);
    stroke->setStrokeColor(CustomSetting::customColor(14));
    stroke->setLineWidth(2);
    gfx::Path heartbeat;
    heartbeat.moveTo({0, 50});
    // The beat keeps its shape at fixed offsets on the left, and just the last, flat stretch
    // follows the width.
    for (const gfx::Point& p : std::vector<gfx::Point>{{25, 50},
                                                       {31, 43},
                                                       {37, 50},
                                                       {46, 31},
                                                       {55, 62},
                                                       {65, 46},
                                                       {73, 54},
                                                       {strokeWidth, 54}})
        heartbeat.lineTo(p);
    stroke->setPath(heartbeat);
    historyView_->layer().addSublayer(stroke);
    stroke->addAnimation(ui::BasicAnimation::make("strokeEnd", 0.0, 1.0, 0.5), "strokeEnd");

    auto title = std::make_shared<ui::Label>(gfx::Rect(30, 0.1 * h, strokeWidth, 40));
    title->setText(CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_TITLE"));
    title->setFont(gfx::Font::boldSystemFont(20));
    title->setTextColor(CustomSetting::customColor(23));
    title->setTextAlignment(gfx::TextAlignment::Center);
    title->setAlpha(0);
    historyView_->addSubview(title);

    const double bottom = bottomLabel_ ? bottomLabel_->frame().minY() : h - 120;
    auto dateLabel = std::make_shared<ui::Label>(gfx::Rect(30, bottom - 24, strokeWidth, 20));
    dateLabel->setText(
        os::format("%@%@", CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_LAST_DATE"),
                   os::DateFormatter("yyyy-MM-dd").stringFromDate(date)));
    dateLabel->setFont(gfx::Font::systemFont(12));
    dateLabel->setTextColor(CustomSetting::customColor(23));
    dateLabel->setTextAlignment(gfx::TextAlignment::Center);
    historyView_->addSubview(dateLabel);

    const double rowsTop = 0.1 * h + 110;
    // The rows fill the space between the heartbeat and the date, with a gap of 8. On a very low
    // screen the height stops at 0 instead of turning negative.
    auto rows = std::make_shared<ui::ScrollView>(
        gfx::Rect(0, rowsTop, w, std::max(0.0, dateLabel->frame().minY() - rowsTop - 8)));
    rows->setAlpha(0);
    historyView_->addSubview(rows);
    // Names the container for the info calls below, and is set back to null after the last row so
    // that later calls do not land in this page.
    setCurrentInfoContainer(rows);
    // Each call below gets a pointer to this offset and moves it down by what it added, so the
    // order of the calls is the order on screen and the final value is the height of the content.
    double y = 0;
    const gfx::Color heading = CustomSetting::customColor(29);
    addInfoWithHighlightBGColor_atOriginY_title_alignment_lines_fontSize(
        heading, &y, CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_RECORD"),
        gfx::TextAlignment::Center, 1, 14);
    addInfoMarginAtOriginY(&y);
    // Levels are raised to at least 0 before the cast, since a negative one would print as a huge
    // unsigned number.
    addReportRow(
        &y, CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_RECORD_POWER"),
        os::format("%lu%% - %lu%%", static_cast<unsigned long>(std::max<int64_t>(start, 0)),
                   static_cast<unsigned long>(std::max<int64_t>(end, 0))));
    // Fractions of a second are dropped, and a value that is not finite shows as zero time.
    addReportRow(
        &y, CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_RECORD_ELAPSED_TIME"),
        CustomUtil::localizedTimeInterval(std::floor(std::isfinite(elapsed) ? elapsed : 0)));
    addInfoWithHighlightBGColor_atOriginY_title_alignment_lines_fontSize(
        heading, &y, CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_STATE"),
        gfx::TextAlignment::Center, 1, 14);
    addInfoMarginAtOriginY(&y);
    // An estimate of 0 is the answer of estimatedFullChargeSeconds for a pace it cannot use, so it
    // is shown as unknown and not as no time at all.
    addReportRow(&y, CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_ESTIMATED_TIME"),
                 estimate < 1 ? CustomUtil::langStr(
                                    "LOCALIZE_TEST_BATTERY_CHARGE_REPORT_ESTIMATED_TIME_UNKNOWN")
                              : CustomUtil::localizedTimeInterval(static_cast<double>(estimate)));
    addInfoAtOriginY_title_alignment_lines_fontSize(
        &y, CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_ESTIMATED_TIME_NOTICE"),
        gfx::TextAlignment::Left, 0, 10);
    addInfoMarginAtOriginY(&y);
    addReportRow(&y, CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_HEALTH"),
                 localizedChargeResult(chargeResult_));
    rows->setContentSize({w, y});
    setCurrentInfoContainer(nullptr);

    // The second argument is the delay. The title fades in when the half-second heartbeat is
    // complete, and the rows follow a tenth of a second later.
    ui::View::animate(0.25, 0.5, ui::AnimationOptions::None, [title] { title->setAlpha(1); });
    ui::View::animate(0.125, 0.6, ui::AnimationOptions::None, [rows] { rows->setAlpha(1); });
    (void)buttons;
    return true;
}

// Writes one line with the value at the right and a separator under it; y passes through both
// calls, so the next row starts below the separator.
void BatteryChargeTestViewController::addReportRow(double* y, const std::string& title,
                                                   const std::string& value) {
    addInfoAtOriginY_title_description_alignment_lines(y, title, value, gfx::TextAlignment::Right,
                                                       1);
    addInfoSeparatorBetweenInfoAtOriginY(y);
}

// Dropping historyView_ matters beyond the memory: closePressed takes a set pointer as the sign
// that a report is open.
void BatteryChargeTestViewController::removeObjectsOfTestResult() {
    removeAllBottomButtonsAndLabel();
    if (historyView_) historyView_->removeFromSuperview();
    historyView_.reset();
}
