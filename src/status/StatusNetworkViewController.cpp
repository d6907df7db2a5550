/*
 * Shows cellular traffic against a monthly quota and lists traffic by billing period. Figures flow
 * from NetworkMonitor into members held in KB, and from there into label texts and the gauge. The
 * labels are first filled while the view loads, so the figures must be read before the detail
 * block is built; the gauge gets its value whenever the screen appears. Closing the plan panel
 * reads the figures again and rewrites the quota rows and the gauge. Actions on the buttons and
 * the page control hold the controller weakly.
 */
#include "status/StatusNetworkViewController.h"

#include <algorithm>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "gfx/Font.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Value.h"
#include "status/BillingPeriod.h"
#include "status/HistogramView.h"
#include "status/NetworkMonitor.h"
#include "status/StatusScreenSupport.h"
#include "status/views/UsageCircleView.h"
#include "ui/BarItems.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/PageControl.h"
#include "ui/View.h"

namespace {

constexpr gfx::Color kHeading{0.27, 0.65, 0.88, 1};

// The size is raised to at least 1 point before the lookup, and the system font stands in at that
// same size when the named face is not found.
gfx::Font networkFont(double size) {
    const double points = std::max(size, 1.0);
    return gfx::Font::named("Helvetica", points).value_or(gfx::Font::systemFont(points));
}

// A model without the cellular radio (a Wi-Fi-only tablet, a music player) has no plan to set up.
bool modelHasCellularRadio() {
    return iDeviceUtil::isHardware_supported(DeviceHardwareKind::Cellular,
                                             CustomUtil::getMachRawName());
}

}  // namespace

// The order matters. The chart and the detail block are laid out from the stored screen size, and
// the labels take their text from monthQuota_ and the arrays that getMonthlyUsage fills.
// offersPlan_ must also be settled before the detail block, since it decides whether the two plan
// rows are made.
void StatusNetworkViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::white());
    screenWidth_ = static_cast<float>(status::screenWidth());
    screenHeight_ = static_cast<float>(status::contentHeight());
    navHeight_ = 0;
    offersPlan_ = modelHasCellularRadio();
    monthQuota_ = NetworkMonitor::getInstance()->getQuota();
    getMonthlyUsage();
    setChartView();
    setDetailBlock();
}

void StatusNetworkViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    status::setFloatingTabBarHidden(*this, true);
}

// The tab bar comes back only when the screen is leaving its parent, as on a pop. When another
// screen merely covers this one, the bar is left as it is.
void StatusNetworkViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    if (isMovingFromParentViewController()) status::setFloatingTabBarHidden(*this, false);
}

// Runs on every appearance, so editButton_ doubles as the mark that the bar items were already
// built. The gauge is refreshed each time and gets its first value here, since setChartView leaves
// it without one.
void StatusNetworkViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    status::recordScreen(*this, "StatusNetwork");
    setTitle(CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS_NETWORK"));
    if (!editButton_ && offersPlan_) {
        editButton_ = ui::Button::make();
        editButton_->setFrame({0, 0, 30, 30});
        editButton_->setImage(gfx::Image::named("network_setting_btn.png"));
        editButton_->setAccessibilityLabel(
            CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_ALERT_TITLE"));
        // The controller owns the button and the button holds the action, so a strong capture
        // would form a cycle that keeps both alive. The pointer is locked at each tap, and a tap
        // after the controller is gone does nothing.
        std::weak_ptr<StatusNetworkViewController> weak =
            std::static_pointer_cast<StatusNetworkViewController>(shared_from_this());
        editButton_->addAction(
            [weak](ui::Control&, const ui::Event*) {
                if (auto self = weak.lock()) self->showNetworkManagement();
            },
            ui::ControlEvent::TouchUpInside);
        // A 40-point space keeps the settings button clear of the bar's right edge.
        auto space = std::make_shared<ui::View>(gfx::Rect(0, 0, 40, 1));
        space->setUserInteractionEnabled(false);
        navigationItem().setRightBarButtonItems({ui::BarButtonItem::withCustomView(space),
                                                 ui::BarButtonItem::withCustomView(editButton_)});
    }
    updateChart();
    showSetupRemider();
}

// Fills the rows newest first by stepping back from the period that contains today. Row 0 also
// supplies monthUsage_, which the gauge and the quota rows depend on. It runs at load and again
// when the plan panel closes, because a changed payday moves the period bounds.
void StatusNetworkViewController::getMonthlyUsage() {
    auto monitor = NetworkMonitor::getInstance();
    const int payday = monitor->getPayday();
    const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
    // The current period by the recorder's rule, then one period back per row.
    BillingPeriod period =
        BillingPeriod::forPayday_year_month_day(payday, today.year, today.month, today.day);
    for (size_t row = 0; row < kPeriods; ++row) {
        // The bound is text with the year in characters 0-3, the month in 5-6 and the day in 8-9.
        // A first bound of year 2024, month 03, day 15 gives the label 2024.03, even though the
        // period runs on into April.
        const int fromYear = static_cast<int>(os::intValueOf(period.from.substr(0, 4)));
        const int fromMonth = static_cast<int>(os::intValueOf(period.from.substr(5, 2)));
        const int fromDay = static_cast<int>(os::intValueOf(period.from.substr(8, 2)));
        monthString_[row] = os::format("%d.%02d", fromYear, fromMonth);
        wifiUsage_[row] = monitor->getUsageFrom_To_Type(period.from, period.to, "WIFI");
        cellularUsage_[row] = monitor->getUsageFrom_To_Type(period.from, period.to, "CELLULAR");
        if (row == 0) monthUsage_ = cellularUsage_[0];
        // The period's first bound is the last day of the one before it.
        period = BillingPeriod::forPayday_year_month_day(payday, fromYear, fromMonth, fromDay);
    }
    // Entry 0 is taken as upload and entry 1 as download. The size checks make a missing entry
    // count as zero, so a short or empty result is not read past its end.
    const auto totals = NetworkMonitor::getCellularSummaryUsage();
    cellularUpload_ = totals.size() > 0 ? static_cast<int64_t>(totals[0]) : 0;
    cellularDownload_ = totals.size() > 1 ? static_cast<int64_t>(totals[1]) : 0;
}

// Must run before updateChart, which returns early without a chart. The prefix set here stays,
// while updateChart replaces the suffix to suit the unit or message it shows.
void StatusNetworkViewController::setChartView() {
    usageChart_ = UsageCircleView::initWithFrame_IsNeedPrefix(
        gfx::Rect(0, 0, screenWidth_, screenHeight_ / 3), true);
    usageChart_->setLineColor({0.98, 0.53, 0.42, 1});
    usageChart_->setValuePrefix(CustomUtil::langStr("LOCALIZE_COMMON_REMAINING"));
    usageChart_->setValueSuffix("%");
    view()->addSubview(usageChart_);
}

// The gauge has three outcomes: a full ring with a caption when no quota is set, zero when nothing
// is left, and otherwise the remaining percentage with its amount. The quota is read afresh for
// the first test, but the remainder comes from monthQuota_ and monthUsage_, so both must be
// refreshed before this call when the plan changes.
void StatusNetworkViewController::updateChart() {
    if (!usageChart_) return;
    const int64_t quota = NetworkMonitor::getInstance()->getQuota();
    if (quota <= 0) {
        usageChart_->setValueSuffix(
            CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_QUOTA_UNSETTING"));
        usageChart_->setProgressValue_Valuestring(100, "");
        return;
    }
    const int64_t left = monthQuota_ - monthUsage_;
    // Usage at or above the quota ends here, so a negative remainder does not reach the gauge. The
    // test on monthQuota_ also guards the division below.
    if (left <= 0 || monthQuota_ <= 0) {
        usageChart_->setValueSuffix("MB");
        usageChart_->setProgressValue_Valuestring(0, "0");
        return;
    }
    // With a quota of 2097152 KB and 524288 KB used, 1572864 KB are left: progress is 75 and the
    // text is 1.5 with GB. With only 524288 KB left, progress is 25 and the text is 512 with MB.
    // Exactly 1048576 KB still takes the MB branch and reads 1024.
    const auto progress = static_cast<float>(double(left) * 100.0 / double(monthQuota_));
    if (left <= 1048576) {
        usageChart_->setValueSuffix("MB");
        usageChart_->setProgressValue_Valuestring(progress, os::format("%lld", left / 1024));
    } else {
        usageChart_->setValueSuffix("GB");
        usageChart_->setProgressValue_Valuestring(progress,
                                                  os::format("%.1f", double(left) / 1048576.0));
    }
}

// The gauge keeps the top third of the screen and this block takes the rest. With H at 480 the
// block is 320 high, of which the scroll view gets 304 and the page control 16. detailScroll_ must
// exist before setSummaryBlock and setHistogramBlock run, since they read its frame and add their
// views to it.
void StatusNetworkViewController::setDetailBlock() {
    const double W = screenWidth_, H = screenHeight_;
    detailView_ = std::make_shared<ui::View>(gfx::Rect(0, H / 3, W, 2 * H / 3));
    detailView_->setBackgroundColor(gfx::Color::white());
    view()->addSubview(detailView_);
    detailTopLine_ = std::make_shared<ui::View>(gfx::Rect(0, 0, W, 1));
    detailTopLine_->setBackgroundColor(gfx::Color::white(0.9));
    detailView_->addSubview(detailTopLine_);
    const double scrollHeight = 0.95 * 2 * H / 3;
    detailScroll_ = std::make_shared<ui::ScrollView>(gfx::Rect(0, 0, W, scrollHeight));
    // Twice the width makes two pages side by side: the summary starts at x = 0 and the histogram
    // at x = W.
    detailScroll_->setContentSize({2 * W, scrollHeight});
    detailScroll_->setPagingEnabled(true);
    detailScroll_->setBounces(false);
    detailScroll_->setShowsHorizontalScrollIndicator(false);
    detailScroll_->setShowsVerticalScrollIndicator(false);
    detailScroll_->setScrollsToTop(false);
    // shared_from_this works only once a shared_ptr owns the controller, so the view must not be
    // loaded during construction.
    detailScroll_->setDelegate(
        std::static_pointer_cast<StatusNetworkViewController>(shared_from_this()));
    detailView_->addSubview(detailScroll_);
    detailPageCtrl_ =
        std::make_shared<ui::PageControl>(gfx::Rect(0, scrollHeight, W, 2 * H / 3 - scrollHeight));
    detailPageCtrl_->setNumberOfPages(2);
    detailPageCtrl_->setCurrentPage(0);
    detailPageCtrl_->setPageIndicatorTintColor(gfx::Color::gray());
    detailPageCtrl_->setCurrentPageIndicatorTintColor(gfx::Color::black());
    std::weak_ptr<StatusNetworkViewController> weak =
        std::static_pointer_cast<StatusNetworkViewController>(shared_from_this());
    detailPageCtrl_->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto self = weak.lock()) self->pageTurn();
        },
        ui::ControlEvent::ValueChanged);
    detailView_->addSubview(detailPageCtrl_);
    setSummaryBlock();
    setHistogramBlock();
    view()->bringSubviewToFront(detailView_.get());
}

// Fills the second page. The holder starts one page width to the right, 10 points down, and takes
// 95 percent of the height below that: with T at 304 it is 279.3 high. The histogram opens on
// today's calendar month, not on the billing period.
void StatusNetworkViewController::setHistogramBlock() {
    const double W = detailScroll_->frame().width();
    const double T = detailScroll_->frame().height();
    auto holder = std::make_shared<ui::ScrollView>(gfx::Rect(W, 10, W, 0.95 * (T - 10)));
    holder->setShowsVerticalScrollIndicator(false);
    detailScroll_->addSubview(holder);
    histogram_ = HistogramView::initWithFrame(gfx::Rect(0, 0, W, holder->frame().height()));
    holder->addSubview(histogram_);
    const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
    histogram_->createHistogramWithMonth_Year(today.month, today.year);
}

// Integer division drops the fraction, so 2047 KB reads 1 MB.
std::string StatusNetworkViewController::uploadText() const {
    return os::format("%lld MB", static_cast<long long>(cellularUpload_ / 1024));
}

std::string StatusNetworkViewController::downloadText() const {
    return os::format("%lld MB", static_cast<long long>(cellularDownload_ / 1024));
}

// Without a quota a caption takes the place of the limit. With 314572 KB used of 1048576 KB the
// row reads 307 / 1024 MB.
std::string StatusNetworkViewController::monthRowText() const {
    if (monthQuota_ <= 0)
        return os::format(
            "%lld MB / %@", static_cast<long long>(monthUsage_ / 1024),
            CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA_UNSETTING"));
    return os::format("%lld / %lld MB", static_cast<long long>(monthUsage_ / 1024),
                      static_cast<long long>(monthQuota_ / 1024));
}

// Sets today's usage beside a daily allowance. The sum treats monthUsage_ as already holding
// today's traffic and adds it back. With a quota of 1048576 KB, 524288 KB used this period and
// 102400 KB of that today, 626688 KB were left this morning; over 10 days that is 61 MB a day, so
// the row reads 100 / 61 MB.
std::string StatusNetworkViewController::dayRowText() const {
    auto monitor = NetworkMonitor::getInstance();
    const int64_t today = monitor->getTodayUsage();
    if (monthQuota_ <= 0)
        return os::format(
            "%d MB / %@", static_cast<int>(today / 1024),
            CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA_UNSETTING"));
    // What was left when the day began, spread over the days to the payday.
    const int64_t left = std::max<int64_t>(0, monthQuota_ - monthUsage_ + today);
    // A count below one is treated as one day, which avoids a division by zero and gives the whole
    // remainder to today.
    const int days = std::max(1, monitor->getRemainDaysToPay());
    return os::format("%d / %lld MB", static_cast<int>(today / 1024),
                      static_cast<long long>(left / 1024 / days));
}

// Lays out the first page from top to bottom with y as the running offset. Each block adds its own
// height, so a row inserted here must advance y as well or the next one will overlap it. The texts
// are taken from the members as they stand at this moment.
void StatusNetworkViewController::setSummaryBlock() {
    const double W = detailScroll_->frame().width();
    const double T = detailScroll_->frame().height();
    const double s14 = CustomSetting::scaledSizeOf(14), s12 = CustomSetting::scaledSizeOf(12),
                 s10 = CustomSetting::scaledSizeOf(10);
    const double rowH = 1.3 * s12;
    double y = 0;
    // Both helpers capture by reference, so addRow sees the current y at each call. For the same
    // reason they must not outlive this method.
    auto addLabel = [&](const std::string& text, const gfx::Rect& frame, double size,
                        gfx::TextAlignment alignment, gfx::Color colour = gfx::Color::black()) {
        auto label = std::make_shared<ui::Label>(frame);
        label->setText(text);
        label->setFont(networkFont(size));
        label->setTextAlignment(alignment);
        label->setTextColor(colour);
        label->setAdjustsFontSizeToFitWidth(true);
        detailScroll_->addSubview(label);
        return label;
    };
    // A row's name on the left and its figure on the right: the figure takes the room the name
    // leaves and shrinks to fit there, so that a long figure does not run over the name.
    auto addRow = [&](const char* name, const std::string& value, double x, double width) {
        auto caption =
            addLabel(CustomUtil::langStr(name), {x, y, width, rowH}, s12, gfx::TextAlignment::Left);
        constexpr double kGap = 8;
        // In a row 160 wide, a caption of 60 takes 68 with the gap and leaves 92 for the figure.
        // Capping at the row width means an overlong caption leaves the figure a width of zero,
        // not a negative one.
        const double taken = std::min(width, caption->intrinsicContentSize().width + kGap);
        return addLabel(value, {x + taken, y, width - taken, rowH}, s12, gfx::TextAlignment::Right);
    };
    addLabel(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_TITLE"), {0, y, W, 2 * s14}, s14,
             gfx::TextAlignment::Center, kHeading);
    y += 2 * s14;
    uploadValue_ = addRow("LOCALIZE_STATUSNETWORK_CELLULAR_UPLOAD", uploadText(), W / 4, W / 2);
    y += rowH;
    downloadValue_ =
        addRow("LOCALIZE_STATUSNETWORK_CELLULAR_DOWNLOAD", downloadText(), W / 4, W / 2);
    // y has not moved since the download row, so the button sits level with it. Both total rows
    // end at 3W/4, and the button starts 4 points beyond that edge.
    auto reset = ui::Button::make();
    reset->setFrame({3 * W / 4 + 4, y, rowH, rowH});
    reset->setImage(gfx::Image::named("network_reset_btn.png"));
    reset->setAccessibilityLabel(
        CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_RESET_ALERT_TITLE"));
    std::weak_ptr<StatusNetworkViewController> weak =
        std::static_pointer_cast<StatusNetworkViewController>(shared_from_this());
    reset->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto self = weak.lock()) self->resetPressed();
        },
        ui::ControlEvent::TouchUpInside);
    detailScroll_->addSubview(reset);
    y += rowH + rowH / 2;
    detailInnerLine_ = std::make_shared<ui::View>(gfx::Rect(0.025 * W, y, 0.95 * W, 1));
    detailInnerLine_->setBackgroundColor(gfx::Color::white(0.9));
    detailScroll_->addSubview(detailInnerLine_);
    y += 1;
    // Without the radio there is no plan to hold this period's and today's traffic against.
    if (offersPlan_) {
        addLabel(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TITLE"), {0, y, W, 2 * s14},
                 s14, gfx::TextAlignment::Center, kHeading);
        y += 2 * s14;
        monthValue_ =
            addRow("LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA", monthRowText(), 0.05 * W, 0.9 * W);
        y += rowH;
        dayValue_ =
            addRow("LOCALIZE_STATUSNETWORK_DETAIL_DAY_QUOTA", dayRowText(), 0.05 * W, 0.9 * W);
        y += rowH;
    }
    y += rowH / 2;

    const double headerH = 2.5 * s10;
    auto header = std::make_shared<ui::View>(gfx::Rect(0.05 * W, y, 0.9 * W, headerH));
    header->setBackgroundColor(gfx::Color::white(0.85));
    detailScroll_->addSubview(header);
    // The header and the cells share this width, which keeps the columns aligned. With W at 320
    // each column is 96 wide.
    const double col = 0.9 * W / 3;
    const std::array<std::string, 3> heads{
        CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TABLE_MONTH"),
        os::format("%@(MB)", CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TABLE_WIFI")),
        os::format("%@(MB)", CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TABLE_CELLULAR"))};
    for (size_t i = 0; i < heads.size(); ++i) {
        auto label =
            std::make_shared<ui::Label>(gfx::Rect(col * static_cast<double>(i), 0, col, headerH));
        label->setText(heads[i]);
        label->setFont(networkFont(s10));
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setAdjustsFontSizeToFitWidth(true);
        header->addSubview(label);
    }
    y += headerH;
    // The table takes the height left on the page but at least one row, so a short screen cannot
    // produce a zero or negative height. Its rows scroll inside that frame.
    detailMonthScroll_ =
        std::make_shared<ui::ScrollView>(gfx::Rect(0.05 * W, y, 0.9 * W, std::max(headerH, T - y)));
    detailMonthScroll_->setShowsVerticalScrollIndicator(false);
    detailMonthScroll_->setBounces(false);
    detailScroll_->addSubview(detailMonthScroll_);
    // The current period comes first, as in the arrays. Cells show whole MB, so a period with 1023
    // KB reads 0.
    for (size_t row = 0; row < kPeriods; ++row) {
        auto line = std::make_shared<ui::View>(
            gfx::Rect(0, headerH * static_cast<double>(row), 0.9 * W, headerH));
        line->setBackgroundColor(row % 2 == 0 ? gfx::Color::white() : gfx::Color::white(0.91));
        const std::array<std::string, 3> cells{
            monthString_[row], os::format("%d", static_cast<int>(wifiUsage_[row] / 1024)),
            os::format("%d", static_cast<int>(cellularUsage_[row] / 1024))};
        for (size_t i = 0; i < cells.size(); ++i) {
            auto label = std::make_shared<ui::Label>(
                gfx::Rect(col * static_cast<double>(i), 0, col, headerH));
            label->setText(cells[i]);
            label->setFont(networkFont(s10));
            label->setTextAlignment(gfx::TextAlignment::Center);
            line->addSubview(label);
        }
        detailMonthScroll_->addSubview(line);
    }
    detailMonthScroll_->setContentSize({0.9 * W, headerH * kPeriods});
}

// The two labels are null on a model without the cellular radio, because setSummaryBlock then
// skips the plan rows. The texts come from the members, so refresh those first.
void StatusNetworkViewController::rewriteQuotaRows() {
    if (monthValue_) monthValue_->setText(monthRowText());
    if (dayValue_) dayValue_->setText(dayRowText());
}

// A non-null panel controller means the panel is open or still fading out, and a further request
// is ignored. The veil is added before the panel, so it covers the screen but lies beneath the
// panel.
void StatusNetworkViewController::showNetworkManagement() {
    if (networkMngtViewController_ || !offersPlan_) return;
    if (editButton_) editButton_->setEnabled(false);
    const double W = screenWidth_, H = screenHeight_;
    blurView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, W, H));
    blurView_->setBackgroundColor(gfx::Color::white(1, 0.8));
    view()->addSubview(blurView_);
    networkMngtViewController_ = std::make_shared<StatusNetworkManagementViewController>();
    networkMngtViewController_->setStatusNetworkManagementViewControllerDelegate(
        std::static_pointer_cast<StatusNetworkViewController>(shared_from_this()));
    auto panel = networkMngtViewController_->view();
    // Centres the panel horizontally: with W at 320 it is 272 wide with 24 on either side.
    panel->setFrame({(W - 0.85 * W) / 2, 0, 0.85 * W, 0.8 * H});
    view()->addSubview(panel);
    // Both views start fully transparent so that the animation has something to fade from. The
    // lambda holds its own references to them.
    blurView_->setAlpha(0);
    panel->setAlpha(0);
    auto veil = blurView_;
    ui::View::animate(0.5, [veil, panel] {
        veil->setAlpha(1);
        panel->setAlpha(1);
    });
}

// Called by the panel through its delegate. The figures are refreshed at once, while the fade is
// still running; the panel and the veil are released only when the fade completes.
void StatusNetworkViewController::closeNetworkManagementView() {
    if (!networkMngtViewController_) return;
    auto panel = networkMngtViewController_->viewIfLoaded();
    auto veil = blurView_;
    // Detaches the panel first, so that another press on it during the fade finds no delegate and
    // cannot start a second close.
    networkMngtViewController_->setStatusNetworkManagementViewControllerDelegate({});
    std::weak_ptr<StatusNetworkViewController> weak =
        std::static_pointer_cast<StatusNetworkViewController>(shared_from_this());
    // The views are captured strongly so they last until they are removed, and the controller
    // weakly because it may go away during the half second. The members are cleared in the
    // completion, which keeps showNetworkManagement from opening a second panel before the first
    // has gone.
    ui::View::animate(
        0.5,
        [veil, panel] {
            if (veil) veil->setAlpha(0);
            if (panel) panel->setAlpha(0);
        },
        [weak, veil, panel](bool) {
            if (panel) panel->removeFromSuperview();
            if (veil) veil->removeFromSuperview();
            if (auto self = weak.lock()) {
                self->networkMngtViewController_.reset();
                self->blurView_.reset();
                if (self->editButton_) self->editButton_->setEnabled(true);
            }
        });
    // The members must be renewed before the rows and the gauge are redrawn, as both are computed
    // from them. A new payday changes monthUsage_ even when the quota is the same.
    monthQuota_ = NetworkMonitor::getInstance()->getQuota();
    getMonthlyUsage();
    rewriteQuotaRows();
    updateChart();
}

// Handles a change made on the page control: page 1 with a width of 320 scrolls to x = 320. The
// title is set here too, without waiting for the scroll to finish.
void StatusNetworkViewController::pageTurn() {
    const double width = detailScroll_->frame().width();
    detailScroll_->setContentOffset({detailPageCtrl_->currentPage() * width, 0}, true);
    setTitle(CustomUtil::langStr(detailPageCtrl_->currentPage() == 0
                                     ? "LOCALIZE_PAGETITLE_STATUS_NETWORK"
                                     : "LOCALIZE_PAGETITLE_STATUS_NETWORK_HISTORY"));
}

// The counterpart of pageTurn for a swipe: the resting offset gives the page, so x = 320 at width
// 320 is page 1. The width test guards the division.
void StatusNetworkViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    const double width = scrollView.frame().width();
    if (width <= 0) return;
    const int page = static_cast<int>(scrollView.contentOffset().x / width);
    detailPageCtrl_->setCurrentPage(page);
    setTitle(CustomUtil::langStr(page == 0 ? "LOCALIZE_PAGETITLE_STATUS_NETWORK"
                                           : "LOCALIZE_PAGETITLE_STATUS_NETWORK_HISTORY"));
}

// The shown mark is stored before the alert appears, so the reminder is not repeated whichever
// button is chosen. Tag 0 lets the shared alert callback tell it from the reset question.
void StatusNetworkViewController::showSetupRemider() {
    if (!offersPlan_ || CustomSetting::isCellularSetupReminderShown()) return;
    CustomSetting::setCellularSetupReminderShown();
    alert_ = ui::AlertView::make(
        CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_ALERT_TITLE"),
        CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_ALERT_CONTENT"),
        std::static_pointer_cast<StatusNetworkViewController>(shared_from_this()),
        CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_ALERT_DENY"),
        {CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_ALERT_ALLOW")});
    alert_->setTag(0);
    alert_->show();
}

// Only asks for confirmation. Nothing is cleared until the callback receives tag 1 with button
// index 1.
void StatusNetworkViewController::resetPressed() {
    alert_ = ui::AlertView::make(
        CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_RESET_ALERT_TITLE"),
        CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_RESET_ALERT_CONTENT"),
        std::static_pointer_cast<StatusNetworkViewController>(shared_from_this()),
        CustomUtil::langStr("LOCALIZE_COMMON_NO"), {CustomUtil::langStr("LOCALIZE_COMMON_YES")});
    alert_->setTag(1);
    alert_->show();
}

// Serves both alerts, told apart by tag. Index 1 is the accepting button in each; any other index
// changes nothing.
void StatusNetworkViewController::alertView_clickedButtonAtIndex(ui::AlertView& alert,
                                                                 long buttonIndex) {
    if (alert.tag() == 1 && buttonIndex == 1) {
        NetworkMonitor::getInstance()->resetCellularSummaryUsage();
        // The held totals are zeroed along with the recorder's, so uploadText and downloadText
        // agree with the labels. The period figures and the gauge are not touched here.
        cellularUpload_ = cellularDownload_ = 0;
        if (uploadValue_) uploadValue_->setText("0 MB");
        if (downloadValue_) downloadValue_->setText("0 MB");
    } else if (alert.tag() == 0 && buttonIndex == 1) {
        showNetworkManagement();
    }
}
