/*
 * Registers the eight hardware test screens of this group with the shared check flow, giving each
 * check type a stage in the one-tap run and a way to create its screen.
 */
#include "hwtests/motion/MotionTestScreens.h"

#include "hwtests/HardwareTestScreens.h"
#include "hwtests/barometer/PressureTestViewController.h"
#include "hwtests/biometrics/FaceIDTestViewController.h"
#include "hwtests/biometrics/TouchIDTestViewController.h"
#include "hwtests/depth/LidarTestViewController.h"
#include "hwtests/motion/CompassTestViewController.h"
#include "hwtests/motion/DirectionTestViewController.h"
#include "hwtests/motion/GyroTestViewController.h"
#include "hwtests/vibrator/VibratorTestViewController.h"

// Each call ties one check type to one screen class, so a new screen needs its own call here and
// its header included above. The flag passed to embedded() decides whether the hint is shown.
void registerMotionTestScreens() {
    auto& hooks = CheckFlowHooks::shared();
    hooks.registerScreen({CheckTypeCompass}, OneTapStage::embedded(true),
                         plainInitScreen<CompassTestViewController>());
    hooks.registerScreen({CheckTypeDirection}, OneTapStage::embedded(true),
                         plainInitScreen<DirectionTestViewController>());
    hooks.registerScreen({CheckTypeGyroscope}, OneTapStage::embedded(true),
                         plainInitScreen<GyroTestViewController>());
    // A one-tap run checks the vibrator and the barometer itself.
    hooks.registerScreen({CheckTypeVibrator}, OneTapStage::listOnly(),
                         plainInitScreen<VibratorTestViewController>());
    hooks.registerScreen({CheckTypeBarometer}, OneTapStage::listOnly(),
                         plainInitScreen<PressureTestViewController>());
    // The fingerprint prompt is the instruction: no hint.
    hooks.registerScreen({CheckTypeTouchID}, OneTapStage::embedded(false),
                         plainInitScreen<TouchIDTestViewController>());
    // Face ID and lidar share the embeddedCamera() stage, which takes no hint flag, unlike the
    // embedded() stage of the motion screens above.
    hooks.registerScreen({CheckTypeFaceID}, OneTapStage::embeddedCamera(),
                         plainInitScreen<FaceIDTestViewController>());
    hooks.registerScreen({CheckTypeLidar}, OneTapStage::embeddedCamera(),
                         plainInitScreen<LidarTestViewController>());
}
