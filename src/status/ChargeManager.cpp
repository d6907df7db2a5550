/*
 * Samples the battery on a repeating timer, stores each sample with the day's charging, and
 * estimates charge and running time from the current level and a factor for the model.
 * getInstance() makes the shared recorder and then starts it; from there updateChargeRecord()
 * drives the rest. Each step writes to the database, then tracks whether the battery is full, then
 * refreshes the radio flags that getEstRunningTime() subtracts for. Reaching full starts a second
 * timer, whose action schedules the notice once enough time has passed.
 */
#include "status/ChargeManager.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "hw/Location.h"
#include "hw/SystemInfo.h"
#include "notifications/LocalNotifications.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "os/Format.h"

// `lock` guards `instance` while it is looked up or made; it is not held while the recorder
// starts.
struct ChargeManager::Shared {
    std::mutex lock;
    std::shared_ptr<ChargeManager> instance;
};

std::shared_ptr<ChargeManager::Shared> ChargeManager::makeShared() {
    return std::make_shared<Shared>();
}

namespace {

const char* stateText(hw::BatteryState state) {
    switch (state) {
        case hw::BatteryState::Unknown:
            return "UNKNOWN";
        case hw::BatteryState::Unplugged:
            return "UNPLUGGED";
        case hw::BatteryState::Charging:
            return "CHARGING";
        case hw::BatteryState::Full:
            return "FULL";
    }
    // Reached only by a value outside the enumerators; updateChargeRecord() then stores no row for
    // the sample.
    return "";
}

// Today's local date as "YYYY-MM-DD", and the same with the day plus one (not carried into the
// next month: the bound is only compared as text with "YYYY-MM-DD HH:MM:SS" values).
std::pair<std::string, std::string> todayAndBound() {
    const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
    return {os::format("%ld-%02ld-%02ld", static_cast<long>(today.year),
                       static_cast<long>(today.month), static_cast<long>(today.day)),
            os::format("%ld-%02ld-%02ld", static_cast<long>(today.year),
                       static_cast<long>(today.month), static_cast<long>(today.day + 1))};
}

// Minutes as an int: truncated toward zero; a non-finite figure gives `fallback`.
int wholeMinutes(double minutes, int fallback) {
    if (!std::isfinite(minutes)) return fallback;
    // The limits are checked before the cast, because converting a double that does not fit in an
    // int is undefined.
    if (minutes >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (minutes <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(minutes);
}

struct RatioRow {
    float ratio;
    std::vector<const char*> models;
};

const std::vector<RatioRow>& ratioTable() {
    static const std::vector<RatioRow> table = {
        {0.9f, {"iPhone3,1", "iPhone3,3", "iPhone4,1"}},
        {1.0f, {"iPhone5,1", "iPhone5,2", "iPhone5,3", "iPhone5,4", "iPhone6,1", "iPhone6,2"}},
        {1.6f, {"iPhone7,1", "iPhone8,2"}},
        {1.2f, {"iPhone7,2", "iPhone8,1", "iPhone8,4"}},
        {1.3f, {"iPhone9,1", "iPhone9,3", "iPhone10,1", "iPhone10,4"}},
        {1.8f,
         {"iPhone9,2", "iPhone9,4", "iPhone10,2", "iPhone10,3", "iPhone10,5", "iPhone10,6",
          "iPhone11,2", "iPhone11,4", "iPhone11,6", "iPhone11,8"}},
        {0.7f, {"iPod5,1", "iPod7,1"}},
        {4.4f, {"iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4"}},
        {2.8f, {"iPad2,5", "iPad2,6", "iPad2,7"}},
        {7.3f, {"iPad3,1", "iPad3,2", "iPad3,3", "iPad3,4", "iPad3,5", "iPad3,6"}},
        {5.6f, {"iPad4,1", "iPad4,2", "iPad4,3"}},
        {4.1f, {"iPad4,4", "iPad4,5", "iPad4,6", "iPad4,7", "iPad4,8", "iPad4,9"}},
        {3.3f, {"iPad5,1", "iPad5,2"}},
        {4.7f,
         {"iPad5,3", "iPad5,4", "iPad6,4", "iPad6,7", "iPad6,8", "iPad8,1", "iPad8,2", "iPad8,3",
          "iPad8,4", "iPad8,5", "iPad8,6", "iPad8,7", "iPad8,8", "iPad11,1", "iPad11,2", "iPad11,3",
          "iPad11,4"}},
    };
    return table;
}

// A sample a minute is a record a power cut may lose but a crash may not: while one of these lives,
// the connection's commits are not synced on their own, and they reach the disk with the next
// synced commit or checkpoint. Inside someone else's transaction it changes nothing.
class RelaxedSync {
  public:
    // Autocommit is on only outside a transaction. Within one, or without a connection, db_ stays
    // null and the destructor leaves the setting alone too.
    explicit RelaxedSync(sqlite3* db) : db_(db && sqlite3_get_autocommit(db) ? db : nullptr) {
        if (db_) sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    ~RelaxedSync() {
        // Sets FULL outright rather than an earlier value read back, so it relies on the
        // connection normally running at FULL.
        if (db_) sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    RelaxedSync(const RelaxedSync&) = delete;
    RelaxedSync& operator=(const RelaxedSync&) = delete;

  private:
    sqlite3* db_;
};

}  // namespace

// --- Shared instance ---

ChargeManager::ChargeManager(Key) {}

ChargeManager::~ChargeManager() {
    // The Bluetooth manager is shared and may outlive this object, so its delegate is cleared
    // first. Monitoring is given up under this recorder's own name only.
    if (cbCManager_) cbCManager_->setDelegate({});
    hw::Device::current().battery().setMonitoringEnabled(false, kMonitoringUser);
}

std::shared_ptr<ChargeManager> ChargeManager::getInstance() {
    Shared& shared = os::shared<Shared>();
    std::shared_ptr<ChargeManager> made;
    {
        std::lock_guard lock(shared.lock);
        if (shared.instance) return shared.instance;
        shared.instance = made = std::make_shared<ChargeManager>(Key{});
    }
    // Runs after the lock is released: the mutex is not recursive, so anything in start() that
    // asked for the shared recorder would otherwise lock up. It also cannot run in the
    // constructor, where weak_from_this() does not yet have an owner to refer to.
    made->start();
    return made;
}

std::shared_ptr<ChargeManager> ChargeManager::existingInstance() {
    if (!os::EnvironmentSlot<Shared>::exists()) return nullptr;
    Shared& shared = os::shared<Shared>();
    std::lock_guard lock(shared.lock);
    return shared.instance;
}

void ChargeManager::start() {
    // Monitoring comes on before the first sample below, which reads the battery's level and
    // state.
    hw::Device::current().battery().setMonitoringEnabled(true, kMonitoringUser);
    startBluetoothStatusMonitoring();
    updateChargeRecord();
    std::weak_ptr<ChargeManager> weak = weak_from_this();
    // The timer's action holds only a weak pointer, so the timer does not keep the recorder alive.
    updateTimer_ = os::Timer::repeating(kSampleInterval, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->updateChargeRecord();
    });
}

DBHelper& ChargeManager::dbHelper() const {
    return DBHelper::getInstance();
}

// --- Sampling ---

void ChargeManager::updateChargeRecord() {
    hw::Battery& battery = hw::Device::current().battery();
    const float level = battery.level();
    // The fraction is cut to a whole percentage, and a negative level, as an unknown one is, is
    // stored as 0.
    const int lv = std::max(0, static_cast<int>(level * 100.0f));
    // Must be read before this sample is added, or the new level would be compared with itself.
    const int last = getLastLV();
    const hw::BatteryState state = battery.state();
    const std::string text = stateText(state);
    // The sample's row and the day's usage are one write, left for the next synced commit.
    RelaxedSync relaxed(dbHelper().database());
    // Begun after `relaxed`, which has an effect only while no transaction is open, and destroyed
    // before it, so the sync setting is put back last.
    DBTransaction sample(dbHelper());
    if (!text.empty()) dbHelper().addChargeSample(lv, text);
    // Only a rise counts, and only against a positive level from today: 40 then 43 adds 3, while a
    // fall, or the first sample of a day (last is -1), adds nothing.
    if (last >= 1 && lv - last > 0) addChargeUsage(lv - last);
    sample.commit();

    const float now = std::max(0.0f, battery.level());
    // isFull_ lets this run once per full charge, so later samples at 1.0 neither move fullTime_
    // nor restart the alert timer. The state was read before the database write, the level again
    // after it.
    if (!isFull_ && now == 1.0f &&
        (state == hw::BatteryState::Full || state == hw::BatteryState::Charging)) {
        isFull_ = true;
        fullTime_ = os::Clock::shared().now();
        std::weak_ptr<ChargeManager> weak = weak_from_this();
        fullAlertTimer_ = os::Timer::repeating(kFullAlertInterval, [weak](os::Timer&) {
            if (auto self = weak.lock()) self->addFullPushNotification();
        });
    } else if (isFull_ && now < 1.0f) {
        // fullTime_ keeps its old value here; getEstChargeTime() therefore multiplies by isFull_
        // before using it.
        isFull_ = false;
        fullAlertTimer_.reset();
    }
    chkGPSStat();
    chkNetDevice();
}

int ChargeManager::getLastLV() const {
    const auto [today, bound] = todayAndBound();
    const std::optional<int64_t> level = dbHelper().lastChargeLevel(today, bound);
    return level ? static_cast<int>(*level) : -1;
}

void ChargeManager::addChargeUsage(int points) {
    dbHelper().addChargeUsage(todayAndBound().first, points);
}

int ChargeManager::getChargeTotalUsage() {
    // The 64-bit sum is held to the int range, so a huge total stops at the limit instead of
    // wrapping.
    return static_cast<int>(
        std::clamp<int64_t>(DBHelper::getInstance().chargeTotalUsage(), INT_MIN, INT_MAX));
}

std::map<std::string, int> ChargeManager::getChargeUsageWithMonth_Year(int month, int year) {
    std::map<std::string, int> days;
    for (const auto& [day, points] : DBHelper::getInstance().chargeUsageOfMonth(month, year))
        days[day] = static_cast<int>(std::clamp<int64_t>(points, INT_MIN, INT_MAX));
    return days;
}

// --- Estimates ---

int ChargeManager::getEstChargeTime() const {
    const float level = hw::Device::current().battery().level();
    const double r = getMAHRatio();
    const double l = level;
    double minutes = 0;
    // The two branches meet at 0.8, since 32.6 is 0.2 * 163 and both add 10 minutes. With ratio
    // 1.2 and level 0.5 the first gives 53.28 + 39.12 + 10, so 102 minutes.
    if (level < 0.8f) {
        minutes = (0.8 - l) * 148 * r + 32.6 * r + 10;
    } else {
        // This is fullTime_ minus now, so it is negative once time has passed and counts the final
        // ten minutes down: 240 s after full, (-240 + 600) / 60 leaves 6.
        const double sinceFull = fullTime_ ? *fullTime_ - os::Clock::shared().now() : 0;
        minutes = (1 - l) * 163 * r + (sinceFull * (isFull_ ? 1 : 0) + 600) / 60;
    }
    return std::max(0, wholeMinutes(minutes, 0));
}

int ChargeManager::getEstRunningTime() const {
    const float level = hw::Device::current().battery().level();
    const float r = getMAHRatio();
    const float product = r * 1500.0f;
    // Starts from minutes at a full battery, clamped so the cast stays in range; the radios' costs
    // come off next. With ratio 1.2 that is 1800; Wi-Fi alone, GPS and Bluetooth leave 1465, and
    // at level 0.5 the result is 732.5 * 0.75, cut to 549.
    int m = std::isfinite(product) ? static_cast<int>(std::clamp(product, 0.0f, 1.0e9f)) : 0;
    if (isWiFiEnabled_) {
        if (!CustomSetting::isUsingWiFi())
            m -= 200;
        else
            m -= isWWANEnabled_ ? 360 : 200;
    } else if (isWWANEnabled_) {
        m -= 320;
    }
    if (isGPSEnabled_) m -= 95;
    if (isBTEnabled_) m -= 40;
    const float scaled = level * static_cast<float>(m);
    return wholeMinutes(static_cast<double>(scaled) * 0.75, 0);
}

float ChargeManager::getMAHRatio() const {
    return mahRatioOfModel(CustomUtil::getMachRawName());
}

float ChargeManager::mahRatioOfModel(const std::string& model) {
    // Names are matched whole, not by prefix, so a new model needs its own entry in the table to
    // get its own ratio.
    for (const RatioRow& row : ratioTable())
        for (const char* name : row.models)
            if (model == name) return row.ratio;
    // Fallbacks for models the table lacks: 6.0 for an iPad, 1.2 for everything else.
    if (model.starts_with("iPad")) return 6.0f;
    return 1.2f;
}

// --- Radios ---

void ChargeManager::chkNetDevice() {
    // Both flags are cleared first, so an interface that has gone, or a list that could not be
    // read, leaves them false.
    isWiFiEnabled_ = false;
    isWWANEnabled_ = false;
    const auto list = hw::Device::current().system().interfaceAddresses();
    if (!list) return;
    for (const hw::InterfaceAddress& entry : *list) {
        // An interface counts only through an IPv4 entry; one listed with other address families
        // alone does not set a flag.
        if (entry.family != hw::AddressFamily::IPv4) continue;
        if (entry.name.starts_with("en"))
            isWiFiEnabled_ = true;
        else if (entry.name.starts_with("pdp_ip") && entry.flags != 0x8010)
            isWWANEnabled_ = true;
    }
}

void ChargeManager::chkGPSStat() {
    isGPSEnabled_ = hw::LocationManager::locationServicesEnabled();
}

void ChargeManager::startBluetoothStatusMonitoring() {
    // The recorder is handed over as a weak delegate, so the manager does not own it. The option
    // keeps the system from showing its alert when Bluetooth is off.
    cbCManager_ = radios::CentralManager::create(
        weak_from_this(), nullptr, {{radios::kCentralManagerOptionShowPowerAlertKey, false}});
}

void ChargeManager::centralManagerDidUpdateState(radios::CentralManager& central) {
    isBTEnabled_ = central.state() == radios::ManagerState::PoweredOn;
}

// --- Full charge ---

void ChargeManager::addFullPushNotification() {
    const double since = fullTime_ ? os::Clock::shared().now() - *fullTime_ : 0;
    // Each earlier tick ends here, so the notice goes out on the first tick at or after 600 s.
    if (since < kFullNoticeAfter) return;
    // The timer is left running when the notice is scheduled, and the following tick stops it
    // here. Nothing in this class clears fullNotification_, so one recorder schedules at most one
    // notice.
    if (fullNotification_) {
        fullAlertTimer_.reset();
        return;
    }
    auto notification = std::make_shared<notifications::LocalNotification>();
    notification->timeZone = os::Clock::shared().timeZone();
    // One second ahead, so the date has not already passed when the notice is scheduled.
    notification->fireDate = os::Clock::shared().now() + 1;
    notification->alertBody = CustomUtil::langStr("LOCALIZE_APP_CHARGEDONE_PUSH");
    notification->alertAction = notification->alertBody;
    notification->soundName = notifications::kDefaultSoundName;
    fullNotification_ = notification;
    notifications::LocalNotificationCenter::shared().scheduleLocalNotification(notification);
}
