/*
 * Enters the camera, face, flashlight and NFC screens in the shared check-flow hooks. Each entry
 * ties check types to a one-tap stage and a factory, and a screen is built when its factory is
 * called, not during registration.
 */
#include "hwtests/CameraAndRadioTestScreens.h"

#include "core/TestUtil.h"
#include "hwtests/HardwareTestScreens.h"
#include "hwtests/camera/CameraTestViewController.h"
#include "hwtests/camera/FaceDetectTestViewController.h"
#include "hwtests/camera/FlashlightProTestViewController.h"
#include "hwtests/camera/FlashlightTestViewController.h"
#include "hwtests/radios/NFCTestViewController.h"

void registerCameraAndRadioTestScreens() {
    auto& hooks = CheckFlowHooks::shared();
    // Six check types share one controller class, so this factory has to use the type it is given:
    // it translates it into the camera type the controller is created with. plainInitScreen()
    // ignores the type and would not do here.
    hooks.registerScreen({CheckTypeCameraFront, CheckTypeCameraBack, CheckTypeCameraBackStrict,
                          CheckTypeCameraBackTelephoto, CheckTypeCameraBackTelephotoStrict,
                          CheckTypeCameraBackUltraWide},
                         OneTapStage::embeddedCamera(),
                         [](CheckType type) -> std::shared_ptr<TestViewController> {
                             return CameraTestViewController::initWithCameraType(
                                 TestUtil::cameraTypeFromCheckType(type));
                         });
    // The factory ignores the check type, so front and back face checks get screens constructed in
    // the same way.
    hooks.registerScreen({CheckTypeFrontFace, CheckTypeBackFace}, OneTapStage::embeddedCamera(),
                         plainInitScreen<FaceDetectTestViewController>());
    // The run has a flashlight check of its own; the professional test opens over the window.
    hooks.registerScreen({CheckTypeFlashlight}, OneTapStage::listOnly(),
                         plainInitScreen<FlashlightTestViewController>());
    hooks.registerScreen({CheckTypeFlashlightPro}, OneTapStage::fullScreen(),
                         plainInitScreen<FlashlightProTestViewController>());
    hooks.registerScreen({CheckTypeNFC}, OneTapStage::embedded(false),
                         plainInitScreen<NFCTestViewController>());
    // Like the other professional tests, the professional NFC test opens over the window.
    hooks.registerScreen({CheckTypeNFCPro}, OneTapStage::fullScreen(),
                         plainInitScreen<NFCProTestViewController>());
}
