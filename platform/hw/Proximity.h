#pragma once
// The proximity sensor. Monitoring switches on only on a device that has the sensor; the state
// reads "far" while monitoring is off, and changes are posted on main while it is on. A broken or
// dead sensor never reports "near"; a stuck one keeps the state it had when the device loaded.
#include <mutex>

#include "hw/Profile.h"
#include "hw/Timeline.h"

namespace hw {

class Device;

inline constexpr const char* kProximityStateDidChangeNotification =
    "UIDeviceProximityStateDidChangeNotification";

class Proximity {
  public:
    explicit Proximity(Device& device);
    void load(const Profile& profile);

    void setMonitoringEnabled(bool enabled);
    bool isMonitoringEnabled() const;
    bool state() const;  // true: something is near the sensor

    // The device side.
    void setNear(bool near);

  private:
    bool effectiveLocked() const;
    Device& device_;
    mutable std::mutex mutex_;
    bool monitoring_ = false;
    bool near_ = false;
    bool loadedNear_ = false;
    Timeline timeline_;
};

}  // namespace hw
