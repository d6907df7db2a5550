/*
 * Turns a failed check or a run-loop hang into a message on stderr and an abort; constructing a
 * Scope silences the log's echo and installs the hang handler.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "os/RunLoop.h"
#include "os/SystemLog.h"

namespace kvfuzz {

void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

Scope::Scope() {
    os::SystemLog::shared().setEcho(false);
    os::RunLoop::main().setHangHandler([](const std::string& description) {
        std::fprintf(stderr, "run loop hang: %s\n", description.c_str());
        std::abort();
    });
}

}  // namespace kvfuzz
