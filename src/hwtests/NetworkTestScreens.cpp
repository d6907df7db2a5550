/*
 * Enters four network screens in the shared check-flow hooks: the professional Wi-Fi and cellular
 * tests are embedded in a one-tap run, and the basic ones are for the list.
 */
#include "hwtests/NetworkTestScreens.h"

#include "hwtests/HardwareTestScreens.h"
#include "hwtests/connection/CellularTestViewController.h"
#include "hwtests/connection/WiFiTestViewController.h"
#include "hwtests/speed/CellularProTestViewController.h"
#include "hwtests/speed/WiFiProTestViewController.h"

void registerNetworkTestScreens() {
    auto& hooks = CheckFlowHooks::shared();
    // Professional and basic types are registered apart because each has its own screen class and
    // stage.
    hooks.registerScreen({CheckTypeWiFiPro}, OneTapStage::embedded(false),
                         plainInitScreen<WiFiProTestViewController>());
    hooks.registerScreen({CheckTypeCellularPro}, OneTapStage::embedded(false),
                         plainInitScreen<CellularProTestViewController>());
    // The one-tap run checks the connections itself.
    hooks.registerScreen({CheckTypeWiFi}, OneTapStage::listOnly(),
                         plainInitScreen<WiFiTestViewController>());
    hooks.registerScreen({CheckTypeCellular}, OneTapStage::listOnly(),
                         plainInitScreen<CellularTestViewController>());
}
