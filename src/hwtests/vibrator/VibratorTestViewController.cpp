#include "hwtests/vibrator/VibratorTestViewController.h"

#include <cmath>
#include <limits>

#include "audio/SystemSound.h"
#include "core/CustomUtil.h"
#include "motion/MotionManager.h"
#include "os/Format.h"

VibratorTestViewController::VibratorTestViewController() = default;
VibratorTestViewController::~VibratorTestViewController() = default;

void VibratorTestViewController::viewDidLoad() {
    ItemListTestViewController::viewDidLoad();
    view()->setAccessibilityIdentifier("VibratorTest.screen");
    vibCnt_ = vibDataCnt_ = passCnt1_ = passCnt2_ = 0;
    vibInit_ = true;
    initSensor();
}

void VibratorTestViewController::initString() {
    const std::string prefix = "LOCALIZE_VIBRATORTEST";
    setupString({{kTestStringTitle, CustomUtil::langStr(prefix + "_TITLE")},
                 {kTestStringItemHeader, CustomUtil::langStr(prefix + "_HEADER")},
                 {kTestStringFailedMessage, CustomUtil::langStr(prefix + "_FAILED")},
                 {"ITEM_1", CustomUtil::langStr(os::format("%@_ITEM%02d", prefix, 1))}});
}

void VibratorTestViewController::initSensor() {
    // Only a phone is held so that its motor shakes it measurably.
    if (!CustomUtil::getMachRawName().starts_with("iPhone")) return;
    cmManager_ = std::make_shared<motion::MotionManager>();
    cmManager_->setAccelerometerUpdateInterval(0.01);
}

void VibratorTestViewController::runStage(int32_t stage) {
    if (stage == 0) {
        startVibrating();
        return;
    }
    showItemResultImgWithScore_ItemNo(rowScore(passCnt1_, passCnt2_), 0);
}

CheckScore VibratorTestViewController::rowScore(int passCount1, int passCount2) {
    if (passes(passCount1, passCount2)) return 100;
    return passCount1 == 2 ? 60 : 0;
}

void VibratorTestViewController::startVibrating() {
    if (cmManager_) cmManager_->startAccelerometerUpdates();
    std::weak_ptr<VibratorTestViewController> weak =
        std::static_pointer_cast<VibratorTestViewController>(shared_from_this());
    vibTimer_ = os::Timer::repeating(1.0, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->ToVibrate();
    });
    cmTimer_ = os::Timer::repeating(0.01, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->getVibData();
    });
}

void VibratorTestViewController::ToVibrate() {
    const int c = vibCnt_++;
    if (c < kVibrations) {
        audio::playSystemSound(audio::kSystemSoundVibrate);
        return;
    }
    vibTimer_.reset();
    cmTimer_.reset();
    if (cmManager_) cmManager_->stopAccelerometerUpdates();
    calcResult();
    advance();
}

void VibratorTestViewController::getVibData() {
    float m = 0;
    if (cmManager_) {
        if (const auto data = cmManager_->accelerometerData())
            m = static_cast<float>(std::abs(data->value.x) + std::abs(data->value.y) +
                                   std::abs(data->value.z));
    }
    if (vibInit_ || previousVibCnt_ > vibCnt_) {
        previousMagnitude_ = m;
        previousVibCnt_ = vibCnt_;
        vibDataCnt_ = 0;
        vibInit_ = false;
        return;
    }
    if (vibDataCnt_ >= static_cast<int>(kUsed)) return;
    auto& pair = vibData_[static_cast<size_t>(vibDataCnt_)];
    pair[1] = vibCnt_ != previousVibCnt_ ? 1.0f : 0.0f;
    previousVibCnt_ = vibCnt_;
    pair[0] = std::abs(previousMagnitude_ - m);
    previousMagnitude_ = m;
    ++vibDataCnt_;
}

void VibratorTestViewController::calcResult() {
    if (vibDataCnt_ < 1) return;
    const auto at = [this](int i) { return vibData_[static_cast<size_t>(i)]; };
    for (int i = 0; i < vibDataCnt_; ++i) {
        if (at(i)[1] != 1.0f) continue;
        double before = 0, after = 0;
        for (int j = std::max(0, i - kWindow); j < i; ++j) before += at(j)[0];
        for (int j = i; j < std::min(vibDataCnt_, i + kWindow); ++j) after += at(j)[0];
        const double ratio = before > 0  ? (after - before) * 100 / before
                             : after > 0 ? std::numeric_limits<double>::infinity()
                                         : 0;
        if ((after - before) / kWindow > kMinRise) {
            if (ratio > 300) ++passCnt1_;
            if (ratio > 10) ++passCnt2_;
        }
        i += kWindow;
    }
}

void VibratorTestViewController::stopTest() {
    ItemListTestViewController::stopTest();
    vibTimer_.reset();
    cmTimer_.reset();
    if (cmManager_) cmManager_->stopAccelerometerUpdates();
    cmManager_.reset();
}
