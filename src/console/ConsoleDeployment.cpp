/*
 * Looks up each console setting when it is asked for and keeps no copy here. Most values are read
 * by key from the console's configuration object through text(), while the two production servers
 * are taken from Deployment.
 */
#include "console/ConsoleDeployment.h"

#include "core/Deployment.h"
#include "os/Bundle.h"

namespace {

// The settings object is a temporary that lives until the end of this expression, long enough for
// the value to become a string of its own.
std::string text(const char* key) {
    return os::stringValue(os::valueForKey(ConsoleDeployment::settings(), key));
}

}  // namespace

// Through the bundle, so that the command line's configuration overrides apply.
os::Value ConsoleDeployment::settings() {
    return os::Bundle::main().configuration("console");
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
    // The list below may refer into this object, so it is held in a local until the element has
    // been read.
    const os::Value all = settings();
    const os::Value& list = os::valueForKey(all, "partnerDevelopmentServers");
    // The number counts from zero: with six servers listed, 5 is the last and 6 gives an empty
    // string.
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
