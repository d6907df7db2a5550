#pragma once
// Location: the device's location services (switch, permission with a scripted answer, position
// fixes on a timeline, places for reverse geocoding), the location managers the app creates, and
// the reverse geocoder. Everything reaches the app on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "hw/Profile.h"
#include "hw/Timeline.h"
#include "os/Timer.h"

namespace hw {

class Device;
class LocationManager;

// Error codes the managers and the geocoder report.
inline constexpr int kLocationErrorUnknown = 0;
inline constexpr int kLocationErrorDenied = 1;
inline constexpr int kLocationErrorNetwork = 2;
inline constexpr int kLocationErrorGeocodeCanceled = 10;
inline constexpr int kLocationErrorGeocodeFoundNoResult = 8;

// The compass as the location managers report it: degrees clockwise from magnetic and from true
// north; the true heading is -1 while no position is known.
struct Heading {
    double magneticHeading = 0;
    double trueHeading = -1;
    double headingAccuracy = 5;  // degrees; negative: invalid
    double x = 0, y = 0, z = 0;  // the field in microtesla
    double timestamp = 0;        // seconds since 1970
};
// Every change of heading is reported.
inline constexpr double kHeadingFilterNone = -1;

// Distance in metres between two coordinates on a sphere of the earth's mean radius.
double distanceBetween(const Coordinate& a, const Coordinate& b);

class LocationManagerDelegate {
  public:
    virtual ~LocationManagerDelegate() = default;
    virtual void locationManager_didUpdateLocations(LocationManager&,
                                                    const std::vector<Location>&) {}
    virtual void locationManager_didChangeAuthorizationStatus(LocationManager&,
                                                              AuthorizationStatus) {}
    virtual void locationManager_didFailWithError(LocationManager&, int /*code*/) {}
    virtual void locationManager_didUpdateHeading(LocationManager&, const Heading&) {}
};

// The device's side, one per device (Device::location()).
class LocationService {
  public:
    explicit LocationService(Device& device);
    ~LocationService();
    void load(const Profile& profile);

    bool servicesEnabled() const;
    void setServicesEnabled(bool enabled);
    AuthorizationStatus authorizationStatus() const;
    // Sets the permission as if the user changed it in the settings; managers hear of it.
    void setAuthorizationStatus(AuthorizationStatus status);
    // What the user answers to the permission prompts from now on (nullopt: they leave it up). A
    // prompt already up and left unanswered gets this answer after the answer delay.
    void setAuthorizationAnswer(std::optional<AuthorizationStatus> answer);
    // The permission prompt is up and its answer has not come yet.
    bool isPromptShown() const;
    int permissionRequests() const;

    // The position now (the last fix that has come), if any.
    std::optional<Location> currentFix() const;
    // A new fix arrives now: managers that are updating get it.
    void arriveAt(const Location& location);
    // A fix that arrives `after` clock seconds from now.
    void scheduleFix(double after, const Location& location);
    void setFixDelay(double seconds);

    void setPlacemarks(std::vector<Placemark> placemarks);
    // Geocoding then fails as when the service cannot be reached.
    void setGeocoderFails(bool fails);

  private:
    friend class LocationManager;
    friend class Geocoder;
    void add(const std::shared_ptr<LocationManager>& manager);
    void requestPermission();
    // The prompt's answer comes in `delay` seconds; the prompt is up.
    void scheduleAnswerLocked(AuthorizationStatus answer, double delay);
    void broadcastAuthorization(AuthorizationStatus status);
    std::vector<std::shared_ptr<LocationManager>> managers();
    bool mayDeliver() const;
    // What a working receiver makes of a fix: a weak one ("gps" fault gain) is less accurate and
    // slower to its first fix, a noisy one scatters the position; a dead one gets nothing.
    bool receives() const;
    Location received(const Location& fix) const;
    double fixDelayLocked() const;

    Device& device_;
    mutable std::mutex mutex_;
    bool enabled_ = true;
    AuthorizationStatus status_ = AuthorizationStatus::NotDetermined;
    std::optional<AuthorizationStatus> answer_ = AuthorizationStatus::AuthorizedWhenInUse;
    double answerDelay_ = 0.5;
    bool promptShown_ = false;
    bool answering_ = false;  // the shown prompt's answer is on its way
    int requests_ = 0;
    double fixDelay_ = 1.0;
    double geocodeDelay_ = 0.3;
    bool geocoderFails_ = false;
    std::optional<Location> fix_;
    std::vector<Placemark> placemarks_;
    std::vector<std::weak_ptr<LocationManager>> managers_;
    uint64_t noiseSeed_ = 0;  // of a noisy receiver's scatter
    Timeline timeline_;
};

// What the app creates to receive positions.
class LocationManager : public std::enable_shared_from_this<LocationManager> {
  public:
    static std::shared_ptr<LocationManager> create();

    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate);
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    double desiredAccuracy() const { return desiredAccuracy_; }

    static AuthorizationStatus authorizationStatus();
    static bool locationServicesEnabled();
    // Whether the device has a satellite receiver at all (a Wi-Fi-only tablet or a music player
    // has none and gets no fixes); a receiver that is there but fails still answers true.
    static bool locationReceiverAvailable();
    // Prompts the user when the permission is not determined yet; the answer reaches the delegate
    // later as an authorisation change.
    void requestWhenInUseAuthorization();

    // Fixes reach the delegate while updating: the current position shortly after the start, then
    // every new one.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const;
    std::optional<Location> location() const;  // the last one delivered

    // The compass, sampled ten times a second; a change of at least the filter is reported.
    static bool headingAvailable();
    void setHeadingFilter(double degrees) { headingFilter_ = degrees; }
    double headingFilter() const { return headingFilter_; }
    void startUpdatingHeading();
    void stopUpdatingHeading();
    bool isUpdatingHeading() const;
    std::optional<Heading> heading() const;  // the last one delivered

  private:
    void sampleHeading();
    friend class LocationService;
    LocationManager() = default;
    void deliver(const Location& location);
    void tellAuthorization(AuthorizationStatus status);
    void fail(int code);

    mutable std::mutex mutex_;
    std::weak_ptr<LocationManagerDelegate> delegate_;
    double desiredAccuracy_ = -1;
    bool updating_ = false;
    uint64_t session_ = 0;  // a stop makes pending deliveries of the session before it stale
    std::optional<Location> last_;
    double headingFilter_ = 1;
    os::TimerSlot headingTimer_;
    std::optional<Heading> lastHeading_;
};

// Reverse geocoding: the nearest of the device's known places within 20 km, after a short delay;
// fails without network.
class Geocoder {
  public:
    using Completion =
        std::function<void(const std::vector<Placemark>&, int error)>;  // error 0: none

    Geocoder();
    ~Geocoder();
    void reverseGeocodeLocation(const Location& location, Completion completion);
    void cancelGeocode();
    bool isGeocoding() const;

  private:
    struct Pending;
    std::shared_ptr<Pending> pending_;
};

}  // namespace hw
