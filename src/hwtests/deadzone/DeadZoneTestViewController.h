#pragma once
// The touch dead-zone test: the screen is covered with blocks that vanish where the finger passes.
// Check type 2 wipes every block of the whole screen, then passes; check type 502 traces the ring
// of blocks along the edges in one continuous clockwise stroke from the top-right corner (a broken
// stroke shows the ring again). The countdown fails the test: 10 s without a newly wiped block on
// the whole screen, 10 s since the ring was last shown for the edges.
#include <functional>
#include <memory>
#include <vector>

#include "framework/TestProViewController.h"

namespace ui {
class ImageView;
}

class DeadZoneTestViewController : public TestProViewController {
  public:
    // Stage 0 (the whole screen, check type 2) or 1 (the edge ring alone, check type 502).
    static std::shared_ptr<DeadZoneTestViewController> initWithStage(int stage);

    void viewWillAppear(bool animated) override;
    // Top and bottom: a stroke along those edges must not pull down the system's panels.
    uint64_t preferredScreenEdgesDeferringSystemGestures() const override { return 5; }

    void setupView();
    void initString();
    void stageSetup();
    void nextStage();
    void resetObjects();
    void drawBlockOnFullScreen();
    void drawBlockOnEdge();
    // `state`: 0 began, 1 moved, 2 ended.
    void touchesCheck_withEvent_state(const ui::Touches& touches, const ui::Event& event,
                                      int state);
    void hideBlock_PointY(gfx::Point point);
    void hideBlockAtX_y_animated(double x, double y, bool animated);
    void hideBlockAtColumn_row_animated(int column, int row, bool animated);
    // Drops the touched flags, then runs `allocate` (which may make new ones).
    void freeManualAllocationWithMallocBlock(const std::function<void()>& allocate);

    void touchesBegan(const ui::Touches& touches, const ui::Event& event) override;
    void touchesMoved(const ui::Touches& touches, const ui::Event& event) override;
    void touchesEnded(const ui::Touches& touches, const ui::Event& event) override;
    void closePressed() override;
    void stopTest() override;

    // ---- for tests ----
    int testStage() const { return testStage_; }
    int stage() const { return stage_; }
    int blocksPerRow() const { return blocksPerRow_; }
    int blocksPerColumn() const { return blocksPerColumn_; }
    float blockSize() const { return blockSize_; }
    float blockSizeHeight() const { return blockSizeHeight_; }
    int touchCnt() const { return touchCnt_; }
    int lastTouchedBlockIndex() const { return lastTouchedBlockIndex_; }
    const std::vector<std::shared_ptr<ui::ImageView>>& blockArray() const { return blockArray_; }
    bool isTouched(int index) const;
    // The blocks of the edge ring on the current grid.
    int ringBlockCount() const;
    gfx::Rect blockFrame(int index) const;

  private:
    bool onRing(int column, int row) const;
    // Grid size and fresh touched flags for the view's bounds.
    void layoutGrid();
    // The edge stage's rules for a touch at block `index`; false when the stroke is broken.
    bool edgeRulesHold(const ui::Event& event, int state, int index) const;
    void passOn(const ui::Touches& touches, const ui::Event& event, int state);

    int testStage_ = 0;
    int stage_ = 0;
    std::vector<std::shared_ptr<ui::ImageView>> blockArray_;
    int blocksPerRow_ = 0, blocksPerColumn_ = 0;
    float blockSize_ = 0, blockSizeHeight_ = 0;
    std::vector<bool> isTouched_;
    int touchCnt_ = 0;
    int lastTouchedBlockIndex_ = -1;
    int edgeStartRow_ = 0;
    bool isStageResetting_ = false;
    bool isLastBlockTouched_ = false;
    bool setUp_ = false;
    std::shared_ptr<ui::ImageView> accessoryImage_;
    gfx::Point oldClosebBtnCenter_;
    TestStrings strDict_;
};
