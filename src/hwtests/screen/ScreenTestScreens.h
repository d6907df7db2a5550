#pragma once
// The display and the touch panel judged by the person: the dead-pixel test shows black, then
// white, and the person marks the dots that look wrong (a stage with a mark fails); the multi-touch
// test passes when two buttons are held at once.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ActionTestViewController.h"
#include "os/Timer.h"

namespace ui {
class Button;
class GestureRecognizer;
class ImageView;
}  // namespace ui

class DeadPixelViewController : public ActionTestViewController {
  public:
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool prefersHomeIndicatorAutoHidden() const { return true; }
    void countdownTimerReachZero() override;
    void closePressed() override;
    void stopTest() override;

    void deadPixelFound(ui::GestureRecognizer& recognizer);
    void judgeStage();
    int colorIndex() const { return colorIndex_; }
    const std::vector<int>& numberOfDefectArray() const { return numberOfDefectArray_; }
    const std::shared_ptr<ui::View>& defectView() const { return defectView_; }
    // The marks on the current stage.
    size_t markCount() const;

  protected:
    void initString() override;
    void beginTest() override;

  private:
    void resetStage();
    void nextStage();
    void hintTimerTicker();
    std::shared_ptr<ui::View> defectView_;
    int colorIndex_ = 0;
    std::vector<gfx::Color> viewColorArray_;
    std::vector<int> numberOfDefectArray_;
    gfx::Image defectImage_;
    os::TimerSlot hintTimer_;
    double lastShowingHintDate_ = 0;
};

class MultitouchTestViewController : public ActionTestViewController {
  public:
    void stopTest() override;
    void btnPressedDown(int index);
    void btnPressedUp(int index);
    int touchCnt() const { return touchCnt_; }
    const std::shared_ptr<ui::Button>& button(int index) const { return touchBtn_.at(index); }
    const std::shared_ptr<ui::ImageView>& ring(int index) const { return touchRing_.at(index); }

  protected:
    void initString() override;
    void drawPicture() override;
    // The circle that never sensed a touch, or both held at once.
    std::optional<std::string> whatWasMissing() const override;

  private:
    void refreshLabel();
    std::array<std::shared_ptr<ui::Button>, 2> touchBtn_;
    std::array<std::shared_ptr<ui::ImageView>, 2> touchRing_;
    std::array<bool, 2> touchState_{false, false};
    std::array<bool, 2> everTouched_{false, false};
    int touchCnt_ = 0;
};
