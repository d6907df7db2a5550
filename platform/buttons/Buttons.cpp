/*
 * Decides what a press leads to by asking the device whether the button's component is there and
 * free of faults, then logs the press and returns the action for the caller to carry out. Of the
 * actions, only the volume step is applied here, on the audio route. The silent switch takes its
 * own path: a new position is stored first and then passed on to MuteSwitchDetector. The mutex
 * guards the press log and the switch position, and it is released before the route or the
 * detector is called.
 */
#include "buttons/Buttons.h"

#include "buttons/MuteSwitchDetector.h"
#include "hw/AudioRoute.h"
#include "os/Clock.h"

namespace buttons {

namespace {

hw::Component componentOf(Button button) {
    switch (button) {
        case Button::VolumeUp:
        case Button::VolumeDown:
            return hw::Component::VolumeButtons;
        case Button::Side:
            return hw::Component::SleepButton;
        case Button::Home:
            break;
    }
    return hw::Component::HomeButton;
}

}  // namespace

Buttons::Buttons(hw::Device& device) : device_(device) {}

void Buttons::load(const hw::Profile& profile) {
    // Changes scheduled from the previous profile go first, so that they do not land on the state
    // set below.
    timeline_.cancel();
    {
        std::lock_guard lock(mutex_);
        silent_ = profile.buttons.silent;
        presses_.clear();
    }
    for (const hw::Change& change : profile.buttons.timeline) {
        bool silent = change.values.value("silent", false);
        timeline_.add(change.at, [this, silent] { setSilent(silent); });
    }
}

bool Buttons::has(Button button) const {
    return device_.hasComponent(componentOf(button));
}

namespace {

// A dead button does nothing; a stuck one stays down, so a press makes no new click either.
bool pressesFail(const hw::Fault& fault) {
    return fault.dead || fault.stuck;
}

}  // namespace

bool Buttons::works(Button button) const {
    if (button == Button::Home && !has(button)) return true;  // the home gesture
    if (!device_.isWorking(componentOf(button))) return false;
    // Both volume buttons share one component, whose fault silences the pair; the part faults
    // below then single out one of them.
    if (pressesFail(device_.fault(hw::componentName(componentOf(button))))) return false;
    if (button == Button::VolumeUp) return !pressesFail(device_.fault(hw::kPartVolumeUpButton));
    if (button == Button::VolumeDown) return !pressesFail(device_.fault(hw::kPartVolumeDownButton));
    return true;
}

SystemAction Buttons::act(Button button) {
    const bool ok = works(button);
    {
        std::lock_guard lock(mutex_);
        // A press that failed is logged as well, with `registered` false.
        presses_.push_back({os::Clock::shared().now(), button, ok});
    }
    if (!ok) return SystemAction::None;
    switch (button) {
        case Button::VolumeUp:
        case Button::VolumeDown: {
            hw::AudioRoute& route = device_.audio();
            const float step = button == Button::VolumeUp ? kVolumeStep : -kVolumeStep;
            // From 0.5, a step up asks the route for 0.5625 and a step down for 0.4375.
            route.setOutputVolume(route.outputVolume() + step);
            return SystemAction::Volume;
        }
        case Button::Side:
            return SystemAction::Lock;
        case Button::Home:
            break;
    }
    return SystemAction::Home;
}

SystemAction Buttons::press(Button button) {
    return act(button);
}

SystemAction Buttons::pressTogether(Button first, Button second) {
    const Button pairWith = has(Button::Home) ? Button::Home : Button::VolumeUp;
    const bool pair = (first == Button::Side && second == pairWith) ||
                      (second == Button::Side && first == pairWith);
    // The pair bypasses act(), so a screenshot neither locks the device nor moves the volume. Both
    // presses are logged with one time.
    if (pair && works(first) && works(second)) {
        std::lock_guard lock(mutex_);
        const double now = os::Clock::shared().now();
        presses_.push_back({now, first, true});
        presses_.push_back({now, second, true});
        return SystemAction::Screenshot;
    }
    // Otherwise each button does what it does alone; going home or locking wins.
    SystemAction a = act(first);
    SystemAction b = act(second);
    // The enum's order ranks the results: Side with VolumeDown returns Lock (2) over Volume (1),
    // though the volume has stepped too.
    return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

SystemAction Buttons::pressScreenshotButtons() {
    return pressTogether(Button::Side, has(Button::Home) ? Button::Home : Button::VolumeUp);
}

bool Buttons::isSilent() const {
    std::lock_guard lock(mutex_);
    return silent_;
}

void Buttons::setSilent(bool silent) {
    // A stuck switch does not move.
    if (device_.fault("muteSwitch").stuck) return;
    {
        std::lock_guard lock(mutex_);
        // Only a real change of position goes on to the detector.
        if (silent_ == silent) return;
        silent_ = silent;
    }
    if (!device_.isWorking(hw::Component::MuteSwitch) || device_.fault("muteSwitch").dead) return;
    device_.service<MuteSwitchDetector>().switched(silent);
}

std::vector<Buttons::Press> Buttons::presses() const {
    std::lock_guard lock(mutex_);
    return presses_;
}

}  // namespace buttons
