#pragma once
// The vibrator test: after start the phone vibrates five times, a second apart, while the
// accelerometer is sampled every 0.01 s; the vibrator's verdict
// (framework/sampling/VibrationVerdict.h) counts the onsets whose motion rose and decides at done.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ItemListTestViewController.h"
#include "framework/sampling/VibrationSampler.h"
#include "framework/sampling/VibrationVerdict.h"

class VibratorTestViewController : public ItemListTestViewController {
  public:
    static constexpr int kVibrations = 5;
    static constexpr size_t kUsed = 1000;

    using Record = VibrationSampler::Record;

    VibratorTestViewController();
    ~VibratorTestViewController() override;

    void viewDidLoad() override;
    void stopTest() override;

    void calcResult(const std::vector<Record>& records);

    int vibrationTicks() const { return sampler_ ? sampler_->ticks() : 0; }
    int samples() const { return sampler_ ? static_cast<int>(sampler_->count()) : 0; }

  protected:
    void initString() override;
    int32_t stageCount() const override { return 1; }
    void runStage(int32_t stage) override;
    bool isPassed() const override { return vibrationverdict::passes(rises_, SampleUse::Screen); }
    std::optional<std::string> failureMessage() const override;

  private:
    std::shared_ptr<VibrationSampler> sampler_;
    vibrationverdict::Rises rises_;
};
