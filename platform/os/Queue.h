#pragma once
// Dispatch queues: main (the main run loop), a global concurrent pool, named serial queues, a pool
// for blocking I/O, groups and semaphores. Work on background threads counts as in-flight work for
// the main loop's virtual clock. Each entry point takes where it was called from, so pending work
// can say where it came from.
//
// Execution modes. How the background queues of one environment run their blocks:
//  - Threaded: on worker threads (production, on the real clock).
//  - Queued: each block is posted to the main run loop and runs there in its turn, in the order the
//    blocks were queued (tests and runs on a virtual clock), so that what the work computes cannot
//    depend on thread timing. A serial queue still runs one block at a time, also across nested
//    runs. Blocks left on a serial queue when it goes run then, as its threads would finish them.
// Queue::io() keeps real threads in both modes: blocking I/O (a socket, curl) needs them, and the
// virtual clock waits for that work as for any in flight.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "os/CallSite.h"

namespace os {

enum class ExecutionMode { Threaded, Queued };
// The mode of the current environment's queues (Threaded until set).
void setExecutionMode(ExecutionMode mode);
ExecutionMode executionMode();

class Queue {
  public:
    using Block = std::function<void()>;
    virtual ~Queue() = default;

    static Queue& main();
    static Queue& global();
    // Real threads in every mode, for work that blocks on I/O.
    static Queue& io();
    static std::shared_ptr<Queue> serial(const std::string& label);

    void async(Block block, CallSite where = CallSite::current()) {
        enqueue(std::move(block), where);
    }
    // Runs `block` on the queue and waits for it (inline when already on main for the main queue).
    // From main, the main loop runs meanwhile (a nested run, see RunLoop.h).
    void sync(Block block, CallSite where = CallSite::current()) {
        enqueueAndWait(std::move(block), where);
    }
    // After `delay` clock seconds.
    void after(double delay, Block block, CallSite where = CallSite::current());
    virtual std::string label() const = 0;

  protected:
    // What a queue does; the public entries above take the caller's place (a defaulted argument
    // must not sit on a virtual function, where it would follow the static type).
    virtual void enqueue(Block block, CallSite where) = 0;
    virtual void enqueueAndWait(Block block, CallSite where) = 0;
};

// Runs inline when already on the main thread, else posts to main.
void runOnMain(std::function<void()> block, CallSite where = CallSite::current());
// Runs on main and waits; inline when already on main.
void runOnMainAndWait(std::function<void()> block, CallSite where = CallSite::current());
bool isMainThread();

// The main queue and the global pool, as one environment holds them.
class Queues;
std::shared_ptr<Queues> makeQueues();

namespace detail {
struct Park;  // a thread waiting on virtual time, stepped aside from holding the clock
}  // namespace detail

// Counts down to zero; wait() with a time-out in clock seconds (negative: forever).
class Semaphore {
  public:
    explicit Semaphore(long value = 0) : value_(value) {}
    void signal();
    // Returns false on time-out. On the main thread the main loop keeps running while waiting (a
    // nested run, see RunLoop.h), so that work posted to main can complete; if the run loop's guard
    // stops that run, the wait returns false too, even one without a time-out.
    bool wait(double timeoutSeconds = -1, CallSite where = CallSite::current());

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    long value_;
    std::vector<std::weak_ptr<detail::Park>> parked_;  // waiters a signal counts in again
};

class Group {
  public:
    void enter();
    void leave();
    void async(Queue& queue, std::function<void()> block, CallSite where = CallSite::current());
    // Runs `block` on `queue` once the group is empty.
    void notify(Queue& queue, std::function<void()> block, CallSite where = CallSite::current());
    // As Semaphore::wait.
    bool wait(double timeoutSeconds = -1, CallSite where = CallSite::current());

  private:
    void fireNotifications();
    std::mutex mutex_;
    std::condition_variable cv_;
    int count_ = 0;
    std::vector<std::tuple<Queue*, std::function<void()>, CallSite>> notifications_;
    std::vector<std::weak_ptr<detail::Park>> parked_;  // waiters the last leave counts in again
};

}  // namespace os
