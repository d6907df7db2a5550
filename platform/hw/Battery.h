#pragma once
// The battery. Monitoring is one process-wide switch, held per user: it is on while at least one
// user (the charge recorder, a battery screen, a test) has switched it on, so one user switching it
// off does not blind the others. While it is off the level reads -1 and the state Unknown, and no
// change notifications are posted. Changes come from the profile's timeline, a charge rate on the
// clock, the device's own use of power, or a test; notifications are posted on the main thread.
//
// What powers the device follows what a person did with it: a cable in the connector, the device
// lying on a wireless pad, both or neither. The cable wins while its port takes power; a pad
// powers the device only through a working coil. Pulling a cable that is not in, or lifting a
// device that is not on a pad, changes nothing.
//
// Charging follows a curve: the profile's rate up to `taperFrom`, half of it above; a wireless pad
// gives half the cable's rate. The "charger" fault slows it (its gain scales the rate), a dead
// "connector" or "wirelessCharging" part takes no power, a dead "battery" never fills, and the
// "battery" fault's gain below 0 dB is a worn battery's health (its share of the design capacity),
// which fills each percent sooner at the same power.
//
// Unpowered, the battery drains by what the device draws (a little for the system, the lit screen
// by its size and brightness, and what other parts report, such as the torch) out of the energy it
// holds: the profile's `capacity` (mAh at 3.85 V) times its health. A worn battery drains sooner;
// a dead one holds its reading. The gauge goes down a whole percent each time a percent's worth
// has been used (from 82 % it reads 82 until 1 % is spent).
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
    // The cell's nominal voltage, which turns a capacity in mAh into energy.
    static constexpr double kNominalVolts = 3.85;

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
    // Scripts the state itself, whatever is plugged: Unplugged takes the device off every
    // charger, Charging or Full with nothing attached plugs a cable in.
    void setState(BatteryState state);
    // While charging, the level rises this much per clock second until full (0 stops it).
    void setChargeRate(double levelPerSecond);
    // Above this level the rate halves (1: never).
    void setTaperFrom(double level);

    // What a person does: a cable into the port or out of it, the device laid on a wireless pad
    // or lifted off it. Each leaves the other as it was.
    void plugCable(bool plugged);
    void placeOnPad(bool placed);
    bool isCablePlugged() const;
    bool isOnPad() const;
    // Only this charger: a cable (the device off any pad), a pad (the cable out), or neither.
    void connectCharger(Charger charger);
    // What powers the device now: None while neither attached charger gets power through.
    Charger charger() const;
    // Level per second gained now (0 while not charging).
    double chargeRate() const;
    // The worn battery's share of its design capacity (1 when healthy).
    double health() const;

    // What the device draws now, in watts: the system, the lit screen and every reported load.
    double drawWatts() const;
    // A part that draws power while it works (the torch) reports it here by its own name; 0
    // takes it off.
    void setLoad(const std::string& consumer, double watts);
    // What the device draws has changed in a way the battery reads itself (the screen's light).
    void powerDrawChanged();

  private:
    // A new level (none: the gauge's as it stands) and state; notifies while monitoring.
    void change(std::optional<double> level, BatteryState state);
    // Counts what was used since it last counted, at the drain of that time, and steps the gauge
    // down each whole percent used.
    void settleLocked() const;
    // The gauge's next lower step from `level`: the whole percent below it.
    static double stepBelow(double level);
    // Who powers the device of what is attached, and the state that follows.
    void applyPower();
    void scheduleStepLocked();
    double rateLocked() const;
    void post(const char* notification);

    Device& device_;
    mutable std::mutex mutex_;
    std::set<std::string> users_;
    mutable double level_ = 1;      // the gauge
    mutable double spent_ = 0;      // used since the gauge last stepped down (level units)
    mutable double settledAt_ = 0;  // clock time the use was last counted
    double drain_ = 0;              // level per second used while unpowered
    int announced_ = 100;           // the percent the last change left (notified if monitoring)
    BatteryState state_ = BatteryState::Unplugged;
    double rate_ = 0;
    double taperFrom_ = 1;
    bool cable_ = false, pad_ = false;
    Charger charger_ = Charger::None;
    double capacityWh_ = 0;
    std::map<std::string, double> loads_;
    os::TimerSlot stepTimer_;
    Timeline timeline_;
};

}  // namespace hw
