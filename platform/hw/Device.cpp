/*
 * Holds the state of the modelled hardware: which parts exist, which are broken, what faults they
 * have, and the identity an app reads. Loading parses a profile first and hands it to apply, which
 * replaces the state under mutex_, sets the process-wide locale, clock and network if asked, then
 * reloads the services. Changing a single part is shorter: edit under the lock, raise the
 * revision, release, then tell the network and the battery. The network side asks back through
 * partWorks and fault, which lock mutex_ themselves, so it is called with the lock released.
 */
#include "hw/Device.h"

#include <algorithm>

#include "hw/AudioRoute.h"
#include "hw/Battery.h"
#include "hw/FileProbe.h"
#include "hw/Location.h"
#include "hw/Proximity.h"
#include "hw/ScreenInfo.h"
#include "hw/SystemInfo.h"
#include "hw/Telephony.h"
#include "hw/UrlOpener.h"
#include "net/NetworkLinks.h"
#include "net/Reachability.h"
#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "os/Locale.h"
#include "os/Sandbox.h"

namespace hw {

namespace {

// The stand-in when even the bundle's default profile cannot be read.
os::Value minimalProfile() {
    // Goes through the same parser as a profile file, so it has to keep to the same keys and value
    // types.
    return {
        {"modelIdentifier", "iPhone16,1"},
        {"boardName", "KV161AP"},
        {"deviceName", "iPhone"},
        {"systemVersion", "17.5.1"},
        {"systemBuild", "21F90"},
        {"kernel", {{"release", "23.5.0"}}},
        {"idiom", "phone"},
        {"screen",
         {{"bounds", {393, 852}},
          {"scale", 3},
          {"nativeBounds", {1179, 2556}},
          {"nativeScale", 3},
          {"safeAreaInsets", {{"top", 59}, {"left", 0}, {"bottom", 34}, {"right", 0}}},
          {"statusBarHeight", 54}}},
        {"storage", {{"capacity", 127989493760ULL}, {"free", 60000000000ULL}}},
        {"memory", {{"physical", 7971733504ULL}}},
        {"cpu", {{"type", 16777228}, {"subtype", 2}, {"physicalCores", 6}}},
        {"network", {{"interfaces", os::Value::array()}}},
        {"audio", {{"outputs", {{{"type", "Speaker"}}}}}},
        {"battery", {{"level", 1.0}}},
        {"languages", {"en-US"}},
        {"locale", "en_US"},
        {"timeZone", "UTC"},
        {"deviceIdentifier", ""},
        {"components",
         {"display", "touch", "speaker", "receiver", "battery", "wifi", "cellular", "gps"}},
    };
}

// A missing file and a ProfileError both lead to the built-in profile; other exceptions pass
// through. The last parse stands outside the try, so a mistake in minimalProfile reaches the
// constructor or reset.
Profile defaultProfile() {
    if (auto path = os::Sandbox::shared().resourcePath(std::string("devices/") +
                                                       Device::kDefaultProfile + ".json")) {
        try {
            return Profile::parseFile(path->string(), Device::kDefaultProfile);
        } catch (const ProfileError&) {
        }
    }
    return Profile::parse(minimalProfile(), "minimal");
}

// Keeps a name to a single file directly in devices/: a slash is not among the allowed characters,
// and ".." is refused wherever it stands. "phone-15.1" passes, "a..b" and the empty name do not.
bool safeName(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return name.find("..") == std::string::npos;
}

}  // namespace

Device& Device::current() {
    return os::shared<Device>();
}

// The services receive a reference to a device that is still being built, so their constructors
// cannot count on its state; they get their data from load, which apply calls once all of them
// exist.
Device::Device()
    : system_(std::make_unique<SystemInfo>(*this)),
      battery_(std::make_unique<Battery>(*this)),
      proximity_(std::make_unique<Proximity>(*this)),
      screen_(std::make_unique<ScreenInfo>(*this)),
      audio_(std::make_unique<AudioRoute>(*this)),
      telephony_(std::make_unique<Telephony>(*this)),
      location_(std::make_unique<LocationService>(*this)),
      urls_(std::make_unique<UrlOpener>(*this)),
      files_(std::make_unique<FileProbe>(*this)) {
    // Until a profile is loaded on purpose, the device is the default model; the system's locale,
    // clock and network are left as they are.
    apply(defaultProfile(), false);
}

Device::~Device() {
    // The path filter captures `this`, so it has to go before the device does. The body runs
    // before the members are destroyed, so a filter call up to this point still finds the mutex
    // and the parts whole.
    if (filtersPaths_)
        if (auto* reachability = os::EnvironmentSlot<net::Reachability>::madeIfAny())
            reachability->setPathFilter(nullptr);
}

// Turns the network the environment offers into the one this device can use. With Wi-Fi dead and
// cellular working, a wanted Wi-Fi path becomes WWAN; the reverse does not happen, so a wanted
// WWAN path with dead cellular is not reachable. It locks mutex_ through partWorks and must not be
// called with it held.
net::NetworkStatus Device::pathOf(net::NetworkStatus wanted) const {
    const bool wifi = partWorks(Component::WiFi);
    const bool cellular = partWorks(Component::Cellular);
    switch (wanted) {
        case net::NetworkStatus::ReachableViaWiFi:
            // Without Wi-Fi the phone falls back on its data connection, if it has one.
            if (wifi) return wanted;
            return cellular ? net::NetworkStatus::ReachableViaWWAN
                            : net::NetworkStatus::NotReachable;
        case net::NetworkStatus::ReachableViaWWAN:
            return cellular ? wanted : net::NetworkStatus::NotReachable;
        default:
            return wanted;
    }
}

void Device::load(const std::string& name) {
    std::string file = name;
    // "phone.json" is cut to "phone" so both spellings work. The name check comes afterwards and
    // so judges the bare name, including its limit of 100 characters.
    if (file.size() > 5 && file.compare(file.size() - 5, 5, ".json") == 0)
        file.resize(file.size() - 5);
    if (!safeName(file)) throw ProfileError("", "'" + name + "' is not a profile name");
    auto path = os::Sandbox::shared().resourcePath("devices/" + file + ".json");
    if (!path) throw ProfileError("", "no device profile named '" + file + "'");
    // Parsing finishes before apply starts, so a profile that throws leaves the device as it was.
    apply(Profile::parseFile(path->string(), file), true);
}

void Device::loadFile(const std::filesystem::path& path) {
    apply(Profile::parseFile(path.string(), path.stem().string()), true);
}

void Device::loadProfile(const os::Value& json, const std::string& name) {
    apply(Profile::parse(json, name), true);
}

void Device::reset() {
    apply(defaultProfile(), true);
}

void Device::apply(Profile profile, bool environment) {
    {
        std::lock_guard lock(mutex_);
        profile_ = profile;
        // These are working copies: breakComponent, setFault, setName and the like change them,
        // while profile_ stays as it was loaded.
        components_ = profile.components;
        broken_ = profile.broken;
        faults_ = profile.faults;
        // Raised while the lock is held, so a reader that sees the new number and then takes the
        // lock finds the new parts and faults, not the old ones.
        faultsRevision_.fetch_add(1, std::memory_order_acq_rel);
        name_ = profile.deviceName;
        systemVersion_ = profile.systemVersion;
        identifier_ = profile.deviceIdentifier;
    }
    if (environment) {
        os::Locale::current().setPreferredLanguages(profile.languages);
        os::Locale::current().setIdentifier(profile.locale);
        os::Clock::shared().setTimeZone(profile.timeZone);
        auto& reachability = net::Reachability::shared();
        reachability.reset();
        // The filter is in place before the profile's status is set, so that status already meets
        // this device's radios. The parts were stored above, which is what pathOf looks at.
        reachability.setPathFilter([this](net::NetworkStatus wanted) { return pathOf(wanted); });
        // From now on this device answers for the filter: radiosChanged and the destructor leave
        // reachability alone until this is set.
        filtersPaths_ = true;
        // An unrecognised starting status counts as Wi-Fi, whereas an unrecognised one in the
        // timeline below counts as not reachable.
        reachability.setStatus(net::statusFromName(profile.network.reachability)
                                   .value_or(net::NetworkStatus::ReachableViaWiFi));
        std::vector<net::Reachability::Change> changes;
        for (const auto& [at, status] : profile.network.timeline) {
            changes.push_back(
                {at, net::statusFromName(status).value_or(net::NetworkStatus::NotReachable)});
        }
        reachability.setTimeline(changes);
        applyLinks();
    }
    // The services are loaded after the device's own state is stored and mutex_ released, so one
    // that asks the device during load gets the new profile's answers.
    system_->load(profile);
    battery_->load(profile);
    proximity_->load(profile);
    screen_->load(profile);
    audio_->load(profile);
    telephony_->load(profile);
    location_->load(profile);
    urls_->load(profile);
    files_->load(profile);
    if (environment) files_->createRootFiles(profile);
    // The services kept by type have their own mutex, held here through all their loads.
    std::lock_guard lock(servicesMutex_);
    for (auto& [type, service] : services_) service->load(profile);
}

Profile Device::profile() const {
    std::lock_guard lock(mutex_);
    return profile_;
}

std::string Device::profileName() const {
    std::lock_guard lock(mutex_);
    return profile_.name;
}

std::string Device::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void Device::setName(const std::string& name) {
    std::lock_guard lock(mutex_);
    name_ = name;
}

std::string Device::model() const {
    std::lock_guard lock(mutex_);
    const std::string& id = profile_.modelIdentifier;
    // rfind with position 0 tests only the start of the text: "iPad13,4" gives "iPad". Anything
    // that matches neither prefix, an empty identifier included, is an iPhone.
    if (id.rfind("iPad", 0) == 0) return "iPad";
    if (id.rfind("iPod", 0) == 0) return "iPod touch";
    return "iPhone";
}

std::string Device::modelIdentifier() const {
    std::lock_guard lock(mutex_);
    return profile_.modelIdentifier;
}

std::string Device::systemName() const {
    std::lock_guard lock(mutex_);
    return profile_.systemName;
}

std::string Device::systemVersion() const {
    std::lock_guard lock(mutex_);
    return systemVersion_;
}

std::string Device::operatingSystemVersionString() const {
    std::lock_guard lock(mutex_);
    // The build comes from the profile but the version may have been changed by setSystemVersion.
    // With 17.5.1 and 21F90 the result is "Version 17.5.1 (Build 21F90)".
    if (profile_.systemBuild.empty()) return "Version " + systemVersion_;
    return "Version " + systemVersion_ + " (Build " + profile_.systemBuild + ")";
}

void Device::setSystemVersion(const std::string& version) {
    std::lock_guard lock(mutex_);
    systemVersion_ = version;
}

Idiom Device::userInterfaceIdiom() const {
    std::lock_guard lock(mutex_);
    return profile_.idiom;
}

InterfaceStyle Device::interfaceStyle() const {
    std::lock_guard lock(mutex_);
    return profile_.interfaceStyle;
}

std::string Device::identifier() const {
    std::lock_guard lock(mutex_);
    return identifier_;
}

void Device::setIdentifier(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    identifier_ = identifier;
}

bool Device::hasComponent(Component component) const {
    std::lock_guard lock(mutex_);
    // A broken part still counts as present; partWorks is the test for one that can be used.
    return components_.count(component) > 0;
}

bool Device::isBroken(Component component) const {
    std::lock_guard lock(mutex_);
    return broken_.count(component) > 0;
}

void Device::breakComponent(Component component) {
    {
        std::lock_guard lock(mutex_);
        // A part the device does not have cannot be broken, so the call then changes no part,
        // though the revision still goes up.
        if (components_.count(component)) broken_.insert(component);
        faultsRevision_.fetch_add(1, std::memory_order_acq_rel);
    }
    radiosChanged();
    battery_->powerDrawChanged();
}

void Device::repairComponent(Component component) {
    {
        std::lock_guard lock(mutex_);
        // Undoes breakComponent only. A part whose own fault says dead stays dead until clearFault
        // or setFault changes that.
        broken_.erase(component);
        faultsRevision_.fetch_add(1, std::memory_order_acq_rel);
    }
    radiosChanged();
    battery_->powerDrawChanged();
}

void Device::radiosChanged() {
    // A device that never set up the environment leaves the network as it is. Otherwise
    // reachability is refreshed for radios that came or went, and the links are set again because
    // a fault can slow them.
    if (filtersPaths_) {
        if (auto* reachability = os::EnvironmentSlot<net::Reachability>::madeIfAny())
            reachability->refresh();
        applyLinks();
    }
}

void Device::applyLinks() {
    if (!os::EnvironmentSlot<net::NetworkLinks>::exists()) return;
    auto spec = [this](const Profile::Link& link, Component radio) {
        double kbps = link.bandwidthKBps;
        const double slow = fault(componentName(radio)).bandwidthKBps;
        // A bandwidth of 0 or less sets no limit. A link of 5000 with a fault of 300 gives 300,
        // and so does an unlimited link; a fault of 0 leaves the link's own figure. The 300 then
        // becomes 307200, and a latency of 50 ms becomes 0.05 s.
        if (slow > 0) kbps = kbps > 0 ? std::min(kbps, slow) : slow;
        return net::LinkSpec{kbps * 1024.0, link.latencyMs / 1000.0};
    };
    Profile::Network network;
    {
        // The network is copied out and the lock released before `spec` runs, since `spec` calls
        // fault, which takes the same mutex.
        std::lock_guard lock(mutex_);
        network = profile_.network;
    }
    auto& links = net::NetworkLinks::shared();
    links.setLink(net::NetworkStatus::ReachableViaWiFi, spec(network.wifi, Component::WiFi));
    links.setLink(net::NetworkStatus::ReachableViaWWAN,
                  spec(network.cellular, Component::Cellular));
}

void Device::setComponentPresent(Component component, bool present) {
    {
        std::lock_guard lock(mutex_);
        if (present) {
            components_.insert(component);
        } else {
            components_.erase(component);
            // Removing a part also forgets that it was broken, so it is not broken when put back.
            // Its entry in faults_ stays and applies again.
            broken_.erase(component);
        }
        faultsRevision_.fetch_add(1, std::memory_order_acq_rel);
    }
    radiosChanged();
    battery_->powerDrawChanged();
}

bool Device::partWorks(Component component) const {
    // Both tests are needed: fault does not look at presence and can report an absent part as not
    // dead.
    return hasComponent(component) && !fault(componentName(component)).dead;
}

Fault Device::fault(std::string_view part) const {
    std::lock_guard lock(mutex_);
    // Works on a copy, so marking a broken part dead leaves faults_ untouched and repairComponent
    // can bring the old fault back. A broken speaker with a gain of -6 reads dead with the gain
    // still at -6. A part name outside the component table, such as "charger", gets just its
    // stored fault.
    Fault f = faults_.of(part);
    if (auto component = componentFromName(part); component && broken_.count(*component))
        f.dead = true;
    return f;
}

void Device::setFault(const std::string& part, const Fault& fault) {
    {
        std::lock_guard lock(mutex_);
        faults_.set(part, fault);
        faultsRevision_.fetch_add(1, std::memory_order_acq_rel);
    }
    // A fault can kill or slow a radio, and one on "charger" or "battery" changes how the battery
    // fills, so both sides are told, whichever part it was.
    radiosChanged();
    battery_->powerDrawChanged();
}

void Device::clearFault(const std::string& part) {
    {
        std::lock_guard lock(mutex_);
        faults_.clear(part);
        faultsRevision_.fetch_add(1, std::memory_order_acq_rel);
    }
    radiosChanged();
    battery_->powerDrawChanged();
}

// apply reloads the services and does not replace them, so a reference handed out here stays valid
// across profiles, for as long as the device lives.
SystemInfo& Device::system() {
    return *system_;
}
Battery& Device::battery() {
    return *battery_;
}
Proximity& Device::proximity() {
    return *proximity_;
}
ScreenInfo& Device::screen() {
    return *screen_;
}
AudioRoute& Device::audio() {
    return *audio_;
}
Telephony& Device::telephony() {
    return *telephony_;
}
LocationService& Device::location() {
    return *location_;
}
UrlOpener& Device::urls() {
    return *urls_;
}
FileProbe& Device::files() {
    return *files_;
}

}  // namespace hw
