/*
 * Models a battery whose charge falls with the power drawn and rises while a charger feeds it.
 * Draining is worked out from the clock: settleLocked adds the use since settledAt_ to spent_ and
 * lowers level_ a step once enough has gathered. Charging moves by timer steps, each ending in
 * change, which stores the new values, schedules the next step and posts notifications if someone
 * monitors. Anything that alters the drain must settle first, so that past time is counted at the
 * old drain. Methods ending in Locked expect the caller to hold mutex_.
 */
#include "hw/Battery.h"

#include <algorithm>
#include <cmath>

#include "hw/Component.h"
#include "hw/Device.h"
#include "hw/ScreenInfo.h"
#include "os/Clock.h"
#include "os/NotificationCenter.h"
#include "os/Queue.h"
#include "os/Timer.h"

namespace hw {

namespace {

// The small addition absorbs binary rounding: 0.29 * 100 comes out just under 29 and would
// otherwise floor to 28.
int percentOf(double level) {
    return static_cast<int>(std::floor(level * 100.0 + 1e-9));
}

std::optional<BatteryState> stateNamed(const std::string& name) {
    for (auto s : {BatteryState::Unplugged, BatteryState::Charging, BatteryState::Full}) {
        if (batteryStateName(s) == name) return s;
    }
    return std::nullopt;
}

// What a device draws with its screen lit: the system awake with its radios idle, and the panel,
// which at full brightness takes 0.8 W on a 6.1-inch phone (393 x 852 points) and
// proportionally more on a larger screen.
constexpr double kSystemWatts = 0.15;
constexpr double kPanelWattsPerSquarePoint = 0.8 / (393.0 * 852.0);

// A profile without its battery's size: a typical one of its kind.
constexpr double kPhoneMilliampHours = 3000;
constexpr double kPadMilliampHours = 7600;

double now() {
    return os::Clock::shared().now();
}

}  // namespace

Battery::Battery(Device& device) : device_(device) {}

void Battery::load(const Profile& profile) {
    // Cancelled before anything is reset, so that steps from an earlier profile do not act on the
    // new one.
    timeline_.cancel();
    Charger initial;
    {
        std::lock_guard lock(mutex_);
        users_.clear();
        loads_.clear();
        stepTimer_.reset();
        level_ = profile.battery.level;
        spent_ = 0;
        announced_ = percentOf(level_);
        settledAt_ = now();
        drain_ = 0;
        state_ = profile.battery.state;
        rate_ = profile.battery.chargeRate;
        taperFrom_ = profile.battery.taperFrom;
        charger_ = initial = profile.battery.charger;
        cable_ = initial == Charger::Cable;
        pad_ = initial == Charger::Wireless;
        double mAh = profile.battery.capacity;
        if (mAh <= 0) mAh = profile.idiom == Idiom::Pad ? kPadMilliampHours : kPhoneMilliampHours;
        // Milliamp hours become watt hours: 3000 mAh is 3 Ah, times the nominal voltage.
        capacityWh_ = mAh / 1000.0 * kNominalVolts;
        scheduleStepLocked();
    }
    // A charger the device cannot take from (a dead connector) leaves it unplugged.
    if (initial != Charger::None) applyPower();
    // Needs capacityWh_ from the block above. Until this runs drain_ is 0 and an unplugged battery
    // loses nothing.
    powerDrawChanged();
    for (const Change& step : profile.battery.timeline) {
        os::Value values = step.values;
        timeline_.add(step.at, [this, values] {
            // The charger goes first because connecting it sets the state. A level in the same
            // step then keeps that state, and an explicit state overrides it. An unknown charger
            // name counts as none, while an unknown state name keeps the current state.
            if (values.contains("charger")) {
                connectCharger(
                    chargerFromName(values["charger"].get<std::string>()).value_or(Charger::None));
            }
            if (!values.contains("level") && !values.contains("state")) return;
            std::optional<double> level;
            if (values.contains("level")) level = values["level"].get<double>();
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
        // Users are kept by name, so one disable undoes any number of enables under the same name,
        // and monitoring stays on while another name remains.
        users_.erase(user);
    }
    settleLocked();
    scheduleStepLocked();
}

bool Battery::isMonitoringEnabled() const {
    std::lock_guard lock(mutex_);
    return !users_.empty();
}

std::vector<std::string> Battery::monitoringUsers() const {
    std::lock_guard lock(mutex_);
    return {users_.begin(), users_.end()};
}

// Gives whole percents, rounded down: 0.876 reads as 0.87. Without a monitoring user it gives -1,
// as state gives Unknown.
float Battery::level() const {
    std::lock_guard lock(mutex_);
    if (users_.empty()) return -1.0f;
    settleLocked();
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
    settleLocked();
    // Includes the use the gauge has not shown yet, so it falls smoothly between steps.
    return level_ - spent_;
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
        // Keeps the charger in line with the state: Unplugged removes both sources, and a powered
        // state without a charger assumes a cable. A charger already in use is kept.
        if (state == BatteryState::Unplugged) {
            cable_ = pad_ = false;
            charger_ = Charger::None;
        } else if (charger_ == Charger::None) {
            cable_ = true;
            charger_ = Charger::Cable;
        }
    }
    change(std::nullopt, state);
}

void Battery::setTaperFrom(double level) {
    std::lock_guard lock(mutex_);
    taperFrom_ = std::clamp(level, 0.0, 1.0);
    scheduleStepLocked();
}

void Battery::plugCable(bool plugged) {
    {
        std::lock_guard lock(mutex_);
        cable_ = plugged;
    }
    applyPower();
}

void Battery::placeOnPad(bool placed) {
    {
        std::lock_guard lock(mutex_);
        pad_ = placed;
    }
    applyPower();
}

bool Battery::isCablePlugged() const {
    std::lock_guard lock(mutex_);
    return cable_;
}

bool Battery::isOnPad() const {
    std::lock_guard lock(mutex_);
    return pad_;
}

void Battery::connectCharger(Charger charger) {
    {
        std::lock_guard lock(mutex_);
        cable_ = charger == Charger::Cable;
        pad_ = charger == Charger::Wireless;
    }
    applyPower();
}

void Battery::applyPower() {
    const bool port = device_.partWorks(Component::Connector);
    const bool coil = device_.partWorks(Component::WirelessCharging);
    double level;
    Charger source;
    {
        std::lock_guard lock(mutex_);
        settleLocked();
        // The cable wins over the pad, but only through a working port: a cable in a dead
        // connector with the device on a working pad gives Wireless.
        source = cable_ && port ? Charger::Cable : pad_ && coil ? Charger::Wireless : Charger::None;
        charger_ = source;
        level = level_;
    }
    // Full needs a level of 1.0; at 0.995 the gauge reads 99 and charging goes on.
    change(std::nullopt, source == Charger::None ? BatteryState::Unplugged
                         : level >= 1.0          ? BatteryState::Full
                                                 : BatteryState::Charging);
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

double Battery::drawWatts() const {
    const ScreenInfo& screen = device_.screen();
    const Size size = screen.bounds();
    double watts =
        kSystemWatts + kPanelWattsPerSquarePoint * size.width * size.height * screen.emittedLight();
    // Taken only after the screen has been read. A 393 x 852 screen with an emitted light of 1
    // gives 0.95 W before the loads are added.
    std::lock_guard lock(mutex_);
    for (const auto& [consumer, load] : loads_) watts += load;
    return watts;
}

void Battery::setLoad(const std::string& consumer, double watts) {
    {
        std::lock_guard lock(mutex_);
        // Zero, negative, NaN and infinite watts all remove the consumer's load. If it had none,
        // the draw is unchanged and nothing is recomputed.
        if (watts > 0 && std::isfinite(watts))
            loads_[consumer] = watts;
        else if (!loads_.erase(consumer))
            return;
    }
    powerDrawChanged();
}

void Battery::powerDrawChanged() {
    const double watts = drawWatts();
    const double share = health();
    std::lock_guard lock(mutex_);
    // Settled before drain_ changes, so the time already passed is charged at the old draw.
    settleLocked();
    const double joules = capacityWh_ * 3600.0 * share;
    // The share of a full charge used per second. A 10 Wh battery holds 36000 J, so 0.9 W drains
    // 0.000025 per second, one percent in 400 seconds, or in 200 at half health. No usable energy
    // gives 0 instead of a division by zero.
    drain_ = joules > 0 ? watts / joules : 0;
    scheduleStepLocked();
}

double Battery::rateLocked() const {
    const Fault battery = device_.fault("battery");
    if (battery.dead) return 0;
    double rate = rate_ * device_.fault(kPartCharger).gain();
    // A worn battery holds less, so the same current fills each of its percent sooner.
    const double health = std::min(1.0, battery.gain());
    if (health > 0) rate /= health;
    // The two halvings multiply: a rate of 0.001 becomes 0.00025 on a pad at or above taperFrom_,
    // given full health and a charger gain of 1.
    if (charger_ == Charger::Wireless) rate *= 0.5;
    if (level_ >= taperFrom_) rate *= 0.5;
    return rate;
}

void Battery::setChargeRate(double levelPerSecond) {
    std::lock_guard lock(mutex_);
    rate_ = std::max(0.0, levelPerSecond);
    scheduleStepLocked();
}

// The next whole percent strictly below: 0.876 gives 0.87, and 0.87 gives 0.86. At 0 it gives
// -0.01, which callers clamp to 0.
double Battery::stepBelow(double level) {
    const int percent = percentOf(level);
    const double step = percent / 100.0;
    return level - step < 1e-9 ? (percent - 1) / 100.0 : step;
}

void Battery::settleLocked() const {
    const double t = now();
    if (state_ == BatteryState::Unplugged && drain_ > 0 && t > settledAt_) {
        spent_ += drain_ * (t - settledAt_);
        // One call may cross several steps after a long gap. From 0.876 with 0.01 spent, the step
        // to 0.87 takes 0.006; the 0.004 left is short of the next 0.01, so it stays in spent_.
        while (level_ > 0) {
            const double next = std::max(0.0, stepBelow(level_));
            // A millisecond short of the step counts: the clock's own rounding, at the step's
            // timer.
            if (spent_ < level_ - next - drain_ * 1e-3) break;
            // A step accepted slightly early would leave a negative remainder, hence the clamp.
            spent_ = std::max(0.0, spent_ - (level_ - next));
            level_ = next;
        }
        if (level_ <= 0) level_ = spent_ = 0;
    }
    // Moved on in every state, so that time spent charging is not counted as drain after
    // unplugging.
    settledAt_ = t;
}

void Battery::change(std::optional<double> level, BatteryState state) {
    bool levelChanged, stateChanged, monitoring;
    {
        std::lock_guard lock(mutex_);
        settleLocked();
        if (level) {
            level_ = std::clamp(*level, 0.0, 1.0);
            spent_ = 0;
        } else if (state != state_) {
            // Charging goes on from the gauge's reading: what was used of its last percent is
            // too little to show.
            spent_ = 0;
        }
        // Compared with the last announced percent, not with the level before this call: a getter
        // may already have settled level_ lower, and that drop still has to be posted.
        levelChanged = percentOf(level_) != announced_;
        announced_ = percentOf(level_);
        stateChanged = state != state_;
        state_ = state;
        monitoring = !users_.empty();
        scheduleStepLocked();
    }
    // announced_ has been updated even so, so a user who starts monitoring later is not told of
    // earlier changes.
    if (!monitoring) return;
    if (levelChanged) post(kBatteryLevelDidChangeNotification);
    if (stateChanged) post(kBatteryStateDidChangeNotification);
}

void Battery::scheduleStepLocked() {
    stepTimer_.reset();
    if (state_ == BatteryState::Unplugged) {
        // Draining is read off the clock whenever the level is asked for; the step to the next
        // lower percent is a timer only while someone watches for its notification.
        if (users_.empty() || drain_ <= 0 || level_ <= 0) return;
        // From 0.876 with 0.004 spent, 0.002 is left before 0.87; at a drain of 0.0001 per second
        // the timer fires after 20 seconds. Its change call settles the step and schedules the one
        // after.
        const double left = std::max(0.0, level_ - std::max(0.0, stepBelow(level_)) - spent_);
        stepTimer_ = os::Timer::once(
            left / drain_, [this](os::Timer&) { change(std::nullopt, BatteryState::Unplugged); });
        return;
    }
    const double rate = rateLocked();
    if (state_ != BatteryState::Charging || rate <= 0) return;
    if (level_ >= 1.0) return;
    double next = std::min(1.0, (percentOf(level_) + 1) / 100.0);
    // The step that crosses into the slower part of the curve ends there.
    if (level_ < taperFrom_ && next > taperFrom_) next = taperFrom_;
    // From 0.87 with the taper at 0.875 and a rate of 0.001, the first step takes 5 seconds. The
    // next, to 0.88, runs at half the rate and takes 10. The stop at 0.875 still reads 87 percent,
    // so it posts no level change.
    double delay = (next - level_) / rate;
    stepTimer_ = os::Timer::once(delay, [this, next](os::Timer&) {
        change(next, next >= 1.0 ? BatteryState::Full : BatteryState::Charging);
    });
}

void Battery::post(const char* notification) {
    // The device, not this object, is the sender, so observers that filter by sender must use the
    // device's address.
    const void* sender = &device_;
    std::string name = notification;
    os::runOnMain([name, sender] { os::NotificationCenter::defaultCenter().post(name, sender); });
}

}  // namespace hw
