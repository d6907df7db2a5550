#pragma once
// Dispatch queues: main (the main run loop), a global concurrent pool, named serial queues, groups and
// semaphores. Work on background queues counts as in-flight work for the main loop's virtual clock.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace os {

class Queue {
public:
    using Block = std::function<void()>;
    virtual ~Queue() = default;

    static Queue& main();
    static Queue& global();
    static std::shared_ptr<Queue> serial(const std::string& label);

    virtual void async(Block block) = 0;
    // Runs `block` on the queue and waits for it (inline when already on main for the main queue).
    virtual void sync(Block block) = 0;
    // After `delay` clock seconds.
    void after(double delay, Block block);
    virtual std::string label() const = 0;
};

// Runs inline when already on the main thread, else posts to main.
void runOnMain(std::function<void()> block);
// Runs on main and waits; inline when already on main.
void runOnMainAndWait(std::function<void()> block);
bool isMainThread();

// The main queue and the global pool, as one environment holds them.
class Queues;
std::shared_ptr<Queues> makeQueues();

// Counts down to zero; wait() with a time-out in clock seconds (negative: forever).
class Semaphore {
public:
    explicit Semaphore(long value = 0) : value_(value) {}
    void signal();
    // Returns false on time-out. On the main thread with a virtual clock, the main loop keeps running
    // while waiting so that work posted to main can complete.
    bool wait(double timeoutSeconds = -1);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    long value_;
};

class Group {
public:
    void enter();
    void leave();
    void async(Queue& queue, std::function<void()> block);
    // Runs `block` on `queue` once the group is empty.
    void notify(Queue& queue, std::function<void()> block);
    bool wait(double timeoutSeconds = -1);

private:
    void fireNotifications();
    std::mutex mutex_;
    std::condition_variable cv_;
    int count_ = 0;
    std::vector<std::pair<Queue*, std::function<void()>>> notifications_;
};

}  // namespace os
