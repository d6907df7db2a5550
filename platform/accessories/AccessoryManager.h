#pragma once
// The external accessories connected to the device (the profile's `accessories`, or connected and
// disconnected by a test), each with its protocols and identity. Connections and disconnections
// are posted on main.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "hw/Device.h"

namespace accessories {

inline constexpr const char* kAccessoryDidConnectNotification = "EAAccessoryDidConnectNotification";
inline constexpr const char* kAccessoryDidDisconnectNotification =
    "EAAccessoryDidDisconnectNotification";

struct Accessory {
    uint64_t connectionID = 0;
    std::string name, manufacturer, modelNumber, serialNumber, firmwareRevision, hardwareRevision,
        dockType;
    std::vector<std::string> protocolStrings;
};

class AccessoryManager : public hw::DeviceService {
  public:
    explicit AccessoryManager(hw::Device& device);
    void load(const hw::Profile& profile) override;

    static AccessoryManager& sharedAccessoryManager();

    std::vector<Accessory> connectedAccessories() const;
    // Returns the accessory's connection id.
    uint64_t connect(const hw::AccessorySpec& spec);
    bool disconnect(uint64_t connectionID);

  private:
    void post(const char* notification, uint64_t connectionID);

    mutable std::mutex mutex_;
    std::vector<Accessory> connected_;
    uint64_t nextID_ = 1;
};

}  // namespace accessories
