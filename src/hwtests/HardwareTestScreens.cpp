#include "hwtests/HardwareTestScreens.h"

#include "hwtests/CameraAndRadioScreens.h"
#include "hwtests/GpsAndBluetoothScreens.h"
#include "hwtests/NetworkTestScreens.h"
#include "hwtests/SystemTestScreens.h"
#include "hwtests/audio/AudioTestScreens.h"
#include "hwtests/battery/BatteryTestScreens.h"
#include "hwtests/buttons/ButtonTestScreens.h"
#include "hwtests/deadzone/DeadZoneTestScreens.h"
#include "hwtests/display/DisplayTestScreens.h"
#include "hwtests/motion/MotionTestScreens.h"
#include "hwtests/touch/ForceTouchTestScreens.h"

void registerHardwareTestScreens() {
    [[maybe_unused]] auto& hooks = CheckFlowHooks::shared();
    registerSystemTestScreens();
    // One line per screen, for example:
    //   hooks.registerScreen({CheckTypeGyroscope}, OneTapStage::embedded(true),
    //                        plainInitScreen<GyroTestViewController>());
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
