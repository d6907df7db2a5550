/*
 * Binds two battery check types to the screens that run them: the charge-rate test is registered
 * as a full-screen stage, the wireless charging test as an embedded one.
 */
#include "hwtests/battery/BatteryTestScreens.h"

#include "core/CheckTypes.h"
#include "hwtests/HardwareTestScreens.h"
#include "hwtests/battery/BatteryChargeTestViewController.h"
#include "hwtests/battery/WirelessChargeTestViewController.h"

void registerBatteryTestScreens() {
    auto& hooks = CheckFlowHooks::shared();
    hooks.registerScreen({CheckTypeBatteryCharge}, OneTapStage::fullScreen(),
                         plainInitScreen<BatteryChargeTestViewController>());
    hooks.registerScreen({CheckTypeWirelessCharge}, OneTapStage::embedded(true),
                         plainInitScreen<WirelessChargeTestViewController>());
}
