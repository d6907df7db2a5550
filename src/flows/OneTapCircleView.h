#pragma once
// The one-tap page's progress chart: a ring with the percentage, a start button while no run is
// shown and a pause button while one is, and a line of state text. Built at its first draw.
#include <functional>
#include <memory>
#include <string>

#include "core/CheckTypes.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/View.h"

class OneTapCircleView : public ui::View {
  public:
    using Action = std::function<void()>;

    explicit OneTapCircleView(const gfx::Rect& frame);

    void draw(gfx::Context& context) override;
    // Builds the chart now if the first draw has not (the page needs its buttons at once).
    void buildIfNeeded();

    void setProgressValue_valueString(float value, const std::string& text);
    void addChartAnimation();
    void setStartBtnAction_Target(Action action) { startAction_ = std::move(action); }
    void setPauseBtnAction_Target(Action action) { pauseAction_ = std::move(action); }
    void startTest();
    void endTest();
    void breakTest();
    void setupObjectsWithExamMode(ExamMode mode);
    void changeExamMode(ExamMode mode);
    void setObjectsEnabled(bool enabled);

    float animationDuration() const { return animationDuration_; }
    float lineWidth() const { return lineWidth_; }
    float radius() const { return radius_; }
    bool isStart() const { return isStart_; }
    float toPercent() const { return toPercent_; }
    const std::shared_ptr<ui::Label>& valueLabel() const { return valueLabel_; }
    const std::shared_ptr<ui::Label>& msgLabel() const { return msgLabel_; }
    const std::shared_ptr<ui::Button>& startBtn() const { return startBtn_; }
    const std::shared_ptr<ui::Button>& pauseBtn() const { return pauseBtn_; }
    const std::shared_ptr<ui::ShapeLayer>& circleProgress() const { return circleProgress_; }
    const std::shared_ptr<ui::ShapeLayer>& circleBackground() const { return circleBackground_; }

  private:
    void showState(bool running, const char* messageKey);
    void resetProgress();

    std::shared_ptr<ui::Label> valueLabel_, msgLabel_;
    std::shared_ptr<ui::View> circleLayerView_;
    std::shared_ptr<ui::ShapeLayer> circleBackground_, circleProgress_;
    std::shared_ptr<ui::Button> startBtn_, pauseBtn_;
    Action startAction_, pauseAction_;
    double startAngle_, endAngle_;
    float radius_ = 0;
    float animationDuration_ = 0.5f;
    float lineWidth_ = 10;
    float toPercent_ = 0, fromPercent_ = 0;
    bool isAnimate_ = false;
    ExamMode currentMode_ = ExamModeGeneral;
    bool isStart_ = false;
    bool built_ = false;
};
