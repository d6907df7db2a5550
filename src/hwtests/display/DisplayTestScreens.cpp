/*
 * Ties the colour test's screen to its check type through the shared check-flow hooks.
 */
#include "hwtests/display/DisplayTestScreens.h"

#include "hwtests/HardwareTestScreens.h"

void registerDisplayTestScreens() {
    CheckFlowHooks::shared().registerScreen({CheckTypeScreenDisplay}, OneTapStage::fullScreen(),
                                            plainInitScreen<ScreenDisplayTestViewController>());
}
