/*
 * Keeps the raw near/far value and reports it through the monitoring switch and the sensor's
 * fault. Scripted changes and direct calls both go through setNear, which posts a notification
 * only when the reported state changes. One mutex guards the flags.
 */
#include "hw/Proximity.h"

#include "hw/Device.h"
#include "os/NotificationCenter.h"
#include "os/Queue.h"

namespace hw {

Proximity::Proximity(Device& device) : device_(device) {}

void Proximity::load(const Profile& profile) {
    timeline_.cancel();
    {
        std::lock_guard lock(mutex_);
        monitoring_ = false;
        near_ = loadedNear_ = profile.proximity.near;
    }
    for (const Change& change : profile.proximity.timeline) {
        bool near = change.values.value("near", false);
        timeline_.add(change.at, [this, near] { setNear(near); });
    }
}

// The caller must hold mutex_. A stuck sensor ignores near_: loaded far, it stays far after
// setNear(true), so nothing is posted.
bool Proximity::effectiveLocked() const {
    const Fault fault = device_.fault("proximity");
    if (!monitoring_ || fault.dead) return false;
    return fault.stuck ? loadedNear_ : near_;
}

void Proximity::setMonitoringEnabled(bool enabled) {
    bool has = device_.hasComponent(Component::Proximity);
    std::lock_guard lock(mutex_);
    monitoring_ = enabled && has;
}

bool Proximity::isMonitoringEnabled() const {
    std::lock_guard lock(mutex_);
    return monitoring_;
}

bool Proximity::state() const {
    std::lock_guard lock(mutex_);
    return effectiveLocked();
}

void Proximity::setNear(bool near) {
    bool before, after;
    {
        std::lock_guard lock(mutex_);
        before = effectiveLocked();
        near_ = near;
        after = effectiveLocked();
    }
    // With monitoring off both values are false, so near_ changes silently. Posting happens
    // outside the lock because an observer may call state(), which takes mutex_.
    if (before == after) return;
    const void* sender = &device_;
    os::runOnMain([sender] {
        os::NotificationCenter::defaultCenter().post(kProximityStateDidChangeNotification, sender);
    });
}

}  // namespace hw
