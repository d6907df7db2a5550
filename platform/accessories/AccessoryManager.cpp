/*
 * Keeps a list of accessories under a mutex and announces changes to it. Entries come from a
 * profile through load, which posts nothing, or from connect, and disconnect takes them out by id.
 * Both of those change the list under the lock, release it and then hand a notification to the
 * main thread.
 */
#include "accessories/AccessoryManager.h"

#include <algorithm>

#include "os/NotificationCenter.h"
#include "os/Queue.h"

namespace accessories {

namespace {

Accessory accessoryFrom(const hw::AccessorySpec& spec, uint64_t id) {
    Accessory a;
    a.connectionID = id;
    a.name = spec.name;
    a.manufacturer = spec.manufacturer;
    a.modelNumber = spec.modelNumber;
    a.serialNumber = spec.serialNumber;
    a.firmwareRevision = spec.firmwareRevision;
    a.hardwareRevision = spec.hardwareRevision;
    a.dockType = spec.dockType;
    a.protocolStrings = spec.protocols;
    return a;
}

}  // namespace

AccessoryManager::AccessoryManager(hw::Device&) {}

void AccessoryManager::load(const hw::Profile& profile) {
    std::lock_guard lock(mutex_);
    // The new profile replaces the whole list, but nextID_ runs on, so an id from before the load
    // doesn't come to mean another accessory.
    connected_.clear();
    for (const auto& spec : profile.accessories)
        connected_.push_back(accessoryFrom(spec, nextID_++));
}

AccessoryManager& AccessoryManager::sharedAccessoryManager() {
    return hw::Device::current().service<AccessoryManager>();
}

std::vector<Accessory> AccessoryManager::connectedAccessories() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

uint64_t AccessoryManager::connect(const hw::AccessorySpec& spec) {
    uint64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextID_++;
        connected_.push_back(accessoryFrom(spec, id));
    }
    // Posted after the lock is released, so an observer can call back into the manager without
    // meeting a held mutex.
    post(kAccessoryDidConnectNotification, id);
    return id;
}

bool AccessoryManager::disconnect(uint64_t connectionID) {
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(connected_.begin(), connected_.end(),
                               [&](const Accessory& a) { return a.connectionID == connectionID; });
        // An unknown or already disconnected id returns false and posts nothing.
        if (it == connected_.end()) return false;
        connected_.erase(it);
    }
    post(kAccessoryDidDisconnectNotification, connectionID);
    return true;
}

void AccessoryManager::post(const char* notification, uint64_t connectionID) {
    // The block owns its copy of the text, since it may run after this call has returned.
    std::string name = notification;
    const void* sender = this;
    os::runOnMain([name, sender, connectionID] {
        os::NotificationCenter::defaultCenter().post(name, sender,
                                                     os::Value{{"connectionID", connectionID}});
    });
}

}  // namespace accessories
