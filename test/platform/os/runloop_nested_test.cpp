// Nested runs: what a wait on main runs of the loop, and how the limits of nested and enclosing
// runs meet (the contract is in os/RunLoop.h).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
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

class NestedRunTest : public kvtest::EnvironmentTest {
  protected:
    // These are about work on real threads: the queues keep their threads here.
    NestedRunTest() { os::setExecutionMode(os::ExecutionMode::Threaded); }
    double elapsed() const { return Clock::shared().now() - start; }
    const double start = Clock::shared().now();
    RunLoop& loop = RunLoop::main();
};

TEST_F(NestedRunTest, AWaitOnMainRunsOtherReadyWorkInOrderButNotTheRunningBlock) {
    std::vector<std::string> order;
    os::Semaphore done;
    int outerRuns = 0;
    loop.post([&] {
        ++outerRuns;
        order.push_back("outer waits");
        EXPECT_TRUE(done.wait(10));
        order.push_back("outer goes on at " + std::to_string(elapsed()));
    });
    loop.post([&] { order.push_back("posted before"); });
    loop.postAfter(1, [&] {
        order.push_back("signal");
        done.signal();
    });
    loop.postAfter(2, [&] { order.push_back("after the wait"); });
    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(outerRuns, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"outer waits", "posted before", "signal",
                                               "outer goes on at 1.000000", "after the wait"}));
}

TEST_F(NestedRunTest, ARepeatingTimerDoesNotFireInsideItsOwnWait) {
    std::vector<double> fires;
    std::vector<double> others;
    os::TimerSlot other(Timer::repeating(1, [&](Timer&) { others.push_back(elapsed()); }));
    os::TimerSlot waiting(Timer::repeating(1, [&](Timer& t) {
        fires.push_back(elapsed());
        if (fires.size() == 1) {
            os::Semaphore never;
            EXPECT_FALSE(never.wait(3.5));  // to 4.5, over three of its own periods
        } else {
            t.invalidate();
        }
    }));
    loop.runFor(6);
    // Once, then re-armed for its next slot after the wait: no firing inside it.
    EXPECT_EQ(fires, (std::vector<double>{1, 5}));
    // The other timer kept its slots inside the wait.
    EXPECT_EQ(others, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(NestedRunTest, ANestedRunHasItsOwnLimitAndTheEnclosingRunKeepsItsDeadline) {
    bool inside = false;
    bool postedAfterTheWait = false;
    loop.postAfter(0.5, [&] {
        os::Semaphore never;
        EXPECT_FALSE(never.wait(3));  // to 3.5, past the enclosing run's deadline at 1
        loop.post([&] { postedAfterTheWait = true; });
    });
    loop.postAfter(2, [&] { inside = true; });
    EXPECT_TRUE(loop.runFor(1));
    EXPECT_TRUE(inside);               // due within the nested run's limit: run there
    EXPECT_DOUBLE_EQ(elapsed(), 3.5);  // the nested run moved the clock past the deadline
    EXPECT_FALSE(postedAfterTheWait);  // due after the enclosing deadline: left pending
    EXPECT_EQ(loop.pendingCount(), 1u);
    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_TRUE(postedAfterTheWait);
    EXPECT_DOUBLE_EQ(elapsed(), 3.5);
}

TEST_F(NestedRunTest, EachWaitOnMainLetsWorkThatHopsToMainFinish) {
    // Background work that needs main before it can end, waited for in each way main can wait.
    struct Case {
        const char* name;
        std::function<bool(const std::function<void()>& hop)> wait;
    };
    const Case cases[] = {
        {"Semaphore::wait",
         [](const std::function<void()>& hop) {
             os::Semaphore done;
             os::Queue::global().async([&] {
                 hop();
                 done.signal();
             });
             return done.wait();
         }},
        {"Group::wait",
         [](const std::function<void()>& hop) {
             os::Group group;
             for (int i = 0; i < 3; ++i) group.async(os::Queue::global(), hop);
             return group.wait();
         }},
        {"Queue::sync",
         [](const std::function<void()>& hop) {
             os::Queue::serial("nested.sync")->sync(hop);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool nested : {false, true}) {
            std::atomic<int> onMain{0};
            auto hop = [&] { os::runOnMainAndWait([&] { onMain += os::isMainThread() ? 1 : 0; }); };
            bool waited = false;
            if (nested) {
                loop.post([&] { waited = c.wait(hop); });  // from inside a block the loop runs
                EXPECT_TRUE(loop.runUntilIdle());
            } else {
                waited = c.wait(hop);
            }
            EXPECT_TRUE(waited);
            EXPECT_GE(onMain.load(), 1);
            EXPECT_DOUBLE_EQ(elapsed(), 0) << nested;
        }
    }
    EXPECT_DOUBLE_EQ(elapsed(), 0);
}

}  // namespace
