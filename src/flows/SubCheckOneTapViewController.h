#pragma once
// The stage runner of a one-tap run: one stage per test. It opens the test's screen in one-tap
// mode (inside its panel or full screen, as the screen's registration says) or runs a benchmark
// itself, polls every 0.8 s until the stage has its result and hands the score and comment to the
// page. The inline checks (audio, radios, vibrator, flashlight, GPS, barometer) run inside the
// runner, which is their host; their panel stays hidden. A type that no subsystem offers yet (a
// screen not registered) is recorded as skipped.
//
// The result (score, comment, completed) may be written on other threads; the score and comment
// are published before the completion flag, which the main-thread poll reads.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/CheckTypes.h"
#include "flows/onetap/OneTapCheckHost.h"
#include "framework/TestViewControllerDelegate.h"
#include "framework/benchmarks/BenchmarkBuffer.h"
#include "os/NotificationCenter.h"
#include "os/Timer.h"
#include "ui/ViewController.h"

class OneTapInlineCheck;
class Stopwatch;
class TestViewController;

class SubCheckOneTapViewControllerDelegate {
  public:
    virtual ~SubCheckOneTapViewControllerDelegate() = default;
    virtual void endTestViewController_Comment(int32_t score,
                                               const std::optional<std::string>& comment) = 0;
    virtual void needToUpdateScreenEdgesDeferringSystemGestures(uint64_t edges) = 0;
    virtual int32_t scoreOfTest(CheckType type) = 0;
    virtual bool hasTest(CheckType type) = 0;
    virtual void startTest_fullScreen(CheckType type, bool fullScreen) = 0;
    virtual void stopTest(CheckType type) = 0;
};

class SubCheckOneTapViewController : public ui::ViewController,
                                     public TestViewControllerDelegate,
                                     public OneTapCheckHost {
  public:
    using TimeoutBlock = OneTapCheckHost::TimeoutBlock;

    SubCheckOneTapViewController();
    ~SubCheckOneTapViewController() override;

    void viewDidLoad() override;
    // Sets the memory benchmark's warning flag.
    void didReceiveMemoryWarning();

    void startStage(CheckType type);
    void checkTestFinish();

    void OneTapPassed(CheckType type) override;
    void OneTapFailed(CheckType type) override;
    void oneTapSkipped(CheckType type) override;
    void oneTapUnavailable(CheckType type, const std::string& reason) override;

    void skipTest();
    void stopTest();
    void startTestTimeoutTimerWithTimeoutBlock(TimeoutBlock block) {
        startTestTimeoutTimerWithTimeoutBlock(std::move(block), std::nullopt);
    }
    void startTestTimeoutTimerWithTimeoutBlock(TimeoutBlock block,
                                               std::optional<std::string> reason) override;
    void stopTimeoutTimer() override;
    void testTimeoutTimerTicker();
    void noPermissionTest();
    bool hasCameraPermission() override;
    void showSkipEntry(const std::string& info) override;
    std::shared_ptr<ui::View> checkPanel() override;
    void makeTestVCFullScreen();
    void examEnd();

    bool hasTest(CheckType type) const;
    // Whether a run can carry the type out: a benchmark, an inline check, or a screen some
    // subsystem has registered. A run records any other type as skipped, as not available.
    static bool hasStage(CheckType type);
    static bool hasInlineCheck(CheckType type);
    bool isTestPassed(CheckType type) const;
    bool isTestFailed(CheckType type) const;

    std::shared_ptr<SubCheckOneTapViewControllerDelegate> subCheckOneTapViewControllerDelegate()
        const {
        return delegate_.lock();
    }
    void setSubCheckOneTapViewControllerDelegate(
        std::weak_ptr<SubCheckOneTapViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Sets the stage's result; safe from any thread (the comment and score are published first).
    void completeStage(int32_t score, std::optional<std::string> comment = std::nullopt) override;

    // ---- benchmarks ----
    void testHDDWrite();
    void testReadSpeed();
    void testMemory(int32_t threads);
    void memThreadFinish();
    void testCPU(int32_t threads);
    void cpuThreadFinish();

    // State for the page and tests.
    CheckType stage() const override { return stage_; }
    int32_t score() const { return score_.load(std::memory_order_acquire); }
    std::optional<std::string> comment() const;
    // Why a test screen failed in this run (`TestViewController::failureReason`; a one-tap run
    // shows no failure page): what the run's report gives as the reason.
    const std::map<CheckType, std::string>& failureMessages() const { return failureMessages_; }
    bool isCompleted() const { return isCompleted_.load(std::memory_order_acquire); }
    const std::shared_ptr<TestViewController>& testVC() const { return testVC_; }
    double timeoutInterval() const { return timeoutInterval_; }
    bool isTimeoutArmed() const { return testTimeoutTimer_.isValid(); }
    bool isPolling() const { return finishTimer_.isValid(); }
    int32_t storageWriteSpeed() const { return storageWriteSpeed_; }
    int32_t storageReadSpeed() const { return storageReadSpeed_; }
    int32_t memSpeed() const { return memSpeed_; }
    float cpuSingleScore() const { return cpuSingleScore_; }
    float cpuMultiScore() const { return cpuMultiScore_; }
    int32_t threadCnt() const { return threadCnt_; }

  private:
    // Starts the inline check of `type`; false when the type has none.
    bool startInlineCheck(CheckType type);
    // Stops whatever inline check still plays, listens or polls, and lets it go.
    void releaseInlineChecks();
    void openScreen(CheckType type);
    void skipUnavailable(const char* what);
    void releaseTestVC();
    std::shared_ptr<SubCheckOneTapViewController> self();
    // Seconds of the timed part on the stopwatch, never zero.
    double measuredSince(double mark);
    void freeMemoryBuffers(int32_t below);
    // The storage stage's buffer, filled with the scratch text; false (and the stage failed) when
    // it cannot be had.
    bool prepareStorageBuffer();
    // Ends the storage stage unmeasured: the system refused a scratch file with `error`.
    void storageRefused(int error);
    void joinWorkers();

    CheckType stage_ = 0;
    std::atomic<int32_t> score_{0};
    mutable std::mutex commentMutex_;
    std::optional<std::string> comment_;
    std::atomic<bool> isCompleted_{false};
    os::TimerSlot finishTimer_;
    std::map<CheckType, std::string> failureMessages_;  // on main
    std::shared_ptr<TestViewController> testVC_;
    double timeoutInterval_ = 0;
    os::TimerSlot testTimeoutTimer_;
    TimeoutBlock testTimeoutBlock_;
    std::optional<std::string> testTimeoutReason_;
    std::weak_ptr<SubCheckOneTapViewControllerDelegate> delegate_;

    // The inline check of the running stage, if it has one.
    std::shared_ptr<OneTapInlineCheck> inlineCheck_;
    os::NotificationCenter::Token didBecomeActive_;
    os::NotificationCenter::Token memoryWarning_;

    // Benchmarks.
    std::shared_ptr<Stopwatch> stopwatch_;
    int32_t threadCnt_ = 0;
    int32_t threadDone_ = 0;
    double start_ = 0;
    // Mapped and touched before a trial's timed part; kept across trials.
    std::vector<BenchmarkBuffer> srcArray_, dstArray_;
    // The storage stage's data and read space, filled once for both halves.
    BenchmarkBuffer storageBuffer_;
    int32_t memSpeed_ = 0;
    std::atomic<bool> isMemWarning_{false};
    float cpuSingleScore_ = 0, cpuMultiScore_ = 0;
    // Why a worker of the current CPU trial had nothing to encode; empty when each had its picture.
    std::string cpuPictureTrouble_;
    int32_t storageWriteSpeed_ = -1, storageReadSpeed_ = -1;
    // Declared last: joined before the buffers they copy go.
    std::vector<std::jthread> workers_;
};
