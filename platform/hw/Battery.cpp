#include "hw/Battery.h"

#include <algorithm>
#include <cmath>

#include "hw/Device.h"
#include "os/NotificationCenter.h"
#include "os/Queue.h"
#include "os/Timer.h"

namespace hw {

namespace {

int percentOf(double level) {
    return static_cast<int>(std::floor(level * 100.0 + 1e-9));
}

std::optional<BatteryState> stateNamed(const std::string& name) {
    for (auto s : {BatteryState::Unplugged, BatteryState::Charging, BatteryState::Full}) {
        if (batteryStateName(s) == name) return s;
    }
    return std::nullopt;
}

}  // namespace

Battery::Battery(Device& device) : device_(device) {}

void Battery::load(const Profile& profile) {
    timeline_.cancel();
    Charger initial;
    {
        std::lock_guard lock(mutex_);
        users_.clear();
        level_ = profile.battery.level;
        state_ = profile.battery.state;
        rate_ = profile.battery.chargeRate;
        taperFrom_ = profile.battery.taperFrom;
        charger_ = initial = profile.battery.charger;
        scheduleChargingLocked();
    }
    // A charger the device cannot take from (a dead connector) leaves it unplugged.
    if (initial != Charger::None) connectCharger(initial);
    for (const Change& step : profile.battery.timeline) {
        os::Value values = step.values;
        timeline_.add(step.at, [this, values] {
            if (values.contains("charger")) {
                connectCharger(
                    chargerFromName(values["charger"].get<std::string>()).value_or(Charger::None));
            }
            if (!values.contains("level") && !values.contains("state")) return;
            double level = values.contains("level") ? values["level"].get<double>() : trueLevel();
            BatteryState state = trueState();
            if (values.contains("state"))
                state = stateNamed(values["state"].get<std::string>()).value_or(state);
            change(level, state);
        });
    }
}

void Battery::setMonitoringEnabled(bool enabled, const std::string& user) {
    std::lock_guard lock(mutex_);
    if (enabled) {
        users_.insert(user);
    } else {
        users_.erase(user);
    }
}

bool Battery::isMonitoringEnabled() const {
    std::lock_guard lock(mutex_);
    return !users_.empty();
}

std::vector<std::string> Battery::monitoringUsers() const {
    std::lock_guard lock(mutex_);
    return {users_.begin(), users_.end()};
}

float Battery::level() const {
    std::lock_guard lock(mutex_);
    if (users_.empty()) return -1.0f;
    return static_cast<float>(percentOf(level_) / 100.0);
}

BatteryState Battery::state() const {
    std::lock_guard lock(mutex_);
    return users_.empty() ? BatteryState::Unknown : state_;
}

Charger Battery::powerSource() const {
    std::lock_guard lock(mutex_);
    return users_.empty() ? Charger::None : charger_;
}

double Battery::trueLevel() const {
    std::lock_guard lock(mutex_);
    return level_;
}

BatteryState Battery::trueState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void Battery::setLevel(double level) {
    change(level, trueState());
}

void Battery::setState(BatteryState state) {
    if (state == BatteryState::Unknown)
        return;  // the hardware always knows; Unknown is the switch's
    {
        std::lock_guard lock(mutex_);
        if (state == BatteryState::Unplugged)
            charger_ = Charger::None;
        else if (charger_ == Charger::None)
            charger_ = Charger::Cable;
    }
    change(trueLevel(), state);
}

void Battery::setTaperFrom(double level) {
    std::lock_guard lock(mutex_);
    taperFrom_ = std::clamp(level, 0.0, 1.0);
    scheduleChargingLocked();
}

void Battery::connectCharger(Charger charger) {
    bool powered = false;
    if (charger == Charger::Cable) powered = device_.isWorking(Component::Connector);
    if (charger == Charger::Wireless) {
        powered = device_.isWorking(Component::WirelessCharging) &&
                  !device_.fault("wirelessCharging").dead;
    }
    if (powered && device_.fault("connector").dead && charger == Charger::Cable) powered = false;
    double level;
    {
        std::lock_guard lock(mutex_);
        charger_ = powered ? charger : Charger::None;
        level = level_;
    }
    BatteryState state = !powered       ? BatteryState::Unplugged
                         : level >= 1.0 ? BatteryState::Full
                                        : BatteryState::Charging;
    change(level, state);
}

Charger Battery::charger() const {
    std::lock_guard lock(mutex_);
    return charger_;
}

double Battery::chargeRate() const {
    std::lock_guard lock(mutex_);
    return state_ == BatteryState::Charging && level_ < 1.0 ? rateLocked() : 0.0;
}

double Battery::health() const {
    const Fault fault = device_.fault("battery");
    if (fault.dead) return 0;
    return std::min(1.0, fault.gain());
}

double Battery::rateLocked() const {
    const Fault battery = device_.fault("battery");
    if (battery.dead) return 0;
    double rate = rate_ * device_.fault(kPartCharger).gain();
    // A worn battery holds less, so the same current fills each of its percent sooner.
    const double health = std::min(1.0, battery.gain());
    if (health > 0) rate /= health;
    if (charger_ == Charger::Wireless) rate *= 0.5;
    if (level_ >= taperFrom_) rate *= 0.5;
    return rate;
}

void Battery::setChargeRate(double levelPerSecond) {
    std::lock_guard lock(mutex_);
    rate_ = std::max(0.0, levelPerSecond);
    scheduleChargingLocked();
}

void Battery::change(double level, BatteryState state) {
    level = std::clamp(level, 0.0, 1.0);
    bool levelChanged, stateChanged, monitoring;
    {
        std::lock_guard lock(mutex_);
        levelChanged = percentOf(level) != percentOf(level_);
        stateChanged = state != state_;
        level_ = level;
        state_ = state;
        monitoring = !users_.empty();
        scheduleChargingLocked();
    }
    if (!monitoring) return;
    if (levelChanged) post(kBatteryLevelDidChangeNotification);
    if (stateChanged) post(kBatteryStateDidChangeNotification);
}

void Battery::scheduleChargingLocked() {
    chargeTimer_.reset();
    const double rate = rateLocked();
    if (state_ != BatteryState::Charging || rate <= 0) return;
    if (level_ >= 1.0) return;
    double next = std::min(1.0, (percentOf(level_) + 1) / 100.0);
    // The step that crosses into the slower part of the curve ends there.
    if (level_ < taperFrom_ && next > taperFrom_) next = taperFrom_;
    double delay = (next - level_) / rate;
    chargeTimer_ = os::Timer::once(delay, [this, next](os::Timer&) {
        change(next, next >= 1.0 ? BatteryState::Full : BatteryState::Charging);
    });
}

void Battery::post(const char* notification) {
    const void* sender = &device_;
    std::string name = notification;
    os::runOnMain([name, sender] { os::NotificationCenter::defaultCenter().post(name, sender); });
}

}  // namespace hw
