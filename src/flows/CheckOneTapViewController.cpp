/*
 * Runs the chosen mode's tests one after another and shows the outcome in a table under a progress
 * chart. viewDidLoad sorts the supported tests into general and professional runs, and
 * itemIdArray_ holds the one in use, with nextStage_ as its index. startOneTapTest passes its
 * gates, makes a runner and calls nextTest; the runner answers through
 * endTestViewController_Comment, which stores the score, advances nextStage_ and sets a timer for
 * the next call. The last result leads to endOneTapTest and the pause button to breakOneTapTest,
 * and both drop the runner and undo the app-wide settings made at the start. The table callbacks
 * read only the stored arrays and maps, so these must be updated before a reload.
 */
#include "flows/CheckOneTapViewController.h"

#include <algorithm>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "flows/CheckFlowHooks.h"
#include "flows/OneTapCircleView.h"
#include "framework/CustomImageMaker.h"
#include "os/Format.h"
#include "os/UserDefaults.h"
#include "services/Analytics.h"
#include "shell/HUDView.h"
#include "shell/MCAlertView.h"
#include "shell/TabShell.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Application.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace {

// True means the professional notice stays off. A stored false is treated as a request to show it
// again and is removed when read.
constexpr const char* kSkipNoticeKey = "UserDefaultSkipProfessionalOnetapNotice";
const gfx::Color kRunningRowLight = gfx::Color::rgb255(241, 241, 241);

bool runHas(const std::vector<CheckType>& list, CheckType type) {
    return std::find(list.begin(), list.end(), type) != list.end();
}

// Uses the tab bar's height when there is a shell with a bar of non-zero height. Otherwise it
// takes 60 plus the first window's bottom inset: an inset of 34 gives 94, and no window at all
// gives 60.
double bottomBarHeight() {
    if (auto* shell = TabShell::rootOfApplication(); shell && shell->HEIGHT_TAB_BAR() != 0)
        return shell->HEIGHT_TAB_BAR();
    const auto windows = ui::Application::shared().windows();
    return (windows.empty() ? 0 : windows.front()->safeAreaInsets().bottom) + 60;
}

std::shared_ptr<ui::ImageView> resultBadge(const gfx::Rect& bounds, CheckScore score) {
    auto badge = std::make_shared<ui::ImageView>(bounds);
    // Half the height as radius turns the square bounds into a circle: a 13 by 13 badge gets 6.5.
    badge->layer().setCornerRadius(bounds.height() / 2);
    const bool isPro = CustomSetting::sharedInstance().examMode() == ExamModeProfessional;
    badge->setImage(CustomImageMaker::imageWithCheckScoreForOneTap_isPro(score, isPro));
    return badge;
}

}  // namespace

// The runner's panel hangs on the key window, not on this controller's view, so it would stay on
// screen if the controller went away during a run. The isViewLoaded test keeps the destructor from
// asking for a view that was never made.
CheckOneTapViewController::~CheckOneTapViewController() {
    if (vc_ && vc_->isViewLoaded()) vc_->view()->removeFromSuperview();
}

// Rebuilds both runs and the names from nothing and drops all scores and comments. It leaves
// itemIdArray_ empty, so setupObjectsWithExamMode has to follow to pick a run.
void CheckOneTapViewController::getTestItem() {
    itemIdArray_.clear();
    genItemIdArray_.clear();
    proItemIdArray_.clear();
    itemNameDict_.clear();
    itemScoreDict_.clear();
    itemCommentDict_.clear();
    std::vector<CheckType> collected;
    for (const auto& [id, score] : CustomSetting::supportedTestScores()) {
        if (id == CheckTypeSpec) continue;
        // These two tests are left out of the run when the host has set isATM_, which must
        // therefore happen before the view loads.
        if (isATM_ && (id == CheckTypeNFC || id == CheckTypeWirelessCharge)) continue;
        collected.push_back(id);
    }
    // The run follows the catalogue's order, whatever the rows' order.
    const auto professional = CustomSetting::allProfessionalTests();
    // collected serves only as a filter here. A test enters a run if it is both available and
    // collected, and lands in exactly one of the two lists, so the modes share no rows.
    for (CheckType id : CustomSetting::allAvailableTests()) {
        if (!runHas(collected, id)) continue;
        (runHas(professional, id) ? proItemIdArray_ : genItemIdArray_).push_back(id);
        itemNameDict_[id] = TestUtil::getTestName(id);
    }
}

// The host must set the view height before this runs, because the whole layout is computed here
// from viewHeight_. The controller must also be owned by a shared_ptr, since shared_from_this is
// used for the callbacks and for the table's data source and delegate.
void CheckOneTapViewController::viewDidLoad() {
    view()->setBackgroundColor(gfx::Color::clear());
    viewWidth_ = static_cast<float>(ui::Screen::main().bounds().width());
    getTestItem();
    const double w = viewWidth_, h = viewHeight_;
    const double c = 0.02 * w;
    // With a width of 400 and a height of 712, c is 8 and the chart gets 392 by (712 - 32) * 7 /
    // 17 - 32 = 248. The list block then begins at 248 and takes what remains above the bottom
    // bar, never less than 0.
    circleView_ =
        std::make_shared<OneTapCircleView>(gfx::Rect(0, 0, w - c, (h - 4 * c) * 7 / 17 - 4 * c));
    std::weak_ptr<CheckOneTapViewController> weak =
        std::static_pointer_cast<CheckOneTapViewController>(shared_from_this());
    // The chart is owned by this controller and keeps these actions, so capturing a shared_ptr
    // would make a cycle and neither would be freed.
    circleView_->setStartBtnAction_Target([weak] {
        if (auto self = weak.lock()) self->startOneTapTest();
    });
    circleView_->setPauseBtnAction_Target([weak] {
        if (auto self = weak.lock()) self->breakOneTapTest();
    });
    // Built now rather than at the first draw, so the buttons exist as soon as the chart is in the
    // view.
    circleView_->buildIfNeeded();
    view()->addSubview(circleView_);

    const double chartBottom = circleView_->frame().maxY();
    const double blockHeight = std::max(0.0, h - chartBottom - bottomBarHeight());
    checkListBlockView_ = std::make_shared<ui::View>(gfx::Rect(0, chartBottom, w, blockHeight));
    checkListBlockView_->setBackgroundColor(gfx::Color::clear());
    view()->addSubview(checkListBlockView_);
    checkListTable_ = std::make_shared<ui::TableView>(
        gfx::Rect(0.15 * w, 0, 0.7 * w, std::max(0.0, blockHeight - 10)));
    checkListTable_->setBackgroundColor(gfx::Color::clear());
    checkListTable_->setShowsVerticalScrollIndicator(false);
    checkListTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
    checkListTable_->setSeparatorColor(gfx::Color::white(197 / 255.0));
    checkListTable_->setContentInset({0, 0, 0, 0});
    checkListTable_->setAllowsSelection(false);
    checkListTable_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(
        std::static_pointer_cast<CheckOneTapViewController>(shared_from_this())));
    checkListTable_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(
        std::static_pointer_cast<CheckOneTapViewController>(shared_from_this())));
    checkListBlockView_->addSubview(checkListTable_);

    const double screenWidth = ui::Screen::main().bounds().width();
    // A height of 0 together with clipping keeps the label and its text from showing or taking
    // room.
    priceLabel_ = std::make_shared<ui::Label>(gfx::Rect(
        0.05 * screenWidth, checkListBlockView_->frame().maxY() + 2 * (0.02 * screenWidth),
        0.9 * screenWidth, 0));
    priceLabel_->setBackgroundColor(gfx::Color(0.98, 0.69, 0.14));
    priceLabel_->setClipsToBounds(true);
    priceLabel_->setText(os::format("%@ -----", CustomUtil::langStr("LOCALIZE_ONETAP_APPRAISAL")));
    priceLabel_->setTextAlignment(gfx::TextAlignment::Center);
    priceLabel_->setTextColor(gfx::Color::white());
    view()->addSubview(priceLabel_);

    // Has to come after the table and chart are made: it fills itemIdArray_ and reloads the table.
    setupObjectsWithExamMode(CustomSetting::sharedInstance().examMode());
    // A margin set before the view loaded could only be remembered, as there was no table to take
    // it. It is applied here.
    if (scrollViewBottomMargin_ > 0) setScrollViewBottomMargin(scrollViewBottomMargin_);
}

// Touches scores of the current run only, so rows of the other mode may have no entry in
// itemScoreDict_. The cell code allows for that.
void CheckOneTapViewController::resetRows() {
    for (CheckType id : itemIdArray_) itemScoreDict_[id] = CheckScoreWaiting;
    itemCommentDict_.clear();
}

void CheckOneTapViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // Every appearance puts the rows back to waiting and drops their comments before the reload
    // draws them.
    resetRows();
    if (checkListTable_) checkListTable_->reloadData();
    setTitle("CheckOneTap");
    services::Analytics::shared().setScreenName("CheckOneTap", "CheckOneTapViewController");
}

// Swaps the run shown by the table. A mode other than the two handled here keeps the current rows.
// Because nextStage_ is an index into itemIdArray_, replacing the array changes which test that
// index means.
void CheckOneTapViewController::setupObjectsWithExamMode(ExamMode mode) {
    if (mode == ExamModeProfessional) {
        itemIdArray_ = proItemIdArray_;
        if (circleView_) circleView_->changeExamMode(ExamModeProfessional);
    } else if (mode == ExamModeGeneral) {
        itemIdArray_ = genItemIdArray_;
    }
    if (checkListTable_) checkListTable_->reloadData();
}

// The chart fades its colours in an animation of its own, while the rows are exchanged inside this
// one. The weak pointer lets the controller go away before the block runs.
void CheckOneTapViewController::changeExamMode(ExamMode mode) {
    if (circleView_) circleView_->changeExamMode(mode);
    std::weak_ptr<CheckOneTapViewController> weak =
        std::static_pointer_cast<CheckOneTapViewController>(shared_from_this());
    ui::View::animate(0.25, [weak, mode] {
        if (auto self = weak.lock()) self->setupObjectsWithExamMode(mode);
    });
}

void CheckOneTapViewController::setObjectsEnabled(bool enabled) {
    if (circleView_) circleView_->setObjectsEnabled(enabled);
}

// A margin of 0 or less is remembered but leaves the table's present inset as it is.
void CheckOneTapViewController::setScrollViewBottomMargin(double margin) {
    scrollViewBottomMargin_ = margin;
    if (margin > 0 && checkListTable_) checkListTable_->setContentInset({0, 0, margin, 0});
}

// Replaces the inset without changing scrollViewBottomMargin_. With no tab bar and a bottom inset
// of 34 it becomes 34 + 60 + 20 = 114, which lets the last row scroll clear of the bar.
void CheckOneTapViewController::updateTableViewContentInset() {
    if (checkListTable_) checkListTable_->setContentInset({0, 0, bottomBarHeight() + 20, 0});
}

gfx::Color CheckOneTapViewController::tableStringColor() {
    return gfx::Color::rgb255(194, 194, 194);
}

// Text colour for the running row, chosen against its background: white on black in professional
// mode, black on light grey otherwise.
gfx::Color CheckOneTapViewController::tableStartStringColor() const {
    return CustomSetting::sharedInstance().examMode() == ExamModeProfessional ? gfx::Color::white()
                                                                              : gfx::Color::black();
}

// No value means the test left no comment; a comment that was given but is empty comes back as an
// empty string.
std::optional<std::string> CheckOneTapViewController::commentOf(CheckType type) const {
    auto it = itemCommentDict_.find(type);
    if (it == itemCommentDict_.end()) return std::nullopt;
    return it->second;
}

// During a run the messages are read from the live runner. removeRunner copies them before it
// drops the runner, so the answer stays available until the next start clears the copy.
std::optional<std::string> CheckOneTapViewController::failureMessageOf(CheckType type) const {
    const auto& messages = vc_ ? vc_->failureMessages() : failureMessages_;
    const auto it = messages.find(type);
    if (it == messages.end()) return std::nullopt;
    return it->second;
}

// Null if there is no table or it has no cell for the row, which callers must test. The pointer
// does not own the cell, so use it at once and do not keep it across a reload.
ui::TableViewCell* CheckOneTapViewController::rowCell(long row) {
    if (!checkListTable_) return nullptr;
    return checkListTable_->cellForRowAtIndexPath(ui::IndexPath::make(row, 0)).get();
}

// The prompts below do not resume this method midway: their callbacks call it again from the top,
// and each gate must then let the call through. Until all of them do, no run state has changed.
void CheckOneTapViewController::startOneTapTest() {
    if (isTesting_) return;
    auto& settings = CustomSetting::sharedInstance();
    const bool professional = settings.examMode() == ExamModeProfessional;
    std::weak_ptr<CheckOneTapViewController> weak =
        std::static_pointer_cast<CheckOneTapViewController>(shared_from_this());
    if (professional) {
        const bool member =
            CheckFlowHooks::shared()
                .memberGate()
                ->checkMemberForProfessionalTestInViewController_alertViewCompletion(
                    shared_from_this(), [weak](bool signedIn) {
                        // Only a completed sign-in starts again; otherwise the run is simply not
                        // started.
                        if (auto self = weak.lock(); self && signedIn) self->startOneTapTest();
                    });
        if (!member) return;
        auto& defaults = os::UserDefaults::standard();
        // The value is read once and kept, so removing the key below does not affect the test that
        // follows. A stored false clears noticeShown_ and therefore leads to the alert even if it
        // was shown before.
        const os::Value skip = defaults.objectForKey(kSkipNoticeKey);
        if (!skip.is_null() && !os::boolValue(skip)) {
            noticeShown_ = false;
            defaults.removeObjectForKey(kSkipNoticeKey);
        }
        if (!(os::boolValue(skip) || noticeShown_)) {
            // Set before the alert appears so that the repeated call gets past this gate. Without
            // a stored choice the notice thus shows once per controller.
            noticeShown_ = true;
            auto alert = MCAlertView::alertViewWithMessage_mainButton_action_secondaryButton_action(
                CustomUtil::langStr("LOCALIZE_CHECKVIEW_ALERT_PROFESSIONAL_ONETAP_NOTICE"),
                CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND"),
                [weak] {
                    if (auto self = weak.lock()) self->startOneTapTest();
                },
                CustomUtil::langStr("LOCALIZE_COMMON_DONT_ASK_AGAIN"),
                [weak] {
                    // Stored before the repeated call, which reads the key again.
                    os::UserDefaults::standard().setBool(kSkipNoticeKey, true);
                    if (auto self = weak.lock()) self->startOneTapTest();
                });
            alert->show();
            return;
        }
    }
    // An empty run has nothing to start: the start button stays inert.
    if (itemIdArray_.empty()) {
        CustomSetting::showInfoOnMonitor("The one-tap run has no test");
        return;
    }
    // The rows follow the run (the running row is scrolled into view), so a person cannot scroll
    // them away meanwhile; a break or the end lets them scroll again. Not before the gates above,
    // so a declined prompt leaves the list as it was.
    checkListTable_->setScrollEnabled(false);
    // From here on the table and chart are used without null tests. That holds because
    // itemIdArray_ stays empty until viewDidLoad has made them, and an empty run has already
    // returned. This setting and the idle timer below are undone by restoreAfterRun.
    settings.setMakerIconPressable(false);
    ui::Application::shared().setIdleTimerDisabled(true);
    nextStage_ = 0;
    // The flags are set before the delegate is told, so a host that looks at them in startOneTap
    // sees a running test and a second start returns at once.
    isTesting_ = true;
    isBreakOneTap_ = false;
    isFinishOneTap_ = false;
    CustomUtil::setAudioVolume(0.9f);
    if (auto delegate = delegate_.lock()) delegate->startOneTap();
    services::Analytics::shared().logEvent(
        "OneTap", {{"Action", "Action"}, {"Label", "Start"}, {"Value", 1}});
    circleView_->startTest();
    checkListBlockView_->setHidden(false);
    circleView_->setProgressValue_valueString(0, os::format("%d%%", 0));
    // The old scores must be gone before the reload, or the rows would show the last run's badges.
    resetRows();
    checkListTable_->reloadData();
    // Comes after the reload, since a freshly filled cell gets a clear background and grey text.
    if (auto* cell = rowCell(nextStage_)) {
        cell->setBackgroundColor(professional ? gfx::Color::black() : kRunningRowLight);
        cell->textLabel()->setTextColor(tableStartStringColor());
    }
    const double indicator = ui::ActivityIndicatorView(ui::ActivityIndicatorView::Style::Gray)
                                 .intrinsicContentSize()
                                 .height;
    // A badge is a square of 65 percent of the grey spinner's height: 20 would give 13. It is set
    // before the first test starts, so it is ready when a result arrives.
    resultImgBounds_ = {0, 0, 0.65 * indicator, 0.65 * indicator};

    // Each run gets a new runner and starts without the failure messages of the one before.
    failureMessages_.clear();
    vc_ = std::make_shared<SubCheckOneTapViewController>();
    // Must be set before nextTest, because results come back only through this delegate.
    vc_->setSubCheckOneTapViewControllerDelegate(
        std::static_pointer_cast<SubCheckOneTapViewControllerDelegate>(
            std::static_pointer_cast<CheckOneTapViewController>(shared_from_this())));
    const double screenHeight = ui::Screen::main().bounds().height();
    const double W = viewWidth_ * 90.0 / 100, H = screenHeight * 9 / 10;
    auto panel = vc_->view();
    // Centres the panel at 90 percent of each side. A view width of 400 and a screen height of 800
    // give 360 by 720 at (20, 40), with a corner radius of 18.
    panel->setFrame({(viewWidth_ - W) / 2, (screenHeight - H) / 2, W, H});
    panel->layer().setCornerRadius(0.05 * W);
    panel->layer().setBorderColor(gfx::Color::black());
    panel->layer().setBorderWidth(2);
    panel->setClipsToBounds(true);
    // Added to the window while hidden; this class does not show it itself.
    panel->setHidden(true);
    if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(panel);
    nextTest();
}

// Starts the test at nextStage_ without moving the index, which advances only when a result is
// taken. Called twice in between, it would ask the runner for the same test again.
void CheckOneTapViewController::nextTest() {
    // Nothing reads past the run: a broken or finished run, or an empty one, starts nothing.
    if (!vc_ || nextStage_ < 0 || static_cast<size_t>(nextStage_) >= itemIdArray_.size()) return;
    CustomSetting::showInfoOnMonitorWithFormat("nextTest:%d", nextStage_);
    vc_->startStage(itemIdArray_[static_cast<size_t>(nextStage_)]);
}

void CheckOneTapViewController::endTestViewController_Comment(
    int32_t score, const std::optional<std::string>& comment) {
    // Drops a result that comes after a break or after the last test, so it can neither overwrite
    // a score nor advance the index.
    if (isBreakOneTap_ || !isTesting_ || static_cast<size_t>(nextStage_) >= itemIdArray_.size())
        return;
    const CheckType type = itemIdArray_[static_cast<size_t>(nextStage_)];
    const bool professional = CustomSetting::sharedInstance().examMode() == ExamModeProfessional;
    CustomSetting::showInfoOnMonitorWithFormat("Test: %d / Score: %d", type, score);
    CustomSetting::saveScore(type, score);
    itemScoreDict_[type] = score;
    // A result without a comment removes the earlier one; otherwise the row would keep its old
    // text and its greater height.
    if (comment)
        itemCommentDict_[type] = *comment;
    else
        itemCommentDict_.erase(type);
    checkListTable_->beginUpdates();
    checkListTable_->endUpdates();
    // Score and comment are already stored, because the reload reads both back through the table
    // callbacks. It also resets the row colours, so the running row is marked further down.
    checkListTable_->reloadData();
    services::Analytics::shared().logEvent(
        "OneTapScore",
        {{"Action", os::format("%d", type)}, {"Label", os::format("%d", score)}, {"Value", score}});
    // The host receives the finished test's position, so this must stay ahead of the increment.
    if (auto delegate = delegate_.lock()) delegate->testFinished(nextStage_);
    ++nextStage_;
    const auto count = static_cast<int32_t>(itemIdArray_.size());
    if (nextStage_ < count) {
        std::weak_ptr<CheckOneTapViewController> weak =
            std::static_pointer_cast<CheckOneTapViewController>(shared_from_this());
        // Leaves half a second between tests. The timer is kept in nextTestTimer_ so that
        // removeRunner can cancel it when a break falls into this gap.
        nextTestTimer_ = os::Timer::once(0.5, [weak](os::Timer&) {
            if (auto self = weak.lock()) self->nextTest();
        });
        if (auto* done = rowCell(nextStage_ - 1))
            done->setBackgroundColor(professional ? gfx::Color::clear() : gfx::Color::white());
        if (auto* cell = rowCell(nextStage_)) {
            cell->textLabel()->setTextColor(tableStartStringColor());
            cell->setBackgroundColor(professional ? gfx::Color::black() : kRunningRowLight);
        }
        checkListTable_->scrollToRowAtIndexPath_atScrollPosition_animated(
            ui::IndexPath::make(nextStage_, 0), ui::TableViewScrollPosition::Bottom, true);
        // Multiplying first keeps the integer division useful: in a run of three, the steps are 1
        // * 100 / 3 = 33 and 2 * 100 / 3 = 66. The last test takes the other branch, so 100 is
        // never shown here.
        const int32_t progress = nextStage_ * 100 / count;
        circleView_->setProgressValue_valueString(static_cast<float>(progress),
                                                  os::format("%d%%", progress));
    } else {
        // Both flags change before endOneTapTest, which does not set them itself but calls the
        // host's endOneTap, where they may be read.
        isTesting_ = false;
        isFinishOneTap_ = true;
        endOneTapTest();
    }
    HUDView::hide();
}

// The timer goes first, even with no runner left, so no further test can begin. examEnd is called
// only for a run that reached its end, while the delegate is still connected. The failure messages
// must be copied before the reset, after which failureMessageOf depends on the copy.
void CheckOneTapViewController::removeRunner(bool normalEnd) {
    nextTestTimer_.reset();
    if (!vc_) return;
    if (normalEnd) vc_->examEnd();
    vc_->view()->removeFromSuperview();
    vc_->setSubCheckOneTapViewControllerDelegate({});
    failureMessages_ = vc_->failureMessages();
    vc_.reset();
}

// Shared by both endings, and the counterpart of the settings made in startOneTapTest. A new
// app-wide setting there that should not outlast the run needs its reversal here.
void CheckOneTapViewController::restoreAfterRun() {
    ui::Application::shared().setIdleTimerDisabled(false);
    CustomSetting::sharedInstance().setMakerIconPressable(true);
    if (auto* shell = TabShell::rootOfApplication()) shell->loadHomeRequestOnWebView();
}

void CheckOneTapViewController::breakOneTapTest() {
    // Set first, so a result that arrives while the run is being taken down is ignored.
    isTesting_ = false;
    isBreakOneTap_ = true;
    circleView_->breakTest();
    checkListTable_->setScrollEnabled(true);
    if (auto delegate = delegate_.lock()) delegate->endOneTap();
    CustomSetting::sharedInstance().setNeedToRefreshCheckList(true);
    // Clears badges and the running row's colour on the visible cells without a reload. The scores
    // themselves stay in itemScoreDict_ until the next resetRows.
    for (auto& cell : checkListTable_->visibleCells()) {
        cell->setAccessoryView(nullptr);
        cell->setBackgroundColor(gfx::Color::clear());
    }
    removeRunner(false);
    HUDView::hide();
    services::Analytics::shared().logEvent(
        "OneTap", {{"Action", "Action"}, {"Label", "Break"}, {"Value", 0}});
    restoreAfterRun();
}

// The normal ending, reached from the last result. Unlike a break it passes true to removeRunner,
// so the runner gets its examEnd call, and it leaves the badges in place.
void CheckOneTapViewController::endOneTapTest() {
    circleView_->endTest();
    checkListTable_->setScrollEnabled(true);
    if (auto delegate = delegate_.lock()) delegate->endOneTap();
    CustomSetting::sharedInstance().setNeedToRefreshCheckList(true);
    removeRunner(true);
    restoreAfterRun();
}

void CheckOneTapViewController::needToUpdateScreenEdgesDeferringSystemGestures(uint64_t edges) {
    if (auto delegate = delegate_.lock())
        delegate->needToUpdateScreenEdgesDeferringSystemGestures(edges);
}

// Gives 0 for a test with no entry, so 0 alone does not tell whether the test has a score.
int32_t CheckOneTapViewController::scoreOfTest(CheckType type) {
    auto it = itemScoreDict_.find(type);
    return it == itemScoreDict_.end() ? 0 : it->second;
}

// Looks at the current mode's run only; a test of the other mode counts as absent.
bool CheckOneTapViewController::hasTest(CheckType type) {
    return runHas(itemIdArray_, type);
}

// Changes the icon only for a full-screen test, and does so on the main thread because it alters
// the interface.
void CheckOneTapViewController::startTest_fullScreen(CheckType, bool fullScreen) {
    if (fullScreen)
        CustomUtil::runBlockInMainThread(
            [] { CustomSetting::sharedInstance().showMakerIconForFullScreenTest(); });
}

// Nothing here tells whether the test was full screen, so the main-screen icon is put back after
// each one.
void CheckOneTapViewController::stopTest(CheckType) {
    CustomUtil::runBlockInMainThread(
        [] { CustomSetting::sharedInstance().showMakerIconForMainScreen(); });
}

long CheckOneTapViewController::tableView_numberOfRowsInSection(ui::TableView&, long) {
    return static_cast<long>(itemIdArray_.size());
}

double CheckOneTapViewController::tableView_heightForRowAtIndexPath(ui::TableView&,
                                                                    const ui::IndexPath& path) {
    if (path.row < 0 || static_cast<size_t>(path.row) >= itemIdArray_.size()) return 32;
    auto comment = commentOf(itemIdArray_[static_cast<size_t>(path.row)]);
    // Only a comment with text makes room for a second line. An empty one keeps the height of 32.
    return comment && !comment->empty() ? 53 : 32;
}

std::shared_ptr<ui::TableViewCell> CheckOneTapViewController::tableView_cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    auto cell = table.dequeueReusableCellWithIdentifier("myCell");
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, "myCell");
    // A reused cell still carries the colours of its previous row, including the running row's, so
    // they are reset before anything else.
    cell->setBackgroundColor(gfx::Color::clear());
    cell->contentView()->setBackgroundColor(gfx::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    if (path.row < 0 || static_cast<size_t>(path.row) >= itemIdArray_.size()) return cell;
    const CheckType type = itemIdArray_[static_cast<size_t>(path.row)];
    // getTestItem names each test it puts into a run, so this lookup finds an entry and does not
    // add an empty one.
    cell->textLabel()->setText(os::format("   %@", itemNameDict_[type]));
    cell->textLabel()->setFont(gfx::Font::systemFont(16));
    // A long name (a German or Russian one on the narrow iPod) shrinks to its row, not cut.
    cell->textLabel()->setAdjustsFontSizeToFitWidth(true);
    cell->textLabel()->setMinimumScaleFactor(0.6);
    cell->textLabel()->setTextColor(tableStringColor());
    if (auto comment = commentOf(type)) {
        cell->detailTextLabel()->setText(*comment);
        cell->detailTextLabel()->setFont(gfx::Font::systemFont(14));
        cell->detailTextLabel()->setTextColor(gfx::Color::darkGray());
    } else {
        // Clears the comment left by the row that used this cell before.
        cell->detailTextLabel()->setText("");
    }
    const int32_t score = scoreOfTest(type);
    // The count test is needed because scoreOfTest also answers 0 for a row without a score. A
    // null view takes away the badge of a reused cell.
    cell->setAccessoryView(itemScoreDict_.count(type) && score != CheckScoreWaiting
                               ? resultBadge(resultImgBounds_, score)
                               : nullptr);
    return cell;
}
