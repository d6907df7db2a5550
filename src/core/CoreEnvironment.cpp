/*
 * Defines the private struct that holds the core's shared objects, so users of the header need
 * none of their types. Five slots name a maker function; the settings slot names none.
 */
#include "core/CoreEnvironment.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "core/TestSpec.h"
#include "core/UncaughtExceptionHandler.h"
#include "os/EnvironmentSlot.h"

struct CoreEnvironment::Slots {
    template <typename T>
    using Slot = os::EnvironmentSlot<T>;

    // Members are destroyed bottom up: settings first, then the database, crash state last.
    Slot<UncaughtExceptionHandler::CrashState> crashState{UncaughtExceptionHandler::makeCrashState};
    Slot<CustomUtil::StringTables> stringTables{CustomUtil::makeStringTables};
    Slot<CustomUtil::VolumeMemory> volumeMemory{CustomUtil::makeVolumeMemory};
    Slot<TestSpec::RuleTable> rules{TestSpec::makeRuleTable};
    Slot<DBHelper> database{DBHelper::create};
    Slot<CustomSetting> settings;
};

CoreEnvironment::CoreEnvironment() : slots_(std::make_unique<Slots>()) {}

CoreEnvironment::~CoreEnvironment() = default;
