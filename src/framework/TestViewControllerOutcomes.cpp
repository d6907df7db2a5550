// The test screen's countdown and outcomes: what each ending reports, to whom, and in which order
// with the screen's dismissal. The first outcome wins; a later one is logged and dropped.
#include <algorithm>
#include <typeinfo>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/CheckOperator.h"
#include "framework/TestViewController.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "shell/HUDView.h"
#include "ui/AlertController.h"
#include "ui/Label.h"

// Ends a test exactly once and tells the delegate how. Each outcome first moves ending_ away from
// Running, then stops the countdown and the operator, and then reports. A one-tap run reports
// straight away, while a single test goes to the main thread, restores the maker icon, dismisses
// the screen and reports after that. A failed single test takes two steps: FailureShown while its
// view is up, then Ended when closePressed reports it. The start-up alerts end nothing themselves;
// their button calls testFailed or closePressed.
bool TestViewController::claimEnding(Ending to, const char* what) {
    Ending expected = Ending::Running;
    // Compare and set are one atomic step, so if the countdown and a result arrive on two threads
    // together, only one of them gets true and goes on to report.
    if (ending_.compare_exchange_strong(expected, to)) return true;
    CustomSetting::showInfoOnMonitorWithType_format(
        5, "%@ of test %d dropped: the test has already ended", std::string(what), testId_);
    return false;
}

void TestViewController::restoreMakerIcon() {
    auto& settings = CustomSetting::sharedInstance();
    settings.setMakerIconPressable(true);
    settings.showMakerIconForMainScreen();
}

// Runs `after` when the dismissal has finished, so the flow that opened the screen can present
// something else from its callback. With no presenter it runs before this method returns.
void TestViewController::dismissThen(Block after) {
    auto presenter = presentingViewController();
    if (!presenter) {
        // Never presented (or already gone): nothing to wait for.
        after();
        return;
    }
    presenter->dismissViewControllerAnimated(true, std::move(after));
    setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
}

// ---- countdown ------------------------------------------------------------------------------

void TestViewController::startCountdownTimer() {
    // A screen without a countdown label has no time limit: no timer is started.
    if (!countdownLabel_) return;
    // The old timer goes first; two running together would count down twice as fast.
    countdownTimer_.reset();
    std::weak_ptr<TestViewController> weak =
        std::static_pointer_cast<TestViewController>(shared_from_this());
    // The screen owns the timer, so the timer may refer to it only weakly, or neither would be
    // released.
    countdownTimer_ = os::Timer::repeating(1.0, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->countdownTick();
    });
    // The full time is shown at once and the first tick comes a second later: 10 is followed by 9,
    // and the tenth tick reaches 0 and fails the test.
    remainTime_ = testId_ == CheckTypeLidar ? 15 : 10;
    updateCountdownLabel();
}

void TestViewController::countdownTick() {
    --remainTime_;
    if (remainTime_ <= 0) {
        // Set before the test is failed, because failureReason uses it to tell a timeout from
        // other failures.
        countdownRanOut_ = true;
        // Taken before the end stops what the screen watched.
        missingWhenTimeRanOut_ = whatWasMissing();
        countdownTimerReachZero();
    }
    updateCountdownLabel();
}

// May be called from another thread, as the label is touched only on the main one. The label is
// checked when the block runs, not when it is queued.
void TestViewController::updateCountdownLabel() {
    std::weak_ptr<TestViewController> weak =
        std::static_pointer_cast<TestViewController>(shared_from_this());
    CustomUtil::runBlockInMainThread([weak] {
        auto self = weak.lock();
        if (self && self->countdownLabel_) {
            self->countdownLabel_->setText(os::format("%d", self->remainTime_));
            self->keepCountdownClearOfContent();
        }
    });
}

// Gives the test its full time again, not just what was left.
void TestViewController::resetCounter() {
    startCountdownTimer();
    updateCountdownLabel();
}

void TestViewController::stopCountdownTimer() {
    std::weak_ptr<TestViewController> weak =
        std::static_pointer_cast<TestViewController>(shared_from_this());
    CustomUtil::runBlockInMainThread([weak] {
        auto self = weak.lock();
        if (self && self->countdownLabel_) self->countdownLabel_->setText("");
    });
    // Dropped in the calling thread, without waiting for the label to be cleared on the main one.
    countdownTimer_.reset();
}

// testFailed calls stopTest again once it has claimed the ending, so the steps of stopTest have to
// bear being run twice.
void TestViewController::countdownTimerReachZero() {
    stopCountdownTimer();
    stopTest();
    testFailed(0);
}

// ---- outcomes -------------------------------------------------------------------------------

void TestViewController::stopTest() {
    stopCountdownTimer();
    HUDView::hide();
    if (checkOperator_) {
        // Destroyed before it is released, and the pointer is cleared so that a second stopTest
        // skips it.
        checkOperator_->destroy();
        checkOperator_.reset();
    }
    // A one-tap screen is taken off before the delegate hears of the outcome; the wait makes sure
    // of that, since the delegate may go on to the next test at once. A single test keeps its
    // view, for the dismissal or the failure view. viewIfLoaded avoids creating a view just to
    // remove it.
    if (isOneTap_) {
        auto root = viewIfLoaded();
        CustomUtil::runAndWaitBlockInMainThread([root] {
            if (root) root->removeFromSuperview();
        });
    }
}

void TestViewController::testPassed() {
    if (!claimEnding(Ending::Ended, "testPassed")) return;
    stopTest();
    if (isOneTap_) {
        if (auto delegate = testViewControllerDelegate()) delegate->OneTapPassed(testId_);
        return;
    }
    // A strong reference on purpose: the dismissal may drop the last other one, and the report
    // still needs the screen's delegate and test id.
    auto self = std::static_pointer_cast<TestViewController>(shared_from_this());
    CustomUtil::runBlockInMainThread([self] {
        self->restoreMakerIcon();
        self->dismissThen([self] {
            if (auto delegate = self->testViewControllerDelegate())
                delegate->finishTest_updatedScore(self->testId_, CheckScorePassed);
        });
    });
}

void TestViewController::testFailed() {
    testFailed(0);
}

// The number is ignored, so both overloads end alike. A single test becomes FailureShown, not
// Ended, because its close button still has to get through closePressed; a one-tap run shows no
// failure view and is over here.
void TestViewController::testFailed(int32_t) {
    if (!claimEnding(isOneTap_ ? Ending::Ended : Ending::FailureShown, "testFailed")) return;
    stopTest();
    isFailed_ = true;
    if (isOneTap_) {
        if (auto delegate = testViewControllerDelegate()) delegate->OneTapFailed(testId_);
        return;
    }
    callingClosePressedAutomatically_ = true;
    buildFailureView();
}

// The message goes in first because buildFailureView reads it while testFailed runs. failureReason
// later returns the same text.
void TestViewController::testFailedWithFailureMessage(const std::string& message) {
    stringDict_[kTestStringFailedMessage] = message;
    testFailed();
}

void TestViewController::closePressed() {
    // A close ends a running test, or reports the failure whose view is up.
    Ending expected = Ending::Running;
    if (!ending_.compare_exchange_strong(expected, Ending::Ended)) {
        // The failed exchange has overwritten `expected` with the current state, so it must be set
        // again. Running and FailureShown both become Ended here; a second tap finds Ended and is
        // dropped.
        expected = Ending::FailureShown;
        if (!ending_.compare_exchange_strong(expected, Ending::Ended)) {
            CustomSetting::showInfoOnMonitorWithType_format(
                5, "%@ of test %d dropped: the test has already ended", std::string("closePressed"),
                testId_);
            return;
        }
    }
    closeWithReport();
}

// The caller must already have moved ending_ to Ended, since nothing is checked here. The one-tap
// branch is reached only from closePressed, as testSkipped reports its own.
void TestViewController::closeWithReport() {
    stopCountdownTimer();
    if (isOneTap_) {
        if (auto delegate = testViewControllerDelegate()) delegate->OneTapFailed(testId_);
    } else {
        auto self = std::static_pointer_cast<TestViewController>(shared_from_this());
        CustomUtil::runBlockInMainThread([self] {
            self->restoreMakerIcon();
            self->dismissThen([self] {
                // isFailed_ separates closing a failure view, which reports the failed score, from
                // leaving an unfinished test, which reports no score and only clears the testing
                // id.
                if (self->isFailed_) {
                    if (auto delegate = self->testViewControllerDelegate())
                        delegate->finishTest_updatedScore(self->testId_, CheckScoreFailed);
                } else {
                    CustomSetting::sharedInstance().setTestingID(std::nullopt);
                }
            });
        });
    }
    HUDView::hide();
}

void TestViewController::testSkipped() {
    if (!claimEnding(Ending::Ended, "testSkipped")) return;
    stopTest();
    if (isOneTap_) {
        if (auto delegate = testViewControllerDelegate()) delegate->oneTapSkipped(testId_);
        return;
    }
    // A skipped single test closes like the close button: no report.
    closeWithReport();
}

// The two modes end at different moments. A one-tap run claims the ending here and reports at
// once. A single test only stops and shows the reason; its ending is claimed when the alert's
// button calls closePressed, so until then unavailableReason_ keeps the alert from being repeated.
void TestViewController::testUnavailableWithReason(const std::string& reason) {
    if (!isOneTap_) {
        // Told once, however often the screen finds the part missing.
        if (!unavailableReason_.empty()) return;
        unavailableReason_ = reason;
        CustomSetting::setPartMissing(testId_, true);
        // Stopped before the alert appears, or the countdown could fail the test while the user is
        // reading.
        stopTest();
        testCancelledWithTitle_message(CustomUtil::langStr("LOCALIZE_COMMON_NOTICE"), reason);
        return;
    }
    if (!claimEnding(Ending::Ended, "testUnavailableWithReason")) return;
    unavailableReason_ = reason;
    CustomSetting::setPartMissing(testId_, true);
    stopTest();
    if (auto delegate = testViewControllerDelegate()) delegate->oneTapUnavailable(testId_, reason);
}

// Reached from the skip button of the preparation alert. Unlike testSkipped, it does report a
// single test, as not tested.
void TestViewController::testInitialized() {
    if (!claimEnding(Ending::Ended, "testInitialized")) return;
    stopTest();
    if (isOneTap_) {
        if (auto delegate = testViewControllerDelegate()) delegate->oneTapSkipped(testId_);
        return;
    }
    auto self = std::static_pointer_cast<TestViewController>(shared_from_this());
    CustomUtil::runBlockInMainThread([self] {
        self->restoreMakerIcon();
        self->dismissThen([self] {
            if (auto delegate = self->testViewControllerDelegate())
                delegate->finishTest_updatedScore(self->testId_, CheckScoreNotTested);
        });
    });
}

// ---- why it ended ---------------------------------------------------------------------------

void TestViewController::permissionRefused(Permission permission) {
    // Only the reason is remembered; the test goes on or ends elsewhere. A later refusal replaces
    // an earlier one.
    switch (permission) {
        case Permission::Camera:
            refusalReason_ = CustomUtil::langStr("LOCALIZE_REPORT_REASON_REFUSED_CAMERA");
            break;
        case Permission::Microphone:
            refusalReason_ = CustomUtil::langStr("LOCALIZE_REPORT_REASON_REFUSED_MICROPHONE");
            break;
        case Permission::Location:
            refusalReason_ = CustomUtil::langStr("LOCALIZE_REPORT_REASON_REFUSED_LOCATION");
            break;
    }
}

// The first reason found wins, from the most specific to the most general. For a failed test, a
// message set for the failure comes before the comment, then a refused permission, then the
// timeout. A test neither failed, refused nor stopped by a start-up alert has no reason.
std::optional<std::string> TestViewController::failureReason() const {
    if (isFailed_) {
        if (auto message = stringFor(kTestStringFailedMessage); message && !message->empty())
            return message;
        if (!comment_.empty()) return comment_;
        if (!refusalReason_.empty()) return refusalReason_;
        // Uses what was noted at the moment of the timeout, because stopping the test may change
        // what whatWasMissing returns. If nothing was noted, the reason is just that time ran out.
        if (countdownRanOut_)
            return missingWhenTimeRanOut_
                       ? missingWhenTimeRanOut_
                       : CustomUtil::langStr("LOCALIZE_REPORT_REASON_TIME_RAN_OUT");
        if (!startFailureMessage_.empty()) return startFailureMessage_;
        return whatWasMissing();
    }
    // Closed unfinished: from the alert that told why it could not start.
    if (!startFailureMessage_.empty()) return startFailureMessage_;
    if (!refusalReason_.empty()) return refusalReason_;
    return std::nullopt;
}

// ---- start-up failures and the close confirmation -------------------------------------------

void TestViewController::showStartFailureAlert(const std::string& kind, const std::string& title,
                                               const std::string& message, bool failsTest) {
    CustomSetting::showInfoOnMonitor(
        os::format("Test %@ at the beginning of the test (%@)\nTitle: %@\nMessage: %@", kind,
                   className(), title, message));
    // The base class itself shows nothing; every test screen is a subclass.
    if (typeid(*this) == typeid(TestViewController)) return;
    std::weak_ptr<TestViewController> weak =
        std::static_pointer_cast<TestViewController>(shared_from_this());
    CustomUtil::runBlockInMainThread([weak, title, message, failsTest] {
        auto self = weak.lock();
        if (!self || self->hasEnded()) return;
        // Stored before the alert is shown, so failureReason can still give it after the button
        // has closed the test.
        self->startFailureMessage_ = message;
        auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
            title, message, ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND"), ui::AlertActionStyle::Default,
            [weak, failsTest](ui::AlertAction&) {
                auto screen = weak.lock();
                if (!screen) return;
                if (failsTest)
                    screen->testFailed();
                else
                    screen->closePressed();
            }));
        // Shared by the immediate and the delayed path. It holds the alert, which nothing else
        // keeps during the delay, but the screen only weakly.
        auto present = [weak, alert] {
            auto screen = weak.lock();
            // Deferred: the test may have ended meanwhile.
            if (!screen || screen->hasEnded()) return;
            screen->presentViewController(
                alert, true, [] { CustomSetting::sharedInstance().bringMonitorToFront(); });
        };
        // A cancellation can come while the screen is still being set up, before its view has a
        // parent, and a screen that is not on display cannot present an alert. It then waits half
        // a second; the failing kind does not wait.
        if (failsTest || self->isBeingPresented() ||
            (self->viewIfLoaded() && self->viewIfLoaded()->superview()))
            present();
        else
            os::Queue::main().after(0.5, present);
    });
}

// The button leads to testFailed, so a single test goes on to its failure view.
void TestViewController::testFailedAfterAlertViewWithTitle_message(const std::string& title,
                                                                   const std::string& message) {
    showStartFailureAlert("failed", title, message, true);
}

// The button leads to closePressed with isFailed_ unset: a single test closes without a score,
// while a one-tap run counts it as failed.
void TestViewController::testCancelledWithTitle_message(const std::string& title,
                                                        const std::string& message) {
    showStartFailureAlert("cancelled", title, message, false);
}

// Only asks; closing the test is up to `completion`. It is kept in a member, so a later call
// replaces it, and the alert's handler needs just a weak reference to the screen. Choosing no does
// nothing, and the countdown is not paused while the question is open.
void TestViewController::confirmClosePressedWithCompletion(Block completion) {
    closePressedCompletion_ = std::move(completion);
    std::weak_ptr<TestViewController> weak =
        std::static_pointer_cast<TestViewController>(shared_from_this());
    CustomUtil::runBlockInMainThread([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
            CustomUtil::langStr("LOCALIZE_COMMON_CONFIRMATION"),
            CustomUtil::langStr("LOCALIZE_COMMON_EXIT_MESSAGE"), ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            CustomUtil::langStr("LOCALIZE_COMMON_NO"), ui::AlertActionStyle::Cancel));
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            CustomUtil::langStr("LOCALIZE_COMMON_YES"), ui::AlertActionStyle::Default,
            [weak](ui::AlertAction&) {
                auto screen = weak.lock();
                if (screen && screen->closePressedCompletion_) screen->closePressedCompletion_();
            }));
        self->presentViewController(alert, true);
    });
}
