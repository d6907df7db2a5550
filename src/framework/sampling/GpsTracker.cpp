/*
 * Follows the device's position and turns fixes into figures, listener calls and, on request, a
 * readable address. Each fix goes through takeFix, which stores it, reports it and passes it to
 * geocode; geocoded reports the address and starts the next lookup if a fix is waiting. attach has
 * to come before requestPermission and startUpdates, which do nothing without a manager. stop is
 * final: stopped_ is never cleared, and the entry points and callbacks test it.
 */
#include "framework/sampling/GpsTracker.h"

#include <cmath>

#include "core/CustomSetting.h"
#include "os/Format.h"

namespace gpsscreens {

float combinedAccuracy(double horizontal, double vertical) {
    // Squaring removes the signs, and 30 with 40 gives 50.
    return static_cast<float>(std::fabs(std::sqrt(horizontal * horizontal + vertical * vertical)));
}

bool isUsableFix(const hw::Location& location) {
    return std::isfinite(location.coordinate.latitude) &&
           std::isfinite(location.coordinate.longitude);
}

std::string formattedAddress(const hw::Placemark& placemark) {
    std::vector<std::string> lines;
    auto add = [&lines](const std::string& line) {
        // Only neighbouring lines are compared: a place whose name equals its locality appears
        // once when nothing stands between them, but an equal line further back is kept.
        if (!line.empty() && (lines.empty() || lines.back() != line)) lines.push_back(line);
    };
    add(placemark.name.empty() ? placemark.thoroughfare : placemark.name);
    add(placemark.subLocality);
    add(placemark.locality);
    std::string region = placemark.administrativeArea;
    if (!placemark.postalCode.empty()) region += (region.empty() ? "" : " ") + placemark.postalCode;
    add(region);
    add(placemark.country);
    std::string out;
    for (const auto& line : lines) out += (out.empty() ? "" : ", ") + line;
    return out;
}

std::string speedText(double speed, const std::string& unit) {
    return os::format("%.1f %@", speed < 0 ? 0.0 : speed, unit);
}

std::shared_ptr<GpsTracker> GpsTracker::create(Listener listener) {
    // The tracker has to be owned by a shared_ptr, because attach calls shared_from_this, which
    // throws std::bad_weak_ptr on an object without one.
    return std::make_shared<GpsTracker>(std::move(listener));
}

GpsTracker::GpsTracker(Listener listener) : listener_(std::move(listener)) {}

GpsTracker::~GpsTracker() {
    stop();
}

void GpsTracker::start() {
    // Once attach has made the manager this returns at once, so a user that called attach itself
    // goes on with requestPermission and startUpdates instead.
    if (stopped_ || manager_) return;
    attach();
    requestPermission();
    startUpdates();
}

void GpsTracker::attach() {
    if (stopped_ || manager_) return;
    manager_ = hw::LocationManager::create();
    manager_->setDelegate(
        std::static_pointer_cast<hw::LocationManagerDelegate>(shared_from_this()));
}

void GpsTracker::requestPermission() {
    if (!stopped_ && manager_) manager_->requestWhenInUseAuthorization();
}

void GpsTracker::startUpdates() {
    if (stopped_ || !manager_) return;
    manager_->setDesiredAccuracy(-1);  // the best there is
    manager_->startUpdatingLocation();
}

void GpsTracker::stop() {
    // Set first, so that a callback arriving during or after the teardown finds the flag and
    // reports nothing.
    stopped_ = true;
    if (manager_) {
        manager_->setDelegate({});
        manager_->stopUpdatingLocation();
    }
    if (geocoder_) geocoder_->cancelGeocode();
    waiting_.reset();
}

// Leaves stopped_ false, which is what lets geocoded still report the request under way. Emptying
// waiting_ keeps that request from starting another.
void GpsTracker::stopUpdates() {
    if (manager_) {
        manager_->setDelegate({});
        manager_->stopUpdatingLocation();
    }
    waiting_.reset();
}

bool GpsTracker::isUpdating() const {
    return manager_ && manager_->isUpdating();
}

void GpsTracker::locationManager_didUpdateLocations(hw::LocationManager&,
                                                    const std::vector<hw::Location>& locations) {
    // Of a batch only the last fix is used; the earlier ones are neither stored nor reported.
    if (!locations.empty()) takeFix(locations.back());
}

void GpsTracker::locationManager_didChangeAuthorizationStatus(hw::LocationManager&,
                                                              hw::AuthorizationStatus status) {
    // A granted permission lets the updates run.
    if (stopped_ || !manager_) return;
    if (status == hw::AuthorizationStatus::AuthorizedWhenInUse ||
        status == hw::AuthorizationStatus::AuthorizedAlways)
        if (!manager_->isUpdating()) manager_->startUpdatingLocation();
    if (listener_.authorization) listener_.authorization(status);
}

void GpsTracker::takeFix(const hw::Location& location) {
    if (stopped_) return;
    if (!isUsableFix(location)) {
        CustomSetting::showInfoOnMonitor("GPS: a fix without a position is ignored");
        return;
    }
    // The figures are stored before the listener runs, so that it can read them through the
    // accessors.
    hasFix_ = true;
    coordinate_ = location.coordinate;
    accuracyH_ = static_cast<float>(location.horizontalAccuracy);
    accuracyV_ = static_cast<float>(location.verticalAccuracy);
    accuracy_ = combinedAccuracy(location.horizontalAccuracy, location.verticalAccuracy);
    if (listener_.fix) listener_.fix(location);
    // Tested again because the fix listener may have called stop.
    if (stopped_ || !listener_.address) return;
    geocode(location);
}

void GpsTracker::geocode(const hw::Location& location) {
    if (inFlight_) {
        // Each newer fix overwrites the waiting one. If B and C arrive while A is being resolved,
        // only C follows, which makes two requests for three fixes.
        waiting_ = location;
        return;
    }
    if (!geocoder_) geocoder_ = std::make_unique<hw::Geocoder>();
    inFlight_ = true;
    ++geocodeRequests_;
    CustomSetting::showInfoOnMonitor("Resolving the Address");
    // A weak pointer keeps a pending request from holding the tracker alive; if the tracker is
    // gone, the answer is dropped.
    std::weak_ptr<GpsTracker> weak = weak_from_this();
    geocoder_->reverseGeocodeLocation(
        location, [weak](const std::vector<hw::Placemark>& placemarks, int error) {
            if (auto self = weak.lock()) self->geocoded(placemarks, error);
        });
}

void GpsTracker::geocoded(const std::vector<hw::Placemark>& placemarks, int error) {
    // Has to be cleared before geocode is called below, or the next fix would only be put back in
    // waiting_ with no request left to release it. A failed lookup clears it too, and address_
    // then keeps its earlier text.
    inFlight_ = false;
    if (stopped_) return;
    if (error != 0 || placemarks.empty()) {
        CustomSetting::showInfoOnMonitor(
            os::format("GPS: the address could not be resolved (error %d)", error));
    } else {
        address_ = formattedAddress(placemarks.back());
        if (listener_.address) listener_.address(address_);
    }
    if (stopped_ || !waiting_) return;
    // Copied out because waiting_ is emptied before geocode runs, and geocode takes its argument
    // by reference.
    const hw::Location next = *waiting_;
    waiting_.reset();
    geocode(next);
}

}  // namespace gpsscreens
