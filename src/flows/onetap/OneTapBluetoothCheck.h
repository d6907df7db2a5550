#pragma once
// The one-tap Bluetooth check (24): a central manager that reports the radio powered on passes it;
// any other state asks the user to switch Bluetooth on (HUD with a skip button) until the stage
// time-out.
#include <memory>

#include "flows/onetap/OneTapCheckHost.h"
#include "flows/onetap/OneTapInlineCheck.h"
#include "radios/Bluetooth.h"

class OneTapBluetoothCheck : public OneTapInlineCheck,
                             public radios::CentralManagerDelegate,
                             public std::enable_shared_from_this<OneTapBluetoothCheck> {
  public:
    explicit OneTapBluetoothCheck(OneTapCheckHost& host);
    ~OneTapBluetoothCheck() override;
    OneTapBluetoothCheck(const OneTapBluetoothCheck&) = delete;
    OneTapBluetoothCheck& operator=(const OneTapBluetoothCheck&) = delete;

    void start(CheckType type) override;
    void testBluetooth();
    void startBluetoothStatusMonitoring();
    void stop();

    void centralManagerDidUpdateState(radios::CentralManager& central) override;

  private:
    OneTapCheckHost& host_;
    std::shared_ptr<radios::CentralManager> bluetoothManager_;
};
