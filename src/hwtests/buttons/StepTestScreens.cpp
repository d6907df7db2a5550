// The volume buttons (a step up, then more than a second later a step down) and the ring/silent
// switch (two changes more than a second apart). Each restarts its countdown at every change.
#include "audio/AudioSession.h"
#include "buttons/MuteSwitchDetector.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/CustomImageMaker.h"
#include "hwtests/buttons/ButtonTestScreens.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/SystemLog.h"
#include "ui/Application.h"
#include "ui/ImageView.h"

namespace {

// In seconds. The hint text, the delayed redraw and the verdict all use this one value, so
// changing it here keeps them in step.
constexpr double kVolumeWait = 1.0;

double clockNow() {
    return os::Clock::shared().now();
}

}  // namespace

// ---- volume buttons ----

void VolumeBtnTestViewController::viewDidLoad() {
    ActionTestViewController::viewDidLoad();
    std::weak_ptr<VolumeBtnTestViewController> weak =
        std::static_pointer_cast<VolumeBtnTestViewController>(shared_from_this());
    // Registered when the view loads and kept until stopTest, apart from the volume observer, so
    // the audio session is made active again each time the app returns to the front during the
    // test.
    activeToken_ = os::NotificationCenter::defaultCenter().addObserver(
        ui::kApplicationDidBecomeActiveNotification, nullptr, [weak](const os::Notification&) {
            if (auto self = weak.lock()) self->applicationDidBecomeActive();
        });
}

void VolumeBtnTestViewController::applicationDidBecomeActive() {
    audio::AudioSession::sharedInstance().setActive(true);
}

void VolumeBtnTestViewController::initString() {
    const std::string hint = CustomUtil::langStr("LOCALIZE_VOLBTN_HINT");
    setupString({{kTestStringHint, os::format(hint, kVolumeWait)}});
}

void VolumeBtnTestViewController::drawPicture() {
    phoneImage_ = std::make_shared<ui::ImageView>(pictogramFrame());
    phoneImage_->setAccessibilityIdentifier("VolumeBtnTest.picture");
    view()->addSubview(phoneImage_);
    updateObjects();
}

// Prepares the volume once; isVolumeSet_ turns later calls into no-ops, so a screen that appears
// again does not move the volume or add a second observer. The flags are set before the observer
// is added, because a report may arrive as soon as it exists.
void VolumeBtnTestViewController::beginTest() {
    if (isVolumeSet_) return;
    isVolumeSet_ = true;
    volIinit_ = true;
    startTest_ = true;
    auto& session = audio::AudioSession::sharedInstance();
    session.setActive(true);
    std::weak_ptr<VolumeBtnTestViewController> weak =
        std::static_pointer_cast<VolumeBtnTestViewController>(shared_from_this());
    // Reported on the thread that changed the volume; handled on main.
    volumeToken_ = session.addOutputVolumeObserver([weak](float) {
        os::runOnMain([weak] {
            auto self = weak.lock();
            if (!self || !self->startTest_) return;
            self->checkVolume(audio::AudioSession::sharedInstance().outputVolume());
        });
    });
    // The middle leaves room for a step both ways; at full volume a press of the up button would
    // change nothing and go unseen.
    CustomUtil::setAudioVolume(0.5f);
    // Records 0.5 as the level to compare with, without waiting for the observer. If the stored
    // level was different, this call uses up volIinit_, and the observer's own report of 0.5 then
    // equals preVolLV_ and is ignored.
    checkVolume(0.5f);
}

// Turns levels into directions by comparing with the previous one: 0.5 then 0.56 is a step up, and
// a repeated 0.56 is nothing. Only the sign counts, so a large jump is one step like a small one.
void VolumeBtnTestViewController::checkVolume(float volume) {
    os::SystemLog::shared().write(os::format("volume = %f", volume));
    CustomSetting::showInfoOnMonitorWithFormat("Volume = %f", volume);
    if (volume < preVolLV_)
        checkVolumeWithUpDown(-1);
    else if (volume > preVolLV_)
        checkVolumeWithUpDown(1);
    preVolLV_ = volume;
}

// Judges one step. Up at 0 s and down at 1.4 s passes; down at 0.6 s fails as too fast, and so do
// a second up before any down and a down that comes first. Each failure sets comment_ before
// testFailed, so the reason is in place when the test ends.
void VolumeBtnTestViewController::checkVolumeWithUpDown(int direction) {
    if (hasEnded()) return;
    CustomSetting::showInfoOnMonitorWithFormat("Volume Up or Down = %d", direction);
    // Runs before the initial change is filtered out, so the screen's own move to the middle also
    // restarts the countdown.
    resetCounter();
    if (volIinit_) {
        // The first change is the screen's own move to the middle.
        os::SystemLog::shared().write("volinit is YES.");
        volIinit_ = false;
        return;
    }
    if (direction == 1) {
        if (isVolUpPass_) {
            comment_ = CustomUtil::langStr("LOCALIZE_VOLBTN_FAIL_VOLUME_UP");
            testFailed();
            return;
        }
        isVolUpPass_ = true;
        // Set together with isVolUpPass_, which is why the code further down may dereference it
        // once that flag is true.
        firstPressDate_ = clockNow();
        updateObjects();
        std::weak_ptr<VolumeBtnTestViewController> weak =
            std::static_pointer_cast<VolumeBtnTestViewController>(shared_from_this());
        // updateObjects still shows the waiting picture at exactly kVolumeWait, so the redraw
        // comes 0.01 s later to land past the limit. Nothing else would redraw the screen between
        // the two presses.
        os::Queue::main().after(kVolumeWait + 0.01, [weak] {
            if (auto self = weak.lock(); self && !self->hasEnded()) self->updateObjects();
        });
    } else {
        isVolDownPass_ = true;
    }
    if (isVolDownPass_ && !isVolUpPass_) {
        comment_ = CustomUtil::langStr("LOCALIZE_VOLBTN_FAILED_VOLUME_DOWN");
        testFailed();
        return;
    }
    if (isVolUpPass_ && isVolDownPass_) {
        // Strictly more than the wait is needed: exactly 1.0 s fails, which matches the moment up
        // to which updateObjects shows the waiting picture.
        if (clockNow() - *firstPressDate_ > kVolumeWait) {
            testPassed();
        } else {
            comment_ = CustomUtil::langStr("LOCALIZE_VOLBTN_FAILED_CHANGE_TOO_FAST");
            testFailed();
        }
    }
}

// Derives the step from firstPressDate_ alone: no date asks for up, a date at most kVolumeWait old
// asks to wait, an older one asks for down. It can therefore be called at any moment without
// keeping a state of its own.
void VolumeBtnTestViewController::updateObjects() {
    os::SystemLog::shared().write("updateObjects");
    const char* picture = "CustomImageTestVolumeUpButton";
    const char* text = "LOCALIZE_VOLBTN_HINT_UP";
    if (firstPressDate_) {
        if (clockNow() - *firstPressDate_ <= kVolumeWait) {
            picture = "CustomImageTestAudioController";
            text = "LOCALIZE_COMMON_TEST_PLEASE_WAIT";
        } else {
            picture = "CustomImageTestVolumeDownButton";
            text = "LOCALIZE_VOLBTN_HINT_DOWN";
        }
    }
    if (phoneImage_) phoneImage_->setImage(CustomImageMaker::customImage(picture));
    setInstructionText(CustomUtil::langStr(text));
}

std::optional<std::string> VolumeBtnTestViewController::whatWasMissing() const {
    // Up has to come first, so if it was not seen it is the one reported, even though down is then
    // missing as well.
    return CustomUtil::langStr(isVolUpPass_ ? "LOCALIZE_REPORT_MISSING_VOLUME_DOWN"
                                            : "LOCALIZE_REPORT_MISSING_VOLUME_UP");
}

void VolumeBtnTestViewController::stopTest() {
    TestViewController::stopTest();
    // Cleared before the tokens go, because a report already handed to the main queue still runs
    // and is stopped only by this flag.
    startTest_ = false;
    volumeToken_.reset();
    activeToken_.reset();
}

// ---- ring/silent switch ----

void MuteTestViewController::initString() {
    // Set here because the hint needs it; the verdict, the redraw and updateObjects use the same
    // field, so this method must run before them.
    timeToWait_ = 1.0f;
    const std::string hint = CustomUtil::langStr("LOCALIZE_MUTE_HINT");
    setupString({{kTestStringHint, os::format(hint, static_cast<double>(timeToWait_))}});
}

void MuteTestViewController::drawPicture() {
    phoneImage_ = std::make_shared<ui::ImageView>(pictogramFrame());
    phoneImage_->setAccessibilityIdentifier("MuteTest.picture");
    view()->addSubview(phoneImage_);
    updateObjects();
}

void MuteTestViewController::beginTest() {
    std::weak_ptr<MuteTestViewController> weak =
        std::static_pointer_cast<MuteTestViewController>(shared_from_this());
    // The detector is shared and takes one block at a time from this screen. The new position is
    // ignored: the test asks for two changes, whichever way the switch stood at the start.
    buttons::MuteSwitchDetector::sharedDetector().setChangeBlock([weak](bool) {
        if (auto self = weak.lock()) self->muteButtonPressedInBasic();
    });
}

// The first change only starts the clock, the second decides: after 0.8 s it fails as too fast,
// after 1.5 s it passes. The countdown restarts on both.
void MuteTestViewController::muteButtonPressedInBasic() {
    if (hasEnded()) return;
    resetCounter();
    if (!firstSwitchDate_) {
        firstSwitchDate_ = clockNow();
        updateObjects();
        std::weak_ptr<MuteTestViewController> weak =
            std::static_pointer_cast<MuteTestViewController>(shared_from_this());
        // As with the volume buttons, the extra 0.01 s puts the redraw past the limit, so that the
        // waiting picture gives way to the switch again.
        os::Queue::main().after(timeToWait_ + 0.01, [weak] {
            if (auto self = weak.lock(); self && !self->hasEnded()) self->updateObjects();
        });
        return;
    }
    if (clockNow() - *firstSwitchDate_ <= timeToWait_) {
        comment_ = CustomUtil::langStr("LOCALIZE_MUTE_FAILED_CHANGE_TOO_FAST");
        testFailed();
    } else {
        testPassed();
    }
}

void MuteTestViewController::updateObjects() {
    // Before the first change and after the wait the person has the same thing to do, so both show
    // the switch; only the time between shows the waiting picture.
    const bool waiting = firstSwitchDate_ && clockNow() - *firstSwitchDate_ <= timeToWait_;
    if (phoneImage_)
        phoneImage_->setImage(CustomImageMaker::customImage(
            waiting ? "CustomImageTestAudioController" : "CustomImageTestMuteButton"));
    setInstructionText(CustomUtil::langStr(waiting ? "LOCALIZE_COMMON_TEST_PLEASE_WAIT"
                                                   : "LOCALIZE_MUTE_STEP_SWITCH"));
}

std::optional<std::string> MuteTestViewController::whatWasMissing() const {
    return CustomUtil::langStr(firstSwitchDate_ ? "LOCALIZE_REPORT_MISSING_SWITCH_BACK"
                                                : "LOCALIZE_REPORT_MISSING_SWITCH");
}

void MuteTestViewController::stopTest() {
    TestViewController::stopTest();
    // The shared detector outlives this screen, so the block is taken out here instead of being
    // left to find a dead weak pointer at every later change.
    buttons::MuteSwitchDetector::sharedDetector().setChangeBlock(nullptr);
}
