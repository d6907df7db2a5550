/*
 * Runs blocks and timers from one queue ordered by due time, and on a virtual clock moves time
 * forward itself once no counted background work is in flight. The run methods share one cycle:
 * check the guard, note the work-change count, run one ready entry, else let waitForWork sleep,
 * move the clock or say why to end. Other threads reach the loop by posting and by the begin,
 * park, resume and end calls that keep the in-flight count. One mutex covers the queue, runs and
 * counts, and it is released while entries, predicates and the hang handler run.
 */
#include "os/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <utility>

#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "os/Timer.h"

namespace os {

namespace {
// Stands for no deadline or an empty queue: std::min with a real time then picks the real time.
constexpr double kForever = std::numeric_limits<double>::infinity();
// How long the loop sleeps between checks while background work may still post back.
constexpr auto kBackgroundPoll = std::chrono::milliseconds(2);
// A real-clock wait is cut into pieces no longer than this, far from any duration overflow.
constexpr double kLongestWait = 3600;
// Descriptions list this many pending entries and this much work, then a count of the rest.
constexpr size_t kListed = 40;

double secondsOf(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Formats with a set number of decimals, so fixed(2.04, 1) gives "2.0". Text longer than the
// buffer is cut by snprintf, not written past its end.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string overTotal(double ran, double limit) {
    return "a run went on for " + fixed(ran, 1) + " s of wall time, over the total limit of " +
           fixed(limit, 1) + " s";
}

void writeToStderr(const std::string& description) {
    std::fputs(description.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Background turns open on this thread (queued execution); entries the loop runs start at none.
thread_local int tlsBackgroundTurns = 0;

// A block entry is live until it runs. A timer entry dies when its timer is destroyed or
// invalidated, yet stays in the queue until it reaches the front, so anything that counts entries
// must skip dead ones.
bool isDead(const auto& entry) {
    if (entry.block) return false;
    auto timer = entry.timer.lock();
    return !timer || !timer->isValid();
}
}  // namespace

RunLoop& RunLoop::main() {
    return os::shared<RunLoop>();
}

bool RunLoop::isCurrentThread() const {
    std::lock_guard lock(mutex_);
    return owner_ == std::this_thread::get_id();
}

// False inside a background turn even on main's thread. That is why runOnMainAndWait, called from
// a queued block, posts and waits in a nested run instead of running inline.
bool RunLoop::runsMainWork() const {
    return tlsBackgroundTurns == 0 && isCurrentThread();
}

// The post-increment saves the old depth and raises it in one step: a turn opened at depth 1 keeps
// 1 and leaves 2 for its duration.
RunLoop::BackgroundTurn::BackgroundTurn() : previous_(tlsBackgroundTurns++) {}

RunLoop::BackgroundTurn::~BackgroundTurn() {
    tlsBackgroundTurns = previous_;
}

void RunLoop::adoptCurrentThread() {
    std::lock_guard lock(mutex_);
    owner_ = std::this_thread::get_id();
}

// Callable from any thread. The sequence number breaks ties between equal due times, so two blocks
// due at 5.0 with numbers 7 and 8 run in that order.
void RunLoop::schedule(double due, Entry entry) {
    {
        std::lock_guard lock(mutex_);
        queue_.emplace(Key{due, sequence_++}, std::move(entry));
    }
    // A loop asleep in waitForWork worked out its wait from the old front of the queue, so it must
    // look again: the new entry may be due sooner.
    wake_.notify_all();
}

void RunLoop::post(Block block, CallSite where) {
    schedule(Clock::shared().now(), Entry{std::move(block), {}, where});
}

// A zero, negative or NaN delay fails the comparison and counts as 0, so the block is due now and
// never in the past.
void RunLoop::postAfter(double delay, Block block, CallSite where) {
    schedule(Clock::shared().now() + (delay > 0 ? delay : 0), Entry{std::move(block), {}, where});
}

// The queue holds the timer weakly: dropping the last owner cancels the firing, and the entry left
// behind counts as dead.
void RunLoop::scheduleTimer(const std::shared_ptr<Timer>& timer, double due) {
    timer->due_ = due;
    schedule(due, Entry{nullptr, timer, timer->origin()});
}

// Runs at most one entry, so that the callers can check the guard and their predicate between
// entries. Returns false when nothing live is due by both the clock and `deadline`.
bool RunLoop::runOneReady(double deadline) {
    Entry entry;
    {
        std::lock_guard lock(mutex_);
        double now = Clock::shared().now();
        while (!queue_.empty() && isDead(queue_.begin()->second)) queue_.erase(queue_.begin());
        if (queue_.empty()) return false;
        double due = queue_.begin()->first.first;
        // The second test matters when the clock has already passed the deadline: at now 12 with
        // deadline 10, an entry due at 11 is left for a later run.
        if (due > now || due > deadline) return false;
        entry = std::move(queue_.begin()->second);
        // Taken out before it runs, so a nested run started by this entry cannot run it a second
        // time.
        queue_.erase(queue_.begin());
        lastProgress_ = WallClock::now();
    }
    // An entry is main's work, also when a background turn waits in a nested run.
    const int turns = std::exchange(tlsBackgroundTurns, 0);
    // Counted before and after: what the entry changes is new work on both sides of it.
    entriesRun_.fetch_add(1, std::memory_order_relaxed);
    // Runs without the mutex, since the entry may post, start a nested run or call stop(), which
    // all take it. The locked pointer keeps a timer alive while it fires.
    if (entry.block) {
        entry.block();
    } else if (auto timer = entry.timer.lock()) {
        timer->fireFromLoop();
    }
    tlsBackgroundTurns = turns;
    entriesRun_.fetch_add(1, std::memory_order_relaxed);
    {
        // A slow entry is progress, not a stall: the stall limit counts from its end.
        std::lock_guard lock(mutex_);
        lastProgress_ = WallClock::now();
    }
    return true;
}

// The caller holds the mutex. The whole queue is scanned because dead entries behind the front are
// not erased yet.
bool RunLoop::idleLocked() const {
    if (background_ > 0) return false;
    for (const auto& [key, entry] : queue_)
        if (!isDead(entry)) return false;
    return true;
}

uint64_t RunLoop::workChanges() const {
    std::lock_guard lock(mutex_);
    return workChanges_;
}

// Returns Ready when an entry is due and Again when the caller should recheck its own condition;
// the other results end the run. `seen` must be read before the caller's last look for work, or a
// change in between would go unnoticed. With `awaitWork`, work in flight holds the run open past
// the deadline. `hang` is filled only for Hung.
RunLoop::Wait RunLoop::waitForWork(double deadline, bool stopWhenIdle, uint64_t seen,
                                   std::string& hang, bool awaitWork) {
    std::unique_lock lock(mutex_);
    Clock& clock = Clock::shared();
    const bool guarded = !frames_.empty() && frames_.back().guarded;
    const WallClock::time_point started = guarded ? frames_.back().started : WallClock::now();
    while (true) {
        while (!queue_.empty() && isDead(queue_.begin()->second)) queue_.erase(queue_.begin());
        const double now = clock.now();
        const WallClock::time_point wall = WallClock::now();
        // A clock that moved counts as progress, even when no entry ran.
        if (now != lastClock_) {
            lastClock_ = now;
            lastProgress_ = wall;
        }
        const double next = queue_.empty() ? kForever : queue_.begin()->first.first;
        // Tested before the stop, idle and deadline cases, so an entry due exactly at the deadline
        // still runs.
        if (next <= now && next <= deadline) return Wait::Ready;
        if (stopped_) return Wait::Stopped;
        // Parked work is not in `background_`, so a thread that only waits for virtual time does
        // not keep the loop from being idle.
        if (stopWhenIdle && queue_.empty() && background_ == 0) return Wait::Idle;
        const bool isVirtual = clock.isVirtual();
        const bool holdAtDeadline = awaitWork && background_ > 0;
        if (now >= deadline && !holdAtDeadline) return Wait::Deadline;
        const double ran = secondsOf(wall - started);
        if (guarded && ran > guard_.totalSeconds) {
            hang = describeHangLocked(overTotal(ran, guard_.totalSeconds));
            return Wait::Hung;
        }
        const double still = secondsOf(wall - lastProgress_);
        // Needs a virtual clock, because a real one moves by itself and standing still would mean
        // nothing.
        if (guarded && isVirtual && still > guard_.stallSeconds) {
            hang = describeHangLocked(
                "nothing ran and the virtual clock stood still for " + fixed(still, 1) +
                " s of wall time, over the stall limit of " + fixed(guard_.stallSeconds, 1) + " s");
            return Wait::Hung;
        }
        if (isVirtual || holdAtDeadline) {
            if (background_ > 0) {
                // Work in flight may change what the caller waits for without posting anything.
                wake_.wait_for(lock, kBackgroundPoll);
                return Wait::Again;
            }
            // Work that ended since the caller last looked may have given it what it waits for.
            if (workChanges_ != seen) return Wait::Again;
            // Always later than `now` at this point, so the clock only goes forward. With now 10,
            // next 12.5 and deadline 11 it goes to 11 and the next pass returns Deadline; with
            // deadline 20 it goes to 12.5 and the entry is Ready.
            const double target = std::min(next, deadline);
            if (target == kForever) {
                // Nothing can come but a post from another thread or stop(): only run() waits for
                // that.
                if (guarded) return Wait::Deadline;
                wake_.wait(lock);
                continue;
            }
            clock.setNow(target);
            continue;
        }
        double wait = std::min(next, deadline) - now;
        // Wakes in time for the total limit: with a limit of 60 s, 45 s gone and the next entry
        // 100 s away, it sleeps at most 15 s.
        if (guarded) wait = std::min(wait, guard_.totalSeconds - ran);
        if (wait == kForever) {
            wake_.wait(lock);
        } else {
            // Waking early is harmless, as the loop works everything out again. An entry 10000 s
            // away in an unguarded run takes waits of 3600, 3600 and 2800 s.
            wake_.wait_for(lock, std::chrono::duration<double>(std::min(wait, kLongestWait)));
        }
    }
}

// Catches a run that always has something ready and so never reaches the checks in waitForWork.
// Once a nested run has tripped, the guarded runs around it get false here too and unwind without
// a second report.
bool RunLoop::guardHolds() {
    std::string hang;
    {
        std::lock_guard lock(mutex_);
        if (frames_.empty() || !frames_.back().guarded) return true;
        if (tripped_) return false;
        const double ran = secondsOf(WallClock::now() - frames_.back().started);
        if (ran <= guard_.totalSeconds) return true;
        hang = describeHangLocked(overTotal(ran, guard_.totalSeconds));
    }
    reportHang(hang);
    return false;
}

// Call without the mutex held: it is taken here, and the handler is copied out so that it may call
// back into the loop.
void RunLoop::reportHang(const std::string& description) {
    HangHandler handler;
    {
        std::lock_guard lock(mutex_);
        tripped_ = true;
        everTripped_ = true;
        handler = hangHandler_;
    }
    if (handler) {
        handler(description);
    } else {
        writeToStderr(description);
    }
}

// A run in progress: the guard watches it, and descriptions list it.
class RunLoop::RunScope {
  public:
    RunScope(RunLoop& loop, const char* kind, CallSite where, bool guarded) : loop_(loop) {
        std::lock_guard lock(loop_.mutex_);
        loop_.frames_.push_back({kind, where, WallClock::now(), guarded});
        // Time spent outside any run must not count as a stall.
        loop_.lastProgress_ = loop_.frames_.back().started;
    }
    ~RunScope() {
        std::lock_guard lock(loop_.mutex_);
        loop_.frames_.pop_back();
        // Once the outermost guarded run has returned, the next one starts afresh.
        if (std::none_of(loop_.frames_.begin(), loop_.frames_.end(),
                         [](const Frame& f) { return f.guarded; }))
            loop_.tripped_ = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

  private:
    RunLoop& loop_;
};

// Ends at the deadline, or earlier after stop(), with true; false means the guard ended it. A
// virtual clock is moved up to the deadline even when nothing is due before it.
bool RunLoop::runFor(double seconds, CallSite where) {
    const double deadline = Clock::shared().now() + (seconds > 0 ? seconds : 0);
    RunScope scope(*this, "runFor", where, true);
    std::string hang;
    while (guardHolds()) {
        const uint64_t seen = workChanges();
        if (runOneReady(deadline)) continue;
        Wait wait = waitForWork(deadline, false, seen, hang);
        if (wait == Wait::Ready || wait == Wait::Again) continue;
        if (wait == Wait::Hung) break;
        return true;
    }
    // Filled only when waitForWork saw the hang; guardHolds has already reported its own.
    if (!hang.empty()) reportHang(hang);
    return false;
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double limitSeconds,
                       CallSite where) {
    const double deadline = Clock::shared().now() + (limitSeconds > 0 ? limitSeconds : 0);
    RunScope scope(*this, "runUntil", where, true);
    std::string hang;
    while (guardHolds()) {
        const uint64_t seen = workChanges();
        // Checked before each entry, so nothing more runs once the predicate holds. It is called
        // without the mutex and may use the loop.
        if (predicate()) return true;
        if (runOneReady(deadline)) continue;
        Wait wait = waitForWork(deadline, false, seen, hang);
        if (wait == Wait::Ready || wait == Wait::Again) continue;
        if (wait == Wait::Hung) break;
        // One last look, as the condition may have come true just as the time ran out.
        return predicate();
    }
    if (!hang.empty()) reportHang(hang);
    return false;
}

// True only if no live entry and no counted work is left. A repeating timer that stays valid keeps
// the queue filled, so such a run goes on to its limit and returns false.
bool RunLoop::runUntilIdle(double limitSeconds, CallSite where) {
    const double deadline = Clock::shared().now() + (limitSeconds > 0 ? limitSeconds : 0);
    RunScope scope(*this, "runUntilIdle", where, true);
    std::string hang;
    while (guardHolds()) {
        const uint64_t seen = workChanges();
        if (runOneReady(deadline)) continue;
        Wait wait = waitForWork(deadline, true, seen, hang);
        if (wait == Wait::Ready || wait == Wait::Again) continue;
        if (wait == Wait::Hung) break;
        std::lock_guard lock(mutex_);
        return idleLocked();
    }
    if (!hang.empty()) reportHang(hang);
    return false;
}

// The deadline is the present moment, so a virtual clock never moves here. Work in flight is
// waited for, and what it posts for this same moment runs too; later entries stay queued.
bool RunLoop::runUntilSettled(CallSite where) {
    const double now = Clock::shared().now();
    RunScope scope(*this, "runUntilSettled", where, true);
    std::string hang;
    while (guardHolds()) {
        const uint64_t seen = workChanges();
        if (runOneReady(now)) continue;
        Wait wait = waitForWork(now, false, seen, hang, true);
        if (wait == Wait::Ready || wait == Wait::Again) continue;
        if (wait == Wait::Hung) break;
        return true;
    }
    if (!hang.empty()) reportHang(hang);
    return false;
}

void RunLoop::run(CallSite where) {
    {
        std::lock_guard lock(mutex_);
        // A stop() given before this point has no effect on this run.
        stopped_ = false;
    }
    RunScope scope(*this, "run", where, false);
    std::string hang;  // never set: run() is not guarded
    while (true) {
        const uint64_t seen = workChanges();
        if (runOneReady(kForever)) continue;
        if (waitForWork(kForever, false, seen, hang) == Wait::Stopped) break;
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
}

void RunLoop::setGuard(const Guard& guard) {
    std::lock_guard lock(mutex_);
    guard_ = guard;
}

RunLoop::Guard RunLoop::guard() const {
    std::lock_guard lock(mutex_);
    return guard_;
}

// Hands back the previous handler so that the caller can restore it.
RunLoop::HangHandler RunLoop::setHangHandler(HangHandler handler) {
    std::lock_guard lock(mutex_);
    return std::exchange(hangHandler_, std::move(handler));
}

// Work counts from when it is queued, not from when a thread picks it up; otherwise the virtual
// clock could jump ahead in between. Each id needs one endBackgroundWork.
RunLoop::WorkId RunLoop::beginBackgroundWork(std::string what, CallSite where) {
    std::lock_guard lock(mutex_);
    WorkId id = nextWork_++;
    work_.emplace(id, Work{std::move(what), where, WallClock::now()});
    ++background_;
    return id;
}

void RunLoop::endBackgroundWork(WorkId work) {
    {
        std::lock_guard lock(mutex_);
        auto it = work_.find(work);
        if (it == work_.end()) return;
        // Parking already took this work out of the count, so taking it out again would hide other
        // work from the loop.
        if (!it->second.parked && background_ > 0) --background_;
        work_.erase(it);
        ++workChanges_;
    }
    wake_.notify_all();
}

void RunLoop::backgroundWorkStarted(WorkId work) {
    std::lock_guard lock(mutex_);
    auto it = work_.find(work);
    if (it == work_.end()) return;
    it->second.started = true;
    // Restarts the time shown in descriptions, which then tells how long the work has run without
    // its time in the queue.
    it->second.since = WallClock::now();
}

void RunLoop::parkBackgroundWork(WorkId work) {
    {
        std::lock_guard lock(mutex_);
        auto it = work_.find(work);
        if (it == work_.end() || it->second.parked) return;
        it->second.parked = true;
        if (background_ > 0) --background_;
        // Parking counts as a change: the thread may have met the caller's condition before it
        // began to wait, so the caller looks again before the clock moves.
        ++workChanges_;
    }
    wake_.notify_all();
}

// Does nothing for ended or unparked work, so a repeated call cannot count it twice.
void RunLoop::resumeBackgroundWork(WorkId work) {
    std::lock_guard lock(mutex_);
    auto it = work_.find(work);
    if (it == work_.end() || !it->second.parked) return;
    it->second.parked = false;
    ++background_;
}

bool RunLoop::guardTripped() const {
    std::lock_guard lock(mutex_);
    // Unlike `tripped_`, this outlasts the run, until reset(); a queue being destroyed uses it to
    // decide whether joining its threads could hang.
    return everTripped_;
}

int RunLoop::backgroundWorkInFlight() const {
    std::lock_guard lock(mutex_);
    return background_;
}

// Drops the queued entries and clears the stop and guard marks. Background work stays counted,
// since its threads still run.
void RunLoop::reset() {
    std::multimap<Key, Entry> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
        stopped_ = false;
        everTripped_ = false;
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

size_t RunLoop::pendingAfter(double time) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    // The largest sequence number puts the bound behind every entry due exactly at `time`: for
    // 5.0, an entry due at 5.0 is left out and one due at 5.1 is counted.
    for (auto it = queue_.upper_bound(Key{time, std::numeric_limits<uint64_t>::max()});
         it != queue_.end(); ++it)
        if (!isDead(it->second)) ++n;
    return n;
}

std::string RunLoop::describePending() const {
    std::lock_guard lock(mutex_);
    return describePendingLocked();
}

std::string RunLoop::describeHangLocked(const std::string& reason) const {
    return "The run loop stopped a run that hangs: " + reason + ".\n" + describePendingLocked();
}

// The caller holds the mutex, so the runs, entries and work listed belong to one moment.
std::string RunLoop::describePendingLocked() const {
    const double now = Clock::shared().now();
    const WallClock::time_point wall = WallClock::now();
    std::string out;
    if (!frames_.empty()) {
        out += "Runs in progress, innermost first:\n";
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
            out += "  " + std::string(it->kind) + " called at " + it->where.text() + ", for " +
                   fixed(secondsOf(wall - it->started), 1) + " s of wall time\n";
        }
    }

    size_t live = 0;
    for (const auto& [key, entry] : queue_)
        if (!isDead(entry)) ++live;
    if (live == 0) {
        out += "Nothing pending on the run loop.\n";
    } else {
        out += "Pending on the run loop (" + std::to_string(live) + "):\n";
        size_t listed = 0;
        for (const auto& [key, entry] : queue_) {
            if (isDead(entry)) continue;
            // With 43 live entries, 40 are listed and the line says "and 3 more".
            if (listed++ == kListed) {
                out += "  and " + std::to_string(live - kListed) + " more\n";
                break;
            }
            const double in = key.first - now;
            std::string due = in > 0 ? "due in " + fixed(in, 3) + " s" : "ready";
            if (entry.block) {
                out += "  block, " + due + ", posted at " + entry.where.text() + "\n";
            } else if (auto timer = entry.timer.lock()) {
                std::string kind = timer->repeats() ? "repeating timer (every " +
                                                          fixed(timer->interval(), 3) + " s)"
                                                    : "one-shot timer";
                out += "  " + kind + ", " + due + ", scheduled at " + timer->origin().text() + "\n";
            }
        }
    }

    if (work_.empty()) {
        out += "No background work in flight.\n";
    } else {
        out += "Background work (" + std::to_string(work_.size()) + "):\n";
        size_t listed = 0;
        for (const auto& [id, work] : work_) {
            if (listed++ == kListed) {
                out += "  and " + std::to_string(work_.size() - kListed) + " more\n";
                break;
            }
            std::string state =
                work.parked    ? "parked, waiting for the clock"
                : work.started ? "running for " + fixed(secondsOf(wall - work.since), 1) + " s"
                               : "in flight for " + fixed(secondsOf(wall - work.since), 1) + " s";
            out += "  " + work.what + ", queued at " + work.where.text() + ": " + state + "\n";
        }
    }
    return out;
}

}  // namespace os
