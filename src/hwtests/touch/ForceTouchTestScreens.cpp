/*
 * Ties each of the two check types to the controller that tests it: the basic screen runs
 * embedded, the professional one full screen.
 */
#include "hwtests/touch/ForceTouchTestScreens.h"

#include "hwtests/HardwareTestScreens.h"

void registerForceTouchTestScreens() {
    auto& hooks = CheckFlowHooks::shared();
    hooks.registerScreen({CheckType3DTouch}, OneTapStage::embedded(true),
                         plainInitScreen<TouchPressureTestViewController>());
    hooks.registerScreen({CheckType3DTouchPro}, OneTapStage::fullScreen(),
                         plainInitScreen<TouchPressureProTestViewController>());
}
