/*
 * Registers two screens with the shared check flow hooks: one for the seven plain sound checks,
 * reached from the list only, and one for six Pro checks with the full-screen stage.
 */
#include "hwtests/audio/AudioTestScreens.h"

#include "core/CheckTypes.h"
#include "core/TestUtil.h"
#include "hwtests/HardwareTestScreens.h"
#include "hwtests/audio/FrequencyProTestViewController.h"
#include "hwtests/audio/FrequencyTestViewController.h"

void registerAudioTestScreens() {
    // A one-tap run checks these types with its own inline audio check.
    CheckFlowHooks::shared().registerScreen(
        {CheckTypeEarphone, CheckTypeSpeaker, CheckTypeMicTop, CheckTypeReceiver,
         CheckTypeMicBottom, CheckTypeMicFront, CheckTypeMicBack},
        OneTapStage::listOnly(), plainInitScreen<FrequencyTestViewController>());
    // The factory is written out because the Pro screen must know its part when it is created: the
    // check type becomes a frequency test type, from which the screen looks up its basic check.
    CheckFlowHooks::shared().registerScreen(
        {CheckTypeSpeakerPro, CheckTypeReceiverPro, CheckTypeMicTopPro, CheckTypeMicBottomPro,
         CheckTypeMicFrontPro, CheckTypeMicBackPro},
        OneTapStage::fullScreen(), [](CheckType type) -> std::shared_ptr<TestViewController> {
            return FrequencyProTestViewController::initWIthFrequencyTestType(
                TestUtil::frequencyTestTypeFromCheckType(type));
        });
}
