#pragma once
// Hears the quiet room on each microphone in turn, before any tone plays: for each, the loudest
// level the pitch detector reported over half a second, the first reports (which may still come
// from the microphone before) left out. Every form of the sound tests measures the room this way,
// so one hiss rule (framework/operators/MicrophoneHiss.h) judges the same levels.
#include <cstddef>
#include <functional>
#include <map>
#include <vector>

#include "core/CheckTypes.h"
#include "os/Timer.h"

class RoomListener {
  public:
    // Reports taken per microphone: the settling ones left out, then the ones heard.
    static constexpr size_t kSettle = 2, kHeard = 10;

    struct Hooks {
        // Routes capture through a microphone; false when it cannot, and the microphone is
        // passed over.
        std::function<bool(CheckType)> listenOn;
        // The level the pitch detector reported last.
        std::function<float()> lastLevel;
        // Asked at every report; true stops the listening, and `done` is never called.
        std::function<bool()> cancelled;
    };
    // Each microphone heard, with its level.
    using Done = std::function<void(std::map<CheckType, float>)>;

    // `interval`: seconds between two reports taken.
    RoomListener(std::vector<CheckType> microphones, double interval, Hooks hooks, Done done);
    RoomListener(const RoomListener&) = delete;
    RoomListener& operator=(const RoomListener&) = delete;

    // Starts with the first microphone (once per listener); `done` is called on the main thread
    // once every one was heard or passed over (at once when none can be routed). The listener must
    // outlive it.
    void start();
    void stop() { timer_.reset(); }

  private:
    void listenTo(size_t index);
    void tick();

    std::vector<CheckType> microphones_;
    double interval_;
    Hooks hooks_;
    Done done_;
    size_t index_ = 0;
    std::vector<float> levels_;
    std::map<CheckType, float> rooms_;
    os::TimerSlot timer_;
};
