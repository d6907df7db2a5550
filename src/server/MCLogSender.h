#pragma once
// Collects the monitor lines of the whole app and hands them every 5 seconds, as one batch, to its
// delegate for upload. A failed batch goes out again twice, ahead of newer lines, and is then given
// up. Counters of lines and attempts are reported in one state line.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/CoreLinks.h"
#include "os/DateFormatter.h"
#include "os/Timer.h"
#include "os/Value.h"

class MCLogSender;

class MCLogSenderDelegate {
  public:
    // The sender's reply method: called once, on the main thread, with the decoded reply or null.
    using ReplyMethod = std::function<void(const os::Value& reply)>;

    virtual ~MCLogSenderDelegate() = default;
    // Fixed fields of every batch; null for none.
    virtual os::Value mcLogSenderGetParameterForAPI(MCLogSender&) { return nullptr; }
    // Sends the batch; the reply must come back through `method`.
    virtual void mcLogSender_callAPIWithParam_method(MCLogSender&, const os::Value& batch,
                                                     const ReplyMethod& method) = 0;
    // NO skips this attempt.
    virtual bool mcLogSenderShouldStartSending(MCLogSender&) { return true; }
};

class MCLogSender : public LogSenderLink, public std::enable_shared_from_this<MCLogSender> {
  public:
    // Lines waiting beyond this many are dropped, oldest first, and counted as abandoned.
    static constexpr size_t kMaxQueuedLogs = 10000;
    static constexpr double kCheckInterval = 5.0;

    // The one sender of the app, created on the first call.
    static std::shared_ptr<MCLogSender> sharedInstance();
    // A sender of its own (tests).
    static std::shared_ptr<MCLogSender> create();
    ~MCLogSender() override;
    MCLogSender(const MCLogSender&) = delete;
    MCLogSender& operator=(const MCLogSender&) = delete;

    // `date` in seconds since 1970.
    void addLog_date_level(const std::string& text, double date, uint64_t level) override;
    void addLog(const std::string& text);
    void addLog_date(const std::string& text, double date);
    void addLog_level(const std::string& text, uint64_t level);

    void start() override;
    void stop();
    void removeAllLogs();
    void checkLogs();
    void sendLogDidReply(const os::Value& reply);
    std::string logStateMessage();

    bool isChecking() const { return isChecking_.load(); }
    bool isSending() const { return isSending_.load(); }
    std::shared_ptr<MCLogSenderDelegate> delegate() const;
    void setDelegate(std::weak_ptr<MCLogSenderDelegate> delegate);
    std::optional<std::string> uuid() const;

    // Lines waiting for the next batch, and the records being sent or kept after a failure.
    size_t queuedLogCount() const;
    os::Value sendingData() const;

    struct Counters {
        uint64_t added = 0, sent = 0, abandoned = 0;
        uint64_t sendingTimes = 0, failedSendingTimes = 0, abandonedSendingTimes = 0,
                 succeededSendingTimes = 0;
        double consumingTime = 0, consumingTimeOfFailure = 0, consumingTimeOfSuccess = 0;
    };
    Counters counters() const;

  private:
    MCLogSender();
    os::Value lineRecord(size_t index) const;

    mutable std::recursive_mutex mutex_;  // the queue lock; the veto logs a line while it is held
    std::vector<std::string> logs_;
    std::vector<double> logDates_;
    std::vector<uint64_t> logLevels_;
    os::TimerSlot logTimer_;
    std::atomic<bool> isSending_{false};
    os::DateFormatter logDateFormatter_{"yyyy-MM-dd HH:mm:ss.SSS"};
    os::Value sendingData_ = os::Value::array();
    Counters counters_;
    double sendingDate_ = 0;
    std::atomic<bool> isChecking_{false};
    std::weak_ptr<MCLogSenderDelegate> delegate_;
    std::optional<std::string> uuid_;
    int32_t consecutiveFailures_ = 0;
    bool wasInconsistent_ = false;
};
