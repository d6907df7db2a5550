#pragma once
// What the server link plugs into the settings object's seams: the log sender (with the settings
// object's delegate), the crash-report and exam-log posts, and the shared location manager.
#include <memory>

#include "core/CoreLinks.h"
#include "hw/Location.h"

class MCGPSManager;

// The core's requests, made through the request layer.
class CustomAPIServerLink : public ServerLink {
  public:
    void postExamLog(const os::Value& examLog) override;
    // Taken when the server answered with "RESULT" 0.
    bool postCrashLog(const os::Value& record) override;
    void postAsyncCrashLog(const os::Value& record) override;
};

// The settings object's view of the shared location manager.
class MCGPSManagerLocationLink : public LocationLink {
  public:
    explicit MCGPSManagerLocationLink(std::shared_ptr<MCGPSManager> manager);
    void configure(double updateInterval, bool waitUntilReceivingLocation) override;
    void checkAuthorizationStatusWithCompletion(
        std::function<void(bool granted)> completion) override;
    void startUpdatingLocationWithHandler(
        std::function<void(const os::Value& location)> handler) override;

    // {latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy, speed, course,
    // timestamp}
    static os::Value valueOfLocation(const hw::Location& location);

  private:
    std::shared_ptr<MCGPSManager> manager_;
};

class ServerLinks {
  public:
    ServerLinks() = delete;
    // Installs the shared log sender (started, with the settings object's delegate), the server
    // requests and the shared location manager on the settings object. Once, at launch, on main.
    static void install();
};
