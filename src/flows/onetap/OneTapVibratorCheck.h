#pragma once
// The one-tap vibrator check (17): the motor runs twice, a second apart, while the accelerometer is
// sampled every 10 ms; it passes when the shaking in the 20 samples after a vibration began is more
// than 10 % above that of the 20 samples before. Only phones have the motor.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "flows/onetap/OneTapCheckHost.h"
#include "flows/onetap/OneTapInlineCheck.h"
#include "os/Timer.h"

namespace motion {
class MotionManager;
}

class OneTapVibratorCheck : public OneTapInlineCheck,
                            public std::enable_shared_from_this<OneTapVibratorCheck> {
  public:
    static constexpr size_t kRecordCount = 2000;
    static constexpr int32_t kWindow = 20;
    static constexpr float kMinRisePercent = 10;
    // Mean change per sample (g) the shaking after a marker must exceed: a resting sensor's
    // jitter wanders by more than 10 % from one window to the next and would pass a dead motor
    // about half the time; a running motor shakes far harder.
    static constexpr float kMinShake = 0.01f;

    // One accelerometer sample: the change of its magnitude since the one before, and 1.0 when a
    // vibration began just before it.
    struct Record {
        float change = 0;
        float marker = 0;
    };

    explicit OneTapVibratorCheck(OneTapCheckHost& host);
    ~OneTapVibratorCheck() override;
    OneTapVibratorCheck(const OneTapVibratorCheck&) = delete;
    OneTapVibratorCheck& operator=(const OneTapVibratorCheck&) = delete;

    void start(CheckType type) override;
    void testVibrator();
    bool initVibSensor();
    void startVibrating();
    void ToVibrate();
    void getVibrateData();
    void calcVibrateResult();
    void stop();

    // Whether a marker in the first `count` records is followed by a rise above 10 % to more than
    // resting jitter. Only markers with 20 records on either side are judged, and a still
    // baseline (no change at all before) counts as a rise when the shaking after it is clear.
    static bool hasVibrationRise(const std::vector<Record>& records, size_t count);

    int32_t vibDataCnt() const { return vibDataCnt_; }

  private:
    OneTapCheckHost& host_;
    std::unique_ptr<motion::MotionManager> cmManager_;
    bool vibIinit_ = false;
    int32_t vibCnt_ = 0;
    os::TimerSlot vibTimer_, cmTimer_;
    std::vector<Record> vibData_;
    int32_t vibDataCnt_ = 0;
    // Kept across samples.
    double lastMagnitude_ = 0;
    int32_t lastTick_ = 0;
};
