#pragma once
// Times work whose duration is the measurement (the one-tap benchmarks): the host's monotonic
// clock, never the app's clock, which is virtual in tests and simulated runs. Tests inject one
// that answers scripted durations.
#include <memory>

class Stopwatch {
  public:
    virtual ~Stopwatch() = default;
    // A mark to measure from.
    virtual double start() = 0;
    // Seconds of work since `mark`.
    virtual double secondsSince(double mark) = 0;

    // The host's steady clock.
    static std::shared_ptr<Stopwatch> steady();
};
