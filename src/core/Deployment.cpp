#include "core/Deployment.h"

#include "os/Bundle.h"

// Through the bundle, so that the command line's configuration overrides apply.
os::Value Deployment::settings() {
    return os::Bundle::main().configuration("deployment");
}

std::string Deployment::string(const std::string& key) {
    const os::Value value = settings();
    auto it = value.find(key);
    return (it != value.end() && it->is_string()) ? it->get<std::string>() : std::string();
}
