/*
 * Draws the sensor's button with a hand moving to it, then asks the biometrics context for a
 * fingerprint and turns the reply into a pass, a failure or a notice. checkTouchID() runs half a
 * second after the start and again on a return to the foreground; its replies hop to the main
 * queue and count only if no newer evaluation has begun. The notices share showNotice(), which
 * also restarts or stops the countdown, and their buttons lead to Settings, to another check or
 * out of the test. Callbacks hold the controller weakly, so a pending one does not keep it alive.
 */
#include "hwtests/biometrics/TouchIDTestViewController.h"

#include "biometrics/AuthenticationContext.h"
#include "biometrics/Biometry.h"
#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "os/Queue.h"
#include "ui/AlertController.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

TouchIDTestViewController::TouchIDTestViewController() = default;

TouchIDTestViewController::~TouchIDTestViewController() {
    // Covers a controller destroyed without stopTest(); after stopTest() the same context is
    // simply invalidated a second time.
    if (myContext_) myContext_->invalidate();
}

// Wraps f for callbacks that the timer, the alerts and the notification centre keep. The weak
// pointer avoids an ownership cycle through alertController_, and a callback that outlives the
// controller does nothing. shared_from_this() needs an existing shared owner, so this must not be
// called from the constructor. The body stands here rather than in the header, so only this file
// can use the template.
template <typename F>
std::function<void()> TouchIDTestViewController::onSelf(F f) {
    std::weak_ptr<TouchIDTestViewController> weak =
        std::static_pointer_cast<TouchIDTestViewController>(shared_from_this());
    return [weak, f] {
        if (auto self = weak.lock()) f(*self);
    };
}

void TouchIDTestViewController::initString() {
    setupString({});
}

void TouchIDTestViewController::drawPicture() {
    setupObjects();
}

void TouchIDTestViewController::beginTest() {
    // A person sent to Settings comes back through this notification, which starts the next check.
    // The observer lasts as long as the token, which stopTest() resets.
    foregroundToken_ = os::NotificationCenter::defaultCenter().addObserver(
        ui::kApplicationWillEnterForegroundNotification, nullptr,
        [run = onSelf([](TouchIDTestViewController& s) { s.applicationWillEnterForeground(); })](
            const os::Notification&) { run(); });
    firstCheck_ = os::Timer::once(0.5, [run = onSelf([](TouchIDTestViewController& s) {
                                            s.checkTouchID();
                                        })](os::Timer&) { run(); });
}

bool TouchIDTestViewController::sensorInHomeButton() {
    // A model without a home button (an iPad Air) has its sensor in the top button.
    return iDeviceUtil::isHardware_supported(DeviceHardwareKind::HomeButton,
                                             CustomUtil::getMachRawName());
}

// One key serves both the label on the screen and the system's prompt, so the two name the same
// button.
const char* TouchIDTestViewController::reasonKey() {
    return sensorInHomeButton() ? "LOCALIZE_TOUCHID_REASON" : "LOCALIZE_TOUCHID_REASON_TOP_BUTTON";
}

void TouchIDTestViewController::setupObjects() {
    const double w = viewWidth_, h = viewHeight_;
    auto container = std::make_shared<ui::View>();
    view()->addSubview(container);
    infoLabel_ = std::make_shared<ui::Label>(gfx::Rect{0.1 * w, 0, w - 0.2 * w, 10});
    infoLabel_->setFont(gfx::Font::systemFont(CustomSetting::scaledSizeOf(20)));
    infoLabel_->setText(CustomUtil::langStr(reasonKey()));
    CustomSetting::setLabel_withLines_alignment(*infoLabel_, 0, gfx::TextAlignment::Center);
    container->addSubview(infoLabel_);
    // The unit for the drawn button and tablet: at a width of 368 it is 0.8 * 368 / 4.6 = 64
    // points, the diameter of the round home button.
    const double f = 0.8 * w / 4.6;
    const double top = infoLabel_->frame().maxY() + 40;
    const gfx::Color outline{0.33, 0.33, 0.33, 1};
    if (sensorInHomeButton()) {
        homeButtonView_ = std::make_shared<ui::View>(gfx::Rect{w / 2 - f / 2, top, f, f});
        homeButtonView_->layer().setCornerRadius(f / 2);
    } else {
        // The top button, a pill on the top edge of the tablet near its right corner, where the
        // text sends the finger; the tablet's outline is drawn behind the hand.
        const double bw = 1.5 * f, bh = 0.45 * f;
        homeButtonView_ = std::make_shared<ui::View>(gfx::Rect{w / 2 - bw / 2, top, bw, bh});
        homeButtonView_->layer().setCornerRadius(bh / 2);
        // The outline starts 2 points above the button's lower edge, so the two borders overlap.
        // It ends 0.9 f right of the middle and the button 0.75 f, which leaves the button 0.15 f
        // inside the tablet's right edge. The height stays 0 until the hand has been placed.
        tabletView_ =
            std::make_shared<ui::View>(gfx::Rect{w / 2 - 2.6 * f, top + bh - 2, 3.5 * f, 0});
        tabletView_->layer().setCornerRadius(0.3 * f);
        tabletView_->layer().setBorderColor(outline);
        tabletView_->layer().setBorderWidth(4);
        container->addSubview(tabletView_);
    }
    homeButtonView_->setBackgroundColor(gfx::Color::white());
    homeButtonView_->layer().setBorderColor(outline);
    homeButtonView_->layer().setBorderWidth(5);
    container->addSubview(homeButtonView_);
    gfx::Color tint = CustomSetting::customColor(14);
    tint.a = 0.8;
    handImageView_ = std::make_shared<ui::ImageView>(gfx::Rect{10, top, 0.8 * w, 0.8 * w});
    handImageView_->setImage(gfx::Image::named("checkup_touchid_hand.png")
                                 .withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    handImageView_->setTintColor(tint);
    handImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    // The view's centre now means this point of the picture instead of its middle. At a width of
    // 368 the picture is 294.4 points wide, so the point lies about 110 across and 36 down, and it
    // is this point that the animation brings onto the button's centre.
    handImageView_->layer().setAnchorPoint({0.374, 0.122});
    const gfx::Point button = homeButtonView_->center();
    handImageView_->setCenter({button.x, button.y + 60});
    container->addSubview(handImageView_);
    startHandAnimationWithShift(60);
    const double c = handImageView_->frame().maxY();
    // The tablet's height depends on where the hand ends, so it can only be set here. Nine tenths
    // of the distance lets the hand reach out below the outline.
    if (tabletView_) {
        auto frame = tabletView_->frame();
        frame.size.height = 0.9 * (c - frame.y());
        tabletView_->setFrame(frame);
    }
    // The hand's lower edge is taken as the content's height and centred: with h = 800 and c = 500
    // the container starts at 150.
    container->setFrame({0, (h - c) / 2, w, c});
}

void TouchIDTestViewController::startHandAnimationWithShift(double shift) {
    // On the button for a moment, then `shift` points down, again and again.
    const gfx::Point button = homeButtonView_->center();
    // Of the 2.5 seconds, the first 1.0 moves the hand up to the button, 0.5 rests there and the
    // last 1.0 moves it back. The first and last values are equal, so the repeat does not jump.
    auto animation = std::make_shared<ui::KeyframeAnimation>();
    animation->keyPath = "position";
    animation->values = {gfx::Point{button.x, button.y + shift}, button, button,
                         gfx::Point{button.x, button.y + shift}};
    animation->keyTimes = {0, 0.4, 0.6, 1};
    animation->duration = 2.5;
    animation->timing = ui::TimingFunction::Linear;  // the key times alone pace the moves
    animation->repeatCount = ui::kRepeatForever;
    handImageView_->layer().addAnimation(animation, "hand");
}

// Tries the fingerprint policy first; when the system refuses it, the error picks the way on. It
// is called again after a passcode unlock, from the lockout notice and on a return to the
// foreground, and it reuses one context throughout.
void TouchIDTestViewController::checkTouchID() {
    if (hasEnded()) return;
    if (!myContext_) myContext_ = std::make_shared<biometrics::AuthenticationContext>();
    // Counted up even if no prompt follows, so a reply to an earlier call is dropped: after a
    // second call a late reply numbered 1 no longer equals 2.
    const uint64_t evaluation = ++evaluation_;
    std::weak_ptr<TouchIDTestViewController> weak =
        std::static_pointer_cast<TouchIDTestViewController>(shared_from_this());
    int error = 0;
    if (myContext_->canEvaluatePolicy(biometrics::kPolicyDeviceOwnerAuthenticationWithBiometrics,
                                      &error)) {
        myContext_->evaluatePolicy(biometrics::kPolicyDeviceOwnerAuthenticationWithBiometrics,
                                   CustomUtil::langStr(reasonKey()),
                                   [weak, evaluation](bool success, int code) {
                                       // The reply may come on another thread, while the
                                       // controller's state and views belong to the main queue.
                                       // The number is therefore compared there, at the last
                                       // moment before use.
                                       os::Queue::main().async([weak, evaluation, success, code] {
                                           auto self = weak.lock();
                                           if (self && self->evaluation_ == evaluation)
                                               self->replied(success, code);
                                       });
                                   });
        return;
    }
    switch (error) {
        case biometrics::kErrorBiometryLockout:
            // A locked sensor refuses fingerprints until the passcode is entered, so this asks for
            // the wider policy, which accepts it. Success does not pass the test; it only leads to
            // a new fingerprint check.
            myContext_->evaluatePolicy(
                biometrics::kPolicyDeviceOwnerAuthentication,
                CustomUtil::langStr("LOCALIZE_TOUCHID_SETUP_LOCKED_OUT"),
                [weak, evaluation](bool success, int) {
                    os::Queue::main().async([weak, evaluation, success] {
                        auto self = weak.lock();
                        if (!self || self->evaluation_ != evaluation || self->hasEnded()) return;
                        if (success)
                            self->checkTouchID();
                        else
                            self->showAlertBeforeCancellingTest();
                    });
                });
            break;
        case biometrics::kErrorPasscodeNotSet:
            showAlertBeforeEnablingPassCode();
            break;
        case biometrics::kErrorBiometryNotEnrolled:
            showAlertBeforeSettingTouchID();
            break;
        // Also taken when the policy is refused and error is still 0.
        default:
            showAlertBeforeCancellingTest();
            break;
    }
}

// Handles the fingerprint policy's replies only. Just an unrecognised finger counts as a failure;
// a lockout offers another check, and other codes, such as a cancelled prompt, lead to the
// cancellation notice.
void TouchIDTestViewController::replied(bool success, int error) {
    if (hasEnded()) return;
    if (success) {
        testPassed();
    } else if (error == biometrics::kErrorBiometryLockout) {
        showAlertForTouchIDLockOut();
    } else if (error == biometrics::kErrorAuthenticationFailed) {
        comment_ = CustomUtil::langStr("LOCALIZE_TOUCHID_FAILED");
        testFailedWithFailureMessage(comment_);
    } else {
        showAlertBeforeCancellingTest();
    }
}

// Shows one alert and settles the countdown before it appears: restarted where the person has
// something to do, stopped otherwise. Without a cancel title there is no cancel button, and an
// empty cancel function makes that button merely close the alert.
void TouchIDTestViewController::showNotice(
    const char* messageKey, bool restartCountdown,
    const std::vector<std::pair<std::string, std::function<void()>>>& buttons,
    const std::string& cancelTitle, std::function<void()> cancel) {
    if (hasEnded()) return;
    if (restartCountdown)
        resetCounter();
    else
        stopCountdownTimer();
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        CustomUtil::langStr("LOCALIZE_COMMON_NOTICE"), CustomUtil::langStr(messageKey),
        ui::AlertControllerStyle::Alert);
    // Each handler copies its action, because the buttons belong to the caller and may be gone by
    // the time one is pressed.
    for (const auto& button : buttons)
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            button.first, ui::AlertActionStyle::Default,
            [action = button.second](ui::AlertAction&) { action(); }));
    if (!cancelTitle.empty())
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            cancelTitle, ui::AlertActionStyle::Cancel, [cancel](ui::AlertAction&) {
                if (cancel) cancel();
            }));
    // Kept even if there is no presenter, which is why stopTest() asks whether the alert is really
    // on the screen.
    alertController_ = alert;
    if (auto presenter = alertPresenter()) presenter->presentViewController(alert, true);
}

// Going to Settings stops the countdown that the notice restarted, so the time spent enrolling a
// finger does not use it up. The abnormal button lets the person declare the failure, with a
// comment that says so.
void TouchIDTestViewController::showAlertBeforeSettingTouchID() {
    const auto toSettings = onSelf([](TouchIDTestViewController& s) {
        s.stopCountdownTimer();
        CustomSetting::openSettings();
    });
    const auto abnormal = onSelf([](TouchIDTestViewController& s) {
        s.comment_ = CustomUtil::langStr("LOCALIZE_COMMON_FAILED_USER_DETERMINED");
        s.testFailed();
    });
    showNotice("LOCALIZE_TOUCHID_SETUP_MESSAGE", true,
               {{CustomUtil::langStr("LOCALIZE_COMMON_OK"), toSettings},
                {CustomUtil::langStr("LOCALIZE_COMMON_TEST_ABNORMAL"), abnormal}},
               CustomUtil::langStr("LOCALIZE_COMMON_CANCEL"),
               onSelf([](TouchIDTestViewController& s) { s.closePressed(); }));
}

void TouchIDTestViewController::showAlertBeforeEnablingPassCode() {
    const auto toSettings = onSelf([](TouchIDTestViewController& s) {
        s.stopCountdownTimer();
        CustomSetting::openSettings();
    });
    showNotice("LOCALIZE_TOUCHID_SETUP_PASSCODE_MESSAGE", true,
               {{CustomUtil::langStr("LOCALIZE_COMMON_OK"), toSettings}},
               CustomUtil::langStr("LOCALIZE_COMMON_CANCEL"),
               onSelf([](TouchIDTestViewController& s) { s.closePressed(); }));
}

void TouchIDTestViewController::showAlertBeforeCancellingTest() {
    // The countdown ended the test: the cancellation that follows is no news to the person.
    if (isInAppCheckCancelledAutomatically_) return;
    // The countdown stops here, so it cannot run out while the notice waits for its OK, which
    // closes the test.
    showNotice("LOCALIZE_TOUCHID_SETUP_CANCELLED_MESSAGE", false,
               {{CustomUtil::langStr("LOCALIZE_COMMON_OK"),
                 onSelf([](TouchIDTestViewController& s) { s.closePressed(); })}});
}

void TouchIDTestViewController::showAlertForTouchIDLockOut() {
    showNotice("LOCALIZE_TOUCHID_SETUP_LOCKED_OUT", true,
               {{CustomUtil::langStr("LOCALIZE_COMMON_OK"),
                 onSelf([](TouchIDTestViewController& s) { s.checkTouchID(); })}});
}

// Restarts the countdown stopped on the way to Settings and checks again, whether or not anything
// was changed there.
void TouchIDTestViewController::applicationWillEnterForeground() {
    if (hasEnded()) return;
    startCountdownTimer();
    checkTouchID();
}

void TouchIDTestViewController::countdownTimerReachZero() {
    // Set before the base class acts, so that a cancelled prompt arriving as a result already
    // finds it.
    isInAppCheckCancelledAutomatically_ = true;
    TestViewController::countdownTimerReachZero();
}

// Moving the alert out empties the member first, so a repeated call does not dismiss it twice.
// Dropping the token and the timer keeps a later return to the foreground or the first half-second
// from starting a check.
void TouchIDTestViewController::stopTest() {
    TestViewController::stopTest();
    if (alertController_) {
        auto alert = std::move(alertController_);
        if (alert->presentingViewController()) alert->dismissViewControllerAnimated(true);
    }
    foregroundToken_.reset();
    firstCheck_.reset();
    if (myContext_) myContext_->invalidate();
}
