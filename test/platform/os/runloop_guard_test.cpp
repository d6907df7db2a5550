// The run loop's wall-clock guard: a run that hangs stops, returns false and says what is pending.
// These are hang-detector checks, so they look at the wall clock, with limits far below the
// defaults.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestEnvironment.h"
#include "os/Clock.h"
#include "os/Queue.h"
#include "os/RunLoop.h"
#include "os/Timer.h"

namespace {

using os::Clock;
using os::RunLoop;
using os::Timer;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string at(int line) {
    return "runloop_guard_test.cpp:" + std::to_string(line);
}

// The lines of a hang description that list the runs in progress, innermost first.
std::vector<std::string> runsIn(const std::string& description) {
    std::vector<std::string> runs;
    std::istringstream in(description);
    std::string line;
    bool listing = false;
    while (std::getline(in, line)) {
        if (listing && line.rfind("  ", 0) != 0) break;
        if (listing) runs.push_back(line);
        if (line == "Runs in progress, innermost first:") listing = true;
    }
    return runs;
}

// Holds background work on something that never comes until the test ends: a plain future, not an
// os::Semaphore (a worker waiting on that would step aside and let the clock move).
struct Gate {
    std::promise<void> promise;
    std::shared_future<void> opened = promise.get_future().share();
    bool open = false;
    void release() {
        if (!open) promise.set_value();
        open = true;
    }
    ~Gate() { release(); }
};

class RunLoopGuardTest : public kvtest::EnvironmentTest {
  protected:
    RunLoopGuardTest() {
        // Work that never ends is on real threads here.
        os::setExecutionMode(os::ExecutionMode::Threaded);
        loop.setGuard({.stallSeconds = 0.5, .totalSeconds = 60});
        previous = loop.setHangHandler([this](const std::string& d) { hangs.push_back(d); });
    }
    ~RunLoopGuardTest() override {
        gate.release();
        loop.setHangHandler(std::move(previous));
        loop.setGuard({});
    }

    // Queues work on the global queue that only the gate ends.
    void blockAWorker(os::CallSite where = os::CallSite::current()) {
        os::Queue::global().async([opened = gate.opened] { opened.wait(); }, where);
    }
    static double wallSince(std::chrono::steady_clock::time_point begin) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }

    RunLoop& loop = RunLoop::main();
    const double start = Clock::shared().now();
    std::vector<std::string> hangs;
    RunLoop::HangHandler previous;
    Gate gate;
};

TEST_F(RunLoopGuardTest, ARunStuckOnEndlessWorkStopsWithinSecondsAndNamesWhatIsPending) {
    // What a test that forgot its timer and left a worker waiting for ever leaves behind.
    const int timerLine = __LINE__ + 1;
    os::TimerSlot poll(Timer::repeating(1, [](Timer&) {}));
    const int workLine = __LINE__ + 1;
    blockAWorker();
    const int blockLine = __LINE__ + 1;
    loop.postAfter(30, [] {});

    const auto begin = std::chrono::steady_clock::now();
    const int runLine = __LINE__ + 1;
    EXPECT_FALSE(loop.runUntilIdle());
    EXPECT_LT(wallSince(begin), 10.0);  // the default stall limit would be 10 s; this one is 0.5 s
    EXPECT_DOUBLE_EQ(Clock::shared().now(), start);  // the clock stood still behind the worker

    ASSERT_EQ(hangs.size(), 1u);
    const std::string& d = hangs[0];
    EXPECT_THAT(d, HasSubstr("the virtual clock stood still"));
    EXPECT_THAT(runsIn(d),
                ElementsAre(AllOf(HasSubstr("runUntilIdle called at "), HasSubstr(at(runLine)))));
    EXPECT_THAT(d, HasSubstr("Pending on the run loop (2)"));
    EXPECT_THAT(d, HasSubstr("repeating timer (every 1.000 s), due in 1.000 s, scheduled at "));
    EXPECT_THAT(d, HasSubstr(at(timerLine)));
    EXPECT_THAT(d, HasSubstr("block, due in 30.000 s, posted at "));
    EXPECT_THAT(d, HasSubstr(at(blockLine)));
    EXPECT_THAT(d, HasSubstr("Background work (1):\n  queue 'global', queued at "));
    EXPECT_THAT(d, HasSubstr(at(workLine) + ": running"));

    // Once the work ends, the same loop goes on as usual.
    gate.release();
    poll.reset();
    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_DOUBLE_EQ(Clock::shared().now() - start, 30);
    EXPECT_EQ(hangs.size(), 1u);
}

TEST_F(RunLoopGuardTest, TheTestEnvironmentMakesAHangAGoogleTestFailure) {
    loop.setHangHandler(std::move(previous));  // the one kvtest::Environment installs
    previous = nullptr;
    const int workLine = __LINE__ + 1;
    blockAWorker();
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(loop.runFor(5)), at(workLine));
    gate.release();
    EXPECT_TRUE(loop.runUntilIdle());
}

TEST_F(RunLoopGuardTest, EveryGuardedRunStopsAndNamesItsCaller) {
    struct Case {
        const char* kind;
        int line;  // where the run (or the wait that runs the loop) is called
        std::function<bool()> run;
    };
    os::Group group;
    group.enter();  // never left
    const Case cases[] = {
        {"runFor", __LINE__, [&] { return loop.runFor(5); }},
        {"runUntil", __LINE__, [&] { return loop.runUntil([] { return false; }, 5); }},
        {"runUntilIdle", __LINE__, [&] { return loop.runUntilIdle(5); }},
        {"runUntil", __LINE__, [] { return os::Semaphore().wait(5); }},
        {"runUntil", __LINE__, [&] { return group.wait(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Gate stuck;
        os::Queue::global().async([opened = stuck.opened] { opened.wait(); });
        hangs.clear();
        const double before = Clock::shared().now();
        EXPECT_FALSE(c.run());
        EXPECT_DOUBLE_EQ(Clock::shared().now(), before);
        ASSERT_EQ(hangs.size(), 1u);
        EXPECT_THAT(runsIn(hangs[0]),
                    ElementsAre(AllOf(HasSubstr(std::string(c.kind) + " called at "),
                                      HasSubstr(at(c.line)))));
        stuck.release();
        EXPECT_TRUE(loop.runUntilIdle());
    }
    group.leave();
}

using RunLoopGuardDeathTest = RunLoopGuardTest;

TEST_F(RunLoopGuardDeathTest, QueueSyncFromMainEndsTheProcessWhenItsBlockCannotFinish) {
    // The block uses the caller's frame, so sync can neither return nor wait on: it aborts after
    // the report.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            loop.setHangHandler(nullptr);  // the report goes to stderr
            auto queue = os::Queue::serial("stuck");
            std::promise<void> never;
            queue->sync([&] { never.get_future().wait(); });
        },
        "queue 'stuck', queued at [^\n]*runloop_guard_test.cpp:[0-9]+: running.*"
        "Queue::sync on 'stuck' from [^\n]*runloop_guard_test.cpp:[0-9]+: the block never "
        "finished");
}

TEST_F(RunLoopGuardTest, AForkedChildThatInheritsWorkInFlightReportsItInsteadOfWaiting) {
    // The child has the in-flight count but not the thread that would end it.
    std::promise<void> running;
    auto work = [opened = gate.opened, &running] {
        running.set_value();
        opened.wait();
    };
    const int workLine = __LINE__ + 1;
    os::Queue::global().async(work);
    // A worker that is still starting the block holds the loop's lock; a child forked then would
    // inherit it locked and never get it.
    running.get_future().wait();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        bool stopped = !loop.runUntilIdle();
        bool named = hangs.size() == 1 && hangs[0].find(at(workLine)) != std::string::npos;
        std::fflush(nullptr);
        ::_exit(stopped && named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    gate.release();
    EXPECT_TRUE(loop.runUntilIdle());
}

TEST_F(RunLoopGuardTest, AStuckNestedRunStopsItsEnclosingRunsWithOneReport) {
    blockAWorker();
    bool waited = true;
    bool laterRun = true;
    double clockAfter = -1;
    const int waitLine = __LINE__ + 3;
    loop.post([&] {
        os::Semaphore never;
        waited = never.wait();      // no time-out: only the guard ends it
        laterRun = loop.runFor(5);  // started while the runs unwind: returns at once
        clockAfter = Clock::shared().now() - start;
    });
    const int outerLine = __LINE__ + 1;
    EXPECT_FALSE(loop.runUntilIdle());
    EXPECT_FALSE(waited);
    EXPECT_FALSE(laterRun);
    EXPECT_DOUBLE_EQ(clockAfter, 0);
    ASSERT_EQ(hangs.size(), 1u);
    // The wait's run, then the run that ran the block.
    EXPECT_THAT(runsIn(hangs[0]),
                ElementsAre(AllOf(HasSubstr("runUntil called at "), HasSubstr(at(waitLine))),
                            AllOf(HasSubstr("runUntilIdle called at "), HasSubstr(at(outerLine)))));

    // The next outermost run starts afresh.
    gate.release();
    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(hangs.size(), 1u);
}

TEST_F(RunLoopGuardTest, TheProductionLoopHasNoGuard) {
    loop.setGuard({.stallSeconds = 0.05, .totalSeconds = 0.1});
    // Work that holds the virtual clock still for longer than both limits, then stops the loop.
    os::Queue::global().async([this] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
        os::runOnMain([this] { loop.stop(); });
    });
    loop.run();
    EXPECT_TRUE(hangs.empty());
    loop.reset();  // clears the stop for the runs below
    // The worker may still be returning from its block: wait for it with the usual limits, not
    // the tight ones above, which a loaded machine can exceed.
    loop.setGuard({.stallSeconds = 0.5, .totalSeconds = 60});
    EXPECT_TRUE(loop.runUntilIdle());
}

TEST_F(RunLoopGuardTest, ARunThatNeverLetsTheClockMoveStopsAtTheTotalLimit) {
    loop.setGuard({.stallSeconds = 0.5, .totalSeconds = 0.3});
    // Always something ready, so never a stall: only the total limit ends it.
    std::function<void()> again;
    const int postLine = __LINE__ + 1;
    again = [&] { loop.post(again); };
    loop.post(again);
    EXPECT_FALSE(loop.runUntilIdle());
    ASSERT_EQ(hangs.size(), 1u);
    EXPECT_THAT(hangs[0], HasSubstr("s of wall time, over the total limit of 0.3 s"));
    EXPECT_THAT(hangs[0], HasSubstr("block, ready, posted at "));
    EXPECT_THAT(hangs[0], HasSubstr(at(postLine)));
    loop.reset();
}

TEST_F(RunLoopGuardTest, ASlowTurnIsProgressNotAStall) {
    // A loaded machine can take longer than the stall limit over one block; the loop then goes on
    // to the timers due later instead of calling it a hang.
    loop.setGuard({.stallSeconds = 0.05, .totalSeconds = 60});
    bool fired = false;
    loop.postAfter(0.5, [] {
        const auto begin = std::chrono::steady_clock::now();
        while (wallSince(begin) < 0.2) {
        }
    });
    loop.postAfter(1, [&] { fired = true; });
    EXPECT_TRUE(loop.runFor(2));
    EXPECT_TRUE(fired);
    EXPECT_TRUE(hangs.empty());
}

}  // namespace
