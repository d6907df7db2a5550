/*
 * Holds the static helpers that the kiosk screens build on: registration with the storyboard, the
 * way out, measures for the top of the screen, and the tab bar with its buttons and text. A screen
 * makes its bar with makeTabBar, fills it through addTabButton and gets each press back as the
 * button itself, told apart by its tag. The class keeps no state; the exam mode that leave
 * restores lives in CustomSetting.
 */
#include "flows/kiosk/KioskFlow.h"

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/kiosk/ATMQRCodeViewController.h"
#include "flows/kiosk/CheckNewViewControllerForATM.h"
#include "flows/kiosk/SimCheckViewController.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "gfx/Text.h"
#include "os/Format.h"
#include "partner/MCWebViewController.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/Storyboard.h"
#include "ui/View.h"
#include "ui/ViewController.h"

void KioskFlow::registerInStoryboard() {
    const std::string board = MCWebViewController::kKioskStoryboard;
    ui::Storyboard::registerClass<CheckNewViewControllerForATM>(
        board, MCWebViewController::kKioskCheckIdentifier);
    ui::Storyboard::registerClass<SimCheckViewController>(board,
                                                          MCWebViewController::kSimCheckIdentifier);
    ui::Storyboard::registerClass<ATMQRCodeViewController>(board, "ATMQRCodeViewController");
}

void KioskFlow::restoreExamMode() {
    auto& settings = CustomSetting::sharedInstance();
    settings.setExamMode(settings.lastExamMode());
}

void KioskFlow::leave(ui::ViewController& screen) {
    // The presenter of the kiosk's navigation controller dismisses it, with whatever the kiosk
    // screens presented over it.
    ui::ViewController* held = screen.navigationController();
    // A screen outside a navigation controller stands for itself in the search for a presenter.
    if (!held) held = &screen;
    auto presenter = held->presentingViewController();
    // With no presenter there is nothing to dismiss and no completion to wait for, so the mode is
    // restored at once.
    if (!presenter) {
        restoreExamMode();
        return;
    }
    // Restored in the completion, so that the kiosk screens don't meet another exam mode while
    // they are still sliding away.
    presenter->dismissViewControllerAnimated(true, [] { restoreExamMode(); });
}

int KioskFlow::topCenterBlank() {
    const std::string model = CustomUtil::getMachRawName();
    // Either kind of cut-out is enough; 0 comes back only when the model has neither.
    if (!iDeviceUtil::isHardware_supported(DeviceHardwareKind::Notch, model) &&
        !iDeviceUtil::isHardware_supported(DeviceHardwareKind::DynamicIsland, model))
        return 0;
    return static_cast<int>(iDeviceUtil::getTopCenterBlankSizeForMach(model).height);
}

int KioskFlow::stepBarTop() {
    // A blank of 0 means there is no cut-out, and the status bar height is used instead.
    if (const int blank = topCenterBlank(); blank > 0) return blank;
    return static_cast<int>(ui::Screen::main().statusBarHeight());
}

std::shared_ptr<ui::View> KioskFlow::makeTabBar(const gfx::Rect& screen) {
    // Placed from the screen's height alone: on a height of 667 the bar starts at 575.
    auto bar = std::make_shared<ui::View>(
        gfx::Rect(0, screen.height() - kTabBarHeight, screen.width(), kTabBarHeight));
    bar->setBackgroundColor(gfx::Color::rgb255(246, 246, 246));
    return bar;
}

std::shared_ptr<ui::Button> KioskFlow::addTabButton(ui::View& tabBar, int slot, int titleIndex,
                                                    int imageIndex,
                                                    std::function<void(ui::Button&)> pressed) {
    // A third of the bar whatever the number of buttons added, so slots run from 0 to 2. On a
    // width of 375 each is 125 wide and slot 2 starts at 250.
    const double width = tabBar.bounds().width() / 3;
    auto button =
        std::make_shared<ui::Button>(gfx::Rect(width * slot, 0, width, tabBar.bounds().height()));
    // The index follows a fixed 0 in the key, so index 3 gives a key ending in _03. Title and
    // picture have separate indexes because a screen may pair them differently.
    button->setTitle(CustomUtil::langStr(os::format(kTabTitleFormat, titleIndex)));
    button->setImage(gfx::Image::named(os::format(kTabImageFormat, imageIndex)));
    button->setTitleColor(gfx::Color::black());
    button->titleLabel()->setFont(gfx::Font::systemFont(14));
    button->titleLabel()->setTextAlignment(gfx::TextAlignment::Center);
    // A long title (Russian, on the narrow iPod) shrinks to its third of the bar, whole.
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->titleLabel()->setMinimumScaleFactor(0.5);
    button->setTag(slot);
    // The button keeps its own copy of the callback, so callers can pass the same one to several
    // tabs.
    button->addAction(
        [pressed = std::move(pressed)](ui::Control& control, const ui::Event*) {
            if (auto* b = dynamic_cast<ui::Button*>(&control)) pressed(*b);
        },
        ui::ControlEvent::TouchUpInside);
    tabBar.addSubview(button);
    // Measured in place: the picture's size comes from a layout inside the bar.
    CustomUtil::adjustButtonImageViewUPTitleDownWithButton_withSpace(*button, -30);
    return button;
}

void KioskFlow::setTabButtonEnabled(ui::Button& button, bool enabled) {
    // The colour is set here as well as the state, so go through this method and not setEnabled
    // alone, or the title keeps its old colour.
    button.setEnabled(enabled);
    button.setTitleColor(enabled ? gfx::Color::black() : kLineGrey);
}

std::shared_ptr<ui::Label> KioskFlow::makeBodyText(const gfx::Rect& frame, const std::string& key,
                                                   double fontSize, double lineSpacing) {
    auto label = std::make_shared<ui::Label>(frame);
    gfx::ParagraphStyle style;
    style.alignment = gfx::TextAlignment::Left;
    style.lineSpacing = lineSpacing;
    gfx::TextAttributes attributes;
    attributes.font = gfx::Font::systemFont(CustomSetting::scaledSizeOf(fontSize));
    attributes.paragraphStyle = style;
    label->setAttributedText(gfx::AttributedString(CustomUtil::langStr(key), attributes));
    label->setTextAlignment(gfx::TextAlignment::Left);
    // 0 lifts the limit on lines. The frame is taken as given, so a caller that doesn't know the
    // height has to measure the label and set it afterwards.
    label->setNumberOfLines(0);
    return label;
}
