#include "os/Queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>

#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "os/RunLoop.h"

namespace os {

namespace {

// Set on threads while they run queued background work, so that a wait there can step aside and
// let the main loop's virtual clock move.
thread_local int tlsBackgroundDepth = 0;

struct BackgroundScope {
    BackgroundScope() { ++tlsBackgroundDepth; }
    ~BackgroundScope() { --tlsBackgroundDepth; }
};

// A background thread waiting on virtual time must not hold the clock still: it is parked (no longer
// counted as in flight) for the wait. Whatever wakes it counts it in again first, on main, so the loop
// cannot jump ahead between the wake-up and the thread running on.
struct Park {
    std::mutex mutex;
    bool parked = false;
    bool resumed = false;
    // Called once the wake-up is scheduled, so the loop never sees a moment with neither. A wake-up
    // that already came (someone else moved the clock) leaves the thread counted.
    void park() {
        std::lock_guard lock(mutex);
        if (resumed || tlsBackgroundDepth == 0) return;
        parked = true;
        RunLoop::main().endBackgroundWork();
    }
    void resume() {
        std::lock_guard lock(mutex);
        if (resumed) return;
        resumed = true;
        if (parked) RunLoop::main().beginBackgroundWork();
    }
    ~Park() { resume(); }
};

// Waits until `ready()` holds (checked under `lock`) or `timeout` clock seconds pass (negative: forever).
template <typename Ready>
bool waitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, double timeout, Ready ready) {
    Clock& clock = Clock::shared();
    if (ready()) return true;
    if (timeout == 0) return false;
    bool forever = timeout < 0;
    if (isMainThread()) {
        // Keep the main loop turning so that work which hops to main can finish.
        lock.unlock();
        bool ok = RunLoop::main().runUntil(
            [&] {
                std::lock_guard relock(*lock.mutex());
                return ready();
            },
            forever ? 1e12 : timeout);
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
    auto park = std::make_shared<Park>();
    auto expired = std::make_shared<std::atomic<bool>>(false);
    if (!forever) {
        RunLoop::main().postAfter(timeout, [park, expired] {
            park->resume();
            *expired = true;
        });
    }
    park->park();
    while (!ready()) {
        if (*expired) return false;
        cv.wait_for(lock, std::chrono::milliseconds(2));
    }
    park->resume();
    return true;
}

class MainQueue final : public Queue {
public:
    void async(Block block) override { RunLoop::main().post(std::move(block)); }
    void sync(Block block) override { runOnMainAndWait(std::move(block)); }
    std::string label() const override { return "main"; }
};

// Runs blocks on worker threads; `width` 1 makes it serial.
class ThreadQueue final : public Queue {
public:
    ThreadQueue(std::string label, size_t width) : label_(std::move(label)) {
        RunLoop::main();  // outlives the workers at exit
        for (size_t i = 0; i < width; ++i) workers_.emplace_back([this] { work(); });
    }
    ~ThreadQueue() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
        for (auto& worker : workers_) worker.join();
    }

    void async(Block block) override {
        RunLoop::main().beginBackgroundWork();
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(std::move(block));
        }
        cv_.notify_one();
    }

    void sync(Block block) override {
        std::promise<void> done;
        auto finished = done.get_future();
        async([&] {
            block();
            done.set_value();
        });
        if (isMainThread()) {
            RunLoop::main().runUntil(
                [&] { return finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 1e12);
        }
        finished.wait();
    }

    std::string label() const override { return label_; }

private:
    void work() {
        while (true) {
            Block block;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return stopping_ || !blocks_.empty(); });
                if (blocks_.empty()) return;
                block = std::move(blocks_.front());
                blocks_.pop_front();
            }
            {
                BackgroundScope scope;
                block();
            }
            RunLoop::main().endBackgroundWork();
        }
    }

    std::string label_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Block> blocks_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

// The main queue and the global pool of one environment; the pool's threads start on first use and
// are joined when the environment ends.
class Queues {
public:
    Queue& main() { return main_; }
    Queue& global() {
        std::call_once(globalMade_, [this] {
            global_ = std::make_unique<ThreadQueue>("global", std::max(4u, std::thread::hardware_concurrency()));
        });
        return *global_;
    }

private:
    MainQueue main_;
    std::once_flag globalMade_;
    std::unique_ptr<ThreadQueue> global_;
};

std::shared_ptr<Queues> makeQueues() { return std::make_shared<Queues>(); }

Queue& Queue::main() { return os::shared<Queues>().main(); }

Queue& Queue::global() { return os::shared<Queues>().global(); }

std::shared_ptr<Queue> Queue::serial(const std::string& label) { return std::make_shared<ThreadQueue>(label, 1); }

void Queue::after(double delay, Block block) {
    RunLoop::main().postAfter(delay, [this, block = std::move(block)]() mutable { async(std::move(block)); });
}

bool isMainThread() { return RunLoop::main().isCurrentThread(); }

void runOnMain(std::function<void()> block) {
    if (isMainThread()) {
        block();
    } else {
        RunLoop::main().post(std::move(block));
    }
}

void runOnMainAndWait(std::function<void()> block) {
    if (isMainThread()) {
        block();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // Posted for now, the block is ready at once: the caller stays counted as in flight meanwhile.
    RunLoop::main().post([&] {
        block();
        done.set_value();
    });
    finished.wait();
}

void Semaphore::signal() {
    {
        std::lock_guard lock(mutex_);
        ++value_;
    }
    cv_.notify_all();
}

bool Semaphore::wait(double timeoutSeconds) {
    std::unique_lock lock(mutex_);
    bool ok = waitOn(cv_, lock, timeoutSeconds, [&] { return value_ > 0; });
    if (ok) --value_;
    return ok;
}

void Group::enter() {
    std::lock_guard lock(mutex_);
    ++count_;
}

void Group::leave() {
    bool empty;
    {
        std::lock_guard lock(mutex_);
        if (count_ > 0) --count_;
        empty = count_ == 0;
    }
    cv_.notify_all();
    if (empty) fireNotifications();
}

void Group::async(Queue& queue, std::function<void()> block) {
    enter();
    queue.async([this, block = std::move(block)] {
        block();
        leave();
    });
}

void Group::notify(Queue& queue, std::function<void()> block) {
    {
        std::lock_guard lock(mutex_);
        notifications_.emplace_back(&queue, std::move(block));
        if (count_ > 0) return;
    }
    fireNotifications();
}

void Group::fireNotifications() {
    std::vector<std::pair<Queue*, std::function<void()>>> ready;
    {
        std::lock_guard lock(mutex_);
        if (count_ > 0) return;
        ready.swap(notifications_);
    }
    for (auto& [queue, block] : ready) queue->async(std::move(block));
}

bool Group::wait(double timeoutSeconds) {
    std::unique_lock lock(mutex_);
    return waitOn(cv_, lock, timeoutSeconds, [&] { return count_ == 0; });
}

}  // namespace os
