// Timers named one-shot or repeating at the call site, and held by their owner in a TimerSlot.
#include "os/Timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "os/Clock.h"
#include "os/RunLoop.h"

namespace {

using os::Clock;
using os::RunLoop;
using os::Timer;
using os::TimerSlot;

class TimerTest : public kvtest::EnvironmentTest {
  protected:
    double elapsed() const { return Clock::shared().now() - start; }
    // Read while the fixture is built, so elapsed() counts seconds from there and the expected
    // times can be small numbers such as 1.5.
    const double start = Clock::shared().now();
    RunLoop& loop = RunLoop::main();
};

TEST_F(TimerTest, OnceFiresOnceAndRepeatingKeepsItsPeriod) {
    std::vector<double> once;
    std::vector<double> repeating;
    TimerSlot a(Timer::once(1.5, [&](Timer&) { once.push_back(elapsed()); }));
    TimerSlot b(Timer::repeating(1, [&](Timer&) { repeating.push_back(elapsed()); }));
    EXPECT_FALSE(a->repeats());
    EXPECT_TRUE(b->repeats());
    // A firing due exactly at the end of the run is included: the repeating timer's fourth, at 4,
    // is expected below.
    EXPECT_TRUE(loop.runFor(4));
    EXPECT_EQ(once, (std::vector<double>{1.5}));
    EXPECT_EQ(repeating, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_FALSE(a.isValid());
    EXPECT_TRUE(a);  // still held, though spent
    EXPECT_TRUE(b.isValid());
}

// Each way of letting go must cancel the timer and free its callback at once, without waiting for
// the loop to run.
TEST_F(TimerTest, TheSlotInvalidatesItsTimerWhenItLetsGo) {
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<TimerSlot>&)> letGo;
    };
    const Case cases[] = {
        {"destroyed", [](std::unique_ptr<TimerSlot>& slot) { slot.reset(); }},
        {"reset", [](std::unique_ptr<TimerSlot>& slot) { slot->reset(); }},
        {"given another timer",
         [](std::unique_ptr<TimerSlot>& slot) { *slot = Timer::once(100, [](Timer&) {}); }},
        {"moved over", [](std::unique_ptr<TimerSlot>& slot) { *slot = TimerSlot(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fired = 0;
        auto captured = std::make_shared<int>(0);
        std::weak_ptr<int> watch = captured;
        auto slot = std::make_unique<TimerSlot>(
            Timer::repeating(1, [&fired, captured](Timer&) { ++fired; }));
        // Weak, so that watching the timer does not keep it alive.
        std::weak_ptr<Timer> timer = slot->shared();
        // Drops the test's own reference. From here the callback's copy is the only one, and watch
        // expires exactly when the callback is destroyed.
        captured.reset();
        c.letGo(slot);
        EXPECT_TRUE(watch.expired());  // the callback's captures went with it
        EXPECT_TRUE(timer.expired());  // and the loop let go of the timer
        // A period of 1 would give three firings in this run, had the timer stayed scheduled.
        EXPECT_TRUE(loop.runFor(3));
        EXPECT_EQ(fired, 0);
        // The slot may still hold the replacement timer due at 100. It and the loop, which the
        // cases share, are cleared before the next case.
        slot.reset();
        loop.reset();
    }
}

TEST_F(TimerTest, SlotsMoveAndKeepTheSameTimer) {
    int fired = 0;
    TimerSlot first(Timer::once(1, [&](Timer&) { ++fired; }));
    TimerSlot second(std::move(first));
    EXPECT_FALSE(first);
    TimerSlot third;
    third = std::move(second);
    // Assigning a different timer invalidates the old one, so a slot given its own timer must
    // recognise it, or the one-shot would be cancelled and fired would stay 0.
    third = third.shared();  // the timer it holds already: kept
    EXPECT_TRUE(third.isValid());
    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, AnOwnerMayDropItsTimerInsideTheCallbackAndGoWithIt) {
    // The timer's callback is the only thing keeping its owner alive.
    struct Owner {
        TimerSlot timer;
        int fires = 0;
    };
    auto owner = std::make_shared<Owner>();
    std::weak_ptr<Owner> watch = owner;
    // Capturing owner by value makes a cycle: the owner holds the slot, the slot the timer, and
    // the timer's callback the owner. Resetting the slot is what breaks it.
    owner->timer = Timer::repeating(1, [owner](Timer&) {
        // The first firing, at 1, only counts. The second, at 2, resets the slot while its
        // callback is still running, so the timer must survive until the call returns even though
        // its owner has let go.
        if (++owner->fires == 2) owner->timer.reset();
    });
    owner.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(loop.runUntilIdle(10));
    EXPECT_TRUE(watch.expired());
    // The clock stopped at the second firing, so nothing was left scheduled after the reset.
    EXPECT_DOUBLE_EQ(elapsed(), 2);
}

}  // namespace
