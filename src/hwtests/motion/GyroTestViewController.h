#pragma once
// The gyroscope test: the person turns the phone sharply, and the test passes at the third time
// the rotation rate jumps by more than 4 rad/s between two samples taken 1/60 s apart. The
// samples between the jumps must be steady too: a noisy part, whose jitter alone makes jumps,
// fails at the third.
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
namespace ui {
class ImageView;
}

class GyroTestViewController : public ActionTestViewController {
  public:
    static constexpr double kJump = 4;  // rad/s between two samples
    static constexpr int kTwists = 3;   // jumps that pass the test
    // Above this typical change between successive samples that are not jumps (rad/s) the
    // gyroscope is too noisy.
    static constexpr double kNoisyStep = 0.2;

    GyroTestViewController();
    ~GyroTestViewController() override;

    void shackAction();
    void stopTest() override;
    int shakeCount() const { return shakeCnt_; }
    // The median change between successive samples that were not jumps (rad/s), or 0.
    double typicalStep() const;
    const std::shared_ptr<ui::ImageView>& shakeImage() const { return shakeImage_; }

  protected:
    void initString() override;
    void drawPicture() override;
    void beginTest() override;
    // The twists not yet sensed, or readings at all.
    std::optional<std::string> whatWasMissing() const override;

  private:
    void initSensor();

    std::shared_ptr<motion::MotionManager> cmManager_;
    bool noSensor_ = false;
    os::TimerSlot cmTimer_;
    std::shared_ptr<ui::ImageView> shakeImage_;
    int shakeCnt_ = 0;
    // The previous sample; each screen starts from rest.
    std::array<float, 3> previous_{};
    std::vector<float> steps_;
};
