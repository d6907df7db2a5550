#pragma once
// The brightness test: the screen steps its brightness from 0 % to 100 % in fifths and asks at
// each step whether the change shows; it passes when all six answers are Yes. The brightness the
// screen found is put back when the test stops.
#include <memory>

#include "framework/TestViewController.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

class BrightnessTestViewController : public TestViewController {
  public:
    static constexpr int kLastStage = 5;

    void viewWillAppear(bool animated) override;
    void setupView();
    void initString();
    void drawView();
    void yesPressed();
    void noPressed();
    void closePressed() override;
    void stopTest() override;

    // ---- for tests ----
    int stage() const { return stage_; }
    int passCnt() const { return passCnt_; }
    float origBrightness() const { return origBrightness_; }
    const std::shared_ptr<ui::Label>& brightnessLevelLabel() const { return brightnessLevelLabel_; }
    const std::shared_ptr<ui::Button>& yesBtn() const { return yesBtn_; }
    const std::shared_ptr<ui::Button>& noBtn() const { return noBtn_; }

  private:
    void advance();
    void showLevel();
    static void setScreenBrightness(double brightness);

    TestStrings strDict_;
    bool setUp_ = false;
    bool restored_ = false;
    std::shared_ptr<ui::Label> brightnessLevelLabel_;
    std::shared_ptr<ui::Button> yesBtn_, noBtn_;
    int stage_ = 0;
    int passCnt_ = 0;
    float origBrightness_ = 0;
};
