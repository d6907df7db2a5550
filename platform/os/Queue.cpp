#include "os/Queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "os/RunLoop.h"

namespace os {

namespace {

// The queued work a thread is running, so that a wait there can step aside and let the main loop's
// virtual clock move.
thread_local RunLoop::WorkId tlsCurrentWork = 0;

struct BackgroundScope {
    explicit BackgroundScope(RunLoop::WorkId work) : previous(tlsCurrentWork) {
        tlsCurrentWork = work;
        RunLoop::main().backgroundWorkStarted(work);
    }
    ~BackgroundScope() { tlsCurrentWork = previous; }
    BackgroundScope(const BackgroundScope&) = delete;
    BackgroundScope& operator=(const BackgroundScope&) = delete;
    RunLoop::WorkId previous;
};

}  // namespace

namespace detail {

// A background thread waiting on virtual time must not hold the clock still: it is parked (no
// longer counted as in flight) for the wait. Whatever wakes it counts it in again first (the
// deadline on main, a signal or a group's last leave where it is given), so the loop cannot jump
// ahead between the wake-up and the thread running on.
struct Park {
    std::mutex mutex;
    RunLoop::WorkId work = 0;
    bool parked = false;
    bool expired = false;  // the deadline came: the thread stays counted from then on
    // Called once the wake-up is scheduled, so the loop never sees a moment with neither. A
    // deadline that already came (someone else moved the clock) leaves the thread counted. True
    // when it parked now.
    bool park() {
        std::lock_guard lock(mutex);
        if (parked || expired || tlsCurrentWork == 0) return false;
        work = tlsCurrentWork;
        parked = true;
        RunLoop::main().parkBackgroundWork(work);
        return true;
    }
    void resume(bool deadline = false) {
        std::lock_guard lock(mutex);
        if (deadline) expired = true;
        if (!parked) return;
        parked = false;
        RunLoop::main().resumeBackgroundWork(work);
    }
    ~Park() { resume(); }
};

}  // namespace detail

namespace {

// Counts the parked waiters of a semaphore or group in again: what they wait for may be there.
// Under the primitive's lock; a waiter that finds nothing steps aside again.
void resumeParked(std::vector<std::weak_ptr<detail::Park>>& parked) {
    for (const auto& weak : parked)
        if (auto park = weak.lock()) park->resume();
    parked.clear();
}

// Waits until `ready()` holds (checked under `lock`) or `timeout` clock seconds pass (negative:
// forever). A parked waiter is listed in `parked` (under `lock`) for whoever makes it ready.
template <typename Ready>
bool waitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, double timeout,
            CallSite where, std::vector<std::weak_ptr<detail::Park>>& parked, Ready ready) {
    Clock& clock = Clock::shared();
    if (ready()) return true;
    if (timeout == 0) return false;
    bool forever = timeout < 0;
    if (RunLoop::main().isCurrentThread()) {
        // Keep the main loop turning so that work which hops to main can finish (also in a
        // background turn of queued execution, which is on main's thread).
        lock.unlock();
        bool ok = RunLoop::main().runUntil(
            [&] {
                std::lock_guard relock(*lock.mutex());
                return ready();
            },
            forever ? 1e12 : timeout, where);
        lock.lock();
        return ok || ready();
    }
    if (!clock.isVirtual()) {
        if (forever) {
            cv.wait(lock, ready);
            return true;
        }
        return cv.wait_for(lock, std::chrono::duration<double>(timeout), ready);
    }
    // The deadline is an event of the main loop, so the clock stops there and wakes this thread.
    auto park = std::make_shared<detail::Park>();
    auto expired = std::make_shared<std::atomic<bool>>(false);
    if (!forever) {
        RunLoop::main().postAfter(
            timeout,
            [park, expired] {
                park->resume(true);
                *expired = true;
            },
            where);
    }
    const auto stepAside = [&] {
        if (park->park()) parked.push_back(park);
    };
    stepAside();
    while (!ready()) {
        if (*expired) return false;
        cv.wait_for(lock, std::chrono::milliseconds(2));
        // Counted in by a signal that another waiter took: aside again until the next.
        if (!ready()) stepAside();
    }
    park->resume();
    return true;
}

class MainQueue final : public Queue {
  public:
    std::string label() const override { return "main"; }

  protected:
    void enqueue(Block block, CallSite where) override {
        RunLoop::main().post(std::move(block), where);
    }
    void enqueueAndWait(Block block, CallSite where) override {
        runOnMainAndWait(std::move(block), where);
    }
};

// Runs blocks on worker threads, or on the main loop in queued mode; `width` 1 makes it serial.
// `io` queues keep their threads in every mode.
class WorkQueue final : public Queue {
  public:
    WorkQueue(std::string label, size_t width, bool io = false)
        : label_(std::move(label)), width_(width), io_(io), turns_(std::make_shared<Turns>()) {
        RunLoop::main();  // outlives the workers at exit
    }
    ~WorkQueue() override {
        // After the guard stopped a hanging run, running work gets as long as the guard's stall
        // limit to end.
        const bool hung = RunLoop::main().guardTripped();
        const std::chrono::duration<double> grace(RunLoop::main().guard().stallSeconds);
        {
            std::unique_lock lock(mutex_);
            stopping_ = true;
            if (busy_ > 0 && hung && !cv_.wait_for(lock, grace, [this] { return busy_ == 0; })) {
                // The guard gave up on a run while this work went on: joining could wait for ever.
                std::fprintf(stderr,
                             "Queue '%s' still runs work after the run loop's guard stopped a run "
                             "that hangs; ending the process.\n",
                             label_.c_str());
                std::fflush(nullptr);
                std::_Exit(EXIT_FAILURE);
            }
        }
        cv_.notify_all();
        for (auto& worker : workers_) worker.join();
        // What a serial queue still holds in queued mode runs now, as its threads would run it.
        while (auto item = turns_->take()) {
            RunLoop::BackgroundTurn turn;
            item->block();
        }
    }

    std::string label() const override { return label_; }

  protected:
    void enqueue(Block block, CallSite where) override {
        if (!io_ && executionMode() == ExecutionMode::Queued) {
            if (width_ == 1) {
                Turns::add(turns_, std::move(block), where);
            } else {
                RunLoop::main().post(
                    [block = std::move(block)] {
                        RunLoop::BackgroundTurn turn;
                        block();
                    },
                    where);
            }
            return;
        }
        RunLoop::WorkId work = RunLoop::main().beginBackgroundWork("queue '" + label_ + "'", where);
        {
            std::lock_guard lock(mutex_);
            items_.push_back({std::move(block), work});
            while (workers_.size() < std::min(width_, items_.size() + busy_))
                workers_.emplace_back([this] { this->work(); });
        }
        cv_.notify_one();
    }

    void enqueueAndWait(Block block, CallSite where) override {
        std::promise<void> done;
        auto finished = done.get_future();
        auto ready = [&] {
            return finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        };
        enqueue(
            [&] {
                block();
                done.set_value();
            },
            where);
        if (RunLoop::main().isCurrentThread() && !RunLoop::main().runUntil(ready, 1e12, where) &&
            !ready()) {
            // The guard stopped the wait, but the block uses this frame and may still run:
            // returning is not safe, and waiting on would hang, so the process ends here.
            std::fprintf(stderr,
                         "Queue::sync on '%s' from %s: the block never finished; aborting.\n",
                         label_.c_str(), where.text().c_str());
            std::fflush(nullptr);
            std::abort();
        }
        finished.wait();
    }

  private:
    struct Item {
        Block block;
        RunLoop::WorkId work;
    };

    // A serial queue's blocks in queued mode: one turn at a time is posted to the main loop, the
    // next only when the one before has returned, so a nested run cannot start a later block.
    struct Turns {
        struct Waiting {
            Block block;
            CallSite where;
        };
        std::mutex mutex;
        std::deque<Waiting> waiting;
        bool posted = false;  // a turn is pending or running

        static void add(const std::shared_ptr<Turns>& turns, Block block, CallSite where) {
            {
                std::lock_guard lock(turns->mutex);
                turns->waiting.push_back({std::move(block), where});
                if (turns->posted) return;
                turns->posted = true;
            }
            RunLoop::main().post([turns] { run(turns); }, where);
        }
        static void run(const std::shared_ptr<Turns>& turns) {
            if (auto item = turns->take()) {
                RunLoop::BackgroundTurn turn;
                item->block();
            }
            CallSite next;
            {
                std::lock_guard lock(turns->mutex);
                if (turns->waiting.empty()) {
                    turns->posted = false;
                    return;
                }
                next = turns->waiting.front().where;
            }
            RunLoop::main().post([turns] { run(turns); }, next);
        }
        std::optional<Waiting> take() {
            std::lock_guard lock(mutex);
            if (waiting.empty()) return std::nullopt;
            Waiting item = std::move(waiting.front());
            waiting.pop_front();
            return item;
        }
    };

    void work() {
        while (true) {
            Item item;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return stopping_ || !items_.empty(); });
                if (items_.empty()) return;
                item = std::move(items_.front());
                items_.pop_front();
                ++busy_;
            }
            {
                BackgroundScope scope(item.work);
                item.block();
                item.block = nullptr;  // its captures go while the work still counts
            }
            {
                std::lock_guard lock(mutex_);
                --busy_;
            }
            cv_.notify_all();
            RunLoop::main().endBackgroundWork(item.work);
        }
    }

    std::string label_;
    size_t width_;
    bool io_;
    std::shared_ptr<Turns> turns_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Item> items_;
    size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;  // started as work comes
};

}  // namespace

// The main queue, the global pool and the I/O pool of one environment, and how they run; the
// pools' threads start on first use and are joined when the environment ends.
class Queues {
  public:
    Queue& main() { return main_; }
    Queue& global() { return global_; }
    Queue& io() { return io_; }
    ExecutionMode mode() const { return mode_.load(std::memory_order_acquire); }
    void setMode(ExecutionMode mode) { mode_.store(mode, std::memory_order_release); }

  private:
    static size_t width() { return std::max(4u, std::thread::hardware_concurrency()); }
    std::atomic<ExecutionMode> mode_{ExecutionMode::Threaded};
    MainQueue main_;
    WorkQueue global_{"global", width()};
    WorkQueue io_{"io", width(), true};
};

std::shared_ptr<Queues> makeQueues() {
    return std::make_shared<Queues>();
}

Queue& Queue::main() {
    return os::shared<Queues>().main();
}

Queue& Queue::global() {
    return os::shared<Queues>().global();
}

Queue& Queue::io() {
    return os::shared<Queues>().io();
}

void setExecutionMode(ExecutionMode mode) {
    os::shared<Queues>().setMode(mode);
}

ExecutionMode executionMode() {
    return os::shared<Queues>().mode();
}

std::shared_ptr<Queue> Queue::serial(const std::string& label) {
    return std::make_shared<WorkQueue>(label, 1);
}

void Queue::after(double delay, Block block, CallSite where) {
    RunLoop::main().postAfter(
        delay,
        [this, block = std::move(block), where]() mutable { enqueue(std::move(block), where); },
        where);
}

bool isMainThread() {
    return RunLoop::main().runsMainWork();
}

void runOnMain(std::function<void()> block, CallSite where) {
    if (isMainThread()) {
        block();
    } else {
        RunLoop::main().post(std::move(block), where);
    }
}

void runOnMainAndWait(std::function<void()> block, CallSite where) {
    if (isMainThread()) {
        block();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // Posted for now, the block is ready at once: the caller stays counted as in flight meanwhile.
    RunLoop::main().post(
        [&] {
            block();
            done.set_value();
        },
        where);
    auto ready = [&] {
        return finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    // A background turn on main's thread: the loop runs the block in a nested run. If the guard
    // stops that run, the block (which uses this frame) may never run: the process ends.
    if (RunLoop::main().isCurrentThread() && !RunLoop::main().runUntil(ready, 1e12, where) &&
        !ready()) {
        std::fprintf(stderr, "runOnMainAndWait from %s: the block never ran; aborting.\n",
                     where.text().c_str());
        std::fflush(nullptr);
        std::abort();
    }
    finished.wait();
}

void Semaphore::signal() {
    // Under the lock, as the group's leave: a waiter may end the semaphore once the lock is free.
    std::lock_guard lock(mutex_);
    ++value_;
    resumeParked(parked_);
    cv_.notify_all();
}

bool Semaphore::wait(double timeoutSeconds, CallSite where) {
    std::unique_lock lock(mutex_);
    bool ok = waitOn(cv_, lock, timeoutSeconds, where, parked_, [&] { return value_ > 0; });
    if (ok) --value_;
    return ok;
}

void Group::enter() {
    std::lock_guard lock(mutex_);
    ++count_;
}

void Group::leave() {
    std::vector<std::tuple<Queue*, std::function<void()>, CallSite>> ready;
    {
        // All of it under the lock: a waiter on the stack may return and end the group as soon as
        // the lock is let go, so nothing of the group is touched after that.
        std::lock_guard lock(mutex_);
        if (count_ > 0) --count_;
        if (count_ == 0) {
            ready.swap(notifications_);
            resumeParked(parked_);
        }
        cv_.notify_all();
    }
    for (auto& [queue, block, where] : ready) queue->async(std::move(block), where);
}

void Group::async(Queue& queue, std::function<void()> block, CallSite where) {
    enter();
    queue.async(
        [this, block = std::move(block)] {
            block();
            leave();
        },
        where);
}

void Group::notify(Queue& queue, std::function<void()> block, CallSite where) {
    {
        std::lock_guard lock(mutex_);
        notifications_.emplace_back(&queue, std::move(block), where);
        if (count_ > 0) return;
    }
    fireNotifications();
}

void Group::fireNotifications() {
    std::vector<std::tuple<Queue*, std::function<void()>, CallSite>> ready;
    {
        std::lock_guard lock(mutex_);
        if (count_ > 0) return;
        ready.swap(notifications_);
    }
    for (auto& [queue, block, where] : ready) queue->async(std::move(block), where);
}

bool Group::wait(double timeoutSeconds, CallSite where) {
    std::unique_lock lock(mutex_);
    return waitOn(cv_, lock, timeoutSeconds, where, parked_, [&] { return count_ == 0; });
}

}  // namespace os
