#pragma once
// The one-tap vibrator check (17): the motor runs twice, a second apart, while the accelerometer is
// sampled every 10 ms, and the vibrator's verdict (framework/sampling/VibrationVerdict.h) judges
// the records. Only phones have the motor.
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

    using Record = VibrationSampler::Record;

    explicit OneTapVibratorCheck(OneTapCheckHost& host);
    ~OneTapVibratorCheck() override;
    OneTapVibratorCheck(const OneTapVibratorCheck&) = delete;
    OneTapVibratorCheck& operator=(const OneTapVibratorCheck&) = delete;

    void start(CheckType type) override;
    void testVibrator();
    void calcVibrateResult(const std::vector<Record>& records);
    void stop();

    int32_t vibDataCnt() const { return sampler_ ? static_cast<int32_t>(sampler_->count()) : 0; }

  private:
    OneTapCheckHost& host_;
    std::shared_ptr<VibrationSampler> sampler_;
};
