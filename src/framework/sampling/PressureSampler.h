#pragma once
// The measurement around the barometer, shared by the one-tap check and the barometer screen: the
// altimeter on a queue of its own, every sample handed to main, and a time-out for the first
// sample. Each user judges the readings by its own rule; the statistics they share are here.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "motion/Altimeter.h"
#include "os/Timer.h"

namespace os {
class OperationQueue;
}

class PressureSampler : public std::enable_shared_from_this<PressureSampler> {
  public:
    // A sample or an error, on main.
    using Received = std::function<void(std::optional<motion::AltitudeData> data, int error)>;

    static bool isAvailable();
    // From this system version on the altimeter needs motion access, which recording the
    // accelerometer briefly asks for.
    static bool asksMotionAccess();
    static void askMotionAccess();

    PressureSampler();
    ~PressureSampler();
    PressureSampler(const PressureSampler&) = delete;
    PressureSampler& operator=(const PressureSampler&) = delete;

    // Starts the altimeter; `timedOut` runs when the time-out is not cancelled within `timeOut`
    // seconds.
    void start(double timeOut, Received received, std::function<void()> timedOut);
    // The first sample came: the time-out is over. True when it was still armed.
    bool cancelTimeOut();
    void stop();
    bool isRunning() const { return altimeter_ != nullptr; }

    // Whether every reading is exactly the same: a working sensor's own noise moves the last
    // digits, so a reading that never changes comes from a frozen part.
    static bool frozen(const std::vector<double>& values);
    // Population standard deviation, accumulated in double (Welford) and never negative, so
    // steady readings give 0 rather than the square root of a rounding error below 0.
    static double populationDeviation(const std::vector<double>& values);

  private:
    std::unique_ptr<motion::Altimeter> altimeter_;
    std::shared_ptr<os::OperationQueue> altimeterQueue_;
    os::TimerSlot altimeterTimer_;
};
