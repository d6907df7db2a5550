/*
 * Sets up the slots behind the shared accessors, and stops the process when an accessor finds
 * none. Constructing an environment installs its slots but makes none of their objects yet. The
 * default slot factories are instantiated here, so the complete types must be included.
 */
#include "os/Environment.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/Identifiers.h"
#include "os/Locale.h"
#include "os/LogSecrets.h"
#include "os/MemoryReuse.h"
#include "os/NotificationCenter.h"
#include "os/Queue.h"
#include "os/Random.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "os/UserDefaults.h"

namespace os {

void missingEnvironmentSlot(const std::type_info& type) {
    int status = 0;
    // The demangled name is allocated with malloc, so it must go back through free. If demangling
    // fails, the raw type name is printed.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    std::fprintf(
        stderr,
        "No %s: the shared instance was used with no environment alive (main() or the test "
        "fixture makes one before anything else).\n",
        status == 0 && name ? name.get() : type.name());
    std::abort();
}

// The allocator's settings are the process's; setting them again for each environment is harmless.
Environment::Environment() : queues_(makeQueues) {
    reuseFreedMemory();
}

Environment::~Environment() = default;

}  // namespace os
