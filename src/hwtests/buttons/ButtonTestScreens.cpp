/*
 * Connects check types to the screens that carry them out, by registering each type with the
 * shared CheckFlowHooks together with a stage and a plainInitScreen factory for its controller
 * class. A check type and its controller are paired only here, so a new button screen needs its
 * own entry.
 */
#include "hwtests/buttons/ButtonTestScreens.h"

#include "hwtests/HardwareTestScreens.h"
#include "hwtests/screen/ScreenTestScreens.h"

void registerButtonTestScreens() {
    auto& hooks = CheckFlowHooks::shared();
    const OneTapStage embedded = OneTapStage::embedded(true);
    hooks.registerScreen({CheckTypeEarphoneJack}, embedded,
                         plainInitScreen<EarphoneJackTestViewController>());
    hooks.registerScreen({CheckTypeHomeButton}, embedded,
                         plainInitScreen<HomeBtnTestViewController>());
    hooks.registerScreen({CheckTypeVolumeButton}, embedded,
                         plainInitScreen<VolumeBtnTestViewController>());
    hooks.registerScreen({CheckTypeSleepButton}, embedded,
                         plainInitScreen<SleepBtnTestViewController>());
    hooks.registerScreen({CheckTypeMuteButton}, embedded,
                         plainInitScreen<MuteTestViewController>());
    hooks.registerScreen({CheckTypeConnector}, embedded,
                         plainInitScreen<ConnectorTestViewController>());
    hooks.registerScreen({CheckTypeApproach}, embedded,
                         plainInitScreen<ApproachTestViewController>());
    // Dead pixel is the exception among these entries: it takes the full-screen stage, while the
    // others share the embedded one.
    hooks.registerScreen({CheckTypeDeadPixel}, OneTapStage::fullScreen(),
                         plainInitScreen<DeadPixelViewController>());
    hooks.registerScreen({CheckTypeMultitouch}, embedded,
                         plainInitScreen<MultitouchTestViewController>());
}
