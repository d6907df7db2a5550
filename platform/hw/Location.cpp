/*
 * Keeps the device's side of positioning (permission, prompt, current fix, known places) in one
 * service and hands it to the app's managers and geocoder. A profile load resets that state and
 * puts later fixes on a timeline; each arrival is stored first and then offered to the managers
 * that are updating. Managers and service have a mutex each: where both are held, the service's is
 * taken first, and delegates are called with neither held, so they may call back in. Delayed work
 * carries a session number or a shared claim, which lets a stop, a restart or a cancel make it
 * void.
 */
#include "hw/Location.h"

#include <cmath>

#include "hw/Device.h"
#include "hw/MotionSensors.h"
#include "hw/SensorSignal.h"
#include "hw/SystemInfo.h"
#include "net/Reachability.h"
#include "os/Clock.h"
#include "os/RunLoop.h"

namespace hw {

double distanceBetween(const Coordinate& a, const Coordinate& b) {
    constexpr double kEarthRadius = 6371000.0;
    constexpr double kRad = M_PI / 180.0;
    double dLat = (b.latitude - a.latitude) * kRad;
    double dLon = (b.longitude - a.longitude) * kRad;
    double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(a.latitude * kRad) * std::cos(b.latitude * kRad) * std::sin(dLon / 2) *
                   std::sin(dLon / 2);
    // Rounding can push the root just above 1 for points on opposite sides of the globe, where
    // asin would give NaN, hence the min. One degree of latitude comes out as about 111195 m.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

// ---- LocationService ----

LocationService::LocationService(Device& device) : device_(device) {}

LocationService::~LocationService() {
    timeline_.cancel();
}

void LocationService::load(const Profile& profile) {
    // Fixes and prompt answers of the previous profile are still waiting on the timeline and would
    // otherwise land in the new state.
    timeline_.cancel();
    {
        std::lock_guard lock(mutex_);
        const auto& l = profile.location;
        enabled_ = l.servicesEnabled;
        noiseSeed_ = noiseSeed(profile);
        status_ = l.authorization;
        answer_ = l.answer;
        answerDelay_ = l.answerDelay;
        promptShown_ = false;
        answering_ = false;
        requests_ = 0;
        fixDelay_ = l.fixDelay;
        geocodeDelay_ = l.geocodeDelay;
        geocoderFails_ = false;
        placemarks_ = l.placemarks;
        fix_.reset();
        for (auto& weak : managers_) {
            if (auto m = weak.lock()) {
                std::lock_guard managerLock(m->mutex_);
                // Managers outlive a load but have to start again. The new session number also
                // voids a first fix already posted for them. Heading updates are left running.
                m->updating_ = false;
                ++m->session_;
            }
        }
    }
    for (const auto& [at, location] : profile.location.fixes) {
        // A fix due at or before zero is simply where the device already is: it is stored without
        // telling anyone. With several of these the last in the list wins.
        if (at <= 0) {
            std::lock_guard lock(mutex_);
            fix_ = location;
            fix_->timestamp = os::Clock::shared().now();
        } else {
            scheduleFix(at, location);
        }
    }
}

bool LocationService::servicesEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void LocationService::setServicesEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
}

AuthorizationStatus LocationService::authorizationStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void LocationService::setAuthorizationStatus(AuthorizationStatus status) {
    {
        std::lock_guard lock(mutex_);
        if (status_ == status) return;
        status_ = status;
    }
    // Called after the lock is released, because collecting the managers takes the same
    // non-recursive mutex. Setting the status it already has returns earlier, so no manager hears
    // of it.
    broadcastAuthorization(status);
}

// Replacing the answer does not change one already on its way, since that was captured when it was
// scheduled; it counts from the next prompt. Passing nullopt does not withdraw it either.
void LocationService::setAuthorizationAnswer(std::optional<AuthorizationStatus> answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
    // Whenever the answer comes, it is the answer to the prompt that waits for it.
    if (answer && promptShown_ && !answering_) scheduleAnswerLocked(*answer, answerDelay_);
}

bool LocationService::isPromptShown() const {
    std::lock_guard lock(mutex_);
    return promptShown_;
}

int LocationService::permissionRequests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::optional<Location> LocationService::currentFix() const {
    std::lock_guard lock(mutex_);
    return fix_;
}

// Reads the switch and the status without locking, so the caller must hold mutex_.
bool LocationService::mayDeliver() const {
    return enabled_ && (status_ == AuthorizationStatus::AuthorizedAlways ||
                        status_ == AuthorizationStatus::AuthorizedWhenInUse);
}

void LocationService::arriveAt(const Location& location) {
    Location fix = location;
    fix.timestamp = os::Clock::shared().now();
    bool deliver;
    {
        std::lock_guard lock(mutex_);
        // Stored even if nothing may be delivered now, so that a manager started after the
        // permission comes still finds the position.
        fix_ = fix;
        deliver = mayDeliver();
    }
    if (!deliver || !receives()) return;
    // Worked out once, so all managers hear the same scattered position. It must stay outside the
    // lock, as received() takes mutex_ itself.
    const Location heard = received(fix);
    for (const auto& manager : managers()) {
        if (manager->isUpdating()) manager->deliver(heard);
    }
}

bool LocationService::receives() const {
    return device_.isWorking(Component::GPS) && !device_.fault("gps").dead;
}

// Turns a true fix into what a faulty receiver reports; fix_ itself stays exact. With a gain of
// 0.5 and noise of 3, an accuracy of 10 m becomes 10 * 2 + 3 = 23 m. A negative accuracy is passed
// on unchanged. Callers must not hold mutex_.
Location LocationService::received(const Location& fix) const {
    const Fault fault = device_.fault("gps");
    if (fault.healthy()) return fix;
    Location out = fix;
    const double weaker = 1.0 / fault.gain();
    constexpr double kMetresPerDegree = 111320.0;
    if (out.horizontalAccuracy >= 0)
        out.horizontalAccuracy = out.horizontalAccuracy * weaker + fault.noise;
    if (out.verticalAccuracy >= 0)
        out.verticalAccuracy = out.verticalAccuracy * weaker + fault.noise;
    if (fault.noise > 0) {
        // Keyed on the device's uptime, not the clock's wall time: see sensorJitter.
        const double t = device_.system().systemUptime();
        uint64_t seed = 0;
        {
            std::lock_guard lock(mutex_);
            seed = noiseSeed_;
        }
        // The noise is in metres while coordinates are in degrees: noise of 10 m times a jitter of
        // 1 moves the latitude by about 0.00009 degrees. Altitude is already in metres and needs
        // no division.
        out.coordinate.latitude += fault.noise * sensorJitter(t, 101, seed) / kMetresPerDegree;
        out.coordinate.longitude += fault.noise * sensorJitter(t, 102, seed) / kMetresPerDegree;
        out.altitude += fault.noise * sensorJitter(t, 103, seed);
    }
    return out;
}

// A weak receiver takes longer: a delay of 1 s at a gain of 0.5 becomes 2 s. A dead one keeps the
// plain delay, which goes unused because receives() then stops the delivery.
double LocationService::fixDelayLocked() const {
    const Fault fault = device_.fault("gps");
    return fault.dead ? fixDelay_ : fixDelay_ / fault.gain();
}

void LocationService::scheduleFix(double after, const Location& location) {
    timeline_.add(after, [this, location] { arriveAt(location); });
}

void LocationService::setFixDelay(double seconds) {
    std::lock_guard lock(mutex_);
    fixDelay_ = seconds < 0 ? 0 : seconds;
}

void LocationService::setPlacemarks(std::vector<Placemark> placemarks) {
    std::lock_guard lock(mutex_);
    placemarks_ = std::move(placemarks);
}

void LocationService::setGeocoderFails(bool fails) {
    std::lock_guard lock(mutex_);
    geocoderFails_ = fails;
}

void LocationService::add(const std::shared_ptr<LocationManager>& manager) {
    std::lock_guard lock(mutex_);
    // Managers are held weakly and never sign off, so each new one clears out those that are gone.
    std::erase_if(managers_, [](const auto& w) { return w.expired(); });
    managers_.push_back(manager);
}

// Gives strong references, so each manager lives through the caller's loop and can be called after
// the lock is released.
std::vector<std::shared_ptr<LocationManager>> LocationService::managers() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<LocationManager>> out;
    for (const auto& weak : managers_) {
        if (auto m = weak.lock()) out.push_back(std::move(m));
    }
    return out;
}

// Counts prompts, not calls: three calls while one prompt is up add one to requests_. Once the
// user has decided, or with the services off, a call does nothing.
void LocationService::requestPermission() {
    std::lock_guard lock(mutex_);
    if (!enabled_ || status_ != AuthorizationStatus::NotDetermined || promptShown_) return;
    ++requests_;
    promptShown_ = true;
    // Without an answer the prompt stays up until one is given.
    if (answer_) scheduleAnswerLocked(*answer_, answerDelay_);
}

// The caller holds mutex_. The callback clears the prompt in its own block and sets the status
// after it, because setAuthorizationStatus locks again.
void LocationService::scheduleAnswerLocked(AuthorizationStatus answer, double delay) {
    answering_ = true;
    timeline_.add(delay, [this, answer] {
        {
            std::lock_guard lock(mutex_);
            if (!promptShown_) return;
            promptShown_ = false;
            answering_ = false;
        }
        setAuthorizationStatus(answer);
    });
}

void LocationService::broadcastAuthorization(AuthorizationStatus status) {
    auto targets = managers();
    os::RunLoop::main().post([targets, status] {
        for (const auto& manager : targets) {
            manager->tellAuthorization(status);
            // Updates asked for before the permission came start now.
            if (manager->isUpdating()) {
                // A start is ignored while updating_ is set, so the stop has to come first. The
                // restart looks at the new permission and either reports the denial or schedules
                // the current fix under a fresh session.
                manager->stopUpdatingLocation();
                manager->startUpdatingLocation();
            }
        }
    });
}

// ---- LocationManager ----

std::shared_ptr<LocationManager> LocationManager::create() {
    // The constructor is private, which rules out make_shared. Registering with the service is
    // what lets fixes and permission changes reach the manager.
    std::shared_ptr<LocationManager> manager(new LocationManager());
    Device::current().location().add(manager);
    return manager;
}

void LocationManager::setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

AuthorizationStatus LocationManager::authorizationStatus() {
    return Device::current().location().authorizationStatus();
}

bool LocationManager::locationServicesEnabled() {
    return Device::current().location().servicesEnabled();
}

void LocationManager::requestWhenInUseAuthorization() {
    Device::current().location().requestPermission();
}

// Ends in one of three ways. A refused permission posts an error; a usable fix is posted after the
// fix delay; otherwise, with the permission undecided, no fix yet or no working receiver, the
// manager just stays updating and waits for an arrival or a permission change.
void LocationManager::startUpdatingLocation() {
    LocationService& service = Device::current().location();
    uint64_t session;
    {
        std::lock_guard lock(mutex_);
        if (updating_) return;
        updating_ = true;
        // Identifies this start to the callbacks below. If a start gets 1, a stop makes it 2 and
        // the next start 3, so the callback holding 1 drops out although updating_ is true again.
        session = ++session_;
    }
    bool allowed, denied;
    double delay;
    std::optional<Location> fix;
    {
        // The manager's own lock is released by now. load() takes the service's lock and then the
        // manager's, so nesting them the other way here could deadlock.
        std::lock_guard lock(service.mutex_);
        allowed = service.mayDeliver();
        denied = !service.enabled_ || service.status_ == AuthorizationStatus::Denied ||
                 service.status_ == AuthorizationStatus::Restricted;
        delay = service.fixDelayLocked();
        fix = service.fix_;
    }
    // Pending callbacks hold the manager weakly, so they don't keep it alive after the app lets go
    // of it.
    std::weak_ptr<LocationManager> weak = weak_from_this();
    if (denied) {
        os::RunLoop::main().post([weak, session] {
            auto self = weak.lock();
            if (!self || !self->isUpdating()) return;
            {
                std::lock_guard lock(self->mutex_);
                if (self->session_ != session) return;
            }
            self->fail(kLocationErrorDenied);
        });
        return;
    }
    if (!allowed || !fix || !service.receives()) return;
    os::RunLoop::main().postAfter(delay, [weak, session] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            if (!self->updating_ || self->session_ != session) return;
        }
        LocationService& service = Device::current().location();
        std::optional<Location> now;
        {
            std::lock_guard lock(service.mutex_);
            // The permission may have been withdrawn during the delay, so it is checked again. The
            // fix is read again too, so one that arrived meanwhile is used instead of the older
            // position.
            if (!service.mayDeliver()) return;
            now = service.fix_;
        }
        if (now) {
            now->timestamp = os::Clock::shared().now();
            self->deliver(service.received(*now));
        }
    });
}

void LocationManager::stopUpdatingLocation() {
    std::lock_guard lock(mutex_);
    updating_ = false;
    ++session_;
}

bool LocationManager::isUpdating() const {
    std::lock_guard lock(mutex_);
    return updating_;
}

std::optional<Location> LocationManager::location() const {
    std::lock_guard lock(mutex_);
    return last_;
}

// Stores the position even without a delegate, so location() works for apps that poll. The
// delegate is held strongly for the call and called unlocked, so it may stop the updates or read
// location() from inside.
void LocationManager::deliver(const Location& location) {
    std::shared_ptr<LocationManagerDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        if (!updating_) return;
        last_ = location;
        delegate = delegate_.lock();
    }
    if (delegate) delegate->locationManager_didUpdateLocations(*this, {location});
}

void LocationManager::tellAuthorization(AuthorizationStatus status) {
    std::shared_ptr<LocationManagerDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
    }
    if (delegate) delegate->locationManager_didChangeAuthorizationStatus(*this, status);
}

// Leaves updating_ set: a manager that was refused starts by itself when the permission is granted
// later.
void LocationManager::fail(int code) {
    std::shared_ptr<LocationManagerDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
    }
    if (delegate) delegate->locationManager_didFailWithError(*this, code);
}

bool LocationManager::locationReceiverAvailable() {
    return Device::current().hasComponent(Component::GPS);
}

// Unlike the check for the satellite receiver, this one turns false when the sensor is present but
// dead.
bool LocationManager::headingAvailable() {
    return Device::current().service<Magnetometer>().isAvailable();
}

void LocationManager::startUpdatingHeading() {
    {
        std::lock_guard lock(mutex_);
        if (headingTimer_.isValid()) return;
    }
    std::weak_ptr<LocationManager> weak = weak_from_this();
    // Needs no location permission; without it only the true heading stays at -1. The timer holds
    // the manager weakly and ends itself on the first tick after the manager is gone.
    auto timer = os::Timer::repeating(0.1, [weak](os::Timer& t) {
        if (auto self = weak.lock())
            self->sampleHeading();
        else
            t.invalidate();
    });
    std::lock_guard lock(mutex_);
    headingTimer_ = std::move(timer);
}

void LocationManager::stopUpdatingHeading() {
    // Declared before the lock so that it is destroyed after it: the old timer goes away with
    // mutex_ already free.
    os::TimerSlot timer;
    std::lock_guard lock(mutex_);
    timer = std::move(headingTimer_);
}

bool LocationManager::isUpdatingHeading() const {
    std::lock_guard lock(mutex_);
    return headingTimer_.isValid();
}

std::optional<Heading> LocationManager::heading() const {
    std::lock_guard lock(mutex_);
    return lastHeading_;
}

void LocationManager::sampleHeading() {
    Device& device = Device::current();
    const Magnetometer& compass = device.service<Magnetometer>();
    if (!compass.isAvailable()) return;
    const double now = os::Clock::shared().now();
    Heading h;
    h.magneticHeading = compass.magneticHeadingAt(now);
    const Vector3 field = compass.fieldAt(now);
    h.x = field.x;
    h.y = field.y;
    h.z = field.z;
    h.timestamp = now;
    h.headingAccuracy = 5 + device.fault("magnetometer").noise;
    {
        LocationService& service = device.location();
        std::lock_guard lock(service.mutex_);
        // True north needs to know where the device is.
        if (service.mayDeliver() && service.fix_) {
            // Adding 360 before the remainder keeps the result from going negative: a magnetic 2
            // with a declination of -5 gives 357.
            h.trueHeading = std::fmod(h.magneticHeading + compass.declination() + 360.0, 360.0);
        }
    }
    std::shared_ptr<LocationManagerDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        // Heading updates may have been stopped while this sample was being taken.
        if (!headingTimer_.isValid()) return;
        if (lastHeading_ && headingFilter_ > 0) {
            double d = std::fabs(h.magneticHeading - lastHeading_->magneticHeading);
            // The shorter way round the circle: 359 and 1 differ by 358, which becomes 2.
            d = std::min(d, 360.0 - d);
            // A dropped reading does not replace lastHeading_, so slow turns add up: with a filter
            // of 1 and steps of 0.4 degrees, the third step, at 1.2, is reported. The first
            // reading passes, and a filter of zero or below lets all through.
            if (d < headingFilter_) return;
        }
        lastHeading_ = h;
        delegate = delegate_.lock();
    }
    if (delegate) delegate->locationManager_didUpdateHeading(*this, h);
}

// ---- Geocoder ----

struct Geocoder::Pending {
    std::mutex mutex;
    Completion completion;
    bool done = false;

    bool claim() {
        std::lock_guard lock(mutex);
        if (done) return false;
        done = true;
        return true;
    }
};

Geocoder::Geocoder() = default;

Geocoder::~Geocoder() {
    if (pending_) pending_->claim();  // a result after the geocoder is gone is dropped
}

void Geocoder::reverseGeocodeLocation(const Location& location, Completion completion) {
    // One request at a time: an unfinished earlier one gets its completion with the cancelled
    // code.
    cancelGeocode();
    auto pending = std::make_shared<Pending>();
    pending->completion = std::move(completion);
    pending_ = pending;
    LocationService& service = Device::current().location();
    double delay;
    {
        std::lock_guard lock(service.mutex_);
        delay = service.geocodeDelay_;
    }
    // Captures the pending request and not the geocoder, which may be destroyed during the delay.
    // Network, failure switch and places are read when the answer is due, not when it was asked
    // for.
    os::RunLoop::main().postAfter(delay, [pending, location] {
        LocationService& service = Device::current().location();
        std::vector<Placemark> found;
        int error = 0;
        bool fails;
        std::vector<Placemark> places;
        {
            std::lock_guard lock(service.mutex_);
            fails = service.geocoderFails_;
            places = service.placemarks_;
        }
        if (!net::Reachability::shared().isReachable()) {
            error = kLocationErrorNetwork;
        } else if (fails) {
            error = kLocationErrorNetwork;
        } else {
            const Placemark* best = nullptr;
            // Starting at the limit makes it do both jobs: places at 12 and 5 km give the nearer
            // one, a single place at 25 km gives no result. Exactly 20 km still counts, and of two
            // equally near places the later one wins.
            double bestDistance = 20000.0;
            for (const Placemark& p : places) {
                double d = distanceBetween(p.coordinate, location.coordinate);
                if (d <= bestDistance) {
                    bestDistance = d;
                    best = &p;
                }
            }
            if (best) {
                found.push_back(*best);
            } else {
                error = kLocationErrorGeocodeFoundNoResult;
            }
        }
        // Claimed before the completion runs, so a completion that starts the next request does
        // not cancel its own.
        if (!pending->claim()) return;
        if (pending->completion) pending->completion(found, error);
    });
}

// Does nothing once the result has been claimed. The completion is posted to the main loop, so it
// is not called from inside this method.
void Geocoder::cancelGeocode() {
    auto pending = std::move(pending_);
    if (!pending || !pending->claim()) return;
    os::RunLoop::main().post([pending] {
        if (pending->completion) pending->completion({}, kLocationErrorGeocodeCanceled);
    });
}

bool Geocoder::isGeocoding() const {
    if (!pending_) return false;
    std::lock_guard lock(pending_->mutex);
    return !pending_->done;
}

}  // namespace hw
