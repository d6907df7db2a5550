/*
 * Measures benchmark spans in two ways: by the steady clock, or by the longest time one worker of
 * a part spent on its own work. In both, start() gives a mark for secondsSince(); in the second
 * the mark is a key, not a time, and workers report through timeWorker() in between.
 */
#include "framework/benchmarks/Stopwatch.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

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

class WorkersOwnTime final : public Stopwatch {
  public:
    explicit WorkersOwnTime(std::function<os::ThreadTimes()> source) : source_(std::move(source)) {}

    double start() override {
        std::lock_guard lock(mutex_);
        const double mark = ++lastMark_;
        parts_[mark] = 0;
        return mark;
    }

    double secondsSince(double mark) override {
        std::lock_guard lock(mutex_);
        const auto part = parts_.find(mark);
        if (part == parts_.end()) return 0;
        const double seconds = part->second;
        // Reading ends the part: a second read of the mark gives 0, so the workers must have
        // finished first.
        parts_.erase(part);
        return seconds;
    }

    void timeWorker(double mark, Work kind, const std::function<void()>& work) override {
        const os::ThreadTimes from = source_();
        work();
        const os::ThreadTimes to = source_();
        // Compute counts processor time; other work counts wall time less waiting, so 5 s with 2 s
        // waited gives 3.
        const double own = kind == Work::Compute
                               ? to.cpu - from.cpu
                               : (to.wall - from.wall) - (to.waiting - from.waiting);
        // Locked only after the work, so workers run side by side; shares of 2 and 3 s leave 3,
        // not 5.
        std::lock_guard lock(mutex_);
        // A part already read (or never begun) takes no more shares.
        if (const auto part = parts_.find(mark); part != parts_.end())
            part->second = std::max(part->second, own);
    }

  private:
    std::function<os::ThreadTimes()> source_;
    std::mutex mutex_;
    double lastMark_ = 0;
    std::map<double, double> parts_;  // mark -> its longest worker's own seconds so far
};

}  // namespace

void Stopwatch::timeWorker(double, Work, const std::function<void()>& work) {
    work();
}

std::shared_ptr<Stopwatch> Stopwatch::steady() {
    return std::make_shared<SteadyStopwatch>();
}

std::shared_ptr<Stopwatch> Stopwatch::workersOwnTime(std::function<os::ThreadTimes()> source) {
    return std::make_shared<WorkersOwnTime>(std::move(source));
}
