#pragma once
// The one-tap barometer check (47): five air-pressure samples from the altimeter, judged by the
// barometer's verdict (framework/sampling/PressureVerdict.h). No altimeter, motion access refused
// or restricted, an altimeter error or fewer than five samples within the first 5 s fail it.
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "flows/onetap/OneTapCheckHost.h"
#include "flows/onetap/OneTapInlineCheck.h"
#include "framework/sampling/PressureSampler.h"

class OneTapBarometerCheck : public OneTapInlineCheck,
                             public std::enable_shared_from_this<OneTapBarometerCheck> {
  public:
    // A barometer silent this long gave no reading (the reason says "within 5 seconds").
    static constexpr double kFallbackSeconds = 5.0;

    explicit OneTapBarometerCheck(OneTapCheckHost& host);
    ~OneTapBarometerCheck() override;
    OneTapBarometerCheck(const OneTapBarometerCheck&) = delete;
    OneTapBarometerCheck& operator=(const OneTapBarometerCheck&) = delete;

    void start(CheckType type) override;
    void testBarometer();
    void checkBarometerStatus();
    // Stops the altimeter and the fallback; the stage is left as it is.
    void stop();

    std::vector<double> pressureArray() const;

  private:
    void received(std::optional<motion::AltitudeData> data, int error);
    void stopUpdates();
    // Motion access denied or restricted: the altimeter gives nothing, and the reason says why.
    static bool motionAccessRefused();

    OneTapCheckHost& host_;
    std::shared_ptr<PressureSampler> sampler_ = std::make_shared<PressureSampler>();
    mutable std::mutex mutex_;
    std::vector<double> pressureArray_;
    bool running_ = false;  // main thread
};
