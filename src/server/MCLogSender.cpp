/*
 * Queues log lines in three parallel vectors and moves them in batches to a delegate for upload. A
 * timer tick runs checkLogs, which turns the queued lines into records in sendingData_; they stay
 * there until sendLogDidReply sees a success or gives them up. isSending_ stays set from the
 * hand-over to the reply, so that sendingData_ does not change in between. The lock is recursive
 * because checkLogs holds it while the delegate may add a line or ask for the state line on the
 * same thread.
 */
#include "server/MCLogSender.h"

#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "os/Format.h"
#include "os/Identifiers.h"
#include "os/LogText.h"
#include "os/Timer.h"

std::shared_ptr<MCLogSender> MCLogSender::sharedInstance() {
    return os::EnvironmentSlot<MCLogSender>::current().shared();
}

// The sender must be owned by a shared_ptr: the timer and the reply method reach it through
// weak_from_this, which would be empty otherwise.
std::shared_ptr<MCLogSender> MCLogSender::create() {
    return std::shared_ptr<MCLogSender>(new MCLogSender());
}

MCLogSender::MCLogSender() = default;

MCLogSender::~MCLogSender() = default;

// --- Adding lines ---

void MCLogSender::addLog_date_level(const std::string& text, double date, uint64_t level) {
    // Whoever adds a line, no secret is uploaded.
    std::string line = os::redactSecrets(text);
    // Taken after the redaction, so that other threads do not wait for the text work.
    std::lock_guard lock(mutex_);
    logs_.push_back(std::move(line));
    logDates_.push_back(date);
    logLevels_.push_back(level);
    // Counts a line even if the limit drops it later; `abandoned` then records the loss.
    ++counters_.added;
    if (logs_.size() > kMaxQueuedLogs) {
        // A queue that cannot be sent must not grow without end: the oldest lines go.
        const size_t excess = logs_.size() - kMaxQueuedLogs;
        // The same number goes from the front of all three vectors, as one index must keep naming
        // one line. With 10001 lines, excess is 1 and the oldest goes.
        logs_.erase(logs_.begin(), logs_.begin() + static_cast<std::ptrdiff_t>(excess));
        logDates_.erase(logDates_.begin(), logDates_.begin() + static_cast<std::ptrdiff_t>(excess));
        logLevels_.erase(logLevels_.begin(),
                         logLevels_.begin() + static_cast<std::ptrdiff_t>(excess));
        counters_.abandoned += excess;
    }
}

void MCLogSender::addLog(const std::string& text) {
    addLog_date_level(text, os::Clock::shared().now(), 0);
}

void MCLogSender::addLog_date(const std::string& text, double date) {
    addLog_date_level(text, date, 0);
}

void MCLogSender::addLog_level(const std::string& text, uint64_t level) {
    addLog_date_level(text, os::Clock::shared().now(), level);
}

// Leaves the counters and sendingData_ alone, so checkLogs can call it once the lines have been
// copied into records.
void MCLogSender::removeAllLogs() {
    std::lock_guard lock(mutex_);
    logs_.clear();
    logDates_.clear();
    logLevels_.clear();
}

// --- Timer ---

void MCLogSender::start() {
    // A second start replaces the running timer, so lines are not checked twice per interval.
    stop();
    isChecking_ = true;
    std::weak_ptr<MCLogSender> weak = weak_from_this();
    os::TimerSlot timer(os::Timer::repeating(kCheckInterval, [weak](os::Timer&) {
        if (auto sender = weak.lock()) sender->checkLogs();
    }));
    std::lock_guard lock(mutex_);
    logTimer_ = std::move(timer);
}

void MCLogSender::stop() {
    os::TimerSlot timer;  // invalidated as it goes, outside the lock
    {
        std::lock_guard lock(mutex_);
        timer = std::move(logTimer_);
    }
    timer.reset();
    isChecking_ = false;
}

// --- Sending ---

os::Value MCLogSender::lineRecord(size_t index) const {
    // Takes no lock itself: the caller must hold mutex_ and pass an index below the queue's size.
    return {{"TIME", logDateFormatter_.stringFromDate(logDates_[index])},
            {"MESSAGE", logs_[index]},
            {"LEVEL", logLevels_[index]}};
}

void MCLogSender::checkLogs() {
    if (isSending_) return;
    isSending_ = true;
    std::lock_guard lock(mutex_);
    if (!uuid_) uuid_ = os::Identifiers::shared().uuidString();
    // sendingData_ is checked too, because a failed batch has to go out again even when no new
    // line has come.
    if (logs_.empty() && sendingData_.empty()) {
        isSending_ = false;
        return;
    }
    auto delegate = delegate_.lock();
    // On a veto the queue stays as it is and the next tick asks again.
    if (delegate && !delegate->mcLogSenderShouldStartSending(*this)) {
        isSending_ = false;
        return;
    }
    // Appends behind records kept from a failed attempt, so the order of the lines holds. The size
    // is read after the veto, which lets a line logged there join this batch.
    for (size_t i = 0; i < logs_.size(); ++i) sendingData_.push_back(lineRecord(i));
    removeAllLogs();

    os::Value batch = os::Value::object();
    if (delegate) {
        const os::Value fields = delegate->mcLogSenderGetParameterForAPI(*this);
        if (fields.is_object()) batch.update(fields);
    }
    // Written after the delegate's fields, so these two win over a field of the same name.
    batch["DATA"] = sendingData_;
    batch["UUID"] = *uuid_;
    if (!delegate) return;  // nobody sends: the sender stays in its sending state
    // Set before the call, so that a reply arriving at once still finds the right start time.
    sendingDate_ = os::Clock::shared().now();
    std::weak_ptr<MCLogSender> weak = weak_from_this();
    // The weak pointer lets the sender go while an upload is under way; a late reply then does
    // nothing.
    delegate->mcLogSender_callAPIWithParam_method(*this, batch, [weak](const os::Value& reply) {
        if (auto sender = weak.lock()) sender->sendLogDidReply(reply);
    });
}

void MCLogSender::sendLogDidReply(const os::Value& reply) {
    {
        std::lock_guard lock(mutex_);
        const double elapsed = os::Clock::shared().now() - sendingDate_;
        ++counters_.sendingTimes;
        counters_.consumingTime += elapsed;
        const os::Value& result = os::valueForKey(reply, "RESULT");
        const uint64_t records = sendingData_.size();
        // Success needs a "RESULT" that is present and reads as 0. The null test keeps a reply
        // without the field from passing as a 0.
        if (!result.is_null() && os::intValue(result) == 0) {
            consecutiveFailures_ = 0;
            ++counters_.succeededSendingTimes;
            counters_.consumingTimeOfSuccess += elapsed;
            counters_.sent += records;
            sendingData_ = os::Value::array();
        } else {
            // `before` is the count ahead of this failure. Starting from 0, the first two failures
            // see 0 and 1 and keep the records; the third sees 2 and drops them. A success sets
            // the count back to 0.
            const int32_t before = consecutiveFailures_++;
            ++counters_.failedSendingTimes;
            counters_.consumingTimeOfFailure += elapsed;
            if (before >= 2) {
                ++counters_.abandonedSendingTimes;
                counters_.abandoned += records;
                sendingData_ = os::Value::array();
            }
        }
    }
    // Cleared last, after the batch has been settled, because from here on a tick may build the
    // next one.
    isSending_ = false;
}

std::string MCLogSender::logStateMessage() {
    std::lock_guard lock(mutex_);
    const Counters& c = counters_;
    auto average = [](double total, uint64_t count) { return total / static_cast<double>(count); };
    // The order is lines added, sent and abandoned; attempts failed, given up, succeeded and in
    // total; then the average seconds of failed, successful and all attempts.
    std::string text = os::format(
        "Log state: %ld/%ld/%ld, API: %ld/%ld/%ld/%ld, AT: %.1f/%.1f/%.1f",
        static_cast<int64_t>(c.added), static_cast<int64_t>(c.sent),
        static_cast<int64_t>(c.abandoned), static_cast<int64_t>(c.failedSendingTimes),
        static_cast<int64_t>(c.abandonedSendingTimes),
        static_cast<int64_t>(c.succeededSendingTimes), static_cast<int64_t>(c.sendingTimes),
        average(c.consumingTimeOfFailure, c.failedSendingTimes),
        average(c.consumingTimeOfSuccess, c.succeededSendingTimes),
        average(c.consumingTime, c.sendingTimes));
    // More lines settled than were ever added means the books do not balance: 5 added against 4
    // sent and 2 abandoned gives 5 < 6.
    const bool inconsistent = c.added < c.sent + c.abandoned;
    if (inconsistent) {
        text += " (ILB)";
    } else if (wasInconsistent_) {
        text += " (ILBx)";
    }
    // Stays set for the sender's life, so later balanced states carry "(ILBx)" as a trace of the
    // earlier mismatch.
    if (inconsistent) wasInconsistent_ = true;
    return text;
}

// --- Properties ---

std::shared_ptr<MCLogSenderDelegate> MCLogSender::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void MCLogSender::setDelegate(std::weak_ptr<MCLogSenderDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::optional<std::string> MCLogSender::uuid() const {
    std::lock_guard lock(mutex_);
    return uuid_;
}

size_t MCLogSender::queuedLogCount() const {
    std::lock_guard lock(mutex_);
    return logs_.size();
}

// Returns a copy made under the lock, so the caller's value does not change with the next tick or
// reply.
os::Value MCLogSender::sendingData() const {
    std::lock_guard lock(mutex_);
    return sendingData_;
}

MCLogSender::Counters MCLogSender::counters() const {
    std::lock_guard lock(mutex_);
    return counters_;
}
