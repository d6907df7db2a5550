/*
 * Simulates a Bluetooth radio and the managers listening to it. The radio keeps weak references to
 * managers, schedules state reports and discoveries on its timeline, and passes them to the
 * managers, which forward them to their delegates on the delegate's queue. Every scan carries a
 * number that travels with its discoveries, so results still in flight after a stop or a new scan
 * are recognised and dropped. Radio and manager each have their own mutex, and delegates are
 * called with neither held.
 */
#include "radios/Bluetooth.h"

#include <algorithm>

namespace radios {

namespace {

constexpr double kFaintestHeard = -100;  // dBm

bool offersAny(const hw::Profile::BluetoothPeripheral& peripheral,
               const std::vector<std::string>& services) {
    // An empty filter accepts every peripheral; otherwise one shared service is enough. The text
    // is compared exactly, so "180D" does not match "180d".
    if (services.empty()) return true;
    return std::any_of(services.begin(), services.end(), [&](const std::string& s) {
        return std::find(peripheral.services.begin(), peripheral.services.end(), s) !=
               peripheral.services.end();
    });
}

}  // namespace

// ---- CentralManager ----

std::shared_ptr<CentralManager> CentralManager::create(
    std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<os::Queue> queue,
    const os::Value& options) {
    // The manager has to be owned by a shared_ptr, because reports and scans rely on
    // weak_from_this and shared_from_this.
    auto manager = std::make_shared<CentralManager>(Key{}, std::move(delegate),
                                                    DelegateQueue(std::move(queue)));
    bool showPowerAlert = true;
    if (options.is_object()) {
        auto it = options.find(kCentralManagerOptionShowPowerAlertKey);
        if (it != options.end()) showPowerAlert = os::boolValue(*it);
    }
    // The radio stores a weak reference, so the caller must keep the returned pointer or the
    // manager disappears before its first report.
    BluetoothRadio::current().add(manager, showPowerAlert);
    return manager;
}

CentralManager::CentralManager(Key, std::weak_ptr<CentralManagerDelegate> delegate,
                               DelegateQueue queue)
    : queue_(std::move(queue)), delegate_(std::move(delegate)) {}

ManagerState CentralManager::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void CentralManager::setDelegate(std::weak_ptr<CentralManagerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void CentralManager::scanForPeripheralsWithServices(const std::vector<std::string>& services,
                                                    const os::Value&) {
    uint64_t scan;
    {
        std::lock_guard lock(mutex_);
        scanning_ = true;
        // If scan 4 is running, a restart makes this 5 and discoveries tagged 4 no longer match.
        // Clearing heard_ lets the new scan report the same peripherals again.
        scan = ++scan_;
        services_ = services;
        heard_.clear();
    }
    BluetoothRadio::current().startScan(shared_from_this(), scan);
}

void CentralManager::stopScan() {
    std::lock_guard lock(mutex_);
    scanning_ = false;
    ++scan_;
}

bool CentralManager::isScanning() const {
    std::lock_guard lock(mutex_);
    return scanning_;
}

void CentralManager::report(ManagerState state) {
    // The weak capture keeps a queued report from extending the manager's life.
    queue_.async([weak = weak_from_this(), state] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<CentralManagerDelegate> delegate;
        {
            std::lock_guard lock(self->mutex_);
            // Stored on the delegate's queue, just before the callback, so state() changes
            // together with what the delegate is told.
            self->state_ = state;
            delegate = self->delegate_.lock();
        }
        // Called without the lock, so the delegate may read state() or start a scan from inside
        // the callback.
        if (delegate) delegate->centralManagerDidUpdateState(*self);
    });
}

// Checks the scan twice: here before queuing, and again on the delegate's queue, since a stop can
// fall between the two.
void CentralManager::discovered(const hw::Profile::BluetoothPeripheral& peripheral, double rssi,
                                uint64_t scan) {
    {
        std::lock_guard lock(mutex_);
        if (!scanning_ || scan_ != scan || !offersAny(peripheral, services_)) return;
        // insert reports false for an identifier already in the set, which drops repeats within
        // one scan. The filter runs first, so a peripheral that fails it is not marked as heard.
        if (!heard_.insert(peripheral.identifier).second) return;
    }
    os::Value advertisement = {{kAdvertisementDataIsConnectable, true}};
    // Name and services are left out when empty, so a delegate must test for these keys.
    if (!peripheral.name.empty()) advertisement[kAdvertisementDataLocalNameKey] = peripheral.name;
    if (!peripheral.services.empty())
        advertisement[kAdvertisementDataServiceUUIDsKey] = peripheral.services;
    queue_.async([weak = weak_from_this(),
                  found = Peripheral{peripheral.identifier, peripheral.name}, advertisement, rssi,
                  scan] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<CentralManagerDelegate> delegate;
        {
            std::lock_guard lock(self->mutex_);
            if (!self->scanning_ || self->scan_ != scan) return;  // stopped meanwhile
            delegate = self->delegate_.lock();
        }
        if (delegate)
            delegate->centralManager_didDiscoverPeripheral_advertisementData_RSSI(
                *self, found, advertisement, rssi);
    });
}

void CentralManager::radioStopped() {
    std::lock_guard lock(mutex_);
    scanning_ = false;
    // Clearing scanning_ alone would not do: a scan started soon afterwards would let the old
    // scan's pending discoveries through.
    ++scan_;
}

// ---- BluetoothRadio ----

BluetoothRadio& BluetoothRadio::current() {
    return hw::Device::current().service<BluetoothRadio>();
}

BluetoothRadio::BluetoothRadio(hw::Device& device) : device_(device) {}

BluetoothRadio::~BluetoothRadio() {
    timeline_.cancel();
}

void BluetoothRadio::load(const hw::Profile& profile) {
    timeline_.cancel();
    {
        std::lock_guard lock(mutex_);
        poweredOn_ = profile.bluetooth.poweredOn;
        peripherals_ = profile.bluetooth.peripherals;
        powerAlerts_ = 0;
    }
    // managers() and state() lock mutex_ themselves, so this part must stay outside the block
    // above. Managers survive a load; their scans do not.
    for (const auto& manager : managers()) manager->radioStopped();
    broadcast();
}

ManagerState BluetoothRadio::state() const {
    // Missing or dead hardware wins over the switch: the answer is Unsupported even when
    // poweredOn_ is true.
    if (!device_.hasComponent(hw::Component::Bluetooth) || device_.fault("bluetooth").dead)
        return ManagerState::Unsupported;
    std::lock_guard lock(mutex_);
    return poweredOn_ ? ManagerState::PoweredOn : ManagerState::PoweredOff;
}

bool BluetoothRadio::isPoweredOn() const {
    return state() == ManagerState::PoweredOn;
}

void BluetoothRadio::setPoweredOn(bool on) {
    {
        std::lock_guard lock(mutex_);
        // Setting the same position again sends no report.
        if (poweredOn_ == on) return;
        poweredOn_ = on;
    }
    if (!on) {
        // Scans end before the broadcast, so a delegate told PoweredOff already finds isScanning()
        // false. Switching on again does not resume them; the app has to scan anew.
        for (const auto& manager : managers()) manager->radioStopped();
    }
    broadcast();
}

void BluetoothRadio::setPeripherals(std::vector<hw::Profile::BluetoothPeripheral> peripherals) {
    {
        std::lock_guard lock(mutex_);
        peripherals_ = std::move(peripherals);
    }
    for (const auto& manager : managers()) {
        uint64_t scan;
        {
            std::lock_guard lock(manager->mutex_);
            if (!manager->scanning_) continue;
            scan = manager->scan_;
        }
        // Reusing the running scan's number keeps heard_ in force: if A was already reported and
        // the new list is A and B, just B reaches the delegate. The delays count afresh from this
        // call.
        startScan(manager, scan);
    }
}

int BluetoothRadio::powerAlerts() const {
    std::lock_guard lock(mutex_);
    return powerAlerts_;
}

void BluetoothRadio::add(const std::shared_ptr<CentralManager>& manager, bool showPowerAlert) {
    // Read before locking, because state() takes the same non-recursive mutex.
    const ManagerState now = state();
    {
        std::lock_guard lock(mutex_);
        std::erase_if(managers_, [](const auto& weak) { return weak.expired(); });
        managers_.push_back(manager);
        // The alert counts for a radio that is switched off, not for an Unsupported one.
        if (showPowerAlert && now == ManagerState::PoweredOff) ++powerAlerts_;
    }
    timeline_.add(kStateDelay, [this, weak = std::weak_ptr<CentralManager>(manager)] {
        // The state is read when the delay ends, so a manager made just before the switch flips
        // hears the newer position.
        if (auto m = weak.lock()) m->report(state());
    });
}

void BluetoothRadio::startScan(const std::shared_ptr<CentralManager>& manager, uint64_t scan) {
    if (!isPoweredOn()) return;
    const double gainDb = device_.fault("bluetooth").gainDb;
    std::vector<hw::Profile::BluetoothPeripheral> inRange;
    {
        std::lock_guard lock(mutex_);
        inRange = peripherals_;
    }
    for (const auto& peripheral : inRange) {
        const double rssi = peripheral.rssi + gainDb;
        // The limit itself is still heard: -90 with a gain of -10 gives -100 and passes, while a
        // gain of -15 gives -105 and is skipped.
        if (rssi < kFaintestHeard) continue;
        timeline_.add(peripheral.after, [this, weak = std::weak_ptr<CentralManager>(manager),
                                         peripheral, rssi, scan] {
            auto m = weak.lock();
            // Power is checked again because the switch may have changed during the delay;
            // discovered() then checks the scan number.
            if (m && isPoweredOn()) m->discovered(peripheral, rssi, scan);
        });
    }
}

void BluetoothRadio::broadcast() {
    // Read once, so all managers are told the same state in this round.
    const ManagerState now = state();
    for (const auto& manager : managers()) manager->report(now);
}

std::vector<std::shared_ptr<CentralManager>> BluetoothRadio::managers() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<CentralManager>> out;
    for (const auto& weak : managers_) {
        // Locking gives strong references that keep the managers alive while the caller loops over
        // them without holding mutex_.
        if (auto m = weak.lock()) out.push_back(std::move(m));
    }
    return out;
}

}  // namespace radios
