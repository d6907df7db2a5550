// Placeholder until the toolkit's alert controller is there.
#include "console/ConsoleViewControllerAlerts.h"

#include <mutex>

#include "console/ConsoleViewController.h"

namespace {
std::mutex rebuilderMutex;
std::function<void()>& rebuilder() {
    static std::function<void()> rebuild;
    return rebuild;
}
}  // namespace

void ConsoleViewController::setTestCatalogueRebuilder(std::function<void()> rebuild) {
    std::lock_guard lock(rebuilderMutex);
    rebuilder() = std::move(rebuild);
}

void ConsoleAlerts::rebuildTestCatalogue() {
    std::function<void()> rebuild;
    {
        std::lock_guard lock(rebuilderMutex);
        rebuild = rebuilder();
    }
    if (rebuild) rebuild();
}

void ConsoleAlerts::warnWithMessage(const std::string&) {}
bool ConsoleAlerts::isAlertController(const ui::ViewController&) {
    return false;
}

void ConsoleViewController::showSettingActiveSheetWithPage(int) {}
void ConsoleViewController::changeMonitorInterval() {}
void ConsoleViewController::showAPIResults() {}
void ConsoleViewController::showAPIResult_object(const os::Value&, const os::Value&) {}
void ConsoleViewController::sendInformation() {}
void ConsoleViewController::setTopTool(int) {}
void ConsoleViewController::addInformationManually() {}
void ConsoleViewController::logoutAdministrator() {}
void ConsoleViewController::showTips() {}
void ConsoleViewController::showTestHistories() {}
void ConsoleViewController::changeTarnexServer() {}
void ConsoleViewController::changeTarnexHomeURLPath() {}
void ConsoleViewController::webviewRequest() {}
void ConsoleViewController::webviewReload() {}
void ConsoleViewController::changeLanguage() {}
void ConsoleViewController::commandLine() {}
