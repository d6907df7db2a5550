#pragma once
// The hardware-test screens: each is a file (or a close family of files) in this folder and one
// line of its family's `register<Family>TestScreens` (in `<Family>TestScreens.cpp`), which names
// its check types, how it is made and where a one-tap run places it. The app registers them all at
// launch through `registerHardwareTestScreens`.
#include <memory>

#include "flows/CheckFlowHooks.h"

// Registers every screen of this folder with the check flows.
void registerHardwareTestScreens();

// The factory of a screen made with plain creation.
template <typename Screen>
CheckFlowHooks::ScreenFactory plainInitScreen() {
    return
        [](CheckType) -> std::shared_ptr<TestViewController> { return std::make_shared<Screen>(); };
}
