// The proximity sensor: passes on its first change of state (covered or uncovered).
#include "catalogue/iDeviceUtil.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"
#include "hw/Proximity.h"
#include "hwtests/buttons/ButtonTestPictures.h"
#include "hwtests/buttons/ButtonTestScreens.h"
#include "ui/ImageView.h"

namespace {

std::string approachMarketName() {
    return iDeviceUtil::rawMachNameToMarketName(CustomUtil::getMachRawName());
}

}  // namespace

void ApproachTestViewController::initString() {
    const std::string prefix = "LOCALIZE_APPROACHTEST";
    // The substring match takes in the whole family, so "iPhone15 Pro" gets the _I15_HINT text as
    // well. The narrower search in drawPicture decides the picture separately.
    const bool i15 = approachMarketName().find("iPhone15") != std::string::npos;
    setupString({{kTestStringTitle, CustomUtil::langStr(prefix + "_TITLE")},
                 {kTestStringHint, CustomUtil::langStr(prefix + (i15 ? "_I15_HINT" : "_HINT"))}});
}

void ApproachTestViewController::drawPicture() {
    // The phone's frame is as tall as the view is wide and is centred both ways. A 400 by 700 view
    // gives a 280 by 400 picture at (60, 150).
    const double phoneWidth = 0.7 * viewWidth_, phoneHeight = viewWidth_;
    const gfx::Rect phoneFrame{(viewWidth_ - phoneWidth) / 2, (viewHeight_ - viewWidth_) / 2,
                               phoneWidth, phoneHeight};
    phoneImage_ = std::make_shared<ui::ImageView>(phoneFrame);
    phoneImage_->setAccessibilityIdentifier("ApproachTest.picture");
    // In the ear variant handImage_ is never created, and that null pointer is what makes
    // startAnimation return at once.
    earAnimation_ = approachMarketName().find("iPhone15 Pro") != std::string::npos;
    if (earAnimation_) {
        std::vector<gfx::Image> frames = buttonpictures::earFrames(phoneWidth, phoneHeight, 7);
        // The still image is the last frame, the phone against the ear. It has to be taken before
        // the frames are moved away on the next line.
        phoneImage_->setImage(frames.back());
        phoneImage_->setAnimationImages(std::move(frames));
        phoneImage_->setAnimationDuration(1.0);
        phoneImage_->setAnimationRepeatCount(0);
        view()->addSubview(phoneImage_);
        phoneImage_->startAnimating();
        return;
    }
    phoneImage_->setImage(buttonpictures::phoneFront(phoneWidth, phoneHeight));
    view()->addSubview(phoneImage_);
    // The hand rests a fifth of the view's width above the phone. The position is kept because the
    // return leg of the animation needs it after the frame has changed.
    handHome_ = phoneFrame;
    handHome_.origin.y -= 0.2 * viewWidth_;
    handImage_ = std::make_shared<ui::ImageView>(handHome_);
    handImage_->setImage(buttonpictures::hand(phoneWidth, phoneHeight));
    view()->addSubview(handImage_);
}

void ApproachTestViewController::beginTest() {
    startAnimation();
    initSensor();
}

void ApproachTestViewController::startAnimation() {
    if (!handImage_ || !phoneImage_) return;
    std::weak_ptr<ApproachTestViewController> weak =
        std::static_pointer_cast<ApproachTestViewController>(shared_from_this());
    const gfx::Rect onto = phoneImage_->frame();
    ui::View::animate(
        1.0,
        [weak, onto] {
            if (auto self = weak.lock(); self && self->handImage_) self->handImage_->setFrame(onto);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self || !self->handImage_) return;
            // The way back starts only when the way down has ended. Its completion calls
            // startAnimation again, so the loop lasts until a return leg is cut short or stopTest
            // drops handImage_.
            ui::View::animate(
                1.0,
                [weak] {
                    if (auto s = weak.lock(); s && s->handImage_)
                        s->handImage_->setFrame(s->handHome_);
                },
                [weak](bool finished) {
                    auto s = weak.lock();
                    if (s && finished && s->handImage_) s->startAnimation();
                });
        });
}

void ApproachTestViewController::initSensor() {
    hw::Proximity& sensor = hw::Device::current().proximity();
    sensor.setMonitoringEnabled(true);
    // The flag is read back because a device without a usable sensor leaves monitoring off. No
    // observer is added then, and whatWasMissing names the sensor itself.
    sensorOn_ = sensor.isMonitoringEnabled();
    if (!sensorOn_) return;
    // The starting state does not decide the pass; it only selects which missing action
    // whatWasMissing reports.
    startedNear_ = sensor.state();
    std::weak_ptr<ApproachTestViewController> weak =
        std::static_pointer_cast<ApproachTestViewController>(shared_from_this());
    proximityToken_ = os::NotificationCenter::defaultCenter().addObserver(
        hw::kProximityStateDidChangeNotification, nullptr, [weak](const os::Notification&) {
            if (auto self = weak.lock()) self->changeProximity();
        });
}

void ApproachTestViewController::changeProximity() {
    // The sensor's state is not read here: the notification already means a change, so covering
    // and uncovering both pass.
    testPassed();
}

std::optional<std::string> ApproachTestViewController::whatWasMissing() const {
    if (!sensorOn_) return CustomUtil::langStr("LOCALIZE_REPORT_MISSING_PROXIMITY_SENSOR");
    return CustomUtil::langStr(startedNear_ ? "LOCALIZE_REPORT_MISSING_PROXIMITY_UNCOVERED"
                                            : "LOCALIZE_REPORT_MISSING_PROXIMITY_COVERED");
}

void ApproachTestViewController::stopTest() {
    TestViewController::stopTest();
    // The observer goes before monitoring is switched off, so a notification sent during the
    // switch-off no longer reaches changeProximity.
    proximityToken_.reset();
    hw::Device::current().proximity().setMonitoringEnabled(false);
    if (handImage_) handImage_->removeFromSuperview();
    if (phoneImage_) {
        phoneImage_->stopAnimating();
        phoneImage_->removeFromSuperview();
    }
    // Animation blocks still pending check this pointer and do nothing once it is null.
    handImage_.reset();
}
