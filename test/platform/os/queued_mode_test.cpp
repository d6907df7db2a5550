// Queued execution, as every test runs: background queues run their blocks on the main loop in
// the order queued, the I/O pool keeps its threads, and a test's end looks at what it left.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestEnvironment.h"
#include "os/Clock.h"
#include "os/OperationQueue.h"
#include "os/Queue.h"
#include "os/RunLoop.h"
#include "os/Timer.h"

namespace {

using os::Clock;
using os::RunLoop;
using ::testing::HasSubstr;

std::string postedAt(int line) {
    return "queued_mode_test.cpp:" + std::to_string(line);
}

class QueuedModeTest : public kvtest::EnvironmentTest {
  protected:
    RunLoop& loop = RunLoop::main();
    const double start = Clock::shared().now();
    const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(QueuedModeTest, EveryBackgroundQueueRunsOnMainInTheOrderQueued) {
    ASSERT_EQ(os::executionMode(), os::ExecutionMode::Queued);
    std::vector<std::string> order;
    std::vector<std::thread::id> threads;
    auto note = [&](std::string what) {
        return [&order, &threads, what] {
            order.push_back(what);
            threads.push_back(std::this_thread::get_id());
        };
    };
    auto serial = os::Queue::serial("test.serial");
    os::OperationQueue operations("test.operations");
    os::Queue::global().async(note("global 1"));
    serial->async(note("serial 1"));
    os::Queue::main().async(note("main"));
    operations.addOperation(note("operation"));
    os::Queue::global().async(note("global 2"));
    serial->async(note("serial 2"));
    serial->after(0.5, note("serial later"));
    // Nothing runs on a thread: the loop holds it all, and no work is in flight.
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(loop.backgroundWorkInFlight(), 0);

    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(order, (std::vector<std::string>{"global 1", "serial 1", "main", "operation",
                                               "global 2", "serial 2", "serial later"}));
    for (auto id : threads) EXPECT_EQ(id, mainThread);
    EXPECT_DOUBLE_EQ(Clock::shared().now() - start, 0.5);
}

TEST_F(QueuedModeTest, ASerialQueueRunsOneBlockAtATimeAlsoAcrossANestedRun) {
    std::vector<std::string> order;
    os::Semaphore signalled;
    auto serial = os::Queue::serial("test.serial");
    serial->async([&] {
        order.push_back("first waits");
        // The wait runs the loop: the pool's block may run, the serial queue's next may not.
        EXPECT_TRUE(signalled.wait(5));
        order.push_back("first ends");
    });
    serial->async([&] { order.push_back("second"); });
    os::Queue::global().async([&] {
        order.push_back("pool signals");
        signalled.signal();
    });
    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(order,
              (std::vector<std::string>{"first waits", "pool signals", "first ends", "second"}));

    // sync from main waits its turn behind what the queue holds, and runs on main.
    std::vector<std::string> synced;
    serial->async([&] { synced.push_back("queued before"); });
    serial->sync([&] { synced.push_back("sync"); });
    EXPECT_EQ(synced, (std::vector<std::string>{"queued before", "sync"}));

    // What a serial queue still holds when it goes runs then, as its threads would finish it.
    serial->async([&] { synced.push_back("left behind"); });
    serial.reset();
    EXPECT_EQ(synced.back(), "left behind");
    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(synced.size(), 3u);
}

TEST_F(QueuedModeTest, TheIoPoolKeepsRealThreadsAndTheClockWaitsForThem) {
    std::vector<std::string> order;
    std::promise<std::thread::id> ranOn;
    loop.postAfter(0.001, [&] { order.push_back("timer"); });
    os::Queue::io().async([&] {
        ranOn.set_value(std::this_thread::get_id());
        os::Queue::main().async(
            [&] { order.push_back("reply at " + std::to_string(Clock::shared().now() - start)); });
    });
    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_NE(ranOn.get_future().get(), mainThread);
    // The reply came at the time the work was queued: the clock did not jump to the timer first.
    EXPECT_EQ(order, (std::vector<std::string>{"reply at 0.000000", "timer"}));
}

TEST_F(QueuedModeTest, ATestThatEndsWithWorkPendingFailsNamingWhereItWasPosted) {
    // A test's own environment, ended here, does what every test's end does.
    int blockLine = 0, timerLine = 0;
    bool ran = false;
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        kvtest::Environment inner;
        blockLine = __LINE__ + 1;
        RunLoop::main().postAfter(90, [] {});
        timerLine = __LINE__ + 1;
        auto timer = os::Timer::repeating(1, [](os::Timer&) {});
        // Held by a block for later, as a timer whose owner was never let go.
        RunLoop::main().postAfter(600, [timer] {});
        // Work due within a minute still runs: only what waits for later is left.
        os::Queue::global().async([&ran] { ran = true; });
        RunLoop::main().post([&ran] { EXPECT_TRUE(ran); });
    }
    ASSERT_EQ(failures.size(), 1);
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_THAT(message, HasSubstr("The test left work on the run loop that was still pending"));
    EXPECT_THAT(message, HasSubstr("block, due in 30.000 s, posted at "));
    EXPECT_THAT(message, HasSubstr(postedAt(blockLine)));
    EXPECT_THAT(message, HasSubstr("repeating timer (every 1.000 s)"));
    EXPECT_THAT(message, HasSubstr(postedAt(timerLine)));
}

TEST_F(QueuedModeTest, WorkThatEndsPassesAndSettlingLeavesTheClockWhereItWas) {
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        kvtest::Environment inner;
        const double begun = Clock::shared().now();
        os::Queue::io().async([] {});
        os::Queue::serial("left")->async([] {});
        auto ended = os::Timer::once(3, [](os::Timer&) {});
        ended->invalidate();
        RunLoop::main().postAfter(20, [] {});
        EXPECT_TRUE(RunLoop::main().runUntilSettled());
        EXPECT_DOUBLE_EQ(Clock::shared().now(), begun);
    }
    EXPECT_EQ(failures.size(), 0);
}

using QueuedModeDeathTest = QueuedModeTest;

TEST_F(QueuedModeDeathTest, AHangEndsTheProcessInsteadOfJoiningEndlessWork) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            // Outlives `inner`, so the work is still waiting when the environment ends.
            std::promise<void> never;
            kvtest::Environment inner;
            RunLoop::main().setGuard({.stallSeconds = 0.2, .totalSeconds = 30});
            RunLoop::main().setHangHandler(nullptr);  // the report goes to stderr
            os::Queue::io().async([opened = never.get_future().share()] { opened.wait(); });
            RunLoop::main().runFor(1);
            // The end of `inner` would join the endless work.
        },
        "queue 'io', queued at [^\n]*queued_mode_test.cpp:[0-9]+: running.*"
        "Queue 'io' still runs work after the run loop's guard stopped a run that hangs; ending "
        "the process");
}

}  // namespace
