#pragma once
// The simulated device: one shared instance that holds the loaded profile and the services that
// read it. Tests load a profile (or change any fact through a service) at any time.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <typeindex>

#include "hw/Component.h"
#include "hw/Faults.h"
#include "hw/Profile.h"

namespace net {
enum class NetworkStatus;
}

namespace hw {

class SystemInfo;
class Battery;
class Proximity;
class ScreenInfo;
class AudioRoute;
class Telephony;
class LocationService;
class UrlOpener;
class FileProbe;
class Device;

// A service that later parts plug in (motion, cameras, ...): created on first use through
// Device::service<T>() and told of every profile loaded afterwards.
class DeviceService {
  public:
    virtual ~DeviceService() = default;
    virtual void load(const Profile& profile) = 0;
};

class Device {
  public:
    // The profile loaded when nothing else was: "iphone-15-pro".
    static constexpr const char* kDefaultProfile = "iphone-15-pro";

    static Device& current();

    Device();  // made by the environment

    // Loads resources/devices/<name>.json from the bundle. Throws ProfileError (naming the field)
    // and keeps the current profile when the file is missing or bad. Loading also makes the
    // profile's languages, locale and time zone the system's, sets the network status and creates
    // the profile's files in the device's root folder.
    void load(const std::string& name);
    void loadFile(const std::filesystem::path& path);
    void loadProfile(const os::Value& json, const std::string& name = "custom");
    // Back to the default profile.
    void reset();

    Profile profile() const;
    std::string profileName() const;

    // Identity.
    std::string name() const;  // the user's name for the device
    void setName(const std::string& name);
    std::string model() const;  // "iPhone", "iPad" or "iPod touch"
    std::string modelIdentifier() const;
    std::string systemName() const;
    std::string systemVersion() const;
    void setSystemVersion(const std::string& version);
    // The process's text of the system: "Version 17.5.1 (Build 21F90)".
    std::string operatingSystemVersionString() const;
    Idiom userInterfaceIdiom() const;
    InterfaceStyle interfaceStyle() const;
    std::string identifier() const;  // the stable device identifier
    void setIdentifier(const std::string& identifier);

    // Hardware parts.
    bool hasComponent(Component component) const;
    bool isBroken(Component component) const;
    bool isWorking(Component component) const {
        return hasComponent(component) && !isBroken(component);
    }
    void breakComponent(Component component);
    void repairComponent(Component component);
    void setComponentPresent(Component component, bool present);
    // Present, not broken and not dead by its fault.
    bool partWorks(Component component) const;
    // How a part is worn (the profile's `faults`, scriptable); a broken component is dead.
    Fault fault(std::string_view part) const;
    void setFault(const std::string& part, const Fault& fault);
    void clearFault(const std::string& part);
    // Changes whenever what fault() answers may change (faults, broken parts, a new profile): a
    // part that asks for its fault at every block keeps the answer while this stays the same.
    uint64_t faultsRevision() const { return faultsRevision_.load(std::memory_order_acquire); }

    SystemInfo& system();
    Battery& battery();
    Proximity& proximity();
    ScreenInfo& screen();
    AudioRoute& audio();
    Telephony& telephony();
    LocationService& location();
    UrlOpener& urls();
    FileProbe& files();

    template <typename T>
    T& service() {
        std::lock_guard lock(servicesMutex_);
        auto it = services_.find(typeid(T));
        if (it == services_.end()) {
            auto created = std::make_unique<T>(*this);
            created->load(profile());
            it = services_.emplace(typeid(T), std::move(created)).first;
        }
        return static_cast<T&>(*it->second);
    }

    ~Device();

  private:
    void apply(Profile profile, bool environment);
    // The network path the device can give for the one its profile or a test asks for.
    net::NetworkStatus pathOf(net::NetworkStatus wanted) const;
    void radiosChanged();
    // Gives the transport each link's speed: the profile's, or less where a radio is slow.
    void applyLinks();

    mutable std::mutex mutex_;
    Profile profile_;
    std::set<Component> components_;
    std::set<Component> broken_;
    Faults faults_;
    std::atomic<uint64_t> faultsRevision_{0};
    std::string name_;
    std::string systemVersion_;
    std::string identifier_;

    std::unique_ptr<SystemInfo> system_;
    std::unique_ptr<Battery> battery_;
    std::unique_ptr<Proximity> proximity_;
    std::unique_ptr<ScreenInfo> screen_;
    std::unique_ptr<AudioRoute> audio_;
    std::unique_ptr<Telephony> telephony_;
    std::unique_ptr<LocationService> location_;
    std::unique_ptr<UrlOpener> urls_;
    std::unique_ptr<FileProbe> files_;

    std::atomic<bool> filtersPaths_{false};  // installed the reachability's path filter
    std::recursive_mutex servicesMutex_;
    std::map<std::type_index, std::unique_ptr<DeviceService>> services_;
};

}  // namespace hw
