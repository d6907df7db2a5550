#pragma once
// Shared by the audio tests: a capture that keeps every sample it is given, and the measurements
// made on what it kept.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioPlayer.h"
#include "audio/AudioSession.h"
#include "audio/CaptureUnit.h"

namespace kvtest {

inline constexpr double kCaptureRate = 352800;

// Routes the session: play and record with `options`, the built-in microphone facing
// `orientation` (empty: leave the input alone), active.
void routeAudio(uint32_t options, const std::string& orientation);

class Recording {
  public:
    // Starts a capture unit at `rate` (the session must be routed).
    explicit Recording(double rate = kCaptureRate);
    ~Recording();
    int32_t startStatus() const { return status_; }
    audio::CaptureUnit& unit() { return *unit_; }
    // Samples delivered on main so far, and the block sizes, their sample times, whether they came
    // off main, and whether on the main loop's thread all the same (queued execution).
    const std::vector<int16_t>& samples() const { return state_->samples; }
    const std::vector<uint32_t>& blocks() const { return state_->blocks; }
    const std::vector<double>& sampleTimes() const { return state_->sampleTimes; }
    bool allOffMain() const { return state_->offMain; }
    bool allOnTheLoopsThread() const { return state_->onLoopThread; }
    // Samples from clock second `from` to `to` after the start.
    std::vector<float> window(double from, double to) const;

  private:
    struct State {
        std::vector<int16_t> samples;
        std::vector<uint32_t> blocks;
        std::vector<double> sampleTimes;
        bool offMain = true;
        bool onLoopThread = true;
    };
    double rate_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::shared_ptr<audio::CaptureUnit> unit_;
    int32_t status_ = 0;
};

// A bundle tone ("Sound_2000s") as a player.
std::shared_ptr<audio::AudioPlayer> tonePlayer(const std::string& name);

// The amplitude of the `hz` component of `x` (a least-squares fit of a sine and a cosine).
double amplitudeAt(const std::vector<float>& x, double rate, double hz);
// The strongest frequency in `x` (FFT, refined between bins).
double dominantFrequency(const std::vector<float>& x, double rate);
double rms(const std::vector<float>& x);
double toDb(double amplitude);

}  // namespace kvtest
