/*
 * Turns the interfaces' running byte counters into whole KB booked per local day, and measures the
 * booked cellular sum against a monthly quota. A reading compares the counters with the record the
 * previous reading left, books the difference on today's rows and the totals, and leaves a new
 * record for the next one. One timer re-arms itself towards the end of the local hour and takes
 * readings; the other repeats and runs the quota check. The check works on booked figures alone,
 * so traffic since the last reading is not yet in it. Both timers hold the monitor weakly.
 */
#include "status/NetworkMonitor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "hw/Device.h"
#include "hw/SystemInfo.h"
#include "notifications/LocalNotifications.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "os/Format.h"
#include "os/SystemLog.h"

// The lock guards the pointer alone, not the monitor behind it; work on the monitor itself happens
// outside the lock.
struct NetworkMonitor::Shared {
    std::mutex lock;
    std::shared_ptr<NetworkMonitor> instance;
};

std::shared_ptr<NetworkMonitor::Shared> NetworkMonitor::makeShared() {
    return std::make_shared<Shared>();
}

namespace {

// The number of values a 32-bit counter can take, 4,294,967,296. Adding it to a difference that
// fell below zero gives the distance travelled through the wrap.
constexpr uint64_t kCounterSpan = uint64_t{1} << 32;
// A boot time that moved by more than this between readings is a restart of the device.
constexpr double kRestartTolerance = 120;
// The most a phone's Wi-Fi or cellular link moves, about 2.4 Gbit/s, and the largest packet its
// counters count (a segment the radio split): the bounds of what a link can have carried.
constexpr double kMaxLinkBytesPerSecond = 300e6;
constexpr uint64_t kMaxPacketBytes = 65536;

void netLog(const std::string& line) {
    os::SystemLog::shared().write(line);
}

// One interface's link counters as the walk found them.
struct LinkCounters {
    // The name is also the key of the interface in the stored record, so the counters of two
    // readings are matched by it.
    std::string name;
    uint64_t sent = 0, received = 0;
    uint64_t packetsSent = 0, packetsReceived = 0;
    bool up = false;
};

// One counter of an interface at the last reading, with its packet count when it was kept.
struct Before {
    uint64_t bytes = 0;
    std::optional<uint64_t> packets;
};

// These values index the sums, the stored counters, the totals and the remainder. Stored readings
// keep their figures by position, so a new order would mix up what an earlier reading left behind.
enum Kind { WiFiSent, WiFiReceived, WWANSent, WWANReceived };

// The interfaces the record counts: Wi-Fi ("en...") and cellular ("pdp_ip...").
std::optional<std::vector<LinkCounters>> walkInterfaces() {
    // An unreadable list gives nullopt, which callers can tell from a list without a matching
    // interface, an empty vector.
    const auto list = hw::Device::current().system().interfaceAddresses();
    if (!list) return std::nullopt;
    std::vector<LinkCounters> out;
    for (const hw::InterfaceAddress& entry : *list) {
        // An interface can be listed once per address family. Taking the link entry alone keeps
        // its traffic from being counted twice.
        if (entry.family != hw::AddressFamily::Link) continue;
        if (!entry.name.starts_with("en") && !entry.name.starts_with("pdp_ip")) continue;
        const bool up = (entry.flags & hw::kIffUp) != 0;
        out.push_back({entry.name, entry.data.bytesOut, entry.data.bytesIn, entry.data.packetsOut,
                       entry.data.packetsIn, up});
    }
    return out;
}

// Whatever is not "en" is added to cellular. That holds because walkInterfaces lets through just
// the two prefixes; a third one there would need its own case here.
std::array<uint64_t, 4> sumsOf(const std::vector<LinkCounters>& links) {
    std::array<uint64_t, 4> sums{};
    for (const LinkCounters& link : links) {
        const bool wifi = link.name.starts_with("en");
        sums[wifi ? WiFiSent : WWANSent] += link.sent;
        sums[wifi ? WiFiReceived : WWANReceived] += link.received;
    }
    return sums;
}

// The most bytes a link can have carried in `seconds`, and no more than its packets can hold
// when both readings counted them (a packet count that fell moved none).
uint64_t carriedAtMost(double seconds, uint64_t packetsNow, const Before& before) {
    // A clock set back between readings gives negative seconds, which count as no time at all. Ten
    // seconds allow 3,000,000,000 bytes.
    const double byTime = std::max(0.0, seconds) * kMaxLinkBytesPerSecond;
    // Converting a double beyond the range of uint64_t is undefined in C++, so anything from 1e19
    // up (the type ends near 1.8e19) becomes the largest value instead.
    uint64_t most = byTime >= 1e19 ? UINT64_MAX : static_cast<uint64_t>(byTime);
    if (before.packets) {
        // With 1000 packets moved the bound is 65,536,000 bytes, however long the time between
        // readings was.
        const uint64_t packets = packetsNow >= *before.packets ? packetsNow - *before.packets : 0;
        most = std::min(most, packets * kMaxPacketBytes);
    }
    return most;
}

// Bytes an interface's counter moved since the last reading. A counter that went down on a device
// that kept running and whose interface is up wrapped at 32 bits when the link could have carried
// the wrapped amount; else it started again from 0, as after a restart. An interface that went
// down books nothing.
uint64_t counterDelta(uint64_t now, std::optional<Before> before, bool restarted, bool up,
                      uint64_t carried) {
    if (!before) return now;  // came up since the last reading
    if (now >= before->bytes) return now - before->bytes;
    if (restarted) return now;
    if (!up) return 0;
    // A kept value of 2^32 or more cannot come from a 32-bit counter, so it cannot have wrapped.
    // The test also keeps the subtraction below from running under zero.
    if (before->bytes < kCounterSpan) {
        // With 4,294,967,000 before and 704 now, the counter moved 296 bytes up to the wrap and
        // 704 after it, 1000 in all.
        const uint64_t wrapped = now + kCounterSpan - before->bytes;
        if (wrapped <= carried) return wrapped;
    }
    // Reached when the wrap would be too large to believe. From 1,000,000 down to 5000 a wrap
    // means 4,293,972,296 bytes, over 14 s at the link's limit; if 10 s have passed, the counter
    // restarted and 5000 is booked.
    return now;
}

// Derived from the wall clock, so a correction of the clock moves it although the device kept
// running. Compare two boot times with kRestartTolerance, not for equality.
double bootTime() {
    return os::Clock::shared().now() - hw::Device::current().system().systemUptime();
}

// Today in the local calendar, with month and day padded to two digits as in "2024-03-05", the
// form the day's usage is looked up by.
std::string todayText() {
    const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
    return os::format("%d-%02d-%02d", today.year, today.month, today.day);
}

}  // namespace

// --- Shared instance ---

NetworkMonitor::NetworkMonitor(Key) {}

NetworkMonitor::~NetworkMonitor() = default;

// The first caller makes the monitor and does the start-up work; later callers leave at the early
// return, so that work runs once. It cannot move into the constructor: the timers take
// weak_from_this, which is empty until a shared_ptr owns the object.
std::shared_ptr<NetworkMonitor> NetworkMonitor::getInstance() {
    Shared& shared = os::shared<Shared>();
    std::shared_ptr<NetworkMonitor> made;
    {
        // Held just while the pointer is looked up or set. std::mutex is not recursive, so
        // start-up work that came back to getInstance under this lock would deadlock.
        std::lock_guard lock(shared.lock);
        if (shared.instance) return shared.instance;
        shared.instance = made = std::make_shared<NetworkMonitor>(Key{});
    }
    if (made->getQuota() >= 1 && made->hasAlarmEnabled()) {
        made->checkNetworkUsage();
        made->startUsageTimer();
    }
    // Outside the condition above: traffic is recorded also when there is no quota or the alarm is
    // off.
    made->scheduleHourlyReading();
    return made;
}

std::shared_ptr<NetworkMonitor> NetworkMonitor::existingInstance() {
    // Asking the slot first lets a launch without a holder answer null without going through
    // os::shared. The holder may also exist with no monitor in it yet, which gives null too.
    if (!os::EnvironmentSlot<Shared>::exists()) return nullptr;
    Shared& shared = os::shared<Shared>();
    std::lock_guard lock(shared.lock);
    return shared.instance;
}

DBHelper& NetworkMonitor::dbHelper() const {
    return DBHelper::getInstance();
}

// --- Readings ---

os::Value NetworkMonitor::getNetworkCounter() const {
    // These are the raw counters as they stand now, not booked usage; nothing is stored or
    // compared here.
    std::array<uint64_t, 4> sums{};
    if (const auto links = walkInterfaces()) sums = sumsOf(*links);
    return {{"WiFiSent", os::format("%lld", static_cast<long long>(sums[WiFiSent]))},
            {"WiFiReceived", os::format("%lld", static_cast<long long>(sums[WiFiReceived]))},
            {"WWANSent", os::format("%lld", static_cast<long long>(sums[WWANSent]))},
            {"WWANReceived", os::format("%lld", static_cast<long long>(sums[WWANReceived]))}};
}

void NetworkMonitor::updateNetworkUsage() {
    DBHelper& db = dbHelper();
    const auto links = walkInterfaces();
    const std::vector<LinkCounters> current = links.value_or(std::vector<LinkCounters>{});
    const std::array<uint64_t, 4> sums = sumsOf(current);
    const double now = os::Clock::shared().now();
    const double boot = bootTime();

    // The day's rows, the totals and the new record belong together. If the bytes were booked but
    // the record not replaced, the next reading would compare with the old counters and book the
    // same bytes again.
    DBTransaction reading(db);
    db.addTodayNetworkUsageRows();

    const CustomSetting::NetworkReading last = CustomSetting::lastNetworkReading();
    const std::array<uint64_t, 4>& stored = last.counters;
    const int64_t lastUpdate = last.time;
    // Each interface's counters of the last reading, with the bytes below a whole KB not yet
    // booked; without them (a reading an older version took) the sums are compared.
    const os::Value record = [&] {
        // Text that does not hold an object becomes an empty value, which sends the booking below
        // to the comparison of sums.
        const os::Value parsed = os::parseJSON(last.interfaces);
        return parsed.is_object() ? parsed : os::Value();
    }();

    std::array<uint64_t, 4> remainder{};
    // A last time of 0 means there is no earlier reading. The counters then hold traffic of
    // unknown days, so nothing is booked and they serve as the starting point for the next
    // reading.
    if (lastUpdate != 0 && links) {
        std::array<uint64_t, 4> bytes{};
        if (record.is_object() && record.contains("interfaces")) {
            // A boot time 45 s off is still the same run of the device; one 600 s off is a
            // restart.
            const bool restarted =
                std::fabs(boot - os::doubleValue(os::valueForKey(record, "boot"))) >
                kRestartTolerance;
            const os::Value& before = record["interfaces"];
            const double seconds = now - static_cast<double>(lastUpdate);
            // A negative stored number reads as 0; cast directly to unsigned it would become an
            // enormous counter.
            auto counter = [](const os::Value& values, size_t index) {
                return static_cast<uint64_t>(std::max<int64_t>(0, os::intValue(values[index])));
            };
            for (const LinkCounters& link : current) {
                std::optional<Before> sentBefore, receivedBefore;
                const os::Value& kept = os::valueForKey(before, link.name);
                // The array is [sent, received] or the same followed by the two packet counts.
                // Without packet counts the wrap test is bounded by time alone; an array of
                // another size is ignored, and the interface is treated as new.
                if (kept.is_array() && (kept.size() == 2 || kept.size() == 4)) {
                    sentBefore = Before{counter(kept, 0), std::nullopt};
                    receivedBefore = Before{counter(kept, 1), std::nullopt};
                    if (kept.size() == 4) {
                        sentBefore->packets = counter(kept, 2);
                        receivedBefore->packets = counter(kept, 3);
                    }
                }
                const bool wifi = link.name.starts_with("en");
                bytes[wifi ? WiFiSent : WWANSent] += counterDelta(
                    link.sent, sentBefore, restarted, link.up,
                    sentBefore ? carriedAtMost(seconds, link.packetsSent, *sentBefore) : 0);
                bytes[wifi ? WiFiReceived : WWANReceived] += counterDelta(
                    link.received, receivedBefore, restarted, link.up,
                    receivedBefore ? carriedAtMost(seconds, link.packetsReceived, *receivedBefore)
                                   : 0);
            }
            const os::Value& carried = os::valueForKey(record, "remainder");
            if (carried.is_array() && carried.size() == 4)
                for (size_t i = 0; i < 4; ++i)
                    bytes[i] +=
                        static_cast<uint64_t>(std::max<int64_t>(0, os::intValue(carried[i])));
        } else {
            // Sums are unsigned, so one that fell since the last reading books 0 instead of a huge
            // difference.
            for (size_t i = 0; i < 4; ++i) bytes[i] = sums[i] > stored[i] ? sums[i] - stored[i] : 0;
        }
        std::array<int64_t, 4> kb{};
        for (size_t i = 0; i < 4; ++i) {
            // 600 bytes carried over plus 1000 new ones make 1600: 1 KB is booked and 576 bytes
            // wait for the next reading. Dropping them would lose up to 1023 bytes per figure at
            // each reading.
            kb[i] = static_cast<int64_t>(bytes[i] >> 10);
            remainder[i] = bytes[i] & 1023;
        }
        db.addTodayNetworkUsage(kb[WiFiSent], kb[WiFiReceived], kb[WWANSent], kb[WWANReceived]);
        CustomSetting::addNetworkTotals(kb);
    }

    // The order must match the indexes read above: 0 and 1 are the bytes, 2 and 3 the packets.
    os::Value interfaces = os::Value::object();
    for (const LinkCounters& link : current)
        interfaces[link.name] = {link.sent, link.received, link.packetsSent, link.packetsReceived};
    const os::Value newRecord = {
        {"boot", boot},
        {"interfaces", interfaces},
        {"remainder", {remainder[0], remainder[1], remainder[2], remainder[3]}}};
    // The sums are stored beside the per-interface record because the comparison of sums falls
    // back on them when that record cannot be used.
    CustomSetting::storeNetworkReading(sums, now, newRecord.dump());
    reading.commit();
}

// A one-shot timer that its own callback arms again after the reading. Each wait is computed from
// the clock and zone of that moment, so delays do not add up.
void NetworkMonitor::scheduleHourlyReading() {
    // A reading in the last second of every local hour books each hour's traffic on its own day,
    // and a run that lives through many days books them as they pass. The hour is the zone's: in
    // a zone half an hour off UTC, a UTC hour's end falls mid-way through a local one.
    const double now = os::Clock::shared().now();
    const os::DateComponents local = os::Calendar::components(now);
    // At 10:20:30.5 the hour is 1230.5 s old, so the next reading falls at 10:59:59, after 2368.5
    // s.
    const double intoHour = local.minute * 60.0 + local.second + (now - std::floor(now));
    const double next = now - intoHour + 3600.0 - 1;
    std::weak_ptr<NetworkMonitor> weak = weak_from_this();
    // The lower bound matters in the hour's last second. Firing at 10:59:59.0 gives a difference
    // of 0 and then negative ones, so readings follow about half a second apart until 11:00:00,
    // when the wait becomes 3599 s. Without it the timer would re-arm with no delay.
    readingTimer_ = os::Timer::once(std::max(0.5, next - now), [weak](os::Timer&) {
        auto self = weak.lock();
        if (!self) return;
        self->updateNetworkUsage();
        self->scheduleHourlyReading();
    });
}

// --- Figures ---

int32_t NetworkMonitor::getUsageFrom_To_Type(const std::string& from, const std::string& to,
                                             const std::optional<std::string>& type) const {
    const int64_t sum = dbHelper().networkUsageBetween(from, to, type);
    // The sum stops at 2,147,483,647 KB instead of turning negative in the cast. The largest quota
    // is 1,024,000,000 KB, so the clamp cannot hide that a quota was reached.
    return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX));
}

int NetworkMonitor::getTodayUsage() const {
    const int64_t usage = dbHelper().cellularUsageOn(todayText());
    return static_cast<int>(std::clamp<int64_t>(usage, 0, INT32_MAX));
}

BillingPeriod NetworkMonitor::currentBillingPeriod() const {
    return BillingPeriod::currentForPayday(getPayday());
}

int NetworkMonitor::getRemainDaysToPay() const {
    const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
    return BillingPeriod::remainingDaysForPayday_year_month_day(getPayday(), today.year,
                                                                today.month, today.day);
}

os::Value NetworkMonitor::getDailyUsageWithMonth_Year(int month, int year) {
    os::Value days = os::Value::object();
    // Starts at 1 so that a month without usage still gives a scale that can be divided by.
    int64_t largest = 1;
    for (const auto& [day, usage] : DBHelper::getInstance().cellularUsageOfMonth(month, year)) {
        days[day] =
            os::format("%d", static_cast<int>(std::clamp<int64_t>(usage, INT32_MIN, INT32_MAX)));
        largest = std::max(largest, usage);
    }
    // The key cannot meet a day's, since days are written with two digits.
    days["0"] = os::format("%lld", static_cast<long long>(largest));
    return days;
}

std::vector<uint64_t> NetworkMonitor::getCellularSummaryUsage() {
    const std::array<uint64_t, 2> totals = CustomSetting::cellularTotals();
    return {totals[0], totals[1]};
}

void NetworkMonitor::resetCellularSummaryUsage() {
    CustomSetting::resetCellularTotals();
}

// --- Plan ---

int64_t NetworkMonitor::getQuota() const {
    // The setting is in MB and the result in KB: 500 gives 512,000. Callers that want MB divide by
    // 1024, as setQuota does.
    const int64_t megabytes = CustomSetting::cellularMonthQuota();
    if (megabytes <= 0) return 0;
    return std::min(megabytes, kMaxQuotaMB) * 1024;
}

void NetworkMonitor::setQuota(int megabytes) {
    // Read before the new quota is stored, since the comparison below needs the previous one.
    const int64_t old = getQuota() / 1024;
    // Going from 1000 to 2000 MB, or saving 1000 again, lets the levels be raised anew. Going from
    // 2000 to 1000 keeps them, so a level already announced in this period stays silent.
    if (megabytes >= 1 && megabytes >= old) {
        // The levels of the current billing period (in local time) can be raised again.
        netLog("DELETE push_history");
        const BillingPeriod period = currentBillingPeriod();
        dbHelper().forgetNetworkAlarms(period.from, period.to);
    }
    const int64_t stored = std::clamp<int64_t>(megabytes, 0, kMaxQuotaMB);
    CustomSetting::setCellularMonthQuota(stored);
    // The alarm switch is not looked at here, just as setAlarm does not look at the quota.
    // checkNetworkUsage tests both itself, so a tick with one of them missing does nothing.
    if (stored >= 1)
        startUsageTimer();
    else
        stopUsageTimer();
}

int NetworkMonitor::getPayday() const {
    const int64_t payday = CustomSetting::cellularMonthPayday();
    return payday >= 1 && payday <= 31 ? static_cast<int>(payday) : 1;
}

void NetworkMonitor::setPayday(int payday) {
    const int64_t stored = payday >= 1 && payday <= 31 ? payday : 1;
    CustomSetting::setCellularMonthPayday(stored);
}

bool NetworkMonitor::hasAlarmEnabled() const {
    return CustomSetting::isCellularMonthAlertOn();
}

void NetworkMonitor::setAlarm(bool on) {
    CustomSetting::setCellularMonthAlert(on);
    if (on)
        startUsageTimer();
    else
        stopUsageTimer();
}

void NetworkMonitor::startUsageTimer() {
    // A running timer is kept as it is, so saving the plan again does not push the next check
    // back.
    if (usageTimer_.isValid()) return;
    netLog("Start usageTimer");
    // The monitor owns the timer; a strong pointer in the callback would close a cycle and keep
    // both alive.
    std::weak_ptr<NetworkMonitor> weak = weak_from_this();
    usageTimer_ = os::Timer::repeating(kUsageCheckInterval, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->checkNetworkUsage();
    });
}

void NetworkMonitor::stopUsageTimer() {
    if (!usageTimer_.isValid()) return;
    netLog("Stop usageTimer");
    usageTimer_.reset();
}

// --- Alarms ---

bool NetworkMonitor::hasCalledAlarm_From_To(const std::string& type, const std::string& from,
                                            const std::string& to) const {
    return dbHelper().hasNetworkAlarm(type, from, to);
}

// Raises at most one level per call, in order. If usage jumps to 95 % with none raised yet, this
// call raises 80, the next one 90, and 100 waits until the quota is reached.
void NetworkMonitor::checkNetworkUsage() {
    const int64_t quota = getQuota();
    if (!hasAlarmEnabled() || quota < 1) return;
    const BillingPeriod period = currentBillingPeriod();
    const bool called80 = hasCalledAlarm_From_To(kAlarm80, period.from, period.to);
    const bool called90 = hasCalledAlarm_From_To(kAlarm90, period.from, period.to);
    const bool called100 = hasCalledAlarm_From_To(kAlarm100, period.from, period.to);
    if (called80 && called90 && called100) {
        netLog("checkNetworkUsage isCalled");
        return;
    }
    const int64_t usage = getUsageFrom_To_Type(period.from, period.to, std::string("CELLULAR"));
    netLog(os::format("checkNetworkUsage Usage/Quota : %lld/%lld", static_cast<long long>(usage),
                      static_cast<long long>(quota)));
    const char* level = nullptr;
    if (!called80) {
        // Multiplying before dividing keeps the integer result exact enough: a quota of 1,024,000
        // KB gives limits of 819,200 and, for the next level, 921,600.
        if (usage >= quota * 8 / 10) level = kAlarm80;
    } else if (!called90) {
        if (usage >= quota * 9 / 10) level = kAlarm90;
    } else if (usage >= quota) {
        level = kAlarm100;
    }
    if (!level) return;
    callAlarmWithUsage_Quota(usage, quota);
    // This row is what hasCalledAlarm_From_To finds later. Without it the same level would be
    // announced again at the next check.
    dbHelper().addNetworkAlarm(level, usage, quota);
}

void NetworkMonitor::callAlarmWithUsage_Quota(int64_t usage, int64_t quota) {
    // The division rounds down, so 99.9 % gives 99 and the figure passes 99 only once usage has
    // reached the quota. A quota below 1 counts as reached and avoids dividing by zero.
    const int64_t percent = quota < 1 ? 100 : usage * 100 / quota;
    netLog(os::format("callAlarmWithUsage Percent:%lld", static_cast<long long>(percent)));
    auto& center = notifications::LocalNotificationCenter::shared();
    // The last notification is kept in usageNotification_ for this, so two levels raised close
    // together do not both stay scheduled.
    if (usageNotification_) center.cancelLocalNotification(usageNotification_);
    auto notification = std::make_shared<notifications::LocalNotification>();
    notification->timeZone = os::Clock::shared().timeZone();
    notification->fireDate = os::Clock::shared().now() + 1;
    notification->soundName = notifications::kDefaultSoundName;
    notification->hasAction = false;
    // The text follows the percentage, not the level being raised: the 80 % level raised at 120 %
    // already carries the over-quota text.
    notification->alertBody =
        percent > 99 ? CustomUtil::langStr("LOCALIZE_APP_OVERCELLULAR_PUSH")
                     : os::format(CustomUtil::langStr("LOCALIZE_APP_MONTHCELLULAR_PUSH"),
                                  static_cast<int>(percent));
    usageNotification_ = notification;
    center.scheduleLocalNotification(notification);
}
