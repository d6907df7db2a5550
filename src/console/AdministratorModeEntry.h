#pragma once
// The hidden way into administrator mode: a command typed into a password prompt. A command that
// begins with the deployment's entrance prefix is sent, less the prefix, to the maker's inspection
// server; the mode goes on only when the reply names the maker's company. Anything else is
// reported to the maker's server as a problem and changes nothing. The settings object's hidden
// command (`CustomSetting::showHiddenCommand`) lives here, as the console owns the mode's entry.
#include <memory>
#include <string>

#include "os/Value.h"

class AdministratorModeEntry {
  public:
    AdministratorModeEntry() = delete;

    // Asks for the command ("Input the command:", a password field, "Cancel" and "OK") over the
    // window's root view controller. Main thread.
    static void showHiddenCommand();
    // What "OK" does with the typed command.
    static void submitHiddenCommand(const std::string& command);
    // The inspection server's reply (or the request layer's failure object).
    static void checkHiddenCommandReplied(const os::Value& reply);

    // The administrator login's URL and body for an entrance code.
    static std::string loginURL();
    static os::Value loginBody(const std::string& entranceCode);
};
