#pragma once
// The battery. Monitoring is one process-wide switch, held per user: it is on while at least one
// user (the charge recorder, a battery screen, a test) has switched it on, so one user switching it
// off does not blind the others. While it is off the level reads -1 and the state Unknown, and no
// change notifications are posted. Changes come from the profile's timeline, a charge rate on the
// clock, or a test; notifications are posted on the main thread.
//
// Charging follows a curve: the profile's rate up to `taperFrom`, half of it above; a wireless pad
// gives half the cable's rate. The "charger" fault slows it (its gain scales the rate), a dead
// "connector" or "wirelessCharging" part takes no power, a dead "battery" never fills, and the
// "battery" fault's gain below 0 dB is a worn battery's health (its share of the design capacity),
// which fills each percent sooner at the same power.
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "hw/Profile.h"
#include "hw/Timeline.h"
#include "os/Timer.h"

namespace hw {

class Device;

inline constexpr const char* kBatteryLevelDidChangeNotification =
    "UIDeviceBatteryLevelDidChangeNotification";
inline constexpr const char* kBatteryStateDidChangeNotification =
    "UIDeviceBatteryStateDidChangeNotification";

class Battery {
  public:
    explicit Battery(Device& device);
    void load(const Profile& profile);

    void setMonitoringEnabled(bool enabled, const std::string& user);
    bool isMonitoringEnabled() const;
    std::vector<std::string> monitoringUsers() const;

    // What the app reads: the level in whole percent steps (0.0 to 1.0), -1 while monitoring is
    // off.
    float level() const;
    BatteryState state() const;  // Unknown while monitoring is off
    // What the power source reports of how power arrives (cable or pad); None while monitoring is
    // off or nothing powers the device.
    Charger powerSource() const;

    // The device side.
    double trueLevel() const;
    BatteryState trueState() const;
    void setLevel(double level);
    void setState(BatteryState state);
    // While charging, the level rises this much per clock second until full (0 stops it).
    void setChargeRate(double levelPerSecond);
    // Above this level the rate halves (1: never).
    void setTaperFrom(double level);

    // A cable or a wireless pad connected (charging, or full at 100 %), or nothing (unplugged).
    // A part that is missing or dead takes no power: the state stays unplugged.
    void connectCharger(Charger charger);
    Charger charger() const;
    // Level per second gained now (0 while not charging).
    double chargeRate() const;
    // The worn battery's share of its design capacity (1 when healthy).
    double health() const;

  private:
    void change(double level, BatteryState state);
    void scheduleChargingLocked();
    double rateLocked() const;
    void post(const char* notification);

    Device& device_;
    mutable std::mutex mutex_;
    std::set<std::string> users_;
    double level_ = 1;
    BatteryState state_ = BatteryState::Unplugged;
    double rate_ = 0;
    double taperFrom_ = 1;
    Charger charger_ = Charger::None;
    os::TimerSlot chargeTimer_;
    Timeline timeline_;
};

}  // namespace hw
