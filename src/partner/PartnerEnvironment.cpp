/*
 * Defines the slots struct, which is complete only here, so the constructor and destructor must
 * stay here for the owning pointer to create and delete it.
 */
#include "partner/PartnerEnvironment.h"

#include "os/EnvironmentSlot.h"
#include "partner/TarnexLoginController.h"
#include "partner/WebViewController.h"

struct PartnerEnvironment::Slots {
    template <typename T>
    using Slot = os::EnvironmentSlot<T>;

    Slot<TarnexLoginController> partnerAccounts;
    Slot<WebViewController::Shared> homePage{WebViewController::makeShared};
};

PartnerEnvironment::PartnerEnvironment() : slots_(std::make_unique<Slots>()) {}

PartnerEnvironment::~PartnerEnvironment() = default;
