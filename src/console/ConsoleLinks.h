#pragma once
// What the console plugs into the settings object's console seam: lines logged in administrator
// mode, and the placing, raising and closing of the panel. Every call reaches the console's
// shared instance, which is made on first use.
#include "core/CoreLinks.h"

class ConsoleViewControllerLink : public ConsoleLink {
  public:
    void addInformation_type(const std::string& message, uint64_t type) override;
    void addInformation_ignoreShowingInfoPause(const std::string& message, bool ignore) override;
    double minHeight() const override;
    void setViewFrame(double x, double y, double width, double height) override;
    void bringToFront() override;
    void stopMonitoring() override;
    void clearDelegate() override;
    void hide() override;
};

class ConsoleLinks {
  public:
    ConsoleLinks() = delete;
    // Installs the console link on the settings object. Once, at launch, on the main thread,
    // after the window is made.
    static void install();
};
