#pragma once
// The vibrator test: after start the phone vibrates five times, a second apart, while the
// accelerometer is sampled every 0.01 s; each vibration's onset is judged by how much the motion
// rises over the 20 samples after it against the 20 before. Passed at done when more than two
// rose by over 300 % or more than three by over 10 %. A rise counts only when the motion grew by
// a clear amount too: on a still phone with a dead motor, the ratio of two sums of sensor jitter
// alone would count by chance.
#include <array>
#include <memory>

#include "framework/ItemListTestViewController.h"
#include "os/Timer.h"

namespace motion {
class MotionManager;
}

class VibratorTestViewController : public ItemListTestViewController {
  public:
    static constexpr int kVibrations = 5;
    static constexpr size_t kStore = 2000, kUsed = 1000;
    static constexpr int kWindow = 20;
    // The least mean rise per sample (g) that a running motor gives.
    static constexpr double kMinRise = 0.02;

    VibratorTestViewController();
    ~VibratorTestViewController() override;

    void viewDidLoad() override;
    void stopTest() override;

    void ToVibrate();
    void getVibData();
    void calcResult();

    int passCount1() const { return passCnt1_; }
    int passCount2() const { return passCnt2_; }
    int vibrationTicks() const { return vibCnt_; }
    int samples() const { return vibDataCnt_; }
    // The score the result row shows for the counts: 100, 60 or 0.
    static CheckScore rowScore(int passCount1, int passCount2);
    static bool passes(int passCount1, int passCount2) { return passCount1 > 2 || passCount2 > 3; }

  protected:
    void initString() override;
    int32_t stageCount() const override { return 1; }
    void runStage(int32_t stage) override;
    bool isPassed() const override { return passes(passCnt1_, passCnt2_); }

  private:
    void initSensor();
    void startVibrating();

    std::shared_ptr<motion::MotionManager> cmManager_;
    bool vibInit_ = true;
    int vibCnt_ = 0;
    os::TimerSlot cmTimer_, vibTimer_;
    // The change of the motion's magnitude and the onset flag of each sample.
    std::array<std::array<float, 2>, kStore> vibData_{};
    int vibDataCnt_ = 0;
    int passCnt1_ = 0, passCnt2_ = 0;
    // The previous sample's magnitude and the vibration count it saw (per screen).
    float previousMagnitude_ = 0;
    int previousVibCnt_ = 0;
};
