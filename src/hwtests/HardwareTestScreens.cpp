#include "hwtests/HardwareTestScreens.h"

#include "hwtests/buttons/ButtonTestScreens.h"

void registerHardwareTestScreens() {
    [[maybe_unused]] auto& hooks = CheckFlowHooks::shared();
    // One line per screen, for example:
    //   hooks.registerScreen({CheckTypeGyroscope}, OneTapStage::embedded(true),
    //                        plainInitScreen<GyroTestViewController>());
    registerButtonTestScreens();
}
