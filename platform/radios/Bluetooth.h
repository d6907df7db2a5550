#pragma once
// Bluetooth low energy, central side: the device's radio (BluetoothRadio: the user's power switch,
// the peripherals in range) and the central managers the app creates. A manager tells its delegate
// the radio's state shortly after it is made and at every change, and a scan reports each
// peripheral in range once. A device without Bluetooth reports Unsupported; the "bluetooth" fault
// dead does the same (the system finds no working radio), and gainDb weakens every signal heard
// (below -100 dBm a peripheral is not heard).
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "hw/Device.h"
#include "hw/Timeline.h"
#include "os/Value.h"
#include "radios/DelegateQueue.h"

namespace radios {

enum class ManagerState {
    Unknown = 0,
    Resetting = 1,
    Unsupported = 2,
    Unauthorized = 3,
    PoweredOff = 4,
    PoweredOn = 5,
};

// Creation option: whether the system asks the user to turn Bluetooth on when it is off (a
// boolean, true when missing).
inline constexpr const char* kCentralManagerOptionShowPowerAlertKey =
    "CentralManagerOptionShowPowerAlert";
// Members of the advertisement data a discovery carries.
inline constexpr const char* kAdvertisementDataLocalNameKey = "AdvertisementDataLocalName";
inline constexpr const char* kAdvertisementDataServiceUUIDsKey = "AdvertisementDataServiceUUIDs";
inline constexpr const char* kAdvertisementDataIsConnectable = "AdvertisementDataIsConnectable";

struct Peripheral {
    std::string identifier;  // UUID text
    std::string name;        // empty when it gives none
};

class CentralManager;

class CentralManagerDelegate {
  public:
    virtual ~CentralManagerDelegate() = default;
    virtual void centralManagerDidUpdateState(CentralManager& central) = 0;
    virtual void centralManager_didDiscoverPeripheral_advertisementData_RSSI(
        CentralManager& central, const Peripheral& peripheral, const os::Value& advertisementData,
        double rssi) {
        (void)central, (void)peripheral, (void)advertisementData, (void)rssi;
    }
};

class CentralManager : public std::enable_shared_from_this<CentralManager> {
    struct Key {};

  public:
    // `queue` null: the main queue.
    static std::shared_ptr<CentralManager> create(std::weak_ptr<CentralManagerDelegate> delegate,
                                                  std::shared_ptr<os::Queue> queue = nullptr,
                                                  const os::Value& options = {});
    CentralManager(Key, std::weak_ptr<CentralManagerDelegate> delegate, DelegateQueue queue);

    // Unknown until the first report has reached the delegate's queue.
    ManagerState state() const;
    void setDelegate(std::weak_ptr<CentralManagerDelegate> delegate);

    // `services` empty: any peripheral. Only a powered-on radio scans.
    void scanForPeripheralsWithServices(const std::vector<std::string>& services,
                                        const os::Value& options = {});
    void stopScan();
    bool isScanning() const;

  private:
    friend class BluetoothRadio;
    void report(ManagerState state);
    void discovered(const hw::Profile::BluetoothPeripheral& peripheral, double rssi, uint64_t scan);
    void radioStopped();

    const DelegateQueue queue_;
    mutable std::mutex mutex_;
    std::weak_ptr<CentralManagerDelegate> delegate_;
    ManagerState state_ = ManagerState::Unknown;
    bool scanning_ = false;
    uint64_t scan_ = 0;  // a new scan or a stop makes the last scan's discoveries stale
    std::vector<std::string> services_;
    std::set<std::string> heard_;  // identifiers reported in this scan
};

class BluetoothRadio : public hw::DeviceService {
  public:
    // A new manager hears the state this long after it is made.
    static constexpr double kStateDelay = 0.1;

    static BluetoothRadio& current();

    explicit BluetoothRadio(hw::Device& device);
    ~BluetoothRadio() override;
    void load(const hw::Profile& profile) override;

    // What every manager reports now.
    ManagerState state() const;
    bool isPoweredOn() const;
    // The user flips the switch; managers hear the new state, scans stop when it goes off.
    void setPoweredOn(bool on);
    // The peripherals in range (replacing the profile's); scans already running hear new ones.
    void setPeripherals(std::vector<hw::Profile::BluetoothPeripheral> peripherals);
    // Times the system asked the user to turn Bluetooth on.
    int powerAlerts() const;

  private:
    friend class CentralManager;
    void add(const std::shared_ptr<CentralManager>& manager, bool showPowerAlert);
    void startScan(const std::shared_ptr<CentralManager>& manager, uint64_t scan);
    void broadcast();
    std::vector<std::shared_ptr<CentralManager>> managers();

    hw::Device& device_;
    mutable std::mutex mutex_;
    bool poweredOn_ = true;
    int powerAlerts_ = 0;
    std::vector<hw::Profile::BluetoothPeripheral> peripherals_;
    std::vector<std::weak_ptr<CentralManager>> managers_;
    hw::Timeline timeline_;
};

}  // namespace radios
