#include "os/RunLoop.h"

#include "os/EnvironmentSlot.h"

#include <chrono>
#include <limits>

#include "os/Clock.h"
#include "os/Timer.h"

namespace os {

namespace {
constexpr double kForever = std::numeric_limits<double>::infinity();
// How long the loop sleeps between checks while background work may still post back.
constexpr auto kBackgroundPoll = std::chrono::milliseconds(2);
}  // namespace

RunLoop& RunLoop::main() {
    return os::shared<RunLoop>();
}

bool RunLoop::isCurrentThread() const {
    std::lock_guard lock(mutex_);
    return owner_ == std::this_thread::get_id();
}

void RunLoop::adoptCurrentThread() {
    std::lock_guard lock(mutex_);
    owner_ = std::this_thread::get_id();
}

void RunLoop::schedule(double due, Entry entry) {
    {
        std::lock_guard lock(mutex_);
        queue_.emplace(Key{due, sequence_++}, std::move(entry));
    }
    wake_.notify_all();
}

void RunLoop::post(Block block) { schedule(Clock::shared().now(), Entry{std::move(block), {}}); }

void RunLoop::postAfter(double delay, Block block) {
    schedule(Clock::shared().now() + (delay > 0 ? delay : 0), Entry{std::move(block), {}});
}

void RunLoop::scheduleTimer(const std::shared_ptr<Timer>& timer, double due) {
    timer->due_ = due;
    schedule(due, Entry{nullptr, timer});
}

namespace {
bool isDead(const auto& entry) {
    if (entry.block) return false;
    auto timer = entry.timer.lock();
    return !timer || !timer->isValid();
}
}  // namespace

bool RunLoop::runOneReady() {
    Entry entry;
    {
        std::lock_guard lock(mutex_);
        double now = Clock::shared().now();
        while (!queue_.empty() && isDead(queue_.begin()->second)) queue_.erase(queue_.begin());
        if (queue_.empty() || queue_.begin()->first.first > now) return false;
        entry = std::move(queue_.begin()->second);
        queue_.erase(queue_.begin());
    }
    if (entry.block) {
        entry.block();
    } else if (auto timer = entry.timer.lock()) {
        timer->fireFromLoop();
    }
    return true;
}

bool RunLoop::idleLocked() const {
    if (background_ > 0) return false;
    for (const auto& [key, entry] : queue_)
        if (!isDead(entry)) return false;
    return true;
}

// Returns true when an entry is ready to run; false at the deadline, when stopped, or (with
// `stopWhenIdle`) when nothing is pending at all.
bool RunLoop::waitForWork(double deadline, bool stopWhenIdle) {
    std::unique_lock lock(mutex_);
    Clock& clock = Clock::shared();
    while (true) {
        while (!queue_.empty() && isDead(queue_.begin()->second)) queue_.erase(queue_.begin());
        double now = clock.now();
        double next = queue_.empty() ? kForever : queue_.begin()->first.first;
        if (next <= now) return true;
        if (stopped_) return false;
        if (stopWhenIdle && queue_.empty() && background_ == 0) return false;
        if (now >= deadline) return false;
        if (clock.isVirtual()) {
            if (background_ > 0) {
                wake_.wait_for(lock, kBackgroundPoll);
                continue;
            }
            double target = next < deadline ? next : deadline;
            if (target == kForever) return false;
            clock.setNow(target);
            continue;
        }
        double until = next < deadline ? next : deadline;
        if (until == kForever) {
            wake_.wait(lock);
        } else {
            wake_.wait_for(lock, std::chrono::duration<double>(until - now));
        }
    }
}

void RunLoop::runFor(double seconds) {
    double deadline = Clock::shared().now() + (seconds > 0 ? seconds : 0);
    while (true) {
        if (runOneReady()) continue;
        if (!waitForWork(deadline, false)) break;
    }
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double limitSeconds) {
    double deadline = Clock::shared().now() + (limitSeconds > 0 ? limitSeconds : 0);
    while (true) {
        if (predicate()) return true;
        if (runOneReady()) continue;
        if (!waitForWork(deadline, false)) return predicate();
    }
}

bool RunLoop::runUntilIdle(double limitSeconds) {
    double deadline = Clock::shared().now() + (limitSeconds > 0 ? limitSeconds : 0);
    while (true) {
        if (runOneReady()) continue;
        if (!waitForWork(deadline, true)) {
            std::lock_guard lock(mutex_);
            return idleLocked();
        }
    }
}

void RunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = false;
    }
    while (true) {
        if (runOneReady()) continue;
        if (!waitForWork(kForever, false)) {
            std::lock_guard lock(mutex_);
            if (stopped_) break;
        }
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
}

void RunLoop::beginBackgroundWork() {
    std::lock_guard lock(mutex_);
    ++background_;
}

void RunLoop::endBackgroundWork() {
    {
        std::lock_guard lock(mutex_);
        if (background_ > 0) --background_;
    }
    wake_.notify_all();
}

int RunLoop::backgroundWorkInFlight() const {
    std::lock_guard lock(mutex_);
    return background_;
}

void RunLoop::reset() {
    std::multimap<Key, Entry> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
        stopped_ = false;
    }
    // Destroyed outside the lock: a block's captures may post from their destructors. Dropped
    // timers are invalidated, which releases what their callbacks hold.
    for (auto& [key, entry] : dropped)
        if (auto timer = entry.timer.lock()) timer->invalidate();
}

size_t RunLoop::pendingCount() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& [key, entry] : queue_)
        if (!isDead(entry)) ++n;
    return n;
}

}  // namespace os
