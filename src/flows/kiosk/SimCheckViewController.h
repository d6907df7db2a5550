#pragma once
// The kiosk's SIM step: asks for the SIM card to be taken out and polls the carrier every second;
// the next tab is enabled exactly while no card is in, and leads to the QR step. On a model that
// takes no SIM card the step says so, and the next tab works from the start.
#include <memory>

#include "gfx/Geometry.h"
#include "os/Timer.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace ui

class SimCheckViewController : public ui::ViewController {
  public:
    SimCheckViewController() = default;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void initUI();
    void checkSIMTimer();
    // Tag 0 leaves the flow; any other pushes the QR step.
    void btnPressed(ui::Button& sender);
    void setButtonEnabled(bool enabled);

    const std::shared_ptr<ui::View>& navigationBarView() const { return navigationBarView_; }
    const std::shared_ptr<ui::View>& bottomView() const { return bottomView_; }
    const std::shared_ptr<ui::ImageView>& QRcodeImageView() const { return QRcodeImageView_; }
    const std::shared_ptr<ui::Button>& finishBtn() const { return finishBtn_; }
    bool isPolling() const { return timer_.isValid(); }
    // The note that the model takes no SIM card; null on a model that takes one.
    const std::shared_ptr<ui::Label>& noSIMText() const { return noSIMText_; }
    // Whether the model has the cellular radio, and so a SIM card to take out.
    static bool modelTakesSIMCard();

  private:
    std::shared_ptr<ui::View> navigationBarView_, bottomView_;
    gfx::Rect screenBounds_;
    std::shared_ptr<ui::ImageView> QRcodeImageView_;  // the SIM picture
    os::TimerSlot timer_;
    std::shared_ptr<ui::Button> finishBtn_;
    std::shared_ptr<ui::Label> noSIMText_;
};
