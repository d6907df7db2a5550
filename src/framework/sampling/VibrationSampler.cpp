/*
 * Runs the motor on a slow timer and samples the accelerometer on a fast one. The two meet in
 * vibCnt_: ToVibrate() raises it, and takeMagnitude() marks the first record that sees a new
 * count. One tick after the last vibration, the sampler stops itself and hands over the records.
 */
#include "framework/sampling/VibrationSampler.h"

#include <cmath>

#include "audio/SystemSound.h"
#include "core/CustomUtil.h"
#include "motion/MotionManager.h"

bool VibrationSampler::hasMotor() {
    return CustomUtil::getMachRawName().starts_with("iPhone");
}

VibrationSampler::VibrationSampler(int vibrations, size_t capacity, bool withSensor)
    : vibrations_(vibrations), capacity_(capacity) {
    if (withSensor) {
        cmManager_ = std::make_unique<motion::MotionManager>();
        cmManager_->setAccelerometerUpdateInterval(kSampleInterval);
    }
    records_.reserve(capacity_);
}

VibrationSampler::~VibrationSampler() {
    stop();
}

void VibrationSampler::start(Finished finished) {
    finished_ = std::move(finished);
    vibInit_ = true;
    vibCnt_ = 0;
    records_.clear();
    if (cmManager_) cmManager_->startAccelerometerUpdates();
    // The timers hold the sampler weakly, so a running timer does not keep it alive.
    std::weak_ptr<VibrationSampler> weak = weak_from_this();
    vibTimer_ = os::Timer::repeating(kVibrationInterval, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->ToVibrate();
    });
    cmTimer_ = os::Timer::repeating(kSampleInterval, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->getVibData();
    });
}

void VibrationSampler::stop() {
    vibTimer_.reset();
    cmTimer_.reset();
    if (cmManager_) cmManager_->stopAccelerometerUpdates();
    finished_ = nullptr;
}

void VibrationSampler::ToVibrate() {
    // With vibrations_ at 2, ticks 1 and 2 run the motor and tick 3 reports, which leaves the last
    // vibration an interval of samples.
    const int c = vibCnt_++;
    if (c < vibrations_) {
        audio::playSystemSound(audio::kSystemSoundVibrate);
        return;
    }
    // The callback may drop this sampler.
    Finished finished = std::move(finished_);
    // stop() clears finished_, so the callback had to be moved out before this.
    stop();
    if (finished) finished(records_);
}

void VibrationSampler::getVibData() {
    double m = 0;
    if (cmManager_) {
        const auto data = cmManager_->accelerometerData();
        // No reading yet: nothing to compare.
        if (!data) return;
        m = magnitude(data->value.x, data->value.y, data->value.z);
    }
    takeMagnitude(m);
}

double VibrationSampler::magnitude(double x, double y, double z) {
    return std::abs(x) + std::abs(y) + std::abs(z);
}

void VibrationSampler::takeMagnitude(double m) {
    if (vibInit_ || previousVibCnt_ > vibCnt_) {
        previousMagnitude_ = m;
        previousVibCnt_ = vibCnt_;
        records_.clear();
        vibInit_ = false;
        return;
    }
    // Once full, later samples are dropped and the early records stay as they are.
    if (records_.size() >= capacity_) return;
    Record record;
    // Magnitudes of 1.00 and then 1.25 give a change of 0.25. The marker is 1 if the count moved
    // between those two samples.
    if (vibCnt_ != previousVibCnt_) {
        record.marker = 1.0f;
        previousVibCnt_ = vibCnt_;
    }
    record.change = static_cast<float>(std::abs(previousMagnitude_ - m));
    previousMagnitude_ = m;
    records_.push_back(record);
}
