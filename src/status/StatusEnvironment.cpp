/*
 * Holds the slots for the network and charge recorders; constructor and destructor are defined
 * here because unique_ptr must see the complete Slots to destroy it.
 */
#include "status/StatusEnvironment.h"

#include "os/EnvironmentSlot.h"
#include "status/ChargeManager.h"
#include "status/NetworkMonitor.h"

struct StatusEnvironment::Slots {
    template <typename T>
    using Slot = os::EnvironmentSlot<T>;

    Slot<NetworkMonitor::Shared> network{NetworkMonitor::makeShared};
    Slot<ChargeManager::Shared> charge{ChargeManager::makeShared};
};

StatusEnvironment::StatusEnvironment() : slots_(std::make_unique<Slots>()) {}

StatusEnvironment::~StatusEnvironment() = default;
