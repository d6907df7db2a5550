#pragma once
// The one-tap vibrator check (17): the motor runs twice, a second apart, while the accelerometer is
// sampled every 10 ms; it passes when the shaking in the 20 samples after a vibration began is more
// than 10 % above that of the 20 samples before. Only phones have the motor.
#include <cstdint>
#include <memory>
#include <vector>

#include "flows/onetap/OneTapCheckHost.h"
#include "flows/onetap/OneTapInlineCheck.h"
#include "framework/sampling/VibrationSampler.h"

class OneTapVibratorCheck : public OneTapInlineCheck {
  public:
    static constexpr int kVibrations = 2;
    static constexpr size_t kRecordCount = 2000;
    static constexpr int32_t kWindow = 20;
    static constexpr float kMinRisePercent = 10;
    // Mean change per sample (g) the shaking after a marker must exceed: a resting sensor's
    // jitter wanders by more than 10 % from one window to the next and would pass a dead motor
    // about half the time; a running motor shakes far harder.
    static constexpr float kMinShake = 0.01f;

    using Record = VibrationSampler::Record;

    explicit OneTapVibratorCheck(OneTapCheckHost& host);
    ~OneTapVibratorCheck() override;
    OneTapVibratorCheck(const OneTapVibratorCheck&) = delete;
    OneTapVibratorCheck& operator=(const OneTapVibratorCheck&) = delete;

    void start(CheckType type) override;
    void testVibrator();
    void calcVibrateResult(const std::vector<Record>& records);
    void stop();

    // Whether a marker in the first `count` records is followed by a rise above 10 % to more than
    // resting jitter. Only markers with 20 records on either side are judged, and a still
    // baseline (no change at all before) counts as a rise when the shaking after it is clear.
    static bool hasVibrationRise(const std::vector<Record>& records, size_t count);

    int32_t vibDataCnt() const { return sampler_ ? static_cast<int32_t>(sampler_->count()) : 0; }

  private:
    OneTapCheckHost& host_;
    std::shared_ptr<VibrationSampler> sampler_;
};
