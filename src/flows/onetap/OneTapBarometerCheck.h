#pragma once
// The one-tap barometer check (47): five air-pressure samples from the altimeter must stay within
// a spread of 0.2 kPa, each between 30 and 110 kPa, and not all exactly equal. No altimeter, no
// motion access, an altimeter error or fewer than five samples within the first 5 s fail it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "flows/onetap/OneTapCheckHost.h"
#include "flows/onetap/OneTapInlineCheck.h"
#include "framework/sampling/PressureSampler.h"

class OneTapBarometerCheck : public OneTapInlineCheck,
                             public std::enable_shared_from_this<OneTapBarometerCheck> {
  public:
    static constexpr size_t kSampleCount = 5;
    static constexpr double kFallbackSeconds = 5.0;
    static constexpr double kMaxDeviation = 0.2;  // kPa
    // Air pressure wherever a phone can be on the surface: the highest summits stay above about
    // 33 kPa and the highest sea-level pressure recorded is below 109 kPa. A reading outside this
    // range, however steady, comes from a broken sensor.
    static constexpr double kMinSurfacePressure = 30.0;   // kPa
    static constexpr double kMaxSurfacePressure = 110.0;  // kPa

    explicit OneTapBarometerCheck(OneTapCheckHost& host);
    ~OneTapBarometerCheck() override;
    OneTapBarometerCheck(const OneTapBarometerCheck&) = delete;
    OneTapBarometerCheck& operator=(const OneTapBarometerCheck&) = delete;

    // The score and the reason's text key (none for a pass or an impossible reading).
    struct Verdict {
        int32_t score;
        const char* reason;
    };

    void start(CheckType type) override;
    void testBarometer();
    void checkBarometerStatus();
    // Stops the altimeter and the fallback; the stage is left as it is.
    void stop();

    static bool frozen(const std::vector<double>& values) {
        return PressureSampler::frozen(values);
    }
    static double populationDeviation(const std::vector<double>& values) {
        return PressureSampler::populationDeviation(values);
    }
    std::vector<double> pressureArray() const;
    static Verdict judge(const std::vector<double>& samples);

  private:
    void received(std::optional<motion::AltitudeData> data, int error);
    void stopUpdates();

    OneTapCheckHost& host_;
    std::shared_ptr<PressureSampler> sampler_ = std::make_shared<PressureSampler>();
    mutable std::mutex mutex_;
    std::vector<double> pressureArray_;
    bool running_ = false;  // main thread
};
