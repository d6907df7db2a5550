#pragma once
// The professional display test: five full-screen colours in turn (white, black, grey, red,
// green) over a grid of blocks at least 35 points a side. The person paints the blocks where the
// picture looks wrong with one finger (a stroke that starts on a painted block erases) and taps
// with two fingers to go on; a stage also ends after 10 s without a touch. The result lists each
// colour as normal or abnormal, and the complete button passes only when nothing was painted.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/TestProViewController.h"
#include "gfx/Color.h"
#include "gfx/Image.h"

namespace ui {
class ImageView;
}

class ScreenDisplayTestViewController : public TestProViewController {
  public:
    static constexpr int kStages = 5;
    static constexpr size_t kMaxBlocks = 128;  // per side
    static constexpr double kMinBlockSide = 35;
    static constexpr double kStageGuard = 0.25;  // seconds at a stage's start that mark nothing

    void viewWillAppear(bool animated) override;
    void setupView();
    void initString();
    void objectInitialze();
    void resetStage();
    void resetParameters();
    // Also the action of a single tap with two fingers.
    void nextStage();
    void checkResult();
    // State 0 began, 1 moved, 2 ended.
    void touchesCheck_withEvent_state(const ui::Touches& touches, const ui::Event& event,
                                      int state);
    bool checkSeletionAtX_y(double x, double y) const;
    void checkBlockAtX_y(double x, double y);
    size_t blockIndexAtX(double x) const;
    size_t blockIndexAtY(double y) const;

    void touchesBegan(const ui::Touches& touches, const ui::Event& event) override;
    void touchesMoved(const ui::Touches& touches, const ui::Event& event) override;
    void touchesEnded(const ui::Touches& touches, const ui::Event& event) override;
    void countdownTimerReachZero() override;
    void closePressed() override;
    void stopTest() override;
    bool prefersHomeIndicatorAutoHidden() const { return true; }
    // Top and bottom: the system's edge gestures wait for a second swipe.
    uint64_t preferredScreenEdgesDeferringSystemGestures() const override { return 5; }

    // ---- for tests ----
    int colorIndex() const { return colorIndex_; }
    bool isFinished() const { return isFinished_; }
    uint64_t blockCountX() const { return blockCountX_; }
    uint64_t blockCountY() const { return blockCountY_; }
    gfx::Size blockSize() const { return blockSize_; }
    // Blocks marked at the end of each finished stage.
    const std::vector<int>& blockCountArray() const { return blockCountArray_; }
    // Blocks marked on the current stage.
    size_t markedBlockCount() const { return blocks_.size(); }
    const std::shared_ptr<ui::View>& defectView() const { return defectView_; }
    // The colours whose stage ended with marked blocks, in stage order.
    std::vector<std::string> abnormalColourNames() const;

  private:
    gfx::Rect blockFrame(size_t column, size_t row) const;
    std::string colourName(int stage) const;

    TestStrings strDict_;
    bool setUp_ = false;
    std::shared_ptr<ui::View> defectView_;
    int colorIndex_ = 0;
    std::vector<gfx::Color> viewColorArray_;
    uint64_t blockCountX_ = 0, blockCountY_ = 0;
    gfx::Size blockSize_;
    gfx::Image blockImage_;
    // [column][row]: the block's picture while it is marked on the current stage.
    std::array<std::array<std::shared_ptr<ui::ImageView>, kMaxBlocks>, kMaxBlocks> blockTable_{};
    // [column][row]: the block was marked at the end of some stage.
    std::array<std::array<bool, kMaxBlocks>, kMaxBlocks> blockStatus_{};
    std::vector<std::shared_ptr<ui::ImageView>> blocks_;
    std::vector<int> blockCountArray_;
    bool isAddingBlocks_ = true;
    bool severalFingers_ = false;  // the touch under way had a second finger with it
    double stageBeginDate_ = 0;
    bool isFinished_ = false;
};
