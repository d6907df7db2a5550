/*
 * Hands the shared check flow hooks one screen factory for each of five check types, all with the
 * list-only stage. Each factory comes from plainInitScreen, so these screens are created without
 * being told their check type here.
 */
#include "hwtests/SystemTestScreens.h"

#include "hwtests/HardwareTestScreens.h"
#include "hwtests/benchmarks/CPUTestViewController.h"
#include "hwtests/benchmarks/MemoryTestViewController.h"
#include "hwtests/benchmarks/StorageTestViewController.h"
#include "hwtests/calling/CallTestViewController.h"
#include "hwtests/spec/SpecTestViewController.h"

void registerSystemTestScreens() {
    // Taken by reference: the registrations must land in the shared object, not in a local copy.
    auto& hooks = CheckFlowHooks::shared();
    hooks.registerScreen({CheckTypeMemory}, OneTapStage::listOnly(),
                         plainInitScreen<MemoryTestViewController>());
    hooks.registerScreen({CheckTypeCPU}, OneTapStage::listOnly(),
                         plainInitScreen<CPUTestViewController>());
    hooks.registerScreen({CheckTypeHDD}, OneTapStage::listOnly(),
                         plainInitScreen<StorageTestViewController>());
    hooks.registerScreen({CheckTypeCalling}, OneTapStage::listOnly(),
                         plainInitScreen<CallTestViewController>());
    hooks.registerScreen({CheckTypeSpec}, OneTapStage::listOnly(),
                         plainInitScreen<SpecTestViewController>());
}
