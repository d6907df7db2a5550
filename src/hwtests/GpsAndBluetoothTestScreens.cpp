/*
 * Enters the location and Bluetooth screens in the shared check-flow hooks, with plain factories
 * that build a new screen on each call.
 */
#include "hwtests/GpsAndBluetoothTestScreens.h"

#include "hwtests/HardwareTestScreens.h"
#include "hwtests/bluetooth/BluetoothTestViewController.h"
#include "hwtests/gps/GPSProTestViewController.h"
#include "hwtests/gps/GPSTestViewController.h"

void registerGpsAndBluetoothTestScreens() {
    auto& hooks = CheckFlowHooks::shared();
    // A run checks the basic GPS and Bluetooth types itself; their screens are the list's.
    hooks.registerScreen({CheckTypeGPS, CheckTypeGPSStrict}, OneTapStage::listOnly(),
                         plainInitScreen<GPSTestViewController>());
    // The professional type has its own entry because its stage and its screen class both differ
    // from those of the basic types above.
    hooks.registerScreen({CheckTypeGPSPro}, OneTapStage::fullScreen(),
                         plainInitScreen<GPSProTestViewController>());
    hooks.registerScreen({CheckTypeBluetooth}, OneTapStage::listOnly(),
                         plainInitScreen<BluetoothTestViewController>());
}
