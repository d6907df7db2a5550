#pragma once
// The pressure-sensitive panel, judged by the force of the person's presses. The basic test shows
// one ring in the middle and passes once a press reaches the full force the panel reports; the
// professional test shows five points, each with three force levels, and passes once every point
// has been pressed up through its levels in order. A panel that reports no force fails both when
// the countdown ends.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ActionTestViewController.h"
#include "framework/TestProViewController.h"
#include "gfx/Geometry.h"
#include "os/Timer.h"

namespace ui {
class Label;
class ShapeLayer;
}  // namespace ui

// Registers both screens with their places in a one-tap run.
void registerForceTouchTestScreens();

class TouchPressureTestViewController : public ActionTestViewController {
  public:
    void stopTest() override;
    void touchesBegan(const ui::Touches& touches, const ui::Event& event) override;
    void touchesMoved(const ui::Touches& touches, const ui::Event& event) override;
    void touchesEnded(const ui::Touches& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::Touches& touches, const ui::Event& event) override;

    void objectInitialze();
    void touchForceAnimationWithParameter(double force);
    void targetForceAnimationWithIndex(int index);
    void checkTouchForce();

    // ---- for tests ----
    double touchForce() const { return touchForce_; }
    double touchForceMax() const { return touchForceMax_; }
    bool touchPass() const { return touchPass_[0]; }
    gfx::Point touchPoint() const { return touchPoint_; }
    const std::shared_ptr<ui::ShapeLayer>& touchForceLayer() const { return touchForceLayer_; }
    const std::shared_ptr<ui::ShapeLayer>& targetForceLayer() const { return targetForceLayer_; }

  protected:
    void initString() override;
    void beginTest() override { objectInitialze(); }
    // The ring, as large as a press past the full force makes the red one.
    std::vector<gfx::Rect> picturesOnLayers() const override;

  private:
    void takeForce(const ui::Touches& touches);

    bool touchFelt_ = false;  // the panel reported a touch at all

    std::shared_ptr<ui::ShapeLayer> touchForceLayer_;
    std::shared_ptr<ui::ShapeLayer> targetForceLayer_;
    gfx::Point touchPoint_;
    double touchForce_ = 0;
    os::TimerSlot touchTimer_;
    std::array<bool, 1> touchPass_{false};
    double touchForceMax_ = 0;
    double largestRadius_ = 0, smallestRadius_ = 50;
};

class TouchPressureProTestViewController : public TestProViewController {
  public:
    static constexpr int kMaxPoints = 9;
    static constexpr int kMaxLevels = 9;
    // Stages of a point.
    static constexpr int kClimbing = 0;
    static constexpr int kDone = 2;

    void viewWillAppear(bool animated) override;
    void closePressed() override;
    void stopTest() override;
    void touchesBegan(const ui::Touches& touches, const ui::Event& event) override;
    void touchesMoved(const ui::Touches& touches, const ui::Event& event) override;
    void touchesEnded(const ui::Touches& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::Touches& touches, const ui::Event& event) override;

    void setupView();
    void initString();
    void objectInitialze();
    void checkTouches_withEvent(const ui::Event& event);
    void checkTouchForce();
    void touchForceChangedAnimationWithIndex(int point);
    void touchForceAccomplishedAnimationWithIndex(int point);
    void targetForceAnimationWithPointIndex_index_done(int point, int level, bool done);
    void targetForceAnimationWithPointIndex_index_fromOpacity_to(int point, int level, float from,
                                                                 float to);

    // ---- for tests ----
    int targetPointCount() const { return targetPointCount_; }
    gfx::Point touchPoint(int point) const { return touchPoint_.at(point); }
    double touchForce(int point) const { return touchForce_.at(point); }
    double touchForceMax() const { return touchForceMax_; }
    bool touchPass(int point, int level) const { return touchPass_.at(point).at(level); }
    int pointStage(int point) const { return pointStage_.at(point); }
    const std::shared_ptr<ui::Label>& forceLevelLabel() const { return forceLevelLabel_; }
    const std::shared_ptr<ui::View>& layerView() const { return layerView_; }

  protected:
    // The first circle not yet pressed through its levels, or any force at all.
    std::optional<std::string> whatWasMissing() const override;
    // The five circles, as large as a press past the full force makes a red ring.
    std::vector<gfx::Rect> picturesOnLayers() const override;
    double hintBottom() const override;

  private:
    // How far from its centre a point's rings reach.
    double circleReach() const;

    TestStrings strDict_;
    bool setUp_ = false;
    bool touchFelt_ = false;  // the panel reported a touch on a circle
    bool forceSensed_ = false;
    std::shared_ptr<ui::View> layerView_;
    int targetPointCount_ = 5;
    std::array<gfx::Point, kMaxPoints> touchPoint_{};
    std::array<double, kMaxPoints> touchForce_{};
    std::array<std::shared_ptr<ui::ShapeLayer>, kMaxPoints> touchForceLayer_;
    std::array<std::array<std::shared_ptr<ui::ShapeLayer>, kMaxLevels>, kMaxPoints>
        targetForceLayer_;
    std::array<std::array<bool, kMaxLevels>, kMaxPoints> touchPass_{};
    std::array<int, kMaxPoints> pointStage_{};
    uint64_t numberOfForceLevel_ = 3;
    double touchForceMax_ = 0;
    double largestRadius_ = 60, smallestRadius_ = 25;
    std::shared_ptr<ui::Label> forceLevelLabel_;
    std::vector<std::shared_ptr<ui::View>> doneMarks_;  // the ticks of the points done
    os::TimerSlot touchTimer_;
};
