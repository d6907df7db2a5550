/*
 * Defines what the fragment holds, keeping the types of the slots' contents out of the header.
 */
#include "server/ServerEnvironment.h"

#include "os/EnvironmentSlot.h"
#include "server/CustomSettingLogSenderDelegate.h"
#include "server/MCGPSManager.h"
#include "server/MCLogSender.h"
#include "server/makerServerUtil.h"

struct ServerEnvironment::Slots {
    template <typename T>
    using Slot = os::EnvironmentSlot<T>;

    // Members are destroyed last to first, so reordering them changes which object outlives which.
    Slot<makerServerUtil::KeyLists> keyLists{makerServerUtil::makeKeyLists};
    Slot<CustomSettingLogSenderDelegate> logSenderDelegate;
    Slot<MCLogSender> logSender{MCLogSender::create};
    Slot<MCGPSManager> locationManager{MCGPSManager::create};
};

ServerEnvironment::ServerEnvironment() : slots_(std::make_unique<Slots>()) {}

// Defaulted here because the unique_ptr needs the complete Slots to delete it.
ServerEnvironment::~ServerEnvironment() = default;
