#pragma once
// The gyroscope test: the person turns the phone sharply, and the test passes at the third time
// the rotation rate jumps by more than 4 rad/s between two samples taken 1/60 s apart.
#include <array>
#include <memory>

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

    GyroTestViewController();
    ~GyroTestViewController() override;

    void shackAction();
    void stopTest() override;
    int shakeCount() const { return shakeCnt_; }
    const std::shared_ptr<ui::ImageView>& shakeImage() const { return shakeImage_; }

  protected:
    void initString() override;
    void drawPicture() override;
    void beginTest() override;

  private:
    void initSensor();

    std::shared_ptr<motion::MotionManager> cmManager_;
    os::TimerSlot cmTimer_;
    std::shared_ptr<ui::ImageView> shakeImage_;
    int shakeCnt_ = 0;
    // The previous sample; each screen starts from rest.
    std::array<float, 3> previous_{};
};
