#pragma once
// The compass test: the person turns the phone through a full circle while the dial's sixteen
// ring segments light where the heading passes. A jump of more than one segment between two
// headings clears the ring, so only one continuous turn lights all sixteen.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "framework/ActionTestViewController.h"
#include "hw/Location.h"
#include "os/Timer.h"

namespace motion {
class MotionManager;
}
namespace ui {
class ImageView;
class ShapeLayer;
}  // namespace ui

class CompassTestViewController : public ActionTestViewController,
                                  public hw::LocationManagerDelegate {
  public:
    static constexpr int kSegments = 16;

    CompassTestViewController();
    ~CompassTestViewController() override;

    // Lights segment `index` (0 ... 15), or clears the ring when it joins no lit segment.
    void touchBorder(int index);
    void resetCompass();
    void setPointerHeading(double degrees) { lastPointerHeading_ = degrees; }
    void animatePointerHeading();
    void showPointer();
    void stopTest() override;

    void locationManager_didUpdateHeading(hw::LocationManager& manager,
                                          const hw::Heading& heading) override;
    void locationManager_didFailWithError(hw::LocationManager& manager, int code) override;

    int hitCount() const { return hitCnt_; }
    bool isHit(int index) const { return isHit_.at(static_cast<size_t>(index)); }
    bool isStarted() const { return isStart_; }
    bool usesMagneticHeading() const { return useMagneticHeading_; }
    const std::shared_ptr<motion::MotionManager>& motionManager() const { return motionManager_; }
    // A manager shared with the screen's creator; the screen then leaves it as it is.
    void setMotionManager(std::shared_ptr<motion::MotionManager> manager);

    // The segment a heading falls in: trunc((450 - h) / 22.5), low four bits.
    static int segmentForHeading(double heading);

  protected:
    void initString() override;
    void setupLayout() override;
    void drawPicture() override {}
    void beginTest() override;
    // A heading at all, or the directions of the turn not yet seen.
    std::optional<std::string> whatWasMissing() const override;

  private:
    void drawCompass();
    void initSensor();

    std::shared_ptr<ui::ImageView> compassBgImg_, compassPtrImg_;
    std::array<std::shared_ptr<ui::ShapeLayer>, kSegments> compassBorderLayer_;
    gfx::Point compassCenter_;
    double compassRadius_ = 0;
    std::array<bool, kSegments> isHit_{};
    int hitCnt_ = 0;
    bool headingSeen_ = false;
    bool isStart_ = false;
    std::shared_ptr<hw::LocationManager> locationManager_;
    std::shared_ptr<motion::MotionManager> motionManager_;
    bool isSharedMotionManager_ = false;
    double lastHeading_ = 0;
    double lastPointerHeading_ = 0;
    int sameTrueHeadingTimes_ = 0;
    bool useMagneticHeading_ = false;
    os::TimerSlot pointerUpdateTimer_;
    bool passScheduled_ = false;
};
