#pragma once
// The Bluetooth test (24): whether Bluetooth is on (row 1) and whether the radio sees something
// nearby (row 2): another phone running this screen, found through the peer service it both
// advertises and browses, or any low-energy peripheral in a scan. It only discovers: it declines
// every invitation and connects to nothing. A row gets its pass mark only for what was seen (a
// skip mark otherwise). Done is offered once the search has its answer and reports one outcome, a
// pass when Bluetooth was on or something was seen. It does not start while the device is on Wi-Fi.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/ItemListTestViewController.h"
#include "radios/Bluetooth.h"
#include "radios/Peers.h"

class BluetoothTestViewController : public ItemListTestViewController,
                                    public radios::CentralManagerDelegate,
                                    public radios::NearbyServiceBrowserDelegate,
                                    public radios::NearbyServiceAdvertiserDelegate {
  public:
    static constexpr const char* kServiceType = "kestrelvale";
    static constexpr double kStageWait = 10.0;
    static constexpr int32_t kWaitingForBluetooth = 0;
    static constexpr int32_t kBetweenChecks = 1;
    static constexpr int32_t kSearching = 2;

    ~BluetoothTestViewController() override;

    void viewDidLoad() override;
    void initBluetooth();
    void startPressed() override;
    // Only once the search has its answer.
    void endPressed() override;
    void startBluetoothStatusMonitoring();
    void stopTest() override;

    void centralManagerDidUpdateState(radios::CentralManager& central) override;
    void centralManager_didDiscoverPeripheral_advertisementData_RSSI(
        radios::CentralManager& central, const radios::Peripheral& peripheral,
        const os::Value& advertisementData, double rssi) override;
    void browser_foundPeer_withDiscoveryInfo(radios::NearbyServiceBrowser& browser,
                                             const radios::PeerRef& peer,
                                             const radios::DiscoveryInfo& info) override;
    void advertiser_didReceiveInvitationFromPeer_withContext_invitationHandler(
        radios::NearbyServiceAdvertiser& advertiser, const radios::PeerRef& peer,
        const std::string& context, InvitationHandler handler) override;

    // ---- for tests ----
    bool isEnabled() const { return isEnabled_; }
    bool isFinded() const { return isFinded_; }
    const std::shared_ptr<radios::CentralManager>& bluetoothManager() const {
        return bluetoothManager_;
    }

  protected:
    void initString() override;
    int32_t stageCount() const override { return kSearching; }
    void runStage(int32_t stage) override;
    bool isPassed() const override { return isEnabled_; }
    std::optional<std::string> failureMessage() const override;

  private:
    std::shared_ptr<BluetoothTestViewController> selfPointer() {
        return std::static_pointer_cast<BluetoothTestViewController>(shared_from_this());
    }
    // The stage's wait: when it runs out while the stage is still the same, `timeout` runs.
    void waitForStage(int32_t stage);
    void timeout(int32_t stage);
    // Something was seen nearby; moves the stage on as the stage machine says.
    void somethingSeen(bool movesStage);
    void markSearch(bool found);

    radios::PeerRef myPeerID_;
    std::shared_ptr<radios::NearbyServiceBrowser> nearbyServiceBrowser_;
    std::shared_ptr<radios::NearbyServiceAdvertiser> nearbyServiceAdvertiser_;
    std::shared_ptr<radios::CentralManager> bluetoothManager_;
    bool isEnabled_ = false;
    bool isFinded_ = false;
    bool searchMarked_ = false;
    uint64_t waitGeneration_ = 0;
};
