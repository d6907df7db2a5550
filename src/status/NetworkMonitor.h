#pragma once
// The app's own record of data traffic: readings of the interfaces' byte counters booked per local
// day in `network_usage`, running totals in `app_config`, and the cellular plan (a monthly quota in
// MB, the payday, an alarm switch) with its 80, 90 and 100 % alarms, each raised at most once per
// billing period as a local notification with a `push_history` row. Traffic figures are whole KB
// (1024 bytes). Main thread only; one shared instance per launch, owned by the app environment.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/Timer.h"
#include "os/Value.h"
#include "status/BillingPeriod.h"

class DBHelper;

namespace notifications {
struct LocalNotification;
}

class NetworkMonitor : public std::enable_shared_from_this<NetworkMonitor> {
    struct Key {};

  public:
    // Alarm levels, in the order they are raised.
    static constexpr const char* kAlarm80 = "NETUSAGE_MONTH_80";
    static constexpr const char* kAlarm90 = "NETUSAGE_MONTH_90";
    static constexpr const char* kAlarm100 = "NETUSAGE_MONTH_100";
    static constexpr double kUsageCheckInterval = 3600;
    // The largest monthly quota in MB, as the plan panel caps a typed one; a larger stored value
    // (a damaged row) reads as this cap, as a payday outside 1-31 reads as 1.
    static constexpr int64_t kMaxQuotaMB = 1000000;

    // The shared recorder, made on the first call: it runs the alarm check at once and starts the
    // hourly timer when a quota is set and the alarm is on.
    static std::shared_ptr<NetworkMonitor> getInstance();
    // The shared recorder when one was made in this launch, else null; makes nothing.
    static std::shared_ptr<NetworkMonitor> existingInstance();

    explicit NetworkMonitor(Key);
    ~NetworkMonitor();
    NetworkMonitor(const NetworkMonitor&) = delete;
    NetworkMonitor& operator=(const NetworkMonitor&) = delete;

    DBHelper& dbHelper() const;

    // --- Readings ---
    // One reading, booked on today's rows and the totals. Besides the launch, the app's moves to
    // and from the background and background fetches, the recorder takes one in the last second
    // of every local hour, so a long run books each day's traffic on its day. A counter that went
    // down on an up interface while the device kept running wrapped at 32 bits, and its traffic is
    // booked, only when the link could have carried the wrapped amount since the last reading;
    // otherwise the interface's counters started again from 0, as they do after a restart. Bytes
    // below a whole KB carry over to the next reading.
    void updateNetworkUsage();
    // {"WiFiSent", "WiFiReceived", "WWANSent", "WWANReceived"}: decimal texts of 64-bit sums of the
    // interfaces' 32-bit counters; all "0" when the interface list cannot be read.
    os::Value getNetworkCounter() const;

    // --- Figures (KB) ---
    // Usage of the days From < date <= To; type "WIFI", "CELLULAR", or nullopt for both.
    int32_t getUsageFrom_To_Type(const std::string& from, const std::string& to,
                                 const std::optional<std::string>& type) const;
    // Today's cellular upload plus download.
    int getTodayUsage() const;
    // Days from today to the end of the current billing period, at least 1.
    int getRemainDaysToPay() const;
    // The billing period that holds today.
    BillingPeriod currentBillingPeriod() const;
    // Per-day cellular usage of a calendar month: keys "01" ... "31" for days with a row, values
    // decimal KB texts; key "0" the largest value (at least "1").
    static os::Value getDailyUsageWithMonth_Year(int month, int year);
    // [cellular KB sent, cellular KB received] since the last reset.
    static std::vector<uint64_t> getCellularSummaryUsage();
    void resetCellularSummaryUsage();

    // --- Plan ---
    int64_t getQuota() const;      // KB; 0 when none, at most kMaxQuotaMB MB
    void setQuota(int megabytes);  // above kMaxQuotaMB stores kMaxQuotaMB
    int getPayday() const;         // 1-31
    void setPayday(int payday);
    bool hasAlarmEnabled() const;
    void setAlarm(bool on);
    bool isUsageTimerRunning() const { return usageTimer_.isValid(); }

    // --- Alarms ---
    // Raises the first level of the period not yet raised when the usage has reached it.
    void checkNetworkUsage();
    bool hasCalledAlarm_From_To(const std::string& type, const std::string& from,
                                const std::string& to) const;
    // Schedules the quota notification 1 s ahead, replacing one still pending.
    void callAlarmWithUsage_Quota(int64_t usage, int64_t quota);

    // The environment's holder of the shared instance.
    struct Shared;
    static std::shared_ptr<Shared> makeShared();

  private:
    void startUsageTimer();
    void stopUsageTimer();
    void scheduleHourlyReading();

    os::TimerSlot usageTimer_;
    os::TimerSlot readingTimer_;
    std::shared_ptr<const notifications::LocalNotification> usageNotification_;
};
