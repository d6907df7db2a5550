/*
 * Covers the screen with blocks that a finger wipes away, either as a full grid (stage 0) or as a
 * ring along the edge (stage 1). Touch events go through touchesCheck_withEvent_state, which
 * applies the ring's rules and hands each point on to be turned into a block. The per-block flags
 * in isTouched_ and the count in touchCnt_ must stay in step, because the stage is complete when
 * the count equals the size of blockArray_. The end of a wipe animation then calls nextStage, and
 * stageSetup either draws a stage or passes the test. A broken ring rule calls stageSetup again
 * for the same stage.
 */
#include "hwtests/deadzone/DeadZoneTestViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/CustomUtil.h"
#include "framework/CustomImageMaker.h"
#include "gfx/Image.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"

namespace {

// A block is about this wide on any screen; never narrower than the minimum.
constexpr double kDeadZoneBlockWidth = 60;
constexpr double kDeadZoneMinBlock = 15;
constexpr double kDeadZoneWipeSeconds = 0.5;

}  // namespace

std::shared_ptr<DeadZoneTestViewController> DeadZoneTestViewController::initWithStage(int stage) {
    auto screen = std::make_shared<DeadZoneTestViewController>();
    // Any value other than 0 selects the ring.
    screen->testStage_ = stage == 0 ? 0 : 1;
    screen->setUseTraditionalUI(screen->testStage_ == 0);
    return screen;
}

void DeadZoneTestViewController::viewWillAppear(bool animated) {
    TestProViewController::viewWillAppear(animated);
    // A view can appear more than once; setting up again would throw away the blocks already
    // wiped.
    if (setUp_) return;
    setUp_ = true;
    setupView();
}

void DeadZoneTestViewController::setupView() {
    view()->setAccessibilityIdentifier("DeadZoneTest.screen");
    setupWithFrame(view()->frame());
    setupActionTest();
    initString();
    // Remembered before the ring stage moves the button, so that stopTest can put it back.
    if (closeBtn_) oldClosebBtnCenter_ = closeBtn_->center();
    stage_ = testStage_;
    blockArray_.clear();
    stageSetup();
}

void DeadZoneTestViewController::initString() {
    strDict_[kTestStringHint] = CustomUtil::langStr("LOCALIZE_DEADZONE_HINT");
    strDict_[kTestStringFailedMessage] = CustomUtil::langStr("LOCALIZE_DEADZONE_FAILED");
    setupString(strDict_);
}

void DeadZoneTestViewController::stageSetup() {
    isLastBlockTouched_ = false;
    // A second call while a set-up is pending is dropped. Touches are ignored too until the block
    // below clears the flag, so none is measured against a half-built grid.
    if (isStageResetting_) return;
    isStageResetting_ = true;
    resetCounter();
    std::weak_ptr<DeadZoneTestViewController> weak =
        std::static_pointer_cast<DeadZoneTestViewController>(shared_from_this());
    CustomUtil::runBlockInMainThread([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Each test runs one drawn stage: the grid test passes on reaching stage 1, and the ring
        // test, which begins at 1, on reaching 2.
        if (self->stage_ == 2 || (self->stage_ == 1 && self->testStage_ == 0)) {
            self->testPassed();
        } else if (self->stage_ == 1) {
            self->strDict_[kTestStringHint] = CustomUtil::langStr("LOCALIZE_DEADZONE_HINT2");
            self->setupString(self->strDict_);
            self->drawBlockOnEdge();
            self->showHint();
            if (auto close = self->closeBtn_) {
                // Moves the close button inside the ring, off the blocks to be wiped. With a width
                // of 390, blocks of 55.7 and a button 40 wide, its centre goes to x = 390 - 55.7 -
                // 20 - 10 = 304.3. This needs the block size that drawBlockOnEdge has just set.
                const gfx::Rect f = close->frame();
                const gfx::Point to{
                    self->viewWidth_ - self->blockSize_ - f.width() / 2 - 10,
                    f.height() / 2 + self->blockSize_ * (self->edgeStartRow_ + 1) + 10};
                ui::View::animate(0.5, [close, to] { close->setCenter(to); });
            }
        } else if (self->stage_ == 0) {
            self->strDict_[kTestStringHint] = CustomUtil::langStr("LOCALIZE_DEADZONE_HINT");
            self->setupString(self->strDict_);
            self->drawBlockOnFullScreen();
            self->showHint();
        }
        self->lastTouchedBlockIndex_ = -1;
        self->isStageResetting_ = false;
    });
}

void DeadZoneTestViewController::nextStage() {
    ++stage_;
    resetObjects();
    // Emptying the array makes the next draw create new views. A restart of the ring calls
    // stageSetup alone and so reuses the old ones.
    blockArray_.clear();
    stageSetup();
}

void DeadZoneTestViewController::resetObjects() {
    const ui::View* keep[] = {closeBtn_.get(), titleLabel_.get(), countdownLabel_.get()};
    // Walks a copy of the list, since removing a view changes the superview's own list.
    for (const auto& subview : std::vector<std::shared_ptr<ui::View>>(view()->subviews()))
        if (std::find(std::begin(keep), std::end(keep), subview.get()) == std::end(keep))
            subview->removeFromSuperview();
    accessoryImage_.reset();
}

void DeadZoneTestViewController::freeManualAllocationWithMallocBlock(
    const std::function<void()>& allocate) {
    // Releases the old flags first, then lets the callback fill them anew; a null callback just
    // leaves them empty.
    isTouched_.clear();
    isTouched_.shrink_to_fit();
    if (allocate) allocate();
}

void DeadZoneTestViewController::layoutGrid() {
    const double W = view()->bounds().width(), H = view()->bounds().height();
    // The column count comes from the screen and the block width from the view. At 390 by 844 for
    // both, 390 / 60 = 6.5 rounds up to 7 columns of 55.7; 844 / 55.7 rounds down to 15 rows,
    // stretched to about 56.3 high so that they fill the height. That makes 105 blocks.
    blocksPerRow_ = std::max(
        1, static_cast<int>(std::ceil(ui::Screen::main().bounds().width() / kDeadZoneBlockWidth)));
    double size = W / blocksPerRow_;
    if (size <= kDeadZoneMinBlock) size = kDeadZoneMinBlock;
    blockSize_ = static_cast<float>(size);
    blocksPerColumn_ = std::max(1, static_cast<int>(H / blockSize_));
    blockSizeHeight_ = static_cast<float>(H / blocksPerColumn_);
    const size_t count = static_cast<size_t>(blocksPerRow_) * static_cast<size_t>(blocksPerColumn_);
    freeManualAllocationWithMallocBlock([this, count] { isTouched_.assign(count, false); });
    touchCnt_ = 0;
}

gfx::Rect DeadZoneTestViewController::blockFrame(int index) const {
    if (blocksPerRow_ <= 0) return {};
    // Indexes run row by row from the top left: with 7 columns, index 16 is column 2 of row 2.
    const int column = index % blocksPerRow_, row = index / blocksPerRow_;
    return {static_cast<double>(blockSize_) * column, static_cast<double>(blockSizeHeight_) * row,
            blockSize_, blockSizeHeight_};
}

bool DeadZoneTestViewController::isTouched(int index) const {
    // An index outside the grid counts as untouched, so callers that go on to write a flag must
    // check the range themselves.
    return index >= 0 && static_cast<size_t>(index) < isTouched_.size() &&
           isTouched_[static_cast<size_t>(index)];
}

bool DeadZoneTestViewController::onRing(int column, int row) const {
    // The ring is the first and last columns, the last row and the rows from the top down to
    // edgeStartRow_.
    return column == 0 || column == blocksPerRow_ - 1 || row <= edgeStartRow_ ||
           row == blocksPerColumn_ - 1;
}

// Counts by testing each block, so corners are counted once: 7 columns by 15 rows give 105 - 5 *
// 13 = 40.
int DeadZoneTestViewController::ringBlockCount() const {
    int ring = 0;
    for (int row = 0; row < blocksPerColumn_; ++row)
        for (int column = 0; column < blocksPerRow_; ++column)
            if (onRing(column, row)) ++ring;
    return ring;
}

void DeadZoneTestViewController::drawBlockOnFullScreen() {
    layoutGrid();
    const gfx::Image block = CustomImageMaker::customImage("CustomImageTestDeadZoneBox");
    const int count = blocksPerRow_ * blocksPerColumn_;
    for (int i = 0; i < count; ++i) {
        auto blockView = std::make_shared<ui::ImageView>(blockFrame(i));
        blockView->setImage(block);
        view()->addSubview(blockView);
        blockArray_.push_back(blockView);
    }
    bringCloseButtonToFront();
}

void DeadZoneTestViewController::drawBlockOnEdge() {
    edgeStartRow_ = 0;
    layoutGrid();
    for (int row = 0; row < blocksPerColumn_; ++row)
        for (int column = 0; column < blocksPerRow_; ++column)
            if (!onRing(column, row)) {
                // Blocks inside the ring are marked and counted as touched from the start, so the
                // same completion test serves both stages. In a 7 by 15 grid the count begins at
                // 65, and the 40 ring blocks bring it to 105.
                isTouched_[static_cast<size_t>(row * blocksPerRow_ + column)] = true;
                ++touchCnt_;
            }
    if (blockArray_.empty()) {
        const gfx::Image block = CustomImageMaker::customImage("CustomImageTestDeadZoneBox");
        const int count = blocksPerRow_ * blocksPerColumn_;
        for (int i = 0; i < count; ++i) {
            auto blockView = std::make_shared<ui::ImageView>(blockFrame(i));
            blockView->setImage(block);
            // Inner blocks go into the array too, though they are not added to the view, so that a
            // grid index is also the array index.
            blockArray_.push_back(blockView);
            if (onRing(i % blocksPerRow_, i / blocksPerRow_)) view()->addSubview(blockView);
        }
        accessoryImage_ = std::make_shared<ui::ImageView>(view()->bounds());
        accessoryImage_->setImage(gfx::Image::named("deadzone.png"));
        view()->addSubview(accessoryImage_);
    } else {
        for (size_t i = 0; i < blockArray_.size(); ++i) {
            // A wiped block was left transparent and three times its size, so a restart has to
            // restore both its alpha and its frame.
            blockArray_[i]->setAlpha(1);
            blockArray_[i]->setFrame(blockFrame(static_cast<int>(i)));
        }
        if (accessoryImage_) view()->bringSubviewToFront(accessoryImage_.get());
    }
    bringCloseButtonToFront();
}

bool DeadZoneTestViewController::edgeRulesHold(const ui::Event& event, int state, int index) const {
    // Every finger on the glass is in the event.
    if (event.touches.size() > 1) return false;
    // Lifting the finger breaks the ring, which has to be wiped in one stroke. After the last
    // block this is not reached, because touchesCheck_withEvent_state returns earlier.
    if (state == 2) return false;
    // The count drawBlockOnEdge starts from, 5 * 13 = 65 in a 7 by 15 grid with edgeStartRow_ at
    // 0. Finding it unchanged means that no ring block has been wiped yet.
    const int untouchedAtStart = (blocksPerRow_ - 2) * (blocksPerColumn_ - 2) + 2 * edgeStartRow_;
    // The right end of the top row, index 6 with 7 columns. The stroke has to begin here.
    const int corner = blocksPerRow_ * (edgeStartRow_ + 1) - 1;
    if (touchCnt_ == untouchedAtStart) return index == corner;
    // With one block wiped, the finger may rest on the corner or move to the block below it, index
    // 13, which sets the direction down the right side.
    if (touchCnt_ == untouchedAtStart + 1)
        return index == corner || index == blocksPerRow_ * (edgeStartRow_ + 2) - 1;
    // Distance from the block wiped last: 0 is the same block, 1 a step along the row,
    // blocksPerRow_ a step along the column. A finger that skips a block restarts the ring. From
    // 20, index 19 passes this test but is refused below, as column 5 of row 2 lies inside the
    // ring.
    const int step = std::abs(index - lastTouchedBlockIndex_);
    if (step != 0 && step != 1 && step != blocksPerRow_) return false;
    const int column = index % blocksPerRow_, row = index / blocksPerRow_;
    return onRing(column, row);
}

void DeadZoneTestViewController::touchesCheck_withEvent_state(const ui::Touches& touches,
                                                              const ui::Event& event, int state) {
    // Ignores touches while a stage is being set up, while the last wipe is finishing, and after
    // stopTest has set the stage to -1.
    if (isStageResetting_ || isLastBlockTouched_ || stage_ < 0 || touches.empty()) return;
    if (blocksPerRow_ <= 0 || blocksPerColumn_ <= 0) return;
    // Only the first touch is held to the ring's rules, which refuse more than one finger anyway;
    // on the grid, all touches wipe blocks.
    const gfx::Point p = touches.front().location(view().get());
    const int column = static_cast<int>(p.x / blockSize_);
    const int row = static_cast<int>(p.y / blockSizeHeight_);
    const int index = row * blocksPerRow_ + column;
    if (stage_ == 1 && !edgeRulesHold(event, state, index)) {
        stageSetup();
        return;
    }
    if (state == 2) return;
    // Has to come before the wiping below, which marks the block as touched and would make this
    // condition false.
    if (column >= 0 && column < blocksPerRow_ && row >= 0 && row < blocksPerColumn_ &&
        !isTouched(index))
        lastTouchedBlockIndex_ = index;
    for (const auto& touch : touches) hideBlock_PointY(touch.location(view().get()));
}

void DeadZoneTestViewController::hideBlock_PointY(gfx::Point point) {
    hideBlockAtX_y_animated(point.x, point.y, true);
}

// The bounds test comes before the division because the cast truncates toward zero: a point at x =
// -5 would otherwise land in column 0.
void DeadZoneTestViewController::hideBlockAtX_y_animated(double x, double y, bool animated) {
    // Any point of a block the finger is felt on wipes it.
    if (!view()->bounds().contains({x, y})) return;
    hideBlockAtColumn_row_animated(static_cast<int>(x / blockSize_),
                                   static_cast<int>(y / blockSizeHeight_), animated);
}

void DeadZoneTestViewController::hideBlockAtColumn_row_animated(int column, int row,
                                                                bool animated) {
    if (column < 0 || row < 0 || column >= blocksPerRow_ || row >= blocksPerColumn_) return;
    const int index = row * blocksPerRow_ + column;
    // A block already touched is not counted again, which keeps touchCnt_ equal to the number of
    // set flags.
    if (static_cast<size_t>(index) >= blockArray_.size() || isTouched(index)) return;
    ++touchCnt_;
    isTouched_[static_cast<size_t>(index)] = true;
    // Shuts out further touches at once, although the stage changes only when a wipe ends.
    if (touchCnt_ == static_cast<int>(blockArray_.size())) isLastBlockTouched_ = true;
    // On the grid each newly wiped block resets the counter; the ring has it reset only by
    // stageSetup.
    if (stage_ == 0) resetCounter();
    auto block = blockArray_[static_cast<size_t>(index)];
    // Raised so that the growing block covers its neighbours, after which the close button has to
    // be raised above it again.
    view()->bringSubviewToFront(block.get());
    bringCloseButtonToFront();
    const gfx::Rect f = block->frame();
    // Three times the size around the same centre: a 50 by 60 block at (100, 100) grows to 150 by
    // 180 at (50, 40).
    const gfx::Rect grown{f.x() - f.width(), f.y() - f.height(), 3 * f.width(), 3 * f.height()};
    std::weak_ptr<DeadZoneTestViewController> weak =
        std::static_pointer_cast<DeadZoneTestViewController>(shared_from_this());
    auto changes = [block, grown] {
        block->setFrame(grown);
        block->setAlpha(0);
    };
    // Several wipes may end after the last touch. The first to do so advances the stage, and
    // stageSetup clears the flag, so the others change nothing.
    auto done = [weak](bool) {
        auto self = weak.lock();
        if (self && self->isLastBlockTouched_ && self->stage_ >= 0) self->nextStage();
    };
    if (!animated) {
        changes();
        done(true);
        return;
    }
    ui::View::animate(kDeadZoneWipeSeconds, changes, done);
}

void DeadZoneTestViewController::passOn(const ui::Touches& touches, const ui::Event& event,
                                        int state) {
    // Touches travel on to the next responder only in a one-tap run, where this view lies over
    // another screen.
    if (!isOneTap_) return;
    ui::Responder* next = nextResponder();
    if (!next) return;
    if (state == 0) next->touchesBegan(touches, event);
    if (state == 1) next->touchesMoved(touches, event);
    if (state == 2) next->touchesEnded(touches, event);
}

void DeadZoneTestViewController::touchesBegan(const ui::Touches& touches, const ui::Event& event) {
    TestProViewController::touchesBegan(touches, event);
    touchesCheck_withEvent_state(touches, event, 0);
    passOn(touches, event, 0);
}

void DeadZoneTestViewController::touchesMoved(const ui::Touches& touches, const ui::Event& event) {
    TestProViewController::touchesMoved(touches, event);
    touchesCheck_withEvent_state(touches, event, 1);
    passOn(touches, event, 1);
}

void DeadZoneTestViewController::touchesEnded(const ui::Touches& touches, const ui::Event& event) {
    TestProViewController::touchesEnded(touches, event);
    touchesCheck_withEvent_state(touches, event, 2);
    passOn(touches, event, 2);
}

void DeadZoneTestViewController::closePressed() {
    std::weak_ptr<DeadZoneTestViewController> weak =
        std::static_pointer_cast<DeadZoneTestViewController>(shared_from_this());
    // Stops the test before the base class closes the screen, so that the button and blocks are
    // already put away. An automatic close runs this directly, and any other close asks for
    // confirmation first.
    auto close = [weak] {
        if (auto self = weak.lock()) {
            self->stopTest();
            self->TestProViewController::closePressed();
        }
    };
    if (callingClosePressedAutomatically_) {
        close();
        return;
    }
    confirmClosePressedWithCompletion(close);
}

void DeadZoneTestViewController::stopTest() {
    TestProViewController::stopTest();
    // Set ahead of the clean-up: wipe animations still running, touches and a pending stage set-up
    // all check the stage and do nothing at -1.
    stage_ = -1;
    if (closeBtn_) closeBtn_->setCenter(oldClosebBtnCenter_);
    for (const auto& block : blockArray_) block->removeFromSuperview();
    blockArray_.clear();
    if (accessoryImage_) accessoryImage_->removeFromSuperview();
    accessoryImage_.reset();
    freeManualAllocationWithMallocBlock(nullptr);
    // Asks viewIfLoaded first, so that a view which never appeared is not loaded merely to be
    // removed.
    if (isOneTap_ && viewIfLoaded()) view()->removeFromSuperview();
}
