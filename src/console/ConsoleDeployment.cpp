#include "console/ConsoleDeployment.h"

#include "core/Deployment.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

namespace {

std::string text(const char* key) {
    return os::stringValue(os::valueForKey(ConsoleDeployment::settings(), key));
}

}  // namespace

os::Value ConsoleDeployment::settings() {
    auto path = os::Sandbox::shared().resourcePath("config/console.json");
    auto content = path ? os::file::read(*path) : std::nullopt;
    os::Value value = content ? os::parseJSON(*content) : os::Value();
    if (!value.is_object()) {
        os::SystemLog::shared().write("Console settings are missing or malformed.");
        return os::Value::object();
    }
    return value;
}

std::string ConsoleDeployment::entrancePrefix() {
    return text("administratorEntrancePrefix");
}

std::string ConsoleDeployment::companyName() {
    return text("administratorCompanyName");
}

std::string ConsoleDeployment::partnerProductionServer() {
    return Deployment::string("tarnexURL");
}

std::string ConsoleDeployment::partnerDevelopmentServer(size_t number) {
    const os::Value all = settings();
    const os::Value& list = os::valueForKey(all, "partnerDevelopmentServers");
    if (!list.is_array() || number >= list.size()) return {};
    return os::stringValue(list[number]);
}

std::string ConsoleDeployment::partnerAcceptanceServer() {
    return text("partnerAcceptanceServer");
}

std::string ConsoleDeployment::kioskProductionServer() {
    return Deployment::string("atmServerURL");
}

std::string ConsoleDeployment::kioskDevelopmentServer() {
    return text("kioskDevelopmentServer");
}

std::string ConsoleDeployment::kioskAcceptanceServer() {
    return text("kioskAcceptanceServer");
}

std::string ConsoleDeployment::mailRecipient() {
    return text("consoleMailRecipient");
}
