#pragma once
// The direction test: the accelerometer rolls a ball as the person tilts the phone, and the test
// passes once the ball has touched each of three rings. The sensor must also be steady: a part
// whose readings jump from one sample to the next far beyond a hand's tremor fails at the end, as
// does one that does not read the 1 g of gravity a phone in a hand feels (a weak or hot part still
// rolls the ball).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ActionTestViewController.h"
#include "os/Timer.h"

namespace motion {
class MotionManager;
}

class DirectionTestViewController : public ActionTestViewController {
  public:
    static constexpr int kRings = 3;
    static constexpr float kMaxSpeed = 6;
    // Above this typical change between successive samples (g) the accelerometer is too noisy.
    static constexpr double kNoisyStep = 0.03;
    // A phone held in a hand feels gravity, 1 g, plus the hand's small moves: a typical reading
    // outside this range (g) comes from a broken sensor.
    static constexpr double kMinGravity = 0.8;
    static constexpr double kMaxGravity = 1.2;

    DirectionTestViewController();
    ~DirectionTestViewController() override;

    void checkCMValue();
    void moveBall_AccelX_AccelY(ui::View& ball, float x, float y);
    void chkRingTouched();
    void stopTest() override;

    const std::shared_ptr<ui::View>& ballView() const { return ballView_; }
    const std::shared_ptr<ui::View>& ringView(size_t i) const { return ringView_.at(i); }
    bool ringTouched(size_t i) const { return chkResult_.at(i); }
    float xSpeed() const { return xSpeed_; }
    float ySpeed() const { return ySpeed_; }
    // The median change between successive samples so far (g, the largest axis), or 0.
    double typicalStep() const;
    // The median size of the readings so far (g), or 0.
    double typicalGravity() const;

  protected:
    void initString() override;
    void drawPicture() override;
    void beginTest() override;
    // The first ring the ball has not reached, or readings at all.
    std::optional<std::string> whatWasMissing() const override;

  private:
    void initSensor();
    void blowupRing(const std::shared_ptr<ui::View>& ring);
    void finishWhenAllTouched();

    std::array<std::shared_ptr<ui::View>, kRings> ringView_;
    std::shared_ptr<ui::View> ballView_;
    std::shared_ptr<motion::MotionManager> cmManager_;
    bool noSensor_ = false;
    os::TimerSlot cmTimer_;
    float xSpeed_ = 0, ySpeed_ = 0;
    std::array<bool, kRings> chkResult_{};
    bool havePrevious_ = false;
    double previous_[3] = {0, 0, 0};
    std::vector<float> steps_;
    std::vector<float> sizes_;  // |reading| of every sample
    bool finishing_ = false;
};
