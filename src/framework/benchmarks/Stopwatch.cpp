#include "framework/benchmarks/Stopwatch.h"

#include <chrono>

namespace {

class SteadyStopwatch final : public Stopwatch {
  public:
    double start() override { return now(); }
    double secondsSince(double mark) override { return now() - mark; }

  private:
    static double now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace

std::shared_ptr<Stopwatch> Stopwatch::steady() {
    return std::make_shared<SteadyStopwatch>();
}
