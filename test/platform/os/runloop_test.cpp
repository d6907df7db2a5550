#include "os/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TestEnvironment.h"
#include "os/Clock.h"
#include "os/NotificationCenter.h"
#include "os/Queue.h"
#include "os/Timer.h"

namespace {

using os::Clock;
using os::RunLoop;
using os::Timer;

class RunLoopTest : public kvtest::EnvironmentTest {
  protected:
    // These are about work on real threads: the queues keep their threads here.
    RunLoopTest() { os::setExecutionMode(os::ExecutionMode::Threaded); }
    double elapsed() const { return Clock::shared().now() - start; }
    double start = Clock::shared().now();
    RunLoop& loop = RunLoop::main();
};

TEST_F(RunLoopTest, OrdersByDueTimeThenInsertion) {
    std::vector<std::string> order;
    struct Item {
        double delay;
        std::string name;
    };
    const Item items[] = {{0.5, "b"},   {0.2, "a"}, {0.5, "c"},
                          {0, "first"}, {1.0, "d"}, {0, "second"}};
    for (const auto& item : items) {
        if (item.delay == 0) {
            loop.post([&order, n = item.name] { order.push_back(n); });
        } else {
            loop.postAfter(item.delay, [&order, n = item.name] { order.push_back(n); });
        }
    }
    auto timer = Timer::scheduled(0.5, false, [&](Timer&) { order.push_back("timer"); });
    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "a", "b", "c", "timer", "d"}));
    EXPECT_DOUBLE_EQ(elapsed(), 1.0);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, RepeatingTimerFiresOnceAfterJumpAndKeepsItsSlots) {
    std::vector<double> fires;
    auto timer = Timer::scheduled(1.0, true, [&](Timer&) { fires.push_back(elapsed()); });
    Clock::shared().advance(3.5);  // three periods missed
    loop.runFor(0);
    loop.runFor(1.0);
    EXPECT_EQ(fires, (std::vector<double>{3.5, 4.0}));
    EXPECT_DOUBLE_EQ(timer->fireDate() - start, 5.0);
    timer->invalidate();
}

TEST_F(RunLoopTest, InvalidatingInsideCallbackStopsTheTimer) {
    int count = 0;
    std::weak_ptr<Timer> weak = Timer::scheduled(0.25, true, [&](Timer& t) {
        if (++count == 3) t.invalidate();
    });
    EXPECT_TRUE(loop.runUntilIdle(100));
    EXPECT_EQ(count, 3);
    EXPECT_DOUBLE_EQ(elapsed(), 0.75);
    EXPECT_TRUE(weak.expired());  // the loop let go of it
}

TEST_F(RunLoopTest, RunForEndsOnSelfRearmingWork) {
    struct Case {
        double period;
        double duration;
        int expectedFires;
    };
    for (const Case c :
         {Case{0.1, 10, 100}, Case{1, 10, 10}, Case{3, 10, 3}, Case{0.0025, 1, 400}}) {
        int fires = 0;
        double begin = Clock::shared().now();
        auto timer = Timer::scheduled(c.period, true, [&](Timer&) { ++fires; });
        loop.runFor(c.duration);
        EXPECT_NEAR(fires, c.expectedFires, 1) << "period " << c.period;
        EXPECT_DOUBLE_EQ(Clock::shared().now() - begin, c.duration);
        timer->invalidate();
    }
    // A block that always re-posts itself later never lets the loop go idle; the limit ends it.
    std::function<void()> again = [&] { loop.postAfter(0.5, again); };
    loop.post(again);
    EXPECT_FALSE(loop.runUntilIdle(30));
    loop.reset();
}

TEST_F(RunLoopTest, ResetInvalidatesPendingTimersAndReleasesTheirCaptures) {
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    auto timer = Timer::scheduled(5, false, [held](Timer&) {});
    // A timer whose callback keeps its owner alive (a cycle) is let go as well.
    struct Owner {
        std::shared_ptr<Timer> timer;
    };
    auto owner = std::make_shared<Owner>();
    std::weak_ptr<Owner> watchOwner = owner;
    owner->timer = Timer::scheduled(5, true, [owner](Timer&) {});
    held.reset();
    owner.reset();
    loop.reset();
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(watchOwner.expired());
    EXPECT_TRUE(loop.runUntilIdle(10));
}

TEST_F(RunLoopTest, VirtualClockWaitsForBackgroundWorkBeforeJumping) {
    std::atomic<bool> release{false};
    double replyAt = -1;
    bool timeoutFired = false;
    auto timeout = Timer::scheduled(30, false, [&](Timer&) { timeoutFired = true; });
    os::Queue::global().async([&] {
        while (!release) std::this_thread::yield();
        os::Queue::main().async([&] { replyAt = elapsed(); });
    });
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // real work taking real time
        release = true;
    });
    EXPECT_TRUE(loop.runUntil([&] { return replyAt >= 0; }, 60));
    releaser.join();
    EXPECT_DOUBLE_EQ(replyAt, 0);  // the 30 s timer was not jumped to while work was in flight
    EXPECT_FALSE(timeoutFired);
    timeout->invalidate();
}

TEST_F(RunLoopTest, RunUntilReportsPredicateOrLimit) {
    bool flag = false;
    loop.postAfter(5, [&] { flag = true; });
    EXPECT_FALSE(loop.runUntil([&] { return flag; }, 2));
    EXPECT_DOUBLE_EQ(elapsed(), 2);
    EXPECT_TRUE(loop.runUntil([&] { return flag; }, 10));
    EXPECT_DOUBLE_EQ(elapsed(), 5);
}

TEST_F(RunLoopTest, QueuesHopBackToMain) {
    auto serial = os::Queue::serial("test.serial");
    std::vector<int> order;
    std::mutex m;
    for (int i = 0; i < 20; ++i)
        serial->async([&, i] {
            std::lock_guard lock(m);
            order.push_back(i);
        });
    std::thread::id ranOn;
    serial->async([&] { os::runOnMain([&] { ranOn = std::this_thread::get_id(); }); });
    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);

    int inline_ = 0;
    os::runOnMainAndWait([&] { inline_ = 1; });  // already on main: runs inline
    EXPECT_EQ(inline_, 1);
    int fromWorker = 0;
    os::Queue::global().sync([&] { os::runOnMainAndWait([&] { fromWorker = 2; }); });
    EXPECT_EQ(fromWorker, 2);
}

TEST_F(RunLoopTest, GroupsAndSemaphoresWaitOnTheClock) {
    os::Group group;
    std::atomic<int> done{0};
    for (int i = 0; i < 8; ++i) group.async(os::Queue::global(), [&] { ++done; });
    bool notified = false;
    group.notify(os::Queue::main(), [&] { notified = true; });
    EXPECT_TRUE(group.wait(10));
    EXPECT_EQ(done, 8);
    EXPECT_TRUE(loop.runUntil([&] { return notified; }, 1));

    os::Semaphore never;
    EXPECT_FALSE(never.wait(5));  // virtual seconds: no real waiting
    EXPECT_NEAR(Clock::shared().now() - start, 5, 1e-9);

    os::Semaphore signalled;
    loop.postAfter(2, [&] { signalled.signal(); });
    EXPECT_TRUE(signalled.wait(10));

    // A worker waiting on virtual time lets the clock move.
    std::atomic<bool> timedOut{false};
    os::Queue::global().async([&] {
        os::Semaphore s;
        timedOut = !s.wait(3);
    });
    EXPECT_TRUE(loop.runUntil([&] { return timedOut.load(); }, 10));
}

// Several threads wait on one semaphore: each signal lets exactly one through, when it comes on
// the clock; the one left over gives up at its own deadline, which the clock stops at. A count
// given at the start lets that many through at once. A wait that gave up takes nothing: a signal
// that comes after every waiter gave up is left whole for the next wait.
TEST_F(RunLoopTest, ASemaphoreLetsOneWaiterThroughPerSignal) {
    struct Case {
        long initial;
        int signals;  // at clock seconds `firstSignal`, `firstSignal` + 1, ...
        int through;
        double firstSignal = 1;
        long leftOver = 0;  // what a later wait finds
    };
    for (const Case& c :
         {Case{0, 2, 2}, Case{2, 0, 2}, Case{0, 0, 0}, Case{1, 1, 2}, Case{0, 2, 0, 11, 2}}) {
        SCOPED_TRACE(testing::Message() << c.initial << " + " << c.signals << " signals from "
                                        << c.firstSignal << " s");
        const double begin = Clock::shared().now();
        os::Semaphore semaphore(c.initial);
        constexpr int kWaiters = 3;
        std::atomic<int> returned{0}, through{0};
        std::vector<double> givenUpAt(kWaiters, -1);
        for (int i = 0; i < kWaiters; ++i)
            os::Queue::global().async([&, i] {
                if (semaphore.wait(10))
                    ++through;
                else
                    givenUpAt[i] = Clock::shared().now() - begin;
                ++returned;
            });
        int signalled = 0;
        for (int i = 0; i < c.signals; ++i)
            loop.postAfter(c.firstSignal + i, [&] {
                semaphore.signal();
                ++signalled;
            });
        ASSERT_TRUE(loop.runUntil([&] { return returned == kWaiters; }, 30));
        ASSERT_TRUE(loop.runUntil([&] { return signalled == c.signals; }, 30));
        EXPECT_EQ(through, c.through);
        int gaveUp = 0;
        for (double at : givenUpAt)
            if (at >= 0) {
                ++gaveUp;
                EXPECT_NEAR(at, 10, 1e-9);
            }
        EXPECT_EQ(gaveUp, kWaiters - c.through);
        // What is left over goes to later waits, one each, at once; then nothing is.
        for (long i = 0; i < c.leftOver; ++i) EXPECT_TRUE(semaphore.wait(0)) << i;
        EXPECT_FALSE(semaphore.wait(0));
    }
}

// Several threads wait on one group: none returns before the last of its members leaves, all
// return in time then, and the group's notification runs once, then. A leave of an empty group
// keeps it empty: the next member holds its waiters up again. A notification asked of an empty
// group runs at once.
TEST_F(RunLoopTest, AGroupReleasesAllItsWaitersAtItsLastLeave) {
    os::Group group;
    group.enter();
    group.enter();
    constexpr int kWaiters = 3;
    std::atomic<int> returned{0}, inTime{0};
    for (int i = 0; i < kWaiters; ++i)
        os::Queue::global().async([&] {
            if (group.wait(10)) ++inTime;
            ++returned;
        });
    int notified = 0;
    group.notify(os::Queue::main(), [&] { ++notified; });
    loop.postAfter(1, [&] { group.leave(); });
    bool looked = false;
    loop.postAfter(2, [&] { looked = true; });
    loop.postAfter(3, [&] { group.leave(); });
    ASSERT_TRUE(loop.runUntil([&] { return looked; }, 30));
    EXPECT_EQ(returned, 0) << "returned with a member still in";
    EXPECT_EQ(notified, 0);
    ASSERT_TRUE(loop.runUntil([&] { return returned == kWaiters; }, 30));
    EXPECT_EQ(inTime, kWaiters);
    EXPECT_TRUE(loop.runUntil([&] { return notified > 0; }, 20));
    loop.runFor(1);
    EXPECT_EQ(notified, 1);

    group.leave();  // one leave too many
    group.enter();
    const double before = elapsed();
    EXPECT_FALSE(group.wait(2));
    EXPECT_NEAR(elapsed() - before, 2, 1e-9);
    group.leave();
    EXPECT_TRUE(group.wait(0));

    // Asked of an empty group, a notification runs on its queue at once, and once.
    int atOnce = 0;
    group.notify(os::Queue::main(), [&] { ++atOnce; });
    EXPECT_TRUE(loop.runUntil([&] { return atOnce > 0; }, 1));
    group.enter();
    group.leave();
    loop.runFor(1);
    EXPECT_EQ(atOnce, 1);
    EXPECT_EQ(notified, 1);
}

// A worker's wait that is answered on the clock (a signal, a group's last leave) returns at that
// clock time: the clock does not run on to the wait's deadline before the worker wakes. Repeated,
// as a wake-up on a real thread takes its time.
TEST_F(RunLoopTest, AnAnsweredWaitReturnsAtTheAnswersTimeNotItsDeadline) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const bool group = round % 2 == 1;
        const double begin = Clock::shared().now();
        os::Semaphore semaphore;
        os::Group members;
        members.enter();
        std::atomic<bool> answered{false};
        std::atomic<double> returnedAt{-1};
        os::Queue::global().async([&] {
            answered = group ? members.wait(10) : semaphore.wait(10);
            returnedAt = Clock::shared().now() - begin;
        });
        loop.postAfter(1, [&] {
            if (group)
                members.leave();
            else
                semaphore.signal();
        });
        ASSERT_TRUE(loop.runUntil([&] { return returnedAt >= 0; }, 30));
        EXPECT_TRUE(answered);
        EXPECT_NEAR(returnedAt, 1, 1e-9);
        loop.runFor(10);  // the deadline, which finds the wait over
    }
}

TEST_F(RunLoopTest, NotificationsReachLiveObserversOnly) {
    auto& center = os::NotificationCenter::defaultCenter();
    int sender = 0, other = 0;
    std::vector<std::string> seen;
    auto any = center.addObserver("Changed", nullptr, [&](const os::Notification& n) {
        seen.push_back("any:" + os::stringValue(os::valueForKey(n.userInfo, "v")));
    });
    auto fromSender = center.addObserver(
        "Changed", &sender, [&](const os::Notification&) { seen.push_back("sender"); });
    {
        auto dropped = center.addObserver(
            "Changed", nullptr, [&](const os::Notification&) { seen.push_back("dropped"); });
    }
    center.post("Changed", &sender, {{"v", 1}});
    center.post("Changed", &other, {{"v", 2}});
    center.removeObserver(any);
    center.post("Changed", &sender);
    center.post("Other", &sender);
    EXPECT_EQ(seen, (std::vector<std::string>{"any:1", "sender", "any:2", "sender"}));
}

}  // namespace
