#pragma once
// The professional flashlight test: the back camera measures the scene with the torch off, then
// at five rising torch levels; each level must be about as bright as the brighter of the two
// before it, level 3 brighter than level 1 and level 5 clearly brighter than level 1. The levels
// are shown as rings, the results as a list, and an exam log goes to the maker's server. A camera
// that showed no light at all could not watch the torch, and the failure says so.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/TestProViewController.h"
#include "framework/sampling/TorchSampler.h"
#include "gfx/Color.h"
#include "os/Timer.h"
#include "os/Value.h"

namespace camera {
class CaptureDevice;
class VideoPreviewLayer;
}  // namespace camera
namespace ui {
class ImageView;
}

class FlashlightProTestViewController : public TestProViewController {
  public:
    static constexpr int kLevels = 6;  // 0 the torch-off baseline, 1 to 5 the torch levels

    FlashlightProTestViewController() = default;
    ~FlashlightProTestViewController() override;

    void viewWillAppear(bool animated) override;
    // The preparation alert (or the reason there is nothing to test) once the screen is on view.
    void viewDidAppear(bool animated) override;
    void setupView();
    void initString();
    void initializeObjects();
    bool checkPermission();
    void showPermissionAlert();
    std::shared_ptr<camera::CaptureDevice> getCamera();
    bool startVideoCapture();
    void startCapture();
    void checkTorch();
    void setTorchOff();
    void showExamDetails();
    // The exam log of the levels judged: EXAM "flashlight", DATA one entry per level.
    os::Value examLog() const;
    void sendExamLog();
    void initializationFailed();
    void stopCapture();
    // The administrator's preview: a double tap with one finger shows or hides it.
    void switchPreviewLayer();
    const std::shared_ptr<camera::VideoPreviewLayer>& previewLayer() const { return previewLayer_; }
    void stopTest() override;
    void closePressed() override;

    // ---- for tests ----
    const std::array<bool, kLevels>& levelResults() const { return levelResults_; }
    const std::array<int32_t, kLevels>& levelBrightnesses() const { return levelBrightnesses_; }
    const std::array<int32_t, kLevels>& toleranceBrightnesses() const {
        return toleranceBrightnesses_;
    }
    int32_t brightnessLevelIndex() const { return brightnessLevelIndex_; }
    bool isCapturing() const { return sampler_->isRunning(); }
    // The pictogram and rings the levels light, which the results take away.
    const std::shared_ptr<ui::ImageView>& pictogram() const { return flashIV_; }
    const std::vector<std::shared_ptr<ui::View>>& rings() const { return lightLayers_; }
    // Judges level k from its brightness v against the reference h and level 1's brightness.
    struct Judgement {
        bool passed;
        int32_t tolerance;
    };
    static Judgement judgeLevel(int k, int32_t v, int32_t h, int32_t level1);
    // The failure message naming the torch levels (20 % to 100 %) whose light the camera did not
    // measure rising as it should, in the run's language; empty when every level passed.
    static std::string failedLevelsReason(const std::array<bool, kLevels>& levelResults);
    // How long the screen takes to turn from the levels to the results.
    static constexpr double kResultsFade = 0.25;

  private:
    TestStrings strDict_;
    bool setUp_ = false;
    bool asked_ = false;
    bool stopped_ = false;
    std::shared_ptr<TorchSampler> sampler_ = std::make_shared<TorchSampler>();
    std::shared_ptr<camera::VideoPreviewLayer> previewLayer_;
    std::array<bool, kLevels> levelResults_{};
    std::array<int32_t, kLevels> levelBrightnesses_{};
    std::array<int32_t, kLevels> toleranceBrightnesses_{};
    int32_t lastBrightValue_ = 0;
    int32_t highestBrightValue_ = 0;
    int32_t brightnessLevelIndex_ = 0;
    float brightnessSetting_ = 0;
    os::TimerSlot flashTimer_;
    std::shared_ptr<ui::ImageView> flashIV_;
    std::vector<std::shared_ptr<ui::View>> lightLayers_;
    gfx::Color lightColorOn_, lightColorOff_;
    int32_t brightValue_ = 0;
};
