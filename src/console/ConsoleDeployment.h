#pragma once
// The console's deployment settings (config/console.json in the bundle): the administrator
// entrance prefix and company name, the partner and kiosk servers the console can switch to, and
// the address that console reports are mailed to. Production addresses come from the app's own
// deployment settings.
#include <string>
#include <vector>

#include "os/Value.h"

class ConsoleDeployment {
  public:
    ConsoleDeployment() = delete;

    // The whole settings object; empty when the file is missing or malformed.
    static os::Value settings();

    static std::string entrancePrefix();
    static std::string companyName();
    // Production partner base URL (the one the settings object starts with).
    static std::string partnerProductionServer();
    // Development servers 00...05; "" for a missing one.
    static std::string partnerDevelopmentServer(size_t number);
    static std::string partnerAcceptanceServer();
    static std::string kioskProductionServer();
    static std::string kioskDevelopmentServer();
    static std::string kioskAcceptanceServer();
    static std::string mailRecipient();
};
