/*
 * Registers two full-screen factories that build the same controller, with stage 0 for the whole
 * grid and stage 1 for the edge ring. The check type passed to a factory is ignored, because each
 * one has its stage fixed.
 */
#include "hwtests/deadzone/DeadZoneTestScreens.h"

#include "core/CheckTypes.h"
#include "flows/CheckFlowHooks.h"
#include "hwtests/deadzone/DeadZoneTestViewController.h"

void registerDeadZoneTestScreens() {
    auto& hooks = CheckFlowHooks::shared();
    hooks.registerScreen({CheckTypeDeadZone}, OneTapStage::fullScreen(),
                         [](CheckType) -> std::shared_ptr<TestViewController> {
                             return DeadZoneTestViewController::initWithStage(0);
                         });
    hooks.registerScreen({CheckTypeDeadZonePro}, OneTapStage::fullScreen(),
                         [](CheckType) -> std::shared_ptr<TestViewController> {
                             return DeadZoneTestViewController::initWithStage(1);
                         });
}
