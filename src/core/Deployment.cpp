#include "core/Deployment.h"

#include "os/Sandbox.h"
#include "os/SystemLog.h"

os::Value Deployment::settings() {
    auto path = os::Sandbox::shared().resourcePath("config/deployment.json");
    auto text = path ? os::file::read(*path) : std::nullopt;
    os::Value value = text ? os::parseJSON(*text) : os::Value();
    if (!value.is_object()) {
        os::SystemLog::shared().write("Deployment settings are missing or malformed.");
        return os::Value::object();
    }
    return value;
}

std::string Deployment::string(const std::string& key) {
    const os::Value value = settings();
    auto it = value.find(key);
    return (it != value.end() && it->is_string()) ? it->get<std::string>() : std::string();
}
