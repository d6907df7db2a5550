#pragma once
// The battery status screen: a gauge of the level with the running time left, the charging card
// (fast, trickle and finish phases with the time to full) and the power-saving card (Wi-Fi,
// cellular data, location and Bluetooth shown on or off, with advice for the one tapped).
#include <array>
#include <memory>
#include <string>

#include "gfx/Color.h"
#include "os/NotificationCenter.h"
#include "os/Timer.h"
#include "ui/ScrollView.h"
#include "ui/ViewController.h"

class UsageCircleView;
namespace ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace ui

class StatusBatteryViewController : public ui::ViewController, public ui::ScrollViewDelegate {
  public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool hidesBottomBarWhenPushed() const { return true; }

    void setChartView();
    void setDetailBlock();
    void setChargeBlock();
    void refreshChargingBlock();
    void refreshSavingBlock();
    void savingPressed(ui::Button& sender);
    void updateChart();

    // 1000 x Wi-Fi + 100 x cellular + 10 x location + Bluetooth, -1 before the first refresh.
    int previousSavingStat() const { return previousSavingStat_; }
    int estimateRefreshes() const { return estimateRefreshes_; }
    const std::shared_ptr<ui::Label>& chargeMessage() const { return detailChargeMsgLabel_; }
    const std::shared_ptr<ui::Label>& savingMessage() const { return detailSavingMsgLabel_; }
    // Wi-Fi, cellular, location, Bluetooth.
    const std::array<std::shared_ptr<ui::Button>, 4>& savingButtons() const { return buttons_; }
    const std::array<std::shared_ptr<ui::Label>, 4>& savingNames() const { return buttonLabels_; }
    const std::shared_ptr<ui::View>& savingCard() const { return detailChargeView2_; }
    const std::shared_ptr<ui::View>& chargeCard() const { return detailChargeView1_; }
    const std::shared_ptr<ui::Label>& chargeTitle() const { return detailChargeTitleLabel_; }
    const std::shared_ptr<ui::Label>& savingTitle() const { return detailSavingTitleLabel_; }
    // Fast, trickle and finish, and the lines between them.
    std::array<std::shared_ptr<ui::ImageView>, 3> stepPictures() const {
        return {fastImg_, trickleImg_, finishImg_};
    }
    std::array<std::shared_ptr<ui::View>, 2> stepLines() const { return {line1_, line2_}; }
    const std::shared_ptr<ui::View>& adviceLine() const { return detailMsgLineView_; }
    // The phase pictures' names: trickle, finish; and the two lines' colours.
    const std::string& trickleImageName() const { return trickleImage_; }
    const std::string& finishImageName() const { return finishImage_; }
    gfx::Color line1Colour() const;
    gfx::Color line2Colour() const;
    const std::shared_ptr<UsageCircleView>& usageChart() const { return usageChart_; }
    bool areTimersRunning() const { return chargingTimer_.isValid() || savingTimer_.isValid(); }

  private:
    float screenWidth_ = 0, screenHeight_ = 0;
    std::shared_ptr<UsageCircleView> usageChart_;
    os::TimerSlot chargingTimer_, savingTimer_;
    int previousSavingStat_ = -1;
    int estimateRefreshes_ = 0;
    std::shared_ptr<ui::View> detailView_;
    std::shared_ptr<ui::ScrollView> detailScroll_, detailChargeScroll_;
    std::shared_ptr<ui::Label> detailChargeTitleLabel_, detailChargeMsgLabel_,
        detailSavingTitleLabel_, detailSavingMsgLabel_;
    std::shared_ptr<ui::ImageView> fastImg_, trickleImg_, finishImg_, detailChargeAnimationImg_;
    std::shared_ptr<ui::View> line1_, line2_, detailInnerLine_, detailChargeView1_,
        detailChargeView2_, detailMsgLineView_;
    std::array<std::shared_ptr<ui::Button>, 4> buttons_;
    std::array<std::shared_ptr<ui::Label>, 4> buttonLabels_;
    std::string trickleImage_, finishImage_;
    os::NotificationCenter::Token levelObserver_, stateObserver_;
};
