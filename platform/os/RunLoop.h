#pragma once
// The main run loop: posted blocks and timers ordered by due time, then by insertion. With a
// virtual clock it jumps to the next due event when nothing is ready and no background work is in
// flight.
//
// Runs. runFor, runUntil and runUntilIdle drive the loop up to a limit in clock seconds, so endless
// timers cannot hang a caller. A run never starts an entry due after its own deadline.
//
// The guard. Those runs are also watched on the wall clock, because a virtual clock stands still
// while background work is in flight: work that never ends would hold a run for ever. A run stops
// and returns false when no entry ran or ended and a virtual clock did not move for
// Guard::stallSeconds (a slow entry is progress), or when it took Guard::totalSeconds of wall time
// in all. The hang handler then gets a description of
// the runs in progress, each pending block and timer with where it was posted, and the background
// work in flight with where it was queued; the default handler writes it to stderr. run(), the
// production loop, is not guarded.
//
// Nested runs. A run started while the loop runs an entry (a block or a timer callback) is nested.
// Semaphore::wait and Group::wait on main, and Queue::sync from main onto a background queue, run
// the loop this way while they wait, so that work which hops back to main can finish.
//  - A nested run runs whatever of this loop becomes ready, in the usual order: blocks posted
//    before the running entry began, other timers, replies of background work. The running entry
//    is not run again: a block runs once, and a repeating timer is re-armed only after its callback
//    returns, so it does not fire inside its own wait.
//  - Its limit is its own, counted from its start, and it may move a virtual clock past the
//    enclosing run's deadline. Back in the enclosing run, entries due after that deadline stay
//    pending.
//  - The guard watches each run from its own start; an entry run or a clock move anywhere counts
//    as progress against the stall limit. When the guard stops a nested run, the handler is called
//    once, the nested run returns false (a wait reports a time-out, even a wait without one), and
//    every enclosing guarded run returns false as soon as control comes back to it; a guarded run
//    started meanwhile returns false at once. The next outermost run starts afresh.
//  - Queue::sync cannot give up on a block that has not finished (the block uses the caller's
//    frame): when the guard stops its wait, it aborts the process after the report.
//  - stop() ends run(); the other runs end by their predicate or limit, or at once when stopped.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "os/CallSite.h"

namespace os {

class Timer;

class RunLoop {
  public:
    using Block = std::function<void()>;

    // The loop of the thread that first asked for it (the app's or the test's thread).
    static RunLoop& main();
    RunLoop() = default;  // made by the environment
    bool isCurrentThread() const;
    // The loop's thread, outside a background turn: what os::isMainThread() answers.
    bool runsMainWork() const;
    // Queued execution (os/Queue.h) runs background blocks on the loop's thread. While one of these
    // lives, that thread counts as off main, as a worker thread would; an entry the loop runs
    // meanwhile (in a nested run) is main's work again.
    class BackgroundTurn {
      public:
        BackgroundTurn();
        ~BackgroundTurn();
        BackgroundTurn(const BackgroundTurn&) = delete;
        BackgroundTurn& operator=(const BackgroundTurn&) = delete;

      private:
        int previous_;
    };
    // Makes the calling thread the loop's owner (a test's thread, or the app's after fork).
    void adoptCurrentThread();

    // Thread-safe: run `block` on the loop as soon as possible / after `delay` seconds of clock
    // time. `where` names the block while it is pending.
    void post(Block block, CallSite where = CallSite::current());
    void postAfter(double delay, Block block, CallSite where = CallSite::current());

    // Drives the loop for `seconds` of clock time; false when the guard stopped it.
    bool runFor(double seconds, CallSite where = CallSite::current());
    // Returns whether the predicate became true before the limit (and before the guard stopped it).
    bool runUntil(const std::function<bool()>& predicate, double limitSeconds = 600,
                  CallSite where = CallSite::current());
    // Runs until nothing is pending (blocks, valid timers, background work); false if the limit or
    // the guard came first.
    bool runUntilIdle(double limitSeconds = 3600, CallSite where = CallSite::current());
    // Runs what is ready now and lets background work in flight end, without moving a virtual
    // clock (a test's end looks at what is left); false if the guard stopped it.
    bool runUntilSettled(CallSite where = CallSite::current());
    // How many entries (blocks, timer fires) the loop has run: the app's main-thread work.
    uint64_t entriesRun() const { return entriesRun_.load(std::memory_order_relaxed); }
    // Production: runs until stop(), unguarded.
    void run(CallSite where = CallSite::current());
    void stop();

    // Wall-clock limits of each guarded run.
    struct Guard {
        double stallSeconds = 10;   // nothing ran and a virtual clock stood still this long
        double totalSeconds = 240;  // one run in all, nested runs included
    };
    void setGuard(const Guard& guard);
    Guard guard() const;
    using HangHandler = std::function<void(const std::string& description)>;
    // Returns the handler replaced; an empty one restores the default (stderr).
    HangHandler setHangHandler(HangHandler handler);
    // The runs in progress, pending blocks and timers, and background work in flight, with where
    // each came from.
    std::string describePending() const;
    // Whether the guard has stopped a run since the loop was made or reset: work still running
    // then may never end, so whoever would join it ends the process instead.
    bool guardTripped() const;

    // Background work that may post back to the loop keeps a virtual clock from jumping ahead while
    // it is in flight (begun and not ended nor parked). `what` and `where` name it in descriptions.
    using WorkId = uint64_t;
    [[nodiscard]] WorkId beginBackgroundWork(std::string what = "background work",
                                             CallSite where = CallSite::current());
    void endBackgroundWork(WorkId work);
    // A thread has taken the work up (before, it was waiting in a queue).
    void backgroundWorkStarted(WorkId work);
    // The work waits for the clock itself, so it must not hold the clock still meanwhile.
    void parkBackgroundWork(WorkId work);
    void resumeBackgroundWork(WorkId work);
    int backgroundWorkInFlight() const;

    // Drops everything pending (a fresh start for the next test).
    void reset();

    size_t pendingCount() const;
    // Live blocks and timers due after `time` (clock seconds).
    size_t pendingAfter(double time) const;

  private:
    friend class Timer;
    class RunScope;

    using WallClock = std::chrono::steady_clock;

    struct Entry {
        Block block;                 // a posted or delayed block, or
        std::weak_ptr<Timer> timer;  // a timer firing (the timer knows where it was scheduled)
        CallSite where;
    };
    using Key = std::pair<double, uint64_t>;  // due time, insertion order

    struct Work {
        std::string what;
        CallSite where;
        WallClock::time_point since;
        bool started = false;  // a thread took it up
        bool parked = false;
    };
    struct Frame {
        const char* kind;
        CallSite where;
        WallClock::time_point started;
        bool guarded;
    };
    // Again: background work moved on; the caller looks at its predicate and ready entries first.
    enum class Wait { Ready, Again, Deadline, Idle, Stopped, Hung };

    void schedule(double due, Entry entry);
    void scheduleTimer(const std::shared_ptr<Timer>& timer, double due);
    // Runs one entry due by now and by `deadline`; returns false when none was.
    bool runOneReady(double deadline);
    // Waits until an entry is ready, the deadline (clock time) comes, the loop is stopped, it is
    // idle (with `stopWhenIdle`), or the guard trips (the description then goes to `hang`); with
    // `awaitWork` the deadline waits for background work in flight too. `seen`
    // is workChanges_ from before the caller last looked at its predicate: the clock does not jump
    // past work that ended since.
    Wait waitForWork(double deadline, bool stopWhenIdle, uint64_t seen, std::string& hang,
                     bool awaitWork = false);
    uint64_t workChanges() const;
    bool idleLocked() const;
    // False when the innermost run must stop: tripped already, or over its total wall time now.
    bool guardHolds();
    void reportHang(const std::string& description);
    std::string describeHangLocked(const std::string& reason) const;
    std::string describePendingLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<Key, Entry> queue_;
    uint64_t sequence_ = 0;
    int background_ = 0;  // in flight and not parked
    std::atomic<uint64_t> entriesRun_{0};
    uint64_t workChanges_ = 0;  // counts work ended or parked
    std::map<WorkId, Work> work_;
    WorkId nextWork_ = 1;
    bool stopped_ = false;
    std::thread::id owner_ = std::this_thread::get_id();

    Guard guard_;
    HangHandler hangHandler_;
    std::vector<Frame> frames_;  // runs in progress, outermost first
    bool tripped_ = false;       // the guard stopped a run; enclosing guarded runs unwind
    bool everTripped_ = false;   // since the loop was made or reset
    WallClock::time_point lastProgress_ = WallClock::now();
    double lastClock_ = 0;
};

}  // namespace os
