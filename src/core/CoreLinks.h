#pragma once
// The narrow seams through which subsystems built on top of the core plug into it: the log sender,
// the administrator console, the server requests the core makes and the location manager. Each is
// installed on the settings object by the subsystem that provides it; until then the core does
// without (lines are still logged locally, crash reports wait on disk).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "os/Value.h"

namespace ui {
class ViewController;
}

// The batching log uploader.
class LogSenderLink {
  public:
    virtual ~LogSenderLink() = default;
    // Called once, when the settings object takes the link.
    virtual void start() = 0;
    // One logged line with its time (seconds since 1970) and upload level.
    virtual void addLog_date_level(const std::string& message, double date, uint64_t level) = 0;
};

// The on-screen administrator console.
class ConsoleLink {
  public:
    virtual ~ConsoleLink() = default;
    virtual void addInformation_type(const std::string& message, uint64_t type) = 0;
    virtual void addInformation_ignoreShowingInfoPause(const std::string& message, bool ignore) = 0;
    // Places the console panel (x, y, width, height in points) and brings it to the front.
    virtual double minHeight() const = 0;
    virtual void setViewFrame(double x, double y, double width, double height) = 0;
    virtual void bringToFront() = 0;
    // Stops its monitors, drops its delegate and hides it.
    virtual void stopMonitoring() = 0;
    virtual void clearDelegate() = 0;
    virtual void hide() = 0;
};

// Requests to the maker's API server that the core makes.
class ServerLink {
  public:
    virtual ~ServerLink() = default;
    // The exam-log post; nothing is reported back.
    virtual void postExamLog(const os::Value& examLog) = 0;
    // The crash record; returns once the reply has been handled, with whether the server took it.
    virtual bool postCrashLog(const os::Value& record) = 0;
    // The crash record, asynchronously (problem reports).
    virtual void postAsyncCrashLog(const os::Value& record) = 0;
};

// The shared location manager, as the settings object sets it up at launch.
class LocationLink {
  public:
    virtual ~LocationLink() = default;
    // Period in seconds and whether each period waits for a fix.
    virtual void configure(double updateInterval, bool waitUntilReceivingLocation) = 0;
    // Asks for the permission; the completion reports whether it is granted.
    virtual void checkAuthorizationStatusWithCompletion(
        std::function<void(bool granted)> completion) = 0;
    // Starts periodic updates; the handler receives each location as {latitude, longitude, ...}.
    virtual void startUpdatingLocationWithHandler(
        std::function<void(const os::Value& location)> handler) = 0;
};

// The in-app browser as the settings object's web openers drive it; the browser screens the web
// link makes are view controllers that are also this.
class WebBrowser {
  public:
    virtual ~WebBrowser() = default;
    // Kept until the view exists.
    virtual void loadURL(const std::string& url) = 0;
    // Written to the Documents folder's "temporary.html", then loaded from there.
    virtual void loadHTMLString(const std::string& html) = 0;
    // Kiosk mode: no navigation bar, the kiosk commands obeyed.
    virtual void setIsATM(bool isATM) = 0;
    // The promotion page's kind (1 repair, 2 insurance, 3 and 4 activity; 0 once left).
    virtual uint64_t webType() const { return 0; }
    virtual void setWebType(uint64_t) {}
};

// Makes the in-app browser screens, which live above the core.
class WebLink {
  public:
    virtual ~WebLink() = default;
    // A browser with its toolbar, or without.
    virtual std::shared_ptr<ui::ViewController> makeBrowser(bool withToolbar) = 0;
    // A promotion page browser (no toolbar, its own back button).
    virtual std::shared_ptr<ui::ViewController> makePromotionBrowser() = 0;
};
