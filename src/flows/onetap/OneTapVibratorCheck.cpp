#include "flows/onetap/OneTapVibratorCheck.h"

#include <cmath>

#include "audio/SystemSound.h"
#include "core/CustomUtil.h"
#include "motion/MotionManager.h"

OneTapVibratorCheck::OneTapVibratorCheck(OneTapCheckHost& host) : host_(host) {}

OneTapVibratorCheck::~OneTapVibratorCheck() {
    stop();
}

void OneTapVibratorCheck::start(CheckType) {
    testVibrator();
}

void OneTapVibratorCheck::testVibrator() {
    stop();
    if (!initVibSensor()) {
        host_.completeStage(CheckScoreFailed, std::nullopt);
        return;
    }
    vibIinit_ = true;
    vibCnt_ = 0;
    vibDataCnt_ = 0;
    vibData_.assign(kRecordCount, Record{});
    startVibrating();
}

bool OneTapVibratorCheck::initVibSensor() {
    if (!CustomUtil::getMachRawName().starts_with("iPhone")) return false;
    cmManager_ = std::make_unique<motion::MotionManager>();
    cmManager_->setAccelerometerUpdateInterval(0.01);
    return true;
}

void OneTapVibratorCheck::startVibrating() {
    cmManager_->startAccelerometerUpdates();
    std::weak_ptr<OneTapVibratorCheck> weak = weak_from_this();
    vibTimer_ = os::Timer::repeating(1.0, [weak](os::Timer&) {
        if (auto check = weak.lock()) check->ToVibrate();
    });
    cmTimer_ = os::Timer::repeating(0.01, [weak](os::Timer&) {
        if (auto check = weak.lock()) check->getVibrateData();
    });
}

void OneTapVibratorCheck::ToVibrate() {
    const int32_t n = vibCnt_++;
    if (n < 2) {
        audio::playSystemSound(audio::kSystemSoundVibrate);
        return;
    }
    vibTimer_.reset();
    cmTimer_.reset();
    calcVibrateResult();
}

void OneTapVibratorCheck::getVibrateData() {
    if (!cmManager_) return;
    const auto data = cmManager_->accelerometerData();
    if (!data) return;
    const double m = std::abs(data->value.x) + std::abs(data->value.y) + std::abs(data->value.z);
    if (vibIinit_ || lastTick_ > vibCnt_) {
        lastMagnitude_ = m;
        lastTick_ = vibCnt_;
        vibDataCnt_ = 0;
        vibIinit_ = false;
        return;
    }
    // The records end the sampling; a run three seconds long fills a sixth of them.
    if (static_cast<size_t>(vibDataCnt_) >= vibData_.size()) return;
    Record& record = vibData_[static_cast<size_t>(vibDataCnt_)];
    record.marker = 0;
    if (vibCnt_ != lastTick_) {
        record.marker = 1.0f;
        lastTick_ = vibCnt_;
    }
    record.change = static_cast<float>(std::abs(lastMagnitude_ - m));
    lastMagnitude_ = m;
    ++vibDataCnt_;
}

void OneTapVibratorCheck::calcVibrateResult() {
    const bool passed = hasVibrationRise(vibData_, static_cast<size_t>(vibDataCnt_));
    if (cmManager_) cmManager_->stopAccelerometerUpdates();
    cmManager_.reset();
    vibData_.clear();
    vibData_.shrink_to_fit();
    host_.completeStage(passed ? CheckScorePassed : CheckScoreFailed, std::nullopt);
}

bool OneTapVibratorCheck::hasVibrationRise(const std::vector<Record>& records, size_t count) {
    count = std::min(count, records.size());
    const size_t window = static_cast<size_t>(kWindow);
    for (size_t i = window; i + window <= count;) {
        if (records[i].marker != 1.0f) {
            ++i;
            continue;
        }
        float before = 0, after = 0;
        for (size_t k = i - window; k < i; ++k) before += records[k].change;
        for (size_t k = i; k < i + window; ++k) after += records[k].change;
        const bool clear = after / static_cast<float>(window) > kMinShake;
        const bool rose =
            clear && (before > 0 ? (after - before) * 100 / before > kMinRisePercent : true);
        if (rose) return true;
        i += window + 1;
    }
    return false;
}

void OneTapVibratorCheck::stop() {
    vibTimer_.reset();
    cmTimer_.reset();
    if (cmManager_) cmManager_->stopAccelerometerUpdates();
    cmManager_.reset();
}
