#pragma once
// A console reporter that keeps each benchmark's real time per iteration, so that a program can
// print the ratio of two of them at the end.
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.iterations > 0 && !run.error_occurred)
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    // `numerator`'s time over `denominator`'s; nullopt when either did not run.
    std::optional<double> ratio(const std::string& numerator,
                                const std::string& denominator) const {
        auto top = seconds_.find(numerator);
        auto bottom = seconds_.find(denominator);
        if (top == seconds_.end() || bottom == seconds_.end() || bottom->second <= 0)
            return std::nullopt;
        return top->second / bottom->second;
    }

  private:
    std::map<std::string, double> seconds_;
};
