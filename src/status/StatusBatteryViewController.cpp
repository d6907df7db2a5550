/*
 * Shows the battery level and estimated running time in a circle on the upper third of the screen,
 * above a scrolling pane with a charging card and a power-saving card. The views are built once at
 * load, top to bottom, since frames are computed from those placed before them. After that,
 * battery notifications and two timers call the refresh methods, which read the current state
 * afresh and change images, texts and colours. The timers run while the screen is shown. The
 * saving block also redraws the chart when one of its four switches has changed.
 */
#include "status/StatusBatteryViewController.h"

#include <algorithm>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "os/Format.h"
#include "status/ChargeManager.h"
#include "status/StatusScreenSupport.h"
#include "status/views/UsageCircleView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace {

constexpr gfx::Color kGrey240{240 / 255.0, 240 / 255.0, 240 / 255.0, 1};
constexpr gfx::Color kBlue{0.12, 0.47, 0.71, 1};
// Marks a charging line whose step is not reached, where kBlue marks a reached one. It is also
// what the line colour getters answer before the lines exist.
constexpr gfx::Color kLightGrey{0.96, 0.96, 0.96, 1};

// One power-saving button: its name, the advice shown when it is pressed, and its images for a
// switch that is on, one that is off, and the pressed button.
struct SavingSpec {
    const char* titleKey;
    const char* adviceKey;
    const char* on;
    const char* off;
    const char* selected;
};

// The position is the button's tag and its index in the array of states in refreshSavingBlock:
// Wi-Fi, cellular, GPS, Bluetooth. Change the order in both places together.
constexpr std::array<SavingSpec, 4> kSaving{{
    {"LOCALIZE_CHECKLIST_WIFI_TITLE", "LOCALIZE_STATUSBATTERY_SAVING_WIFI", "saving_wifi_open.png",
     "saving_wifi_off.png", "saving_wifi_selected.png"},
    {"LOCALIZE_STATUSNETWORK_CELLULAR_TITLE", "LOCALIZE_STATUSBATTERY_SAVING_CELLULAR",
     "saving_cellular_open.png", "saving_cellular_off.png", "saving_cellular_selected.png"},
    {"LOCALIZE_CHECKLIST_GPS_TITLE", "LOCALIZE_STATUSBATTERY_SAVING_GPS", "saving_gps_open.png",
     "saving_gps_off.png", "saving_gps_selected.png"},
    {"LOCALIZE_BLUETOOTHTEST_TITLE", "LOCALIZE_STATUSBATTERY_SAVING_BLUETOOTH",
     "saving_bluetooth_open.png", "saving_bluetooth_off.png", "saving_bluetooth_selected.png"},
}};

// The smallest share of their font the power-saving names shrink to.
constexpr double kSavingNameSmallest = 0.75;

// Sizes here are shares of the view's width, so a very narrow view could ask for a font near 0; 1
// point is the least. The system font stands in when the named one is not found.
gfx::Font batteryFont(double size) {
    const double points = std::max(size, 1.0);
    return gfx::Font::named("Helvetica", points).value_or(gfx::Font::systemFont(points));
}

}  // namespace

gfx::Color StatusBatteryViewController::line1Colour() const {
    return line1_ ? line1_->backgroundColor().value_or(kLightGrey) : kLightGrey;
}

gfx::Color StatusBatteryViewController::line2Colour() const {
    return line2_ ? line2_->backgroundColor().value_or(kLightGrey) : kLightGrey;
}

// The order matters: the screen size comes first because both blocks are laid out from it, and the
// chart comes before the detail block, which starts at the chart's lower edge.
void StatusBatteryViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::white());
    screenWidth_ = static_cast<float>(status::screenWidth());
    screenHeight_ = static_cast<float>(status::contentHeight());
    // No set of switches gives -1, as the codes run from 0 to 1111. It marks that no state has
    // been seen yet, so the first refresh stores its code without redrawing the chart.
    previousSavingStat_ = -1;
    // Switched on before the blocks are built, because setChargeBlock ends by reading the battery.
    // The same name is passed when viewWillDisappear switches monitoring off.
    hw::Device::current().battery().setMonitoringEnabled(true, "StatusBatteryViewController");
    setChartView();
    setDetailBlock();
    status::drawNavigationBarLine(*this);
    // The observers and timers are kept by the controller, so their callbacks hold it weakly; a
    // strong pointer would keep the screen alive after it is closed.
    std::weak_ptr<StatusBatteryViewController> weak =
        std::static_pointer_cast<StatusBatteryViewController>(shared_from_this());
    auto& center = os::NotificationCenter::defaultCenter();
    levelObserver_ =
        center.addObserver(hw::kBatteryLevelDidChangeNotification, nullptr, [weak](const auto&) {
            if (auto self = weak.lock()) self->updateChart();
        });
    // A change of level redraws the chart, a change of state the charging card. The card's
    // remaining time is otherwise brought up to date by the 30 s timer.
    stateObserver_ =
        center.addObserver(hw::kBatteryStateDidChangeNotification, nullptr, [weak](const auto&) {
            if (auto self = weak.lock()) self->refreshChargingBlock();
        });
}

void StatusBatteryViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    setTitle(CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS_BATTERY"));
    // Both blocks are refreshed before the screen is visible, so it does not open with the state
    // of an earlier visit. The chart follows in viewDidAppear.
    refreshChargingBlock();
    refreshSavingBlock();
    status::drawNavigationBarLine(*this);
    status::setFloatingTabBarHidden(*this, true);
}

void StatusBatteryViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    status::recordScreen(*this, "StatusBattery");
    view()->setBackgroundColor(kGrey240);
    updateChart();
    std::weak_ptr<StatusBatteryViewController> weak =
        std::static_pointer_cast<StatusBatteryViewController>(shared_from_this());
    // The card shows whole minutes, so a tick each half minute keeps the figure close enough.
    chargingTimer_ = os::Timer::repeating(30.0, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->refreshChargingBlock();
    });
    // A switch changed elsewhere shows on its button within about two seconds. The code kept in
    // previousSavingStat_ stops these frequent ticks from redrawing the chart when nothing
    // changed.
    savingTimer_ = os::Timer::repeating(2.0, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->refreshSavingBlock();
    });
    DBHelper::getInstance().cleanSQLLog();
}

void StatusBatteryViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // True when the screen is leaving its parent for good, not when another screen covers it. In
    // the second case the tab bar stays hidden and battery monitoring goes on, ready for the
    // return.
    if (isMovingFromParentViewController()) {
        status::setFloatingTabBarHidden(*this, false);
        hw::Device::current().battery().setMonitoringEnabled(false, "StatusBatteryViewController");
    }
}

void StatusBatteryViewController::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    // Both timers stop whenever the screen is out of sight, covered or closed; viewDidAppear makes
    // new ones.
    chargingTimer_.reset();
    savingTimer_.reset();
}

void StatusBatteryViewController::setChartView() {
    usageChart_ = UsageCircleView::initWithFrame_IsNeedPrefix(
        gfx::Rect(0, 0, screenWidth_, screenHeight_ / 3), false);
    usageChart_->setLineColor({0.6, 0.98, 0.44, 1});
    usageChart_->setValueSuffix("%");
    view()->addSubview(usageChart_);
}

void StatusBatteryViewController::updateChart() {
    // Counts the calls, including one that finds no chart to draw on.
    ++estimateRefreshes_;
    if (!usageChart_) return;
    const float level = hw::Device::current().battery().level();
    int minutes = ChargeManager::getInstance()->getEstRunningTime();
    float percent = level * 100;
    // A negative level means the level is unknown. The chart then shows a full circle and 680
    // minutes, 11 h 20 min, in place of the manager's estimate.
    if (level < 0) {
        percent = 100;
        minutes = 680;
    }
    // A negative estimate is shown as 0 h 0 min. Otherwise 125 minutes are split into 2 and 5 for
    // the text.
    minutes = std::max(0, minutes);
    usageChart_->setProgressValue_Valuestring_SubValuestring(
        percent, os::format("%.0f", percent),
        os::format(CustomUtil::langStr("LOCALIZE_STATUSBATTERY_REMAIN"), minutes / 60,
                   minutes % 60));
}

// Puts the pane below the chart on the remaining two thirds. The outer scroll view's content is as
// large as its frame, so the vertical scrolling is done by the one setChargeBlock puts inside it.
void StatusBatteryViewController::setDetailBlock() {
    const double W = screenWidth_, H = screenHeight_;
    detailView_ = std::make_shared<ui::View>(
        gfx::Rect(0, usageChart_ ? usageChart_->frame().maxY() : 0, W, 2 * H / 3));
    detailView_->setBackgroundColor(kGrey240);
    view()->addSubview(detailView_);
    detailScroll_ = std::make_shared<ui::ScrollView>(gfx::Rect(0, 0, W, 2 * H / 3));
    detailScroll_->setContentSize({W, 2 * H / 3});
    detailScroll_->setPagingEnabled(true);
    detailScroll_->setBounces(false);
    detailScroll_->setShowsHorizontalScrollIndicator(false);
    detailScroll_->setShowsVerticalScrollIndicator(false);
    detailScroll_->setScrollsToTop(false);
    // shared_from_this needs a shared_ptr that already owns the controller, so this set-up cannot
    // be moved into a constructor.
    detailScroll_->setDelegate(
        std::static_pointer_cast<StatusBatteryViewController>(shared_from_this()));
    detailView_->addSubview(detailScroll_);
    // Called once detailScroll_ has its frame, from which the whole layout is measured.
    setChargeBlock();
    view()->bringSubviewToFront(detailView_.get());
}

void StatusBatteryViewController::setChargeBlock() {
    const double a = detailScroll_->frame().width();
    const double c = detailScroll_->frame().height();
    // Everything scales with the width: s is the margin, q the side of a step image, m the left
    // edge of the centred image, t the height of a text row and k the side of a button. For a
    // width of 320 they are 8, 70, 125, 30 and about 53.3.
    const double s = a / 40, q = 0.21875 * a, m = (a - q) / 2, t = 0.09375 * a, k = a / 6;

    detailChargeScroll_ = std::make_shared<ui::ScrollView>(gfx::Rect(0, 0, a, c));
    detailChargeScroll_->setContentSize({a, c});

    // Starts with no height, as the message that ends the card is not placed yet. Title, images
    // and message are siblings of the card, not children; it must be added before them or it would
    // cover them.
    detailChargeView1_ = std::make_shared<ui::View>(gfx::Rect(0.08 * a, a / 10, 0.84 * a, 0));
    detailChargeView1_->setBackgroundColor(gfx::Color::white());
    detailChargeView1_->layer().setCornerRadius(10);
    detailChargeView1_->setClipsToBounds(true);
    // The card scrolls with what it holds.
    detailChargeScroll_->addSubview(detailChargeView1_);
    detailScroll_->addSubview(detailChargeScroll_);

    detailChargeTitleLabel_ =
        std::make_shared<ui::Label>(gfx::Rect(0.125 * a, a / 10 + 3, 0.9 * a, t));
    detailChargeTitleLabel_->setText(CustomUtil::langStr("LOCALIZE_STATUSBATTERY_CHARGE_TITLE"));
    detailChargeTitleLabel_->setFont(batteryFont(0.5 * t));
    detailChargeScroll_->addSubview(detailChargeTitleLabel_);

    const double y0 = detailChargeTitleLabel_->frame().maxY() + s;
    // At a width of 320 the three images start at 41, 125 and 209, which leaves gaps of 14 between
    // them.
    fastImg_ = std::make_shared<ui::ImageView>(gfx::Rect(m - 1.2 * q, y0, q, q));
    trickleImg_ = std::make_shared<ui::ImageView>(gfx::Rect(m, y0, q, q));
    finishImg_ = std::make_shared<ui::ImageView>(gfx::Rect(m + 1.2 * q, y0, q, q));
    // The lines are longer than the gaps they bridge: at a width of 320 the first runs from 72.5
    // to 142.5 across a gap from 111 to 125. The images are added after the lines, so their ends
    // lie beneath the images.
    line1_ = std::make_shared<ui::View>(gfx::Rect(m - 0.75 * q, y0 + q / 2 - 1, q, 3));
    line2_ = std::make_shared<ui::View>(gfx::Rect(m + 0.75 * q, y0 + q / 2 - 1, q, 3));
    for (const auto& line : {line1_, line2_}) {
        line->setBackgroundColor(kLightGrey);
        detailChargeScroll_->addSubview(line);
    }
    for (const auto& image : {fastImg_, trickleImg_, finishImg_}) {
        image->setContentMode(ui::ContentMode::ScaleAspectFit);
        detailChargeScroll_->addSubview(image);
    }
    // Lies exactly over the first step's image, with a white ground of its own;
    // refreshChargingBlock moves it back to that frame.
    detailChargeAnimationImg_ = std::make_shared<ui::ImageView>(fastImg_->frame());
    detailChargeAnimationImg_->setBackgroundColor(gfx::Color::white());
    detailChargeAnimationImg_->setContentMode(ui::ContentMode::ScaleAspectFit);
    detailChargeScroll_->addSubview(detailChargeAnimationImg_);

    auto separator = std::make_shared<ui::View>(gfx::Rect(0.08 * a, y0 + q + s, 0.84 * a, 1));
    separator->setBackgroundColor(kGrey240);
    detailChargeScroll_->addSubview(separator);

    detailChargeMsgLabel_ =
        std::make_shared<ui::Label>(gfx::Rect(0.08 * a, y0 + q + 2.5 * s, 0.84 * a, t));
    detailChargeMsgLabel_->setFont(batteryFont(0.45 * t));
    detailChargeMsgLabel_->setTextAlignment(gfx::TextAlignment::Center);
    detailChargeMsgLabel_->setAdjustsFontSizeToFitWidth(true);
    detailChargeScroll_->addSubview(detailChargeMsgLabel_);
    // Now that the message has its place, the card is stretched to end one margin below it. Its
    // height is that lower edge minus the card's top, a / 10.
    detailChargeView1_->setFrame(
        {0.08 * a, a / 10, 0.84 * a, detailChargeMsgLabel_->frame().maxY() + s - a / 10});

    detailInnerLine_ = std::make_shared<ui::View>(
        gfx::Rect(0.025 * a, detailChargeView1_->frame().maxY() + s, 0.95 * a, 2));
    detailInnerLine_->setBackgroundColor(kGrey240);
    detailChargeScroll_->addSubview(detailInnerLine_);

    // Made here because the card's top and the buttons are measured from it, but added to the
    // scroll view later, after the card, which would otherwise cover it.
    detailSavingTitleLabel_ = std::make_shared<ui::Label>(
        gfx::Rect(0.125 * a, detailInnerLine_->frame().maxY() + 10 + 3 + s, 0.9 * a, t));
    detailSavingTitleLabel_->setText(CustomUtil::langStr("LOCALIZE_STATUSBATTERY_SAVING_TITLE"));
    detailSavingTitleLabel_->setFont(batteryFont(0.5 * t));

    const double y1 = detailSavingTitleLabel_->frame().maxY() + s;
    // Four buttons spread over the card with equal gaps.
    const double gap = (0.74 * a - 4 * k) / 3;
    std::weak_ptr<StatusBatteryViewController> weak =
        std::static_pointer_cast<StatusBatteryViewController>(shared_from_this());
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto button = ui::Button::make();
        // The row runs from 0.13 to 0.87 of the width. At a width of 320 the gap is about 7.8, so
        // the buttons start at 41.6, 102.8 and so on.
        button->setFrame({0.13 * a + static_cast<double>(i) * (k + gap), y1, k, k});
        // savingPressed reads the tag back as the index of the advice in kSaving.
        button->setTag(static_cast<int>(i));
        button->setImage(gfx::Image::named(kSaving[i].selected), ui::ControlState::Selected);
        button->setAccessibilityLabel(CustomUtil::langStr(kSaving[i].titleKey));
        button->addAction(
            [weak](ui::Control& sender, const ui::Event*) {
                if (auto self = weak.lock()) self->savingPressed(static_cast<ui::Button&>(sender));
            },
            ui::ControlEvent::TouchUpInside);
        buttons_[i] = button;
        // Half a gap wider than the button on both sides, so neighbouring names meet without
        // overlapping.
        auto label = std::make_shared<ui::Label>(
            gfx::Rect(button->frame().origin.x - gap / 2, button->frame().maxY() + s, k + gap, 20));
        label->setText(CustomUtil::langStr(kSaving[i].titleKey));
        label->setFont(batteryFont(0.22 * k));
        // A name too long for its place ("Сотовая связь") goes on to a second line between its
        // words; only a single word too wide shrinks, and not below a legible size. A name
        // without spaces is one word, also in a script that may break between any two letters
        // ("モバイル通信"): it keeps to one line.
        const bool oneWord = label->text().find(' ') == std::string::npos;
        label->setLineBreakMode(oneWord ? gfx::LineBreakMode::TruncateTail
                                        : gfx::LineBreakMode::WordWrap);
        CustomSetting::setLabel_withLines_alignment(*label, oneWord ? 1 : 2,
                                                    gfx::TextAlignment::Center);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(kSavingNameSmallest);
        buttonLabels_[i] = label;
    }
    // Names can take one line or two, so the lowest edge of the four decides where the advice
    // starts.
    double namesBottom = 0;
    for (const auto& label : buttonLabels_)
        namesBottom = std::max(namesBottom, label->frame().maxY());
    const double cardTop = detailSavingTitleLabel_->frame().origin.y;
    // Until a button is pressed, the card is one and a half times as high as the stretch from the
    // title's top to the buttons' lower edge. savingPressed then fits it to the advice.
    detailChargeView2_ = std::make_shared<ui::View>(
        gfx::Rect(0.08 * a, cardTop, 0.84 * a, 1.5 * (buttons_[3]->frame().maxY() - cardTop)));
    detailChargeView2_->setBackgroundColor(gfx::Color::white());
    detailChargeView2_->layer().setCornerRadius(10);
    detailChargeView2_->setClipsToBounds(true);
    // The card goes in ahead of the title, buttons and names, so that it is drawn behind them and
    // does not take their touches.
    detailChargeScroll_->addSubview(detailChargeView2_);
    detailChargeScroll_->addSubview(detailSavingTitleLabel_);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        detailChargeScroll_->addSubview(buttons_[i]);
        detailChargeScroll_->addSubview(buttonLabels_[i]);
    }

    detailSavingMsgLabel_ =
        std::make_shared<ui::Label>(gfx::Rect(0.13 * a, namesBottom + s, 0.74 * a, 2.5 * t));
    detailSavingMsgLabel_->setFont(batteryFont(0.4 * t));
    detailSavingMsgLabel_->setNumberOfLines(3);
    detailSavingMsgLabel_->setAdjustsFontSizeToFitWidth(true);
    detailChargeScroll_->addSubview(detailSavingMsgLabel_);
    detailMsgLineView_ = std::make_shared<ui::View>(
        gfx::Rect(0.08 * a, detailSavingMsgLabel_->frame().origin.y, 0.84 * a, 1));
    detailMsgLineView_->setBackgroundColor(kGrey240);
    // There is no advice to separate from the buttons yet; the first press shows the line.
    detailMsgLineView_->setHidden(true);
    detailChargeScroll_->addSubview(detailMsgLineView_);
    // The content is at least as high as the pane. Room for the advice is counted from the start,
    // so it can be scrolled to as soon as a press fills it in.
    detailChargeScroll_->setContentSize(
        {a, std::max(c, detailSavingMsgLabel_->frame().maxY() + s)});
    refreshChargingBlock();
}

void StatusBatteryViewController::refreshChargingBlock() {
    // The message label stands for the whole charging card: until setChargeBlock has built it
    // there is nothing to refresh.
    if (!detailChargeMsgLabel_) return;
    const int t = ChargeManager::getInstance()->getEstChargeTime();
    const auto& battery = hw::Device::current().battery();
    const float level = battery.level();
    detailChargeAnimationImg_->setFrame(fastImg_->frame());
    fastImg_->setImage(gfx::Image::named("charge_step_fast_done.png"));
    detailChargeAnimationImg_->setImage(gfx::Image::named("charge_step_fast_done.png"));
    std::string message;
    gfx::Color first = kLightGrey, second = kLightGrey;
    // Completeness is tested before the plug, so a battery at 100 % still reads as complete when
    // it has just been unplugged. The cast rounds down, so 99.5 % is not yet full.
    if (t == 0 || static_cast<int>(level * 100) == 100) {
        message = CustomUtil::langStr("LOCALIZE_STATUSBATTERY_CHARGE_COMPLETE");
        trickleImage_ = "charge_step_trickle_done.png";
        finishImage_ = "charge_step_complete_done.png";
        first = second = kBlue;
    } else if (battery.state() == hw::BatteryState::Unplugged) {
        // Running on battery: both lines keep the light grey set above.
        message = CustomUtil::langStr("LOCALIZE_STATUSBATTERY_CHARGE_DISCHARGE");
        trickleImage_ = "charge_step_trickle.png";
        finishImage_ = "charge_step_complete.png";
    } else {
        // The remaining states show the time left, with 95 minutes split into 1 and 35. The first
        // line turns blue and the second stays grey, as the last step is still ahead.
        message =
            os::format(CustomUtil::langStr("LOCALIZE_STATUSBATTERY_CHARGE_REMAIN"), t / 60, t % 60);
        trickleImage_ = "charge_step_trickle_done.png";
        finishImage_ = "charge_step_complete.png";
        first = kBlue;
    }
    detailChargeMsgLabel_->setText(message);
    trickleImg_->setImage(gfx::Image::named(trickleImage_));
    finishImg_->setImage(gfx::Image::named(finishImage_));
    line1_->setBackgroundColor(first);
    line2_->setBackgroundColor(second);
}

void StatusBatteryViewController::refreshSavingBlock() {
    // Covers a refresh that comes before the buttons are made; they are filled in one loop, so the
    // first one answers for all four.
    if (!buttons_[0]) return;
    auto manager = ChargeManager::getInstance();
    const bool wifi = CustomSetting::isUsingWiFi();
    // Cellular counts as on only while Wi-Fi is not in use, so these two buttons are never lit
    // together.
    const std::array<bool, 4> on{wifi, !wifi && manager->isWWANEnabled(), manager->isGPSEnabled(),
                                 manager->isBTEnabled()};
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setImage(gfx::Image::named(on[i] ? kSaving[i].on : kSaving[i].off));
        // A button whose switch is off cannot be pressed, so advice is offered for what is on now.
        buttons_[i]->setEnabled(on[i]);
    }
    // One decimal digit per switch, so different sets cannot share a code: Wi-Fi and GPS on with
    // the other two off give 1010.
    const int code = 1000 * on[0] + 100 * on[1] + 10 * on[2] + on[3];
    if (code != previousSavingStat_) {
        // The chart is redrawn when a known state has changed, but not on the first refresh, where
        // -1 says there is nothing to compare with.
        if (previousSavingStat_ != -1) updateChart();
        previousSavingStat_ = code;
    }
}

void StatusBatteryViewController::savingPressed(ui::Button& sender) {
    detailMsgLineView_->setHidden(false);
    // Selecting by identity clears the other three in the same pass, so one button at most is
    // selected.
    for (const auto& button : buttons_) button->setSelected(button.get() == &sender);
    const int tag = sender.tag();
    // The tag is checked before it serves as an index; a button with another tag would leave the
    // advice text as it was.
    if (tag >= 0 && tag < static_cast<int>(kSaving.size()))
        detailSavingMsgLabel_->setText(
            CustomUtil::langStr(kSaving[static_cast<size_t>(tag)].adviceKey));
    // Top edge, left edge and width stay; the height becomes the distance from the card's top to
    // 10 points below the advice. It is computed from the edges, not added to the old height, so
    // repeated presses do not make the card grow.
    const gfx::Rect card = detailChargeView2_->frame();
    detailChargeView2_->setFrame({card.origin.x, card.origin.y, card.width(),
                                  detailSavingMsgLabel_->frame().maxY() + 10 - card.origin.y});
}
