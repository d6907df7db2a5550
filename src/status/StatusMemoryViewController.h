#pragma once
// The memory status screen: physical memory split into wired, active, inactive, free and other as
// one stacked bar with a legend, the share not free in the gauge, and the stored memory benchmark
// score. Refreshed every 2 s while it is shown.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/Timer.h"
#include "status/StatusGaugeViewController.h"

class StatusMemoryViewController : public StatusGaugeViewController {
  public:
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void refreshSummaryChart();
    // [total, wired, active, inactive, free, other] bytes; empty on failure.
    static std::vector<int64_t> getMemUsage();
    static std::string getFormattedSize(int64_t bytes);
    static int getMemoryScore();

    const std::shared_ptr<ui::Label>& totalSizeLabel() const { return totalSizeLabel_; }
    // Legend percentages in the order wired, active, inactive, free, other.
    const std::array<std::shared_ptr<ui::Label>, 5>& legendValues() const { return values_; }
    const std::shared_ptr<ui::View>& usageBarView() const { return usageBarView_; }
    bool isRefreshing() const { return updateTimer_.isValid(); }

  protected:
    gfx::Color lineColor() const override { return {0.68, 0.31, 0.90, 1}; }
    std::string gaugePrefixKey() const override { return "LOCALIZE_STATUSMEMORY_USAGE"; }
    std::string detailTitleKey() const override { return "LOCALIZE_STATUSMEMORY_DETAIL_TITLE"; }
    void setSummaryBlock() override;

  private:
    std::shared_ptr<ui::Label> totalSizeLabel_;
    std::shared_ptr<ui::View> usageBarView_;
    // Wired, active, inactive, other, left to right.
    std::array<std::shared_ptr<ui::View>, 4> segments_;
    std::array<std::shared_ptr<ui::Label>, 5> values_;
    os::TimerSlot updateTimer_;
};
