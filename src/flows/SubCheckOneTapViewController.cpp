/*
 * Carries one stage at a time from start to reported result. startStage() clears the last result,
 * starts a benchmark, an inline check or a test screen, and arms a repeating poll. completeStage()
 * stores the outcome and raises the completed flag; checkTestFinish() sees the flag at a later
 * tick, tears the stage down and hands score and comment to the delegate. Reports from a screen
 * are moved to the main thread and dropped unless they name the current stage while it is still
 * open. The blocks and timers queued here hold the runner weakly, so they do not keep it alive.
 */
#include "flows/SubCheckOneTapViewController.h"

#include <algorithm>
#include <cmath>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "flows/CheckFlowHooks.h"
#include "flows/onetap/OneTapInlineCheck.h"
#include "flows/onetap/OneTapInlineChecks.h"
#include "framework/CameraPermission.h"
#include "framework/TestViewController.h"
#include "framework/benchmarks/Stopwatch.h"
#include "hw/MemoryPressure.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "shell/HUDView.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace {

// The poll's period: the single-precision 0.8 of the run's timer.
constexpr double kPollInterval = static_cast<double>(0.8f);
// Seconds from arming a countdown to the stage's failure; the HUD's first number comes from it
// too.
constexpr double kStageTimeout = 10.0;

void stageLog(const std::string& line) {
    CustomSetting::showInfoOnMonitor(line);
}

}  // namespace

SubCheckOneTapViewController::SubCheckOneTapViewController()
    : stopwatch_(CheckFlowHooks::shared().stopwatch()) {}

SubCheckOneTapViewController::~SubCheckOneTapViewController() {
    // A runner released at a break stops its stage: the open screen ends without reaching anyone.
    if (testVC_) {
        testVC_->setTestViewControllerDelegate({});
        if (testVC_->isViewLoaded()) testVC_->view()->removeFromSuperview();
    }
    releaseInlineChecks();
    joinWorkers();
}

// Needs a shared_ptr that already owns the runner: shared_from_this() throws in the constructor
// and the destructor, so nothing called from those two may use it.
std::shared_ptr<SubCheckOneTapViewController> SubCheckOneTapViewController::self() {
    return std::static_pointer_cast<SubCheckOneTapViewController>(shared_from_this());
}

void SubCheckOneTapViewController::viewDidLoad() {
    view()->setBackgroundColor(gfx::Color::gray());
    stage_ = 0;
    // Back from the settings the location permission may have changed.
    std::weak_ptr<SubCheckOneTapViewController> weak = self();
    didBecomeActive_ = os::NotificationCenter::defaultCenter().addObserver(
        ui::kApplicationDidBecomeActiveNotification, nullptr, [weak](const os::Notification&) {
            auto runner = weak.lock();
            if (runner && runner->inlineCheck_) runner->inlineCheck_->appDidBecomeActive();
        });
    memoryWarning_ = os::NotificationCenter::defaultCenter().addObserver(
        hw::kMemoryWarningNotification, nullptr, [weak](const os::Notification&) {
            if (auto runner = weak.lock()) runner->didReceiveMemoryWarning();
        });
}

void SubCheckOneTapViewController::didReceiveMemoryWarning() {
    isMemWarning_.store(true);
}

std::optional<std::string> SubCheckOneTapViewController::comment() const {
    std::lock_guard lock(commentMutex_);
    return comment_;
}

void SubCheckOneTapViewController::completeStage(int32_t score,
                                                 std::optional<std::string> comment) {
    {
        std::lock_guard lock(commentMutex_);
        // A call without a comment keeps the one already stored; only startStage() empties it.
        if (comment) comment_ = std::move(comment);
    }
    score_.store(score, std::memory_order_release);
    // This release store pairs with the acquire load in isCompleted(): a thread that reads true
    // also sees the score and comment written above. Raising the flag earlier would let the poll
    // report a stale result.
    isCompleted_.store(true, std::memory_order_release);
}

bool SubCheckOneTapViewController::startInlineCheck(CheckType type) {
    auto check = OneTapInlineChecks::make(type, static_cast<OneTapCheckHost&>(*this));
    if (!check) return false;
    // Stored before start(), because a check may ask for the camera as it starts: the grant
    // callback looks at inlineCheck_ to choose between telling the check and opening a screen.
    inlineCheck_ = check;
    check->start(type);
    return true;
}

bool SubCheckOneTapViewController::hasInlineCheck(CheckType type) {
    return OneTapInlineChecks::has(type);
}

// Has to accept the same types that startStage() can carry out, and looks in the same order:
// benchmarks, inline checks, then registered screens. A kind of stage added to one belongs in the
// other.
bool SubCheckOneTapViewController::hasStage(CheckType type) {
    if (type == CheckTypeHDD || type == CheckTypeMemory || type == CheckTypeCPU) return true;
    if (hasInlineCheck(type)) return true;
    const auto oneTap = CheckFlowHooks::shared().oneTapStageOf(type);
    return oneTap && oneTap->opensInRun();
}

void SubCheckOneTapViewController::releaseInlineChecks() {
    // The check stops its timers, captures and sensors as it goes.
    inlineCheck_.reset();
}

void SubCheckOneTapViewController::startStage(CheckType type) {
    auto& settings = CustomSetting::sharedInstance();
    settings.setTestingID(type);
    stageLog(os::format("Stage %@ (%d) start", TestUtil::getTestName(type), type));
    // From here on a late report that names a different, earlier stage is dropped, since the
    // outcome handlers compare its type with stage_.
    stage_ = type;
    // The result is cleared before anything starts, because a stage can complete inside the switch
    // below (skipUnavailable() does); clearing it later would lose that result and the poll would
    // wait on.
    isCompleted_.store(false);
    score_.store(0);
    {
        std::lock_guard lock(commentMutex_);
        comment_.reset();
    }
    releaseTestVC();
    releaseInlineChecks();

    switch (type) {
        case CheckTypeHDD:
            testHDDWrite();
            break;
        case CheckTypeMemory:
            testMemory(1);
            break;
        case CheckTypeCPU:
            testCPU(1);
            break;
        default:
            // An inline check leaves the panel hidden: the page's pause button, professional tab
            // and certificate icon stay within reach while it runs.
            if (startInlineCheck(type)) break;
            if (const auto oneTap = CheckFlowHooks::shared().oneTapStageOf(type);
                oneTap && oneTap->opensInRun()) {
                // When permission is not there yet, nothing opens here and the stage stays open;
                // the callbacks given in hasCameraPermission() then open the screen or fail the
                // stage.
                if (!oneTap->needsCamera || hasCameraPermission()) openScreen(type);
            } else {
                skipUnavailable("it has no stage");
            }
            break;
    }

    std::weak_ptr<SubCheckOneTapViewController> weak = self();
    // Armed after the stage has started, and also for a stage that is already complete. A skipped
    // type is thus finished by the first tick, about 0.8 s later, after the delegate has heard of
    // its start below.
    finishTimer_ = os::Timer::repeating(kPollInterval, [weak](os::Timer&) {
        if (auto runner = weak.lock()) runner->checkTestFinish();
    });
    auto delegate = delegate_.lock();
    if (testVC_ && delegate)
        delegate->needToUpdateScreenEdgesDeferringSystemGestures(
            testVC_->preferredScreenEdgesDeferringSystemGestures());
    if (!view()->isHidden()) settings.bringMonitorToFront();
    // The flag is false when no screen is open: for benchmarks, inline checks and a screen still
    // waiting for the camera. In the last case the grant callback makes this call again with the
    // screen's real value.
    if (delegate) delegate->startTest_fullScreen(type, testVC_ && testVC_->isFullScreen());
}

// Only records the result. Hiding the panel and telling the delegate are left to the poll, so a
// skipped stage ends the same way as one that ran.
void SubCheckOneTapViewController::skipUnavailable(const char* what) {
    stageLog(os::format("Stage %d skipped: %@", stage_, std::string(what)));
    completeStage(CheckScoreNotTested, CustomUtil::langStr("LOCALIZE_COMMON_SKIP"));
}

void SubCheckOneTapViewController::openScreen(CheckType type) {
    const auto oneTap = CheckFlowHooks::shared().oneTapStageOf(type);
    auto screen =
        oneTap && oneTap->opensInRun() ? CheckFlowHooks::shared().makeScreen(type) : nullptr;
    if (!screen) {
        skipUnavailable("no screen is available");
        return;
    }
    if (type == CheckTypeDeadPixel) stageLog("testDeadPixel");
    if (type == CheckTypeDeadZone || type == CheckTypeDeadZonePro) stageLog("testDeadZone");
    // Set before the view is added, because a screen can report its outcome as it appears.
    // releaseTestVC() then empties the member while the local pointer keeps the screen alive, and
    // comparing the two below shows that the stage is already over.
    testVC_ = screen;
    screen->setIsOneTap(true);
    screen->setTestId(stage_);
    screen->setTestViewControllerDelegate(
        std::static_pointer_cast<TestViewControllerDelegate>(self()));
    if (oneTap->placement == OneTapStage::Placement::FullScreen) {
        makeTestVCFullScreen();
    } else {
        screen->view()->setFrame({0, 0, view()->bounds().width(), view()->bounds().height()});
        view()->addSubview(screen->view());
        if (oneTap->hint && testVC_ == screen) screen->showHint();
    }
    // A screen that ended its stage as it appeared leaves the panel hidden.
    if (testVC_ == screen) view()->setHidden(false);
}

void SubCheckOneTapViewController::makeTestVCFullScreen() {
    // The screen may end its stage as it appears (a part the model lacks), which releases it.
    const auto screen = testVC_;
    if (!screen) return;
    screen->view()->setFrame(ui::Screen::main().bounds());
    screen->setIsFullScreen(true);
    auto& app = ui::Application::shared();
    ui::Window* window = app.keyWindow();
    // Without a key window the last one in the list is used; with no window at all the screen is
    // not shown.
    if (!window && !app.windows().empty()) window = app.windows().back();
    if (!window) return;
    window->addSubview(screen->view());
    // The stage ended while the view was being added, so the view is taken out again instead of
    // being left over the page.
    if (testVC_ != screen) {
        if (screen->view()->superview()) screen->view()->removeFromSuperview();
        return;
    }
    window->bringSubviewToFront(screen->view().get());
    // Alerts stand above the app's views. The screen's appearance may already have presented one
    // (a question before it starts, from the app's root or from the screen itself, such as a
    // requirement it finds unmet): keep it in front of the screen, or nobody can answer it.
    const std::shared_ptr<ui::ViewController> presenters[] = {window->rootViewController(), screen};
    for (const auto& presenter : presenters) {
        // Walks the whole chain of presented controllers. Alerts deeper in the chain are raised
        // later and so end up above the earlier ones.
        for (auto shown = presenter ? presenter->presentedViewController() : nullptr; shown;
             shown = shown->presentedViewController()) {
            if (!std::dynamic_pointer_cast<ui::AlertController>(shown)) continue;
            // bringSubviewToFront() orders the window's direct children, so climb from the alert's
            // view to the ancestor just below the window. With alert view, container, window, it
            // is the container that is raised. An alert outside this window ends the climb without
            // a match and is left alone.
            ui::View* top = shown->view().get();
            while (top && top->superview() && top->superview() != window) top = top->superview();
            if (top && top->superview() == window) window->bringSubviewToFront(top);
        }
    }
    window->makeKeyAndVisible();
}

void SubCheckOneTapViewController::releaseTestVC() {
    if (!testVC_) return;
    // Cleared first, so a screen that something else still holds can no longer report to this
    // runner.
    testVC_->setTestViewControllerDelegate({});
    testVC_.reset();
}

void SubCheckOneTapViewController::checkTestFinish() {
    if (!isCompleted()) return;
    // Stopped before the result is handed over, so that a stage is reported once.
    finishTimer_.reset();
    stopTimeoutTimer();
    releaseInlineChecks();
    view()->setHidden(true);
    CustomSetting::sharedInstance().setTestingID(std::nullopt);
    stageLog(os::format("Stage %@ (%d) end", TestUtil::getTestName(stage_), stage_));
    // Comes last because the delegate may start the next stage from inside this call, which
    // overwrites stage_, the score and the comment and arms a new poll.
    if (auto delegate = delegate_.lock())
        delegate->endTestViewController_Comment(score(), comment());
}

// The screen base may report from another thread; every outcome is handled on main, where the
// stage and the screen live.
void SubCheckOneTapViewController::OneTapPassed(CheckType type) {
    std::weak_ptr<SubCheckOneTapViewController> weak = self();
    CustomUtil::runBlockInMainThread([weak, type] {
        auto runner = weak.lock();
        // The first result wins. If the countdown has just failed the stage, a pass that arrives
        // before the next poll tick changes nothing.
        if (!runner || type != runner->stage_ || runner->isCompleted()) return;
        runner->completeStage(CheckScorePassed);
        runner->releaseTestVC();
        runner->stopTest();
    });
}

void SubCheckOneTapViewController::OneTapFailed(CheckType type) {
    std::weak_ptr<SubCheckOneTapViewController> weak = self();
    os::Queue::main().async([weak, type] {
        auto runner = weak.lock();
        if (!runner || type != runner->stage_ || runner->isCompleted()) return;
        // The reason has to be read before releaseTestVC() below lets the screen go.
        if (const auto& test = runner->testVC_)
            if (auto reason = test->failureReason()) runner->failureMessages_[type] = *reason;
        // Only the compass puts a comment on its failure. For other types the comment stays empty,
        // and a reason the screen gave is found in failureMessages_.
        runner->completeStage(
            CheckScoreFailed,
            type == CheckTypeCompass
                ? std::optional(CustomUtil::langStr("LOCALIZE_ONETAP_TEST_NEED_RETRY"))
                : std::nullopt);
        runner->releaseTestVC();
        runner->stopTest();
    });
}

void SubCheckOneTapViewController::oneTapSkipped(CheckType type) {
    std::weak_ptr<SubCheckOneTapViewController> weak = self();
    CustomUtil::runBlockInMainThread([weak, type] {
        auto runner = weak.lock();
        if (!runner || type != runner->stage_ || runner->isCompleted()) return;
        runner->skipTest();
        runner->releaseTestVC();
    });
}

void SubCheckOneTapViewController::oneTapUnavailable(CheckType type, const std::string& reason) {
    std::weak_ptr<SubCheckOneTapViewController> weak = self();
    CustomUtil::runBlockInMainThread([weak, type, reason] {
        auto runner = weak.lock();
        if (!runner || type != runner->stage_ || runner->isCompleted()) return;
        // Scored like a skip; the screen's own reason in the comment tells the two apart.
        runner->completeStage(CheckScoreNotTested, reason);
        runner->releaseTestVC();
        HUDView::hide();
        runner->stopTest();
    });
}

// Also the handler of the HUD's skip button, see showSkipEntry().
void SubCheckOneTapViewController::skipTest() {
    completeStage(CheckScoreNotTested, CustomUtil::langStr("LOCALIZE_COMMON_SKIP"));
    HUDView::hide();
    stopTest();
}

void SubCheckOneTapViewController::stopTest() {
    std::weak_ptr<SubCheckOneTapViewController> weak = self();
    // Waits for the block, so the panel is hidden before the delegate hears of the stop.
    CustomUtil::runAndWaitBlockInMainThread([weak] {
        if (auto runner = weak.lock()) runner->view()->setHidden(true);
    });
    stopTimeoutTimer();
    CustomSetting::sharedInstance().setTestingID(std::nullopt);
    // Announces the stop only. The score and comment follow through
    // endTestViewController_Comment() at the next poll tick, which is why the poll is left running
    // here.
    if (auto delegate = delegate_.lock()) delegate->stopTest(stage_);
}

void SubCheckOneTapViewController::startTestTimeoutTimerWithTimeoutBlock(
    TimeoutBlock block, std::optional<std::string> reason) {
    timeoutInterval_ = kStageTimeout;
    HUDView::setNotice(os::format("%d", static_cast<int>(kStageTimeout)));
    // The old timer goes before the block and reason are replaced, so the earlier countdown does
    // not tick with the new ones.
    testTimeoutTimer_.reset();
    testTimeoutBlock_ = std::move(block);
    testTimeoutReason_ = std::move(reason);
    std::weak_ptr<SubCheckOneTapViewController> weak = self();
    CustomUtil::runBlockInMainThread([weak] {
        auto runner = weak.lock();
        if (!runner) return;
        // Taken inside the block, so time spent waiting for the main thread is not counted against
        // the stage.
        const double armedAt = os::Clock::shared().now();
        runner->testTimeoutTimer_ = os::Timer::repeating(1.0, [weak, armedAt](os::Timer&) {
            auto r = weak.lock();
            if (!r) return;
            // Worked out from the clock instead of counted down, so late ticks do not lengthen the
            // stage. 3.2 s after arming it gives 10 - 3.2 = 6.8, shown as 7; past 10 s it stays at
            // 0.
            r->timeoutInterval_ =
                std::max(kStageTimeout + (armedAt - os::Clock::shared().now()), 0.0);
            r->testTimeoutTimerTicker();
        });
    });
}

void SubCheckOneTapViewController::testTimeoutTimerTicker() {
    HUDView::setNotice(os::format("%d", static_cast<int>(std::lround(timeoutInterval_))));
    // The number shown is rounded but this test is not: with 0.3 s left the HUD reads 0 and the
    // stage still runs until the next tick.
    if (timeoutInterval_ > 0) return;
    // Calls a copy, so the block may stop or rearm the countdown, which replaces the member, while
    // it is running.
    if (auto block = testTimeoutBlock_) block(true);
    // Moved out first, because stopTimeoutTimer() clears the stored reason.
    auto reason = std::move(testTimeoutReason_);
    stopTimeoutTimer();
    completeStage(CheckScoreFailed, std::move(reason));
}

void SubCheckOneTapViewController::stopTimeoutTimer() {
    testTimeoutTimer_.reset();
    // Dropping the block also releases whatever it captured.
    testTimeoutBlock_ = nullptr;
    testTimeoutReason_.reset();
}

void SubCheckOneTapViewController::noPermissionTest() {
    completeStage(CheckScoreFailed);
}

bool SubCheckOneTapViewController::hasCameraPermission() {
    std::weak_ptr<SubCheckOneTapViewController> weak = self();
    // Remembered because the person may answer long after this call, when another stage is
    // running.
    const CheckType asked = stage_;
    // An answer that comes after its stage ended opens nothing.
    const auto waiting = [weak, asked]() -> std::shared_ptr<SubCheckOneTapViewController> {
        auto runner = weak.lock();
        return runner && runner->stage_ == asked && !runner->isCompleted() ? runner : nullptr;
    };
    return cameraaccess::checkCameraPermission(
        [waiting, asked] {
            auto runner = waiting();
            if (!runner) return;
            // An inline check that films (the flashlight) goes on; a screen opens.
            if (runner->inlineCheck_) {
                runner->inlineCheck_->cameraAccessGranted();
                return;
            }
            runner->openScreen(asked);
            auto delegate = runner->delegate_.lock();
            // No screen is left here if none could be made or if it ended its stage as it
            // appeared; then there is nothing to announce.
            if (delegate && runner->testVC_)
                delegate->startTest_fullScreen(asked, runner->testVC_->isFullScreen());
        },
        [waiting] {
            if (auto runner = waiting())
                runner->completeStage(CheckScoreFailed,
                                      CustomUtil::langStr("LOCALIZE_ONETAP_CAMERA_NO_PERMISSION"));
        });
}

// Ends the run without a report: with the poll gone, the open stage's result does not reach the
// delegate. An open test screen is kept until the next startStage() or the destructor.
void SubCheckOneTapViewController::examEnd() {
    finishTimer_.reset();
    stopTimeoutTimer();
    releaseInlineChecks();
}

void SubCheckOneTapViewController::showSkipEntry(const std::string& info) {
    std::weak_ptr<SubCheckOneTapViewController> weak = self();
    CustomUtil::runBlockInMainThread([weak, info] {
        if (auto runner = weak.lock())
            HUDView::showWithAddedInfo_closeButtonTitle_target_method(
                info, CustomUtil::langStr("LOCALIZE_COMMON_SKIP"), runner,
                &SubCheckOneTapViewController::skipTest);
    });
}

std::shared_ptr<ui::View> SubCheckOneTapViewController::checkPanel() {
    return view();
}

bool SubCheckOneTapViewController::hasTest(CheckType type) const {
    auto delegate = delegate_.lock();
    return delegate && delegate->hasTest(type);
}

bool SubCheckOneTapViewController::isTestPassed(CheckType type) const {
    auto delegate = delegate_.lock();
    // Asks for a score only when the run contains the type. Without a delegate, or for a type
    // outside the run, both this and isTestFailed() are false, so "not passed" does not mean
    // "failed".
    return delegate && delegate->hasTest(type) && delegate->scoreOfTest(type) == CheckScorePassed;
}

bool SubCheckOneTapViewController::isTestFailed(CheckType type) const {
    auto delegate = delegate_.lock();
    return delegate && delegate->hasTest(type) && delegate->scoreOfTest(type) == CheckScoreFailed;
}
