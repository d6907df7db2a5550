#pragma once
// The app's battery recorder: a sample a minute while the app runs (and one per background fetch)
// into `charge_history`, each local day's charging (percentage points the level rose) in
// `charge_usage`, the full-charge notice once the battery has stayed full for 600 s, four radio
// flags, and the estimates of minutes to full and minutes of running time. Main thread only; one
// shared instance per launch, owned by the app environment. It holds battery monitoring on for
// itself for as long as it lives, so a test that switches monitoring off does not stop it.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "os/Timer.h"
#include "radios/Bluetooth.h"

class DBHelper;

namespace notifications {
struct LocalNotification;
}

class ChargeManager : public radios::CentralManagerDelegate,
                      public std::enable_shared_from_this<ChargeManager> {
    struct Key {};

  public:
    static constexpr double kSampleInterval = 60;
    static constexpr double kFullAlertInterval = 30;
    static constexpr double kFullNoticeAfter = 600;
    // The name it holds battery monitoring under.
    static constexpr const char* kMonitoringUser = "ChargeManager";

    // The shared recorder, made on the first call: monitoring on, Bluetooth state watched, a first
    // sample at once, then one every 60 s.
    static std::shared_ptr<ChargeManager> getInstance();
    // The shared recorder when one was made in this launch, else null; makes nothing.
    static std::shared_ptr<ChargeManager> existingInstance();

    explicit ChargeManager(Key);
    ~ChargeManager() override;
    ChargeManager(const ChargeManager&) = delete;
    ChargeManager& operator=(const ChargeManager&) = delete;

    DBHelper& dbHelper() const;

    // One sampling step (the timer's action; the app delegate's on a background fetch).
    void updateChargeRecord();
    // The newest positive level recorded today, or -1.
    int getLastLV() const;
    // Adds percentage points to today's usage row, making it when missing.
    void addChargeUsage(int points);
    // Percentage points charged over all days; 0 when none.
    static int getChargeTotalUsage();
    // Day text "01" ... "31" to that day's points, for the days of the month with a row.
    static std::map<std::string, int> getChargeUsageWithMonth_Year(int month, int year);

    // Minutes to full, never negative.
    int getEstChargeTime() const;
    // Minutes of running time left (negative while the level is unknown).
    int getEstRunningTime() const;
    // The battery's size factor of the model.
    float getMAHRatio() const;
    static float mahRatioOfModel(const std::string& modelIdentifier);

    // Radio flags, refreshed at each sample (Bluetooth: on every report of its state).
    void chkNetDevice();
    void chkGPSStat();
    void startBluetoothStatusMonitoring();
    bool isWiFiEnabled() const { return isWiFiEnabled_; }
    bool isWWANEnabled() const { return isWWANEnabled_; }
    bool isGPSEnabled() const { return isGPSEnabled_; }
    bool isBTEnabled() const { return isBTEnabled_; }
    void setWiFiEnabled(bool on) { isWiFiEnabled_ = on; }
    void setWWANEnabled(bool on) { isWWANEnabled_ = on; }
    void setGPSEnabled(bool on) { isGPSEnabled_ = on; }
    void setBTEnabled(bool on) { isBTEnabled_ = on; }

    // Full-charge state.
    bool isFull() const { return isFull_; }
    std::optional<double> fullTime() const { return fullTime_; }
    bool isFullAlertTimerRunning() const { return fullAlertTimer_.isValid(); }
    // The 30-s full-charge timer's action.
    void addFullPushNotification();

    void centralManagerDidUpdateState(radios::CentralManager& central) override;

    // The environment's holder of the shared instance.
    struct Shared;
    static std::shared_ptr<Shared> makeShared();

  private:
    void start();

    os::TimerSlot updateTimer_;
    std::shared_ptr<radios::CentralManager> cbCManager_;
    bool isFull_ = false;
    std::optional<double> fullTime_;
    os::TimerSlot fullAlertTimer_;
    std::shared_ptr<const notifications::LocalNotification> fullNotification_;
    bool isWiFiEnabled_ = false, isWWANEnabled_ = false, isGPSEnabled_ = false,
         isBTEnabled_ = false;
};
