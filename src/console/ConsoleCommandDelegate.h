#pragma once
// What screens and tools offer the administrator console.
#include <string>
#include <vector>

class ConsoleViewController;

// A screen that adds commands to the console's main menu while it is on top, and runs the titles
// that the console itself does not know. Screens derive from it beside their view controller
// class; the console finds it on the top screen.
class ConsoleViewControllerAddtionalCommandDelegate {
  public:
    virtual ~ConsoleViewControllerAddtionalCommandDelegate() = default;
    // Titles appended to the main menu page, in this order.
    virtual std::vector<std::string> consoleCommands() { return {}; }
    // Runs a chosen title; answers whether the screen took it (the console does not look).
    virtual bool runConsoleCommand(const std::string& title) {
        (void)title;
        return false;
    }
};

// The optional monitor source that the console polls while monitoring: one line per poll, or the
// empty string for none.
class ConsoleMonitorSource {
  public:
    virtual ~ConsoleMonitorSource() = default;
    virtual std::string testMonitor(ConsoleViewController& console) = 0;
};
