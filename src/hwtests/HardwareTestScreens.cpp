/*
 * Fills the shared check-flow hooks by calling each family's register function in turn. The
 * families know nothing of each other here; they meet in the hooks object.
 */
#include "hwtests/HardwareTestScreens.h"

#include "hwtests/CameraAndRadioTestScreens.h"
#include "hwtests/GpsAndBluetoothTestScreens.h"
#include "hwtests/NetworkTestScreens.h"
#include "hwtests/SystemTestScreens.h"
#include "hwtests/audio/AudioTestScreens.h"
#include "hwtests/battery/BatteryTestScreens.h"
#include "hwtests/buttons/ButtonTestScreens.h"
#include "hwtests/deadzone/DeadZoneTestScreens.h"
#include "hwtests/display/DisplayTestScreens.h"
#include "hwtests/motion/MotionTestScreens.h"
#include "hwtests/touch/ForceTouchTestScreens.h"

// A new family needs its call added here, as nothing else in this function would find its screens.
void registerHardwareTestScreens() {
    // One call per family; each family's file has one line per screen.
    registerSystemTestScreens();
    registerAudioTestScreens();
    registerBatteryTestScreens();
    registerMotionTestScreens();
    registerNetworkTestScreens();
    registerCameraAndRadioTestScreens();
    registerGpsAndBluetoothTestScreens();
    registerButtonTestScreens();
    registerDeadZoneTestScreens();
    registerForceTouchTestScreens();
    registerDisplayTestScreens();
}
