#pragma once
// The network status screen: the cellular data left in the billing period as a gauge, the cellular
// totals since the last reset, this period's and today's usage against the plan, the last twelve
// periods' Wi-Fi and cellular traffic, and a second page with the daily history of one month. The
// navigation bar's settings button lays the plan panel over the screen; a model without the
// cellular radio is offered no plan (no button, reminder, panel or plan rows).
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "status/StatusNetworkManagementViewController.h"
#include "ui/LegacyAlerts.h"
#include "ui/ScrollView.h"
#include "ui/ViewController.h"

class HistogramView;
class UsageCircleView;
namespace ui {
class BarButtonItem;
class Button;
class Label;
class PageControl;
class View;
}  // namespace ui

class StatusNetworkViewController : public ui::ViewController,
                                    public ui::ScrollViewDelegate,
                                    public StatusNetworkManagementViewControllerDelegate,
                                    public ui::AlertViewDelegate {
  public:
    static constexpr size_t kPeriods = 12;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool hidesBottomBarWhenPushed() const { return true; }

    void getMonthlyUsage();
    void setChartView();
    void updateChart();
    void setDetailBlock();
    void setSummaryBlock();
    void setHistogramBlock();
    void showNetworkManagement();
    void closeNetworkManagementView() override;
    void pageTurn();
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void showSetupRemider();
    void resetPressed();
    void alertView_clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) override;

    // Figures as the screen holds them (KB).
    int64_t monthQuota() const { return monthQuota_; }
    int64_t monthUsage() const { return monthUsage_; }
    const std::array<std::string, kPeriods>& monthString() const { return monthString_; }
    const std::array<int64_t, kPeriods>& wifiUsage() const { return wifiUsage_; }
    const std::array<int64_t, kPeriods>& cellularUsage() const { return cellularUsage_; }
    std::string monthRowText() const;
    std::string dayRowText() const;
    std::string uploadText() const;
    std::string downloadText() const;
    const std::shared_ptr<UsageCircleView>& usageChart() const { return usageChart_; }
    const std::shared_ptr<HistogramView>& histogram() const { return histogram_; }
    const std::shared_ptr<StatusNetworkManagementViewController>& managementPanel() const {
        return networkMngtViewController_;
    }
    const std::shared_ptr<ui::ScrollView>& detailScroll() const { return detailScroll_; }

  private:
    void rewriteQuotaRows();

    float screenWidth_ = 0, screenHeight_ = 0;
    double navHeight_ = 0;
    bool offersPlan_ = true;  // the model has the cellular radio
    std::shared_ptr<UsageCircleView> usageChart_;
    std::shared_ptr<ui::Button> editButton_;
    int64_t cellularUpload_ = 0, cellularDownload_ = 0, monthQuota_ = 0, monthUsage_ = 0;
    std::array<std::string, kPeriods> monthString_;
    std::array<int64_t, kPeriods> wifiUsage_{}, cellularUsage_{};
    std::shared_ptr<HistogramView> histogram_;
    std::shared_ptr<StatusNetworkManagementViewController> networkMngtViewController_;
    std::shared_ptr<ui::View> blurView_;
    std::shared_ptr<ui::View> detailView_, detailTopLine_, detailInnerLine_;
    std::shared_ptr<ui::ScrollView> detailScroll_, detailMonthScroll_;
    std::shared_ptr<ui::Label> uploadValue_, downloadValue_, monthValue_, dayValue_;
    std::shared_ptr<ui::PageControl> detailPageCtrl_;
    std::shared_ptr<ui::AlertView> alert_;
};
