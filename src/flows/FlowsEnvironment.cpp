/*
 * Defines the slots that the header only declares: checkHome is given its own maker function,
 * checkFlows none.
 */
#include "flows/FlowsEnvironment.h"

#include "flows/CheckFlowHooks.h"
#include "flows/home/CheckHomeViewController.h"
#include "os/EnvironmentSlot.h"

struct FlowsEnvironment::Slots {
    template <typename T>
    using Slot = os::EnvironmentSlot<T>;

    Slot<CheckFlowHooks> checkFlows;
    Slot<CheckHomeViewController::ProcessFlags> checkHome{
        CheckHomeViewController::makeProcessFlags};
};

FlowsEnvironment::FlowsEnvironment() : slots_(std::make_unique<Slots>()) {}

// Defined here because unique_ptr can delete Slots only where the struct is complete.
FlowsEnvironment::~FlowsEnvironment() = default;
