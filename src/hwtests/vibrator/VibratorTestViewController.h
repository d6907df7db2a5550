#pragma once
// The vibrator test: after start the phone vibrates five times, a second apart, while the
// accelerometer is sampled every 0.01 s; each vibration's onset is judged by how much the motion
// rises over the 20 samples after it against the 20 before. Passed at done when more than two
// rose by over 300 % or more than three by over 10 %. A rise counts only when the motion grew by
// a clear amount too: on a still phone with a dead motor, the ratio of two sums of sensor jitter
// alone would count by chance.
#include <memory>
#include <vector>

#include "framework/ItemListTestViewController.h"
#include "framework/sampling/VibrationSampler.h"

class VibratorTestViewController : public ItemListTestViewController {
  public:
    static constexpr int kVibrations = 5;
    static constexpr size_t kUsed = 1000;
    static constexpr int kWindow = 20;
    // The least mean rise per sample (g) that a running motor gives.
    static constexpr double kMinRise = 0.02;

    using Record = VibrationSampler::Record;
    // Vibrations whose motion rose by more than 300 % and by more than 10 %.
    struct Counts {
        int over300 = 0;
        int over10 = 0;
    };

    VibratorTestViewController();
    ~VibratorTestViewController() override;

    void viewDidLoad() override;
    void stopTest() override;

    void calcResult(const std::vector<Record>& records);

    int passCount1() const { return passCnt1_; }
    int passCount2() const { return passCnt2_; }
    int vibrationTicks() const { return sampler_ ? sampler_->ticks() : 0; }
    int samples() const { return sampler_ ? static_cast<int>(sampler_->count()) : 0; }
    // Judges each onset by the motion of the 20 records from it against the 20 before (fewer at
    // the start); the 20 records after an onset are not searched for another.
    static Counts countRises(const std::vector<Record>& records);
    // The score the result row shows for the counts: 100, 60 or 0.
    static CheckScore rowScore(int passCount1, int passCount2);
    static bool passes(int passCount1, int passCount2) { return passCount1 > 2 || passCount2 > 3; }

  protected:
    void initString() override;
    int32_t stageCount() const override { return 1; }
    void runStage(int32_t stage) override;
    bool isPassed() const override { return passes(passCnt1_, passCnt2_); }

  private:
    std::shared_ptr<VibrationSampler> sampler_;
    int passCnt1_ = 0, passCnt2_ = 0;
};
