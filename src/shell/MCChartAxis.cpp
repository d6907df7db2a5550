#include "shell/MCChartAxis.h"

#include <algorithm>
#include <cmath>

namespace {

// A usable interval: rounding to its multiples (and stepping through ticks) needs a positive one.
bool usableInterval(double k) {
    return std::isfinite(k) && k > 0;
}

// Whole multiples of `k`; adding 0 turns a negative zero into the zero the labels should show.
double floorMultiple(double v, double k) {
    return k * std::floor(v / k) + 0.0;
}
double ceilMultiple(double v, double k) {
    return k * std::ceil(v / k) + 0.0;
}

}  // namespace

std::optional<MCChartAxis::Range> MCChartAxis::adjustWithNumbers(
    const std::vector<double>& numbers) const {
    switch (adjustMode_) {
        case AdjustWiden:
            return widened(numbers);
        case AdjustFit:
            return fitted(numbers);
        default:
            return std::nullopt;
    }
}

std::optional<MCChartAxis::Range> MCChartAxis::adjustByAppendingNumbers(
    const std::vector<double>& numbers) const {
    if (adjustMode_ != AdjustFit && adjustMode_ != AdjustWiden) return std::nullopt;
    return widened(numbers);
}

std::optional<MCChartAxis::Range> MCChartAxis::widened(const std::vector<double>& numbers) const {
    // Without a positive interval there are no multiples to round to: the axis stays.
    if (numbers.empty() || !usableInterval(scaleInterval_)) return std::nullopt;
    const auto [lo, hi] = std::minmax_element(numbers.begin(), numbers.end());
    const double k = scaleInterval_;
    double start = numberStart_;
    bool changed = false;
    if (*lo < numberStart_ && floorMultiple(*lo, k) != numberStart_) {
        start = floorMultiple(*lo, k);
        changed = true;
    }
    if (*hi > numberEnd_ && ceilMultiple(*hi, k) != numberEnd_)
        return Range{start, ceilMultiple(*hi, k)};
    if (changed) return Range{start, numberEnd_};
    return std::nullopt;
}

std::optional<MCChartAxis::Range> MCChartAxis::fitted(const std::vector<double>& numbers) const {
    if (numbers.empty() || !usableInterval(scaleInterval_)) return std::nullopt;
    const auto [lo, hi] = std::minmax_element(numbers.begin(), numbers.end());
    const double k = scaleInterval_;
    const double start = floorMultiple(*lo, k);
    const bool changed = start != numberStart_;
    const double end = ceilMultiple(*hi, k);
    if (end != numberEnd_) return Range{start, end};
    if (changed) return Range{start, numberEnd_};
    return std::nullopt;
}

std::vector<double> MCChartAxis::tickValues() const {
    std::vector<double> ticks;
    const double k = scaleInterval_;
    if (!usableInterval(k) || !std::isfinite(numberStart_) || !std::isfinite(numberEnd_))
        return ticks;
    const double first = ceilMultiple(numberStart_, k);
    // Counted by index, so a step too small to change a large value cannot stall the walk.
    for (uint64_t i = 0;; ++i) {
        const double v = first + static_cast<double>(i) * k + 0.0;
        if (v > numberEnd_) break;
        ticks.push_back(v);
    }
    return ticks;
}
