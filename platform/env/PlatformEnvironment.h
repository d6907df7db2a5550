#pragma once
// All of the platform's process-wide state for one run of the app or one test: the operating
// system's (os::Environment), then the network's, the device's, the outside kits' and the UI
// toolkit's shared objects, in that order. Each is made on first use and destroyed with the
// environment, in reverse order. `main()` or a test fixture makes one before anything else and
// keeps it until the end; a relaunch of the app is a new one.
#include <memory>

#include "os/Environment.h"

namespace platform {

class Environment {
  public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // Ends everything but the operating system's part (network, device, kits, UI) ahead of the
    // rest, so that what they leave on the run loop can be looked at; the destructor ends the rest.
    void endModules();

  private:
    struct Modules;
    os::Environment os_;
    std::unique_ptr<Modules> modules_;
};

}  // namespace platform
