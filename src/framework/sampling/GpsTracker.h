#pragma once
// The location measurement the GPS screens and the one-tap GPS check share: the location manager
// and the reverse geocoder, and the figures of the newest fix. Accuracies are taken as reported,
// also when negative; only a fix whose position is not a number is ignored. The first usable fix
// sets the "has fix" flag, so a position on the equator or the prime meridian counts. Each user
// judges the fixes by the GPS verdict (GpsVerdict.h). Addresses
// are looked up only for a listener that wants them: one geocoding request is in flight at a time,
// fixes that arrive meanwhile wait, and only the newest of them is geocoded when the request ends.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hw/Location.h"

namespace gpsscreens {

// |sqrt(h² + v²)| as a 32-bit float, of the accuracies as reported (-1 and -1 give about 1.41).
float combinedAccuracy(double horizontal, double vertical);
// A fix whose latitude and longitude are numbers.
bool isUsableFix(const hw::Location& location);
// The placemark's address lines (street, town, region and postcode, country) joined with ", ".
std::string formattedAddress(const hw::Placemark& placemark);
// "%.1f unit", a negative (unknown) speed shown as 0.
std::string speedText(double speed, const std::string& unit);

class GpsTracker : public hw::LocationManagerDelegate,
                   public std::enable_shared_from_this<GpsTracker> {
  public:
    struct Listener {
        std::function<void(const hw::Location&)> fix = {};
        // Without it no address is looked up.
        std::function<void(const std::string&)> address = {};
        // A change of the permission, after the tracker has started the updates it grants.
        std::function<void(hw::AuthorizationStatus)> authorization = {};
    };
    static std::shared_ptr<GpsTracker> create(Listener listener);
    // A tracker that hands each fix and each address to a screen's newFix and newAddress for as
    // long as the screen lives.
    template <typename Screen>
    static std::shared_ptr<GpsTracker> forScreen(const std::weak_ptr<Screen>& screen) {
        return create({.fix =
                           [screen](const hw::Location& location) {
                               if (auto self = screen.lock()) self->newFix(location);
                           },
                       .address =
                           [screen](const std::string& address) {
                               if (auto self = screen.lock()) self->newAddress(address);
                           }});
    }
    explicit GpsTracker(Listener listener);
    ~GpsTracker() override;
    GpsTracker(const GpsTracker&) = delete;
    GpsTracker& operator=(const GpsTracker&) = delete;

    // Asks for when-in-use permission (a no-op once decided) and starts the updates at the best
    // accuracy: attach(), requestPermission(), startUpdates().
    void start();
    // Makes the location manager and listens to it, asking nothing and starting nothing: for a
    // user that asks for the permission only while it is not determined and starts the updates
    // once it is granted.
    void attach();
    void requestPermission();
    // Starts the updates at the best accuracy (after attach(); a no-op while they run).
    void startUpdates();
    // Stops the updates and the geocoding; nothing is reported after it.
    void stop();
    // Stops the updates only: a geocoding request under way still reports its address.
    void stopUpdates();
    bool isUpdating() const;

    bool hasFix() const { return hasFix_; }
    hw::Coordinate coordinate() const { return coordinate_; }
    float horizontalAccuracy() const { return accuracyH_; }
    float verticalAccuracy() const { return accuracyV_; }
    float accuracy() const { return accuracy_; }
    const std::string& address() const { return address_; }
    int geocodeRequests() const { return geocodeRequests_; }

    void locationManager_didUpdateLocations(hw::LocationManager& manager,
                                            const std::vector<hw::Location>& locations) override;
    void locationManager_didChangeAuthorizationStatus(hw::LocationManager& manager,
                                                      hw::AuthorizationStatus status) override;
    // Takes a fix as if the manager had reported it.
    void takeFix(const hw::Location& location);

  private:
    void geocode(const hw::Location& location);
    void geocoded(const std::vector<hw::Placemark>& placemarks, int error);

    Listener listener_;
    std::shared_ptr<hw::LocationManager> manager_;
    std::unique_ptr<hw::Geocoder> geocoder_;
    bool stopped_ = false;
    bool hasFix_ = false;
    hw::Coordinate coordinate_;
    float accuracyH_ = 0, accuracyV_ = 0, accuracy_ = 0;
    std::string address_;
    bool inFlight_ = false;
    std::optional<hw::Location> waiting_;
    int geocodeRequests_ = 0;
};

}  // namespace gpsscreens
