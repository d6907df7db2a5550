#pragma once
// The CPU status screen: the load of every processor core as bars, their mean in the gauge, and
// the stored single- and multi-core benchmark scores. Refreshed every 2 s while it is shown.
#include <array>
#include <memory>
#include <vector>

#include "os/Timer.h"
#include "status/StatusFigures.h"
#include "status/StatusGaugeViewController.h"

class StatusCPUViewController : public StatusGaugeViewController {
  public:
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void refreshSummaryChart();
    // Per-core loads in 0..1, one per processor the statistics report (empty on failure).
    std::vector<float> getCPUUsage();
    static int getNumOfCore() { return status::processorCount(); }
    // [single-core, multi-core]; -1 where none is stored.
    static std::array<int, 2> getCPUScore();

    size_t coreRows() const { return usedLabel_.size(); }
    const std::vector<std::shared_ptr<ui::Label>>& coreLabels() const { return usedLabel_; }
    bool isRefreshing() const { return updateTimer_.isValid(); }
    // The gauge's mean of the last refresh.
    float average() const { return average_; }

  protected:
    gfx::Color lineColor() const override { return {0.99, 0.46, 0.45, 1}; }
    std::string gaugePrefixKey() const override { return "LOCALIZE_STATUSCPU_USAGE"; }
    std::string detailTitleKey() const override { return "LOCALIZE_STATUSCPU_DETAIL_TITLE"; }
    double scrollShare() const override { return 1.0; }
    void setSummaryBlock() override;

  private:
    std::vector<std::shared_ptr<ui::View>> usageBarView_, usedBarView_;
    std::vector<std::shared_ptr<ui::Label>> usedLabel_;
    std::shared_ptr<ui::ScrollView> detailCoreScroll_;
    os::TimerSlot updateTimer_;
    status::CpuLoadSampler sampler_;
    float average_ = 0;
};
