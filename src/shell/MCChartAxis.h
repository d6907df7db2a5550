#pragma once
// The model of one numeric chart axis: a range, a tick interval and the rule by which it widens
// (or fits) itself to new values. The adjustments only answer a new range; the caller applies it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class MCChartAxis {
  public:
    // A new range [start, end].
    using Range = std::array<double, 2>;

    // Adjust modes.
    static constexpr uint64_t AdjustNever = 0;
    static constexpr uint64_t AdjustFit = 1;
    static constexpr uint64_t AdjustWiden = 2;

    MCChartAxis() = default;

    // The new range for `numbers` by the adjust mode, or nullopt when nothing would change.
    std::optional<Range> adjustWithNumbers(const std::vector<double>& numbers) const;
    // As above, but the range only ever widens (modes 1 and 2 alike).
    std::optional<Range> adjustByAppendingNumbers(const std::vector<double>& numbers) const;

    // The tick values from the first whole multiple of the interval at or above the start up to
    // the end. None when the interval is not a positive number.
    std::vector<double> tickValues() const;

    double numberStart() const { return numberStart_; }
    void setNumberStart(double v) { numberStart_ = v; }
    double numberEnd() const { return numberEnd_; }
    void setNumberEnd(double v) { numberEnd_ = v; }
    double scaleInterval() const { return scaleInterval_; }
    void setScaleInterval(double v) { scaleInterval_ = v; }
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> n) { name_ = std::move(n); }
    uint64_t adjustMode() const { return adjustMode_; }
    void setAdjustMode(uint64_t m) { adjustMode_ = m; }

  private:
    std::optional<Range> widened(const std::vector<double>& numbers) const;
    std::optional<Range> fitted(const std::vector<double>& numbers) const;

    double numberStart_ = 0;
    double numberEnd_ = 10;
    double scaleInterval_ = 1;
    std::optional<std::string> name_;
    uint64_t adjustMode_ = AdjustWiden;
};
