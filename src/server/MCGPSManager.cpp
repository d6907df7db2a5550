/*
 * Samples the location with two timers: a repeating one opens a window and a one-shot one closes
 * it. With the default period of 60 seconds and a window of 5, the hardware is on for about 5
 * seconds a minute. Locations arrive through the location manager's callback, are kept as the
 * current one and go to the delegate first, then to the handler. Starting does not ask for
 * permission; that is the separate authorization check.
 */
#include "server/MCGPSManager.h"

#include "os/EnvironmentSlot.h"
#include "os/Format.h"
#include "os/SystemLog.h"
#include "os/Timer.h"

namespace {
// The platform's "best" accuracy.
constexpr double kAccuracyBest = -1.0;
}  // namespace

std::shared_ptr<MCGPSManager> MCGPSManager::sharedInstance() {
    return os::EnvironmentSlot<MCGPSManager>::current().shared();
}

std::shared_ptr<MCGPSManager> MCGPSManager::create() {
    std::shared_ptr<MCGPSManager> manager(new MCGPSManager());
    manager->locationManager_ = hw::LocationManager::create();
    // The delegate is set here and not in the constructor because a weak pointer needs a shared
    // owner first. It is weak since this object owns the location manager, and a strong link back
    // would keep both alive.
    manager->locationManager_->setDelegate(std::weak_ptr<hw::LocationManagerDelegate>(manager));
    manager->locationManager_->setDesiredAccuracy(kAccuracyBest);
    return manager;
}

MCGPSManager::~MCGPSManager() {
    if (locationManager_) locationManager_->stopUpdatingLocation();
}

void MCGPSManager::setLocationUpdateInterval(double seconds) {
    // A value of 10 becomes 30 and is logged; exactly 30 passes unchanged. The floor also keeps
    // the period longer than the 5 second window, so a window's timer has run out before the next
    // tick.
    if (seconds < kMinimumUpdateInterval) {
        seconds = kMinimumUpdateInterval;
        os::SystemLog::shared().write(os::format(
            "Location update period must larger than %.1f seconds to avoid impacting performance.",
            kMinimumUpdateInterval));
    }
    locationUpdateInterval_ = seconds;
}

void MCGPSManager::startUpdatingLocation() {
    // Clears what an earlier start left behind, including its handler. It must come before the
    // flag below, which it sets to false.
    stopUpdatingLocation();
    isUpdatingLocation_ = true;
    std::weak_ptr<MCGPSManager> weak = weak_from_this();
    updateTimer_ = os::Timer::repeating(locationUpdateInterval_, [weak](os::Timer& timer) {
        if (auto self = weak.lock()) self->updateLocation(&timer);
    });
    // Opens the first window now; the repeating timer would open it only after a full period.
    updateLocation(nullptr);
}

// The handler is stored after the start, because starting runs a stop that clears it.
void MCGPSManager::startUpdatingLocationWithHandler(LocationHandler handler) {
    startUpdatingLocation();
    newLocationHandler_ = std::move(handler);
}

// The last known location is kept. With the flag down, a location that still arrives late is
// ignored.
void MCGPSManager::stopUpdatingLocation() {
    updateTimer_.reset();
    stopTimer_.reset();
    newLocationHandler_ = nullptr;
    isUpdatingLocation_ = false;
    stopUpdatingLocationForLocationManager();
}

// A status that is already decided is answered before this returns. The completion stays stored
// afterwards, so a later status change calls it again. It is called through a copy, since it may
// start another check that replaces the stored one.
void MCGPSManager::checkAuthorizationStatusWithCompletion(AuthorizationCompletion completion) {
    authorizationStatusCheckCompletion_ = std::move(completion);
    const auto status = hw::LocationManager::authorizationStatus();
    switch (status) {
        case hw::AuthorizationStatus::Restricted:
        case hw::AuthorizationStatus::Denied:
            if (auto done = authorizationStatusCheckCompletion_) done(status, false);
            break;
        case hw::AuthorizationStatus::AuthorizedAlways:
        case hw::AuthorizationStatus::AuthorizedWhenInUse:
            if (auto done = authorizationStatusCheckCompletion_) done(status, true);
            break;
        case hw::AuthorizationStatus::NotDetermined:
            // The answer comes back through the status-change callback.
            locationManager_->requestWhenInUseAuthorization();
            break;
    }
}

void MCGPSManager::updateLocation(os::Timer*) {
    locationManager_->startUpdatingLocation();
    stopTimer_.reset();
    // Counts per window: a location from the previous period must not satisfy the wait option in
    // this one.
    locationDuringPeriodReceived_ = false;
    std::weak_ptr<MCGPSManager> weak = weak_from_this();
    stopTimer_ = os::Timer::once(kWindow, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->stopLocationManager();
    });
}

void MCGPSManager::stopLocationManager() {
    // With the wait option and no location yet, the hardware stays on past the window and the next
    // location closes it.
    if (waitUntilReceivingLocation_ && !locationDuringPeriodReceived_) {
        shouldStopUpdatingLocationForCurrentPeriod_ = true;
    } else {
        stopUpdatingLocationForLocationManager();
    }
}

void MCGPSManager::stopUpdatingLocationForLocationManager() {
    shouldStopUpdatingLocationForCurrentPeriod_ = false;
    locationManager_->stopUpdatingLocation();
}

void MCGPSManager::locationManager_didUpdateLocations(hw::LocationManager&,
                                                      const std::vector<hw::Location>& locations) {
    if (!isUpdatingLocation_ || locations.empty()) return;
    locationDuringPeriodReceived_ = true;
    currentLocation_ = locations.front();
    if (auto delegate = delegate_.lock())
        delegate->gpsManager_didUpdateLocation(*this, locations.front());
    // A copy: the handler may stop the manager, which drops the kept one.
    if (auto handler = newLocationHandler_) handler(*this, locations.front());
    // Comes after delegate and handler, and ends a window that was held open. If one of them
    // stopped the manager, the flag is already down.
    if (shouldStopUpdatingLocationForCurrentPeriod_) stopUpdatingLocationForLocationManager();
}

void MCGPSManager::locationManager_didChangeAuthorizationStatus(hw::LocationManager&,
                                                                hw::AuthorizationStatus) {
    // Runs the check again with the kept completion and reads the status afresh. The parameter is
    // taken by value, so the member can be reassigned inside.
    checkAuthorizationStatusWithCompletion(authorizationStatusCheckCompletion_);
}
