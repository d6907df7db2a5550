/*
 * Lets the settings object drive the console through the ConsoleLink interface. install() hands
 * over one link object, which then forwards each call; it stores no state and no pointer to the
 * console, but looks the shared instance up each time.
 */
#include "console/ConsoleLinks.h"

#include "console/ConsoleViewController.h"
#include "core/CustomSetting.h"

void ConsoleViewControllerLink::addInformation_type(const std::string& message, uint64_t type) {
    ConsoleViewController::sharedInstance()->addInformation_type(message, type);
}

void ConsoleViewControllerLink::addInformation_ignoreShowingInfoPause(const std::string& message,
                                                                      bool ignore) {
    ConsoleViewController::sharedInstance()->addInformation_ignoreShowingInfoPause(message, ignore);
}

double ConsoleViewControllerLink::minHeight() const {
    return ConsoleViewController::sharedInstance()->minHeight();
}

void ConsoleViewControllerLink::setViewFrame(double x, double y, double width, double height) {
    ConsoleViewController::sharedInstance()->setViewFrame({x, y, width, height});
}

void ConsoleViewControllerLink::bringToFront() {
    ConsoleViewController::sharedInstance()->bringToFront();
}

void ConsoleViewControllerLink::stopMonitoring() {
    ConsoleViewController::sharedInstance()->stopMonitoring();
}

void ConsoleViewControllerLink::clearDelegate() {
    // An empty delegate takes the place of the current one.
    ConsoleViewController::sharedInstance()->setDelegate({});
}

void ConsoleViewControllerLink::hide() {
    // This only hides the view: monitoring goes on and the delegate stays set unless
    // stopMonitoring() and clearDelegate() are called as well.
    ConsoleViewController::sharedInstance()->view()->setHidden(true);
}

void ConsoleLinks::install() {
    CustomSetting::sharedInstance().setConsoleLink(std::make_shared<ConsoleViewControllerLink>());
}
