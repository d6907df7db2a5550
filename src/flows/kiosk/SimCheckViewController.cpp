/*
 * Shows the kiosk step that asks for the SIM card to be taken out and holds the next tab back
 * until it is gone. viewDidLoad builds the screen and starts a timer that looks for the card once
 * a second and sets the tab accordingly. Models that take no card get another text and an open tab
 * from the start. The first tab leaves the kiosk, and the next one pushes the QR code screen.
 */
#include "flows/kiosk/SimCheckViewController.h"

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/kiosk/ATMQRCodeViewController.h"
#include "flows/kiosk/KioskFlow.h"
#include "gfx/Font.h"
#include "gfx/Text.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/View.h"

void SimCheckViewController::viewDidLoad() {
    view()->setBackgroundColor(gfx::Color::white());
    initUI();
    std::weak_ptr<SimCheckViewController> weak =
        std::static_pointer_cast<SimCheckViewController>(shared_from_this());
    // The controller owns the timer, so the callback holds it weakly to avoid a cycle. The first
    // check comes a second after loading; until then the state set by initUI stands.
    timer_ = os::Timer::repeating(1.0, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->checkSIMTimer();
    });
}

void SimCheckViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // Drops the timer, so that the card isn't looked for once the step goes out of view.
    timer_.reset();
}

void SimCheckViewController::initUI() {
    screenBounds_ = ui::Screen::main().bounds();
    const double W = screenBounds_.width(), H = screenBounds_.height();
    // Below the cut-out, or below the status bar on a model without one.
    const double top = KioskFlow::stepBarTop();

    navigationBarView_ = std::make_shared<ui::View>(gfx::Rect(0, top, W, 50));
    view()->addSubview(navigationBarView_);
    auto line = std::make_shared<ui::View>(gfx::Rect(0, top + 50, W, 1));
    line->setBackgroundColor(KioskFlow::kLineGrey);
    view()->addSubview(line);
    // Takes the middle 60 percent of the bar: on a width of 375 it runs from 75 to 300.
    auto title = std::make_shared<ui::Label>(gfx::Rect(0.2 * W, 0, 0.6 * W, 50));
    title->setText("移除SIM卡");
    title->setTextColor(gfx::Color::black());
    title->setFont(gfx::Font::boldSystemFont(CustomSetting::scaledSizeOf(14)));
    title->setTextAlignment(gfx::TextAlignment::Center);
    navigationBarView_->addSubview(title);

    bottomView_ = KioskFlow::makeTabBar(screenBounds_);
    std::weak_ptr<SimCheckViewController> weak =
        std::static_pointer_cast<SimCheckViewController>(shared_from_this());
    auto pressed = [weak](ui::Button& button) {
        if (auto self = weak.lock()) self->btnPressed(button);
    };
    // Slots 0 and 2 are used and the middle one stays empty. The slots are also the tags
    // btnPressed looks at.
    KioskFlow::addTabButton(*bottomView_, 0, 0, 0, pressed);
    // The next tab is titled by the fourth title and pictured by the third picture.
    finishBtn_ = KioskFlow::addTabButton(*bottomView_, 2, 3, 2, pressed);

    const double contentTop = top + 51;
    // Fills the space between the line and the tab bar. With the step bar at 20 on a height of
    // 667, it starts at 71 and is 667 - 92 - 71 = 504 high.
    auto content = std::make_shared<ui::View>(
        gfx::Rect(0, contentTop, W, H - KioskFlow::kTabBarHeight - contentTop));
    content->setBackgroundColor(gfx::Color::white());
    view()->addSubview(content);
    const double inset = 0.07 * W;
    // The same margin on all four sides: 26.25 on a width of 375, which leaves a width of 322.5.
    const gfx::Rect picture(inset, inset, W - 2 * inset, content->bounds().height() - 2 * inset);
    QRcodeImageView_ = std::make_shared<ui::ImageView>(picture);
    QRcodeImageView_->setImage(gfx::Image::named("img_remove_sim_card_phone.png"));
    QRcodeImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    content->addSubview(QRcodeImageView_);

    // A model without the cellular radio (a Wi-Fi tablet, an iPod) has no card to take out: the
    // step says so in place of the request and the picture of a card taken out, and its next tab
    // works from the start.
    const bool takesSIM = modelTakesSIMCard();
    QRcodeImageView_->setHidden(!takesSIM);
    // Built with height 0 and measured below, because the height depends on how the translated
    // text wraps at this width.
    auto text = KioskFlow::makeBodyText(gfx::Rect(inset, inset, picture.width(), 0),
                                        takesSIM ? "LOCALIZE_ATM_RECYCLE_SIM_CHECK_CONTENT"
                                                 : "LOCALIZE_ATM_RECYCLE_SIM_CHECK_NO_SIM",
                                        12, 5);
    const auto fits = text->sizeThatFits({picture.width(), picture.height()});
    text->setFrame({inset, inset, picture.width(), fits.height});
    // Added after the picture, so the text lies over it where the two meet.
    content->addSubview(text);
    // Set only on models without a card, and so null on the others.
    if (!takesSIM) noSIMText_ = text;

    view()->addSubview(bottomView_);
    // On a model that takes a card the tab starts disabled, and the first tick of the timer
    // decides.
    setButtonEnabled(!takesSIM);
}

// Tells whether the model has a cellular radio, not whether a card is in it; checkSIMTimer looks
// for the card itself.
bool SimCheckViewController::modelTakesSIMCard() {
    return iDeviceUtil::isHardware_supported(DeviceHardwareKind::Cellular,
                                             CustomUtil::getMachRawName());
}

void SimCheckViewController::checkSIMTimer() {
    // Works in both directions: a card put back in disables the tab again at the next tick.
    setButtonEnabled(!CustomUtil::checkSIMCard());
}

void SimCheckViewController::setButtonEnabled(bool enabled) {
    if (finishBtn_) KioskFlow::setTabButtonEnabled(*finishBtn_, enabled);
}

void SimCheckViewController::btnPressed(ui::Button& sender) {
    // Only tags 0 and 2 exist here, so whatever isn't 0 is the next tab.
    if (sender.tag() == 0) {
        KioskFlow::leave(*this);
        return;
    }
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<ATMQRCodeViewController>(), true);
}
