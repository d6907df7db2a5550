/*
 * Keeps the console's shared object in an environment slot whose type stays out of the header.
 */
#include "console/ConsoleEnvironment.h"

#include "console/ConsoleViewController.h"
#include "os/EnvironmentSlot.h"

struct ConsoleEnvironment::Slots {
    template <typename T>
    using Slot = os::EnvironmentSlot<T>;

    Slot<ConsoleViewController::Shared> console{ConsoleViewController::makeShared};
};

ConsoleEnvironment::ConsoleEnvironment() : slots_(std::make_unique<Slots>()) {}

// Defined here because deleting the slots needs their complete type.
ConsoleEnvironment::~ConsoleEnvironment() = default;
