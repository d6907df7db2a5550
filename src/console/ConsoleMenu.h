#pragma once
// The console's five menu pages as data: each page's title and its command titles, computed from
// the state they depend on each time a page is shown.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the page contents depend on.
struct ConsoleMenuState {
    std::string topTool1, topTool2;
    // The top screen's own commands; nullopt when the top screen offers none.
    std::optional<std::vector<std::string>> topScreenCommands;
    bool monitorLabelHidden = true;
    // Settings switches.
    bool isAdministrator = false;
    bool isExamItemAssignedDirectly = false;
    bool isMonitoringServer = false;
    bool isMonitoringDatabase = false;
    bool hasRepairFunction = false;
    bool hasInsuranceFunction = false;
    bool showingInfoPaused = true;
    bool ignoreProfessionalTestLimit = false;
    // Server page.
    std::string tarnexURL, tarnexHomeURLPath;
    std::optional<std::string> memberID, memberEmail, memberToken;
    // Exam page.
    double monitorTimeInterval = 0.5;
    bool neverMonitor = false;
    bool delegateAnswersTestMonitor = false;
    bool monitoring = false;
};

struct ConsoleMenuPage {
    std::string title;
    // The command titles in order, after the sheet's own "Nothing".
    std::vector<std::string> buttons;
};

class ConsoleMenu {
  public:
    ConsoleMenu() = delete;

    static constexpr int kPageCount = 5;
    // The sheet's tag; only sheets with it are dispatched.
    static constexpr int kSheetTag = -9999;
    // The destructive first button of every page.
    static constexpr const char* kNothing = "Nothing";

    // Page 0...4; nullopt for any other number.
    static std::optional<ConsoleMenuPage> page(int number, const ConsoleMenuState& state);
    // A member token as the console shows it: never in full.
    static std::string maskedToken(const std::string& token);
};
