/*
 * Passes the stage once a CentralManager reports the radio powered on. Starting the check arms the
 * host's time-out and creates the manager with this object as its delegate; from then on the state
 * reports drive the check, and a report of another state puts up the skip entry and waits.
 * Clearing the delegate is what cuts off further reports.
 */
#include "flows/onetap/OneTapBluetoothCheck.h"

#include "core/CustomUtil.h"
#include "os/Value.h"
#include "shell/HUDView.h"

OneTapBluetoothCheck::OneTapBluetoothCheck(OneTapCheckHost& host) : host_(host) {}

OneTapBluetoothCheck::~OneTapBluetoothCheck() {
    stop();
}

void OneTapBluetoothCheck::start(CheckType) {
    testBluetooth();
}

void OneTapBluetoothCheck::testBluetooth() {
    stop();
    std::weak_ptr<OneTapBluetoothCheck> weak = weak_from_this();
    host_.startTestTimeoutTimerWithTimeoutBlock([weak](bool) {
        if (auto check = weak.lock(); check && check->bluetoothManager_)
            check->bluetoothManager_->setDelegate({});
    });
    startBluetoothStatusMonitoring();
}

void OneTapBluetoothCheck::startBluetoothStatusMonitoring() {
    // shared_from_this throws unless a shared_ptr already owns the check, so it has to be created
    // that way.
    bluetoothManager_ = radios::CentralManager::create(
        std::static_pointer_cast<radios::CentralManagerDelegate>(shared_from_this()), nullptr,
        os::Value{{radios::kCentralManagerOptionShowPowerAlertKey, false}});
}

void OneTapBluetoothCheck::centralManagerDidUpdateState(radios::CentralManager& central) {
    if (central.state() == radios::ManagerState::PoweredOn) {
        host_.stopTimeoutTimer();
        central.setDelegate({});
        // Has to be the text that showSkipEntry was given, since the text identifies the entry.
        HUDView::removeInfo(CustomUtil::langStr("LOCALIZE_ONETAP_BLUETOOTH_NEED_ENABLE"));
        host_.completeStage(CheckScorePassed, std::nullopt);
        return;
    }
    // The HUD keeps one entry per text, so a repeated report adds nothing.
    host_.showSkipEntry(CustomUtil::langStr("LOCALIZE_ONETAP_BLUETOOTH_NEED_ENABLE"));
}

void OneTapBluetoothCheck::stop() {
    if (bluetoothManager_) bluetoothManager_->setDelegate({});
    bluetoothManager_.reset();
}
