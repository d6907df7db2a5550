#pragma once
// The main run loop: posted blocks and timers ordered by due time, then by insertion. With a virtual
// clock it jumps to the next due event when nothing is ready and no background work is in flight.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace os {

class Timer;

class RunLoop {
public:
    using Block = std::function<void()>;

    // The loop of the thread that first asked for it (the app's or the test's thread).
    static RunLoop& main();
    RunLoop() = default;  // made by the environment
    bool isCurrentThread() const;
    // Makes the calling thread the loop's owner (a test's thread, or the app's after fork).
    void adoptCurrentThread();

    // Thread-safe: run `block` on the loop as soon as possible / after `delay` seconds of clock time.
    void post(Block block);
    void postAfter(double delay, Block block);

    // Drives the loop. Limits are in clock seconds, so endless timers cannot hang a caller.
    void runFor(double seconds);
    // Returns whether the predicate became true before the limit.
    bool runUntil(const std::function<bool()>& predicate, double limitSeconds = 600);
    // Runs until nothing is pending (blocks, valid timers, background work); false if the limit came first.
    bool runUntilIdle(double limitSeconds = 3600);
    // Production: runs until stop().
    void run();
    void stop();

    // Background work that may post back to the loop keeps a virtual clock from jumping ahead.
    void beginBackgroundWork();
    void endBackgroundWork();
    int backgroundWorkInFlight() const;

    // Drops everything pending (a fresh start for the next test).
    void reset();

    size_t pendingCount() const;

private:
    friend class Timer;

    struct Entry {
        Block block;                   // a posted or delayed block, or
        std::weak_ptr<Timer> timer;    // a timer firing
    };
    using Key = std::pair<double, uint64_t>;  // due time, insertion order

    void schedule(double due, Entry entry);
    void scheduleTimer(const std::shared_ptr<Timer>& timer, double due);
    // Runs one ready entry; returns false when none was ready.
    bool runOneReady();
    // Waits until something is ready or `deadline` (clock time) is reached; returns false at the deadline (or when idle, if asked).
    bool waitForWork(double deadline, bool stopWhenIdle);
    bool idleLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<Key, Entry> queue_;
    uint64_t sequence_ = 0;
    int background_ = 0;
    bool stopped_ = false;
    std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace os
