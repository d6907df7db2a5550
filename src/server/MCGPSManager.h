#pragma once
// The shared periodic location sampler. Every period it switches the device's location updates on
// for a short window, hands the locations that arrive to a handler and to its delegate, and
// switches the updates off again, so that the location stays known without keeping the hardware on.
// Everything runs on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "hw/Location.h"
#include "os/Timer.h"

class MCGPSManager;

class MCGPSManagerDelegate {
  public:
    virtual ~MCGPSManagerDelegate() = default;
    virtual void gpsManager_didUpdateLocation(MCGPSManager&, const hw::Location&) {}
};

class MCGPSManager : public hw::LocationManagerDelegate,
                     public std::enable_shared_from_this<MCGPSManager> {
  public:
    using LocationHandler = std::function<void(MCGPSManager&, const hw::Location&)>;
    using AuthorizationCompletion =
        std::function<void(hw::AuthorizationStatus status, bool authorized)>;

    static constexpr double kMinimumUpdateInterval = 30.0;
    static constexpr double kWindow = 5.0;

    // The one manager of the app, created on the first call.
    static std::shared_ptr<MCGPSManager> sharedInstance();
    // A manager of its own (tests).
    static std::shared_ptr<MCGPSManager> create();
    ~MCGPSManager() override;
    MCGPSManager(const MCGPSManager&) = delete;
    MCGPSManager& operator=(const MCGPSManager&) = delete;

    // Seconds; a value below 30 is raised to 30. Takes effect at the next start.
    void setLocationUpdateInterval(double seconds);
    double locationUpdateInterval() const { return locationUpdateInterval_; }
    bool waitUntilReceivingLocation() const { return waitUntilReceivingLocation_; }
    void setWaitUntilReceivingLocation(bool wait) { waitUntilReceivingLocation_ = wait; }
    bool isUpdatingLocation() const { return isUpdatingLocation_; }
    std::optional<hw::Location> currentLocation() const { return currentLocation_; }
    std::shared_ptr<MCGPSManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MCGPSManagerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void startUpdatingLocation();
    void startUpdatingLocationWithHandler(LocationHandler handler);
    void stopUpdatingLocation();
    void checkAuthorizationStatusWithCompletion(AuthorizationCompletion completion);

    // The period tick and the window's end.
    void updateLocation(os::Timer* timer);
    void stopLocationManager();
    void stopUpdatingLocationForLocationManager();

    void locationManager_didUpdateLocations(hw::LocationManager& manager,
                                            const std::vector<hw::Location>& locations) override;
    void locationManager_didChangeAuthorizationStatus(hw::LocationManager& manager,
                                                      hw::AuthorizationStatus status) override;

  private:
    MCGPSManager() = default;

    std::shared_ptr<hw::LocationManager> locationManager_;
    std::optional<hw::Location> currentLocation_;
    bool locationDuringPeriodReceived_ = false;
    bool shouldStopUpdatingLocationForCurrentPeriod_ = false;
    os::TimerSlot updateTimer_;
    os::TimerSlot stopTimer_;
    LocationHandler newLocationHandler_;
    AuthorizationCompletion authorizationStatusCheckCompletion_;
    bool isUpdatingLocation_ = false;
    bool waitUntilReceivingLocation_ = false;
    double locationUpdateInterval_ = 60.0;
    std::weak_ptr<MCGPSManagerDelegate> delegate_;
};
