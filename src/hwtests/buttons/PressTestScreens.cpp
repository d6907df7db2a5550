// The sleep (side) button, through the screenshot its button pair takes, and the home button,
// through the app going to the background.
#include <algorithm>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomUtil.h"
#include "framework/CustomImageMaker.h"
#include "hwtests/buttons/ButtonTestPictures.h"
#include "hwtests/buttons/ButtonTestScreens.h"
#include "os/Value.h"
#include "ui/Application.h"
#include "ui/ImageView.h"

namespace {

// Full-width square centred between top and bottom: 320 by 480 gives y = (480 - 320) / 2 = 80. A
// view wider than it is tall gives a negative y, so the square then overhangs equally above and
// below.
gfx::Rect pressSquare(float width, float height) {
    return {0, (height - width) / 2.0, width, width};
}

}  // namespace

// ---- sleep button ----

uint64_t SleepBtnTestViewController::sleepButtonTestTypeOf(const std::string& machRawName) {
    // The result says which buttons make the screenshot and indexes the tables in drawPicture and
    // whatWasMissing: 0 is the top button with home, 1 the side button with home, 2 the side
    // button with a volume button. The missing home button is tested first, so such a model gets 2
    // whatever its numbers are.
    if (!iDeviceUtil::isHardware_supported(DeviceHardwareKind::HomeButton, machRawName)) return 2;
    const os::Value parts = CustomUtil::machRawNameArrayOf(machRawName);
    // A name that does not split into "iPhone" and two further parts falls back to the top button.
    // This also keeps the reads of parts[1] and parts[2] within the array.
    if (parts.size() < 3 || os::stringValue(parts[0]) != "iPhone") return 0;
    const int64_t major = os::intValue(parts[1]), minor = os::intValue(parts[2]);
    if (major < 7) return 0;
    // Within major 8 only minor 4 has the button on top: "iPhone", 8, 4 gives 0, while "iPhone",
    // 8, 1 gives 1. Majors below 7 have already returned 0, and 7 and those above 8 give 1.
    if (major == 8) return minor == 4 ? 0 : 1;
    return 1;
}

void SleepBtnTestViewController::initString() {
    // Has to be set before the hint is chosen. drawPicture and whatWasMissing read the same field,
    // so this method must run before them for the text, picture and report to agree.
    sleepButtonTestType_ = sleepButtonTestTypeOf(CustomUtil::getMachRawName());
    setupString({{kTestStringTitle, CustomUtil::langStr("LOCALIZE_SLEEPBTNTEST_TITLE")},
                 {kTestStringHint,
                  CustomUtil::langStr(sleepButtonTestType_ == 2 ? "LOCALIZE_SLEEPBTNTEST_HINT02"
                                                                : "LOCALIZE_SLEEPBTNTEST_HINT")}});
}

void SleepBtnTestViewController::drawPicture() {
    static constexpr const char* kFrames[3][2] = {
        {"CustomImageTestSleepButtonClickTop1", "CustomImageTestSleepButtonClickTop2"},
        {"CustomImageTestSleepButtonClickSide1", "CustomImageTestSleepButtonClickSide2"},
        {"CustomImageTestSleepButtonClickBothSide1", "CustomImageTestSleepButtonClickBothSide2"}};
    phoneImage_ = std::make_shared<ui::ImageView>(pressSquare(viewWidth_, viewHeight_));
    // The rows stand in the order of the test types, and the clamp to 2 keeps a larger value
    // inside the table. A new type needs a row here and in kPairs, and a higher clamp in both
    // places.
    const auto& frames = kFrames[std::min<uint64_t>(sleepButtonTestType_, 2)];
    std::vector<gfx::Image> images = {CustomImageMaker::customImage(frames[0]),
                                      CustomImageMaker::customImage(frames[1])};
    phoneImage_->setImage(images.front());
    phoneImage_->setAnimationImages(std::move(images));
    // One second covers both frames, so each shows for about half a second.
    phoneImage_->setAnimationDuration(1.0);
    phoneImage_->setAnimationRepeatCount(0);
    phoneImage_->setAccessibilityIdentifier("SleepBtnTest.picture");
    view()->addSubview(phoneImage_);
    phoneImage_->startAnimating();
}

void SleepBtnTestViewController::beginTest() {
    // The observer holds the screen weakly, because the screen owns the token: a strong capture
    // would let the two keep each other alive.
    std::weak_ptr<SleepBtnTestViewController> weak =
        std::static_pointer_cast<SleepBtnTestViewController>(shared_from_this());
    // The buttons themselves are not watched. The screenshot they produce together is the
    // evidence, so one notification is enough to pass.
    screenshotToken_ = os::NotificationCenter::defaultCenter().addObserver(
        ui::kApplicationUserDidTakeScreenshotNotification, nullptr,
        [weak](const os::Notification&) {
            if (auto self = weak.lock()) self->testPassed();
        });
}

std::optional<std::string> SleepBtnTestViewController::whatWasMissing() const {
    static constexpr const char* kPairs[3] = {"LOCALIZE_REPORT_MISSING_SCREENSHOT_TOP_HOME",
                                              "LOCALIZE_REPORT_MISSING_SCREENSHOT_SIDE_HOME",
                                              "LOCALIZE_REPORT_MISSING_SCREENSHOT_SIDE_VOLUME"};
    // Same clamp and row order as the frames in drawPicture, so the report names the pair that the
    // picture showed.
    return CustomUtil::langStr(kPairs[std::min<uint64_t>(sleepButtonTestType_, 2)]);
}

// The picture may not have been drawn when the test stops, hence the null check. Giving up the
// token ends this screen's interest in screenshots, so one taken later does not count.
void SleepBtnTestViewController::stopTest() {
    TestViewController::stopTest();
    if (phoneImage_) {
        phoneImage_->stopAnimating();
        phoneImage_->setAnimationImages({});
    }
    screenshotToken_.reset();
}

// ---- home button ----

void HomeBtnTestViewController::initString() {
    setupString({{kTestStringTitle, CustomUtil::langStr("LOCALIZE_HOMEBTNTEST_TITLE")},
                 {kTestStringHint, CustomUtil::langStr("LOCALIZE_HOMEBTNTEST_HINT")}});
}

void HomeBtnTestViewController::drawPicture() {
    // Phone and finger use the same square and are both drawn for viewWidth_, so the finger lines
    // up with the phone. The finger has to be added second to lie on top.
    const gfx::Rect square = pressSquare(viewWidth_, viewHeight_);
    phoneImage_ = std::make_shared<ui::ImageView>(square);
    phoneImage_->setImage(buttonpictures::homePhone(viewWidth_));
    phoneImage_->setAccessibilityIdentifier("HomeBtnTest.picture");
    view()->addSubview(phoneImage_);
    // The finger over it: rests, presses, rests, presses, ... in 2.5 s.
    fingerImage_ = std::make_shared<ui::ImageView>(square);
    // A transparent pixel stands at both ends of the sequence, so the finger vanishes between two
    // rounds and the repetition is easy to see.
    const gfx::Image none = gfx::Image::withColor(gfx::Color::clear(), {1, 1});
    const gfx::Image up = buttonpictures::homeFinger(viewWidth_, false);
    const gfx::Image down = buttonpictures::homeFinger(viewWidth_, true);
    fingerImage_->setImage(up);
    // Seven frames share 2.5 seconds, about 0.36 seconds each. The finger is down in the third and
    // fifth, which shows two presses a round.
    fingerImage_->setAnimationImages({none, up, down, up, down, up, none});
    fingerImage_->setAnimationDuration(2.5);
    fingerImage_->setAnimationRepeatCount(0);
    view()->addSubview(fingerImage_);
    fingerImage_->startAnimating();
}

// Three observers work together through locking_. A lock sets the flag before the background
// notification arrives, so that one is ignored; coming to the foreground clears it, and the next
// move to the background counts as the home button and passes the test.
void HomeBtnTestViewController::beginTest() {
    std::weak_ptr<HomeBtnTestViewController> weak =
        std::static_pointer_cast<HomeBtnTestViewController>(shared_from_this());
    auto& center = os::NotificationCenter::defaultCenter();
    // Without this a second call would add another three observers beside the old ones, and one
    // press would be reported more than once.
    tokens_.clear();  // those of an earlier appearance
    // Any loss of focus (the notification shade, a call, a system alert) only resigns active;
    // the home button sends the app to the background. Locking does too, but says so first.
    tokens_.push_back(center.addObserver(ui::kApplicationProtectedDataWillBecomeUnavailable,
                                         nullptr, [weak](const os::Notification&) {
                                             if (auto self = weak.lock()) self->locking_ = true;
                                         }));
    tokens_.push_back(center.addObserver(ui::kApplicationWillEnterForegroundNotification, nullptr,
                                         [weak](const os::Notification&) {
                                             if (auto self = weak.lock()) self->locking_ = false;
                                         }));
    tokens_.push_back(center.addObserver(ui::kApplicationDidEnterBackgroundNotification, nullptr,
                                         [weak](const os::Notification&) {
                                             auto self = weak.lock();
                                             // Covers both a screen that is already gone and a
                                             // move to the background caused by locking, which
                                             // says nothing about the home button.
                                             if (!self || self->locking_) return;
                                             self->testPassed();
                                         }));
}

std::optional<std::string> HomeBtnTestViewController::whatWasMissing() const {
    return CustomUtil::langStr("LOCALIZE_REPORT_MISSING_HOME");
}

// Dropping the tokens matters beyond tidiness: the app can go to the background at any time after
// the test, and that must not reach testPassed any more.
void HomeBtnTestViewController::stopTest() {
    TestViewController::stopTest();
    if (fingerImage_ && fingerImage_->isAnimating()) {
        fingerImage_->stopAnimating();
        fingerImage_->setAnimationImages({});
    }
    tokens_.clear();
}
