#pragma once
// The barometer test: the person keeps the phone still while the altimeter reports the air
// pressure once a second; the barometer's verdict (framework/sampling/PressureVerdict.h) decides
// at the third sample. No sample within 5 s, a failed verdict or motion access refused or
// restricted fail, each with its own reason; a motion question nobody answers closes the test
// unscored, saying so. Samples still on their way after the verdict, or after the screen stopped,
// are dropped.
#include <memory>
#include <optional>
#include <vector>

#include "framework/TestViewController.h"
#include "framework/sampling/PressureSampler.h"
#include "os/Timer.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class PressureTestViewController : public TestViewController {
  public:
    static constexpr double kTimeOut = 5.0;
    // How long the screen waits for the person to answer the motion-access question.
    static constexpr double kPermissionWait = 30.0;

    PressureTestViewController();
    ~PressureTestViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void closePressed() override;
    void stopTest() override;

    void setupView();
    void setPressureGuageWithPressure(float kPa);
    void pressureJudgement();
    void testPressureTimeOut();

    const std::vector<double>& pressureArray() const { return pressureArray_; }
    const std::shared_ptr<ui::Label>& pressureLabel() const { return pressureLabel_; }
    bool isWaitingForPermission() const { return permissionPoll_.isValid(); }
    bool isSampling() const { return sampler_->isRunning(); }

  private:
    void initString();
    void build();
    void objectInitialze();
    void setAltimeter();
    void received(std::optional<motion::AltitudeData> data, int error);
    void stopUpdates();
    void failWithReason(const char* key);
    // Motion access refused or restricted: the refusal's text and close.
    void refuseMotionAccess();
    // The motion question was not answered in time: nothing was refused, so the test closes
    // without a score, saying why.
    void motionQuestionUnanswered();
    bool asksMotionAccess() const;

    std::shared_ptr<ui::ImageView> gaugeView_, altimeterPointer_;
    std::shared_ptr<ui::Label> pressureLabel_;
    gfx::AffineTransform originalTransform_;
    std::shared_ptr<PressureSampler> sampler_ = std::make_shared<PressureSampler>();
    os::TimerSlot permissionPoll_;
    std::vector<double> pressureArray_;
    bool built_ = false;
    bool judged_ = false;
};
