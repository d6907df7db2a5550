/*
 * Groups the shell's shared objects in one private struct, each slot being given the function that
 * makes its object. Declaration order matters: the HUD slot goes first at destruction, the impacts
 * last.
 */
#include "shell/ShellEnvironment.h"

#include "os/EnvironmentSlot.h"
#include "shell/HUDView.h"
#include "shell/ImpactFeedbackGenerator.h"
#include "shell/ShellScreens.h"

struct ShellEnvironment::Slots {
    template <typename T>
    using Slot = os::EnvironmentSlot<T>;

    Slot<ImpactFeedbackGenerator::Record> impacts{ImpactFeedbackGenerator::makeRecord};
    Slot<ShellScreens::TermsHook> termsHook{ShellScreens::makeTermsHook};
    Slot<HUDView::Shared> hud{HUDView::makeShared};
};

ShellEnvironment::ShellEnvironment() : slots_(std::make_unique<Slots>()) {}

// Defaulted here because unique_ptr can delete Slots only where the struct is complete.
ShellEnvironment::~ShellEnvironment() = default;
