/*
 * Waits for a position fix that GpsVerdict accepts. testGPS builds a tracker whose callbacks feed
 * fixArrived and authorizationChanged; updates and time-out start together once permission is
 * there, be it already granted, given at the prompt or found on return to the app. A counted fix
 * and an expired timer both lead to release, which drops tracker and timer. The callbacks hold the
 * check weakly, so they do not keep it alive.
 */
#include "flows/onetap/OneTapGPSCheck.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/sampling/GpsVerdict.h"
#include "os/Format.h"

OneTapGPSCheck::OneTapGPSCheck(OneTapCheckHost& host) : host_(host) {}

OneTapGPSCheck::~OneTapGPSCheck() {
    release();
}

void OneTapGPSCheck::start(CheckType) {
    testGPS();
}

void OneTapGPSCheck::testGPS() {
    release();
    if (!hw::LocationManager::locationReceiverAvailable()) {
        // No receiver, no fix to wait for: a missing part is not a fault.
        if (host_.stage() == CheckTypeGPS)
            host_.completeStageWithoutPart(CustomUtil::langStr("LOCALIZE_ONETAP_NO_GPS"));
        return;
    }
    if (!hw::LocationManager::locationServicesEnabled() && host_.stage() == CheckTypeGPS)
        host_.completeStage(CheckScoreFailed, CustomUtil::langStr("LOCALIZE_ONETAP_GPS_DISABLED"));
    std::weak_ptr<OneTapGPSCheck> weak = weak_from_this();
    tracker_ = gpsscreens::GpsTracker::create({.fix =
                                                   [weak](const hw::Location& location) {
                                                       if (auto check = weak.lock())
                                                           check->fixArrived(location);
                                                   },
                                               // The check stores no address: none is looked up.
                                               .address = {},
                                               .authorization =
                                                   [weak](hw::AuthorizationStatus status) {
                                                       if (auto check = weak.lock())
                                                           check->authorizationChanged(status);
                                                   }});
    // The tracker has to exist before the permission is queried, because hasGPSPermission sends
    // the request through it and the answer comes back to authorizationChanged.
    tracker_->attach();
    if (hasGPSPermission()) {
        initGPS();
        armTimeout();
    }
}

// More than a query: a refused permission fails the stage and an undecided one brings up the
// request, so call it only when those effects are wanted.
bool OneTapGPSCheck::hasGPSPermission() {
    using hw::AuthorizationStatus;
    switch (hw::LocationManager::authorizationStatus()) {
        case AuthorizationStatus::Restricted:
        case AuthorizationStatus::Denied:
            refused();
            return false;
        case AuthorizationStatus::NotDetermined:
            if (tracker_) tracker_->requestPermission();
            return false;
        case AuthorizationStatus::AuthorizedAlways:
        case AuthorizationStatus::AuthorizedWhenInUse:
            return true;
    }
    return false;
}

void OneTapGPSCheck::initGPS() {
    if (tracker_) tracker_->startUpdates();
}

void OneTapGPSCheck::armTimeout() {
    std::weak_ptr<OneTapGPSCheck> weak = weak_from_this();
    // Armed with the updates rather than at the start of the test, so time spent at the permission
    // prompt does not use up the 10 seconds.
    gpsTimer_ = os::Timer::once(kFixTimeout, [weak](os::Timer&) {
        if (auto check = weak.lock()) check->gpsFailed();
    });
}

void OneTapGPSCheck::gpsFailed() {
    if (host_.stage() == CheckTypeGPS)
        host_.completeStage(CheckScoreFailed,
                            CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_GPS_NO_FIX"));
    release();
}

void OneTapGPSCheck::appDidBecomeActive() {
    // A null tracker means no test is under way: either none began or release has ended it.
    if (host_.stage() != CheckTypeGPS || !tracker_) return;
    // The isUpdating test keeps a return to the app from starting a second wait, with a fresh 10
    // seconds, while one is running.
    if (hasGPSPermission() && !tracker_->isUpdating()) {
        initGPS();
        armTimeout();
    }
}

void OneTapGPSCheck::refused() {
    // Nothing more is heard from the tracker.
    if (tracker_) tracker_->stop();
    host_.completeStage(CheckScoreFailed, CustomUtil::langStr("LOCALIZE_ONETAP_GPS_NO_PERMISSION"));
}

void OneTapGPSCheck::fixArrived(const hw::Location& location) {
    // A fix that does not count changes nothing; the wait goes on until a better one or the
    // time-out.
    if (!tracker_ || !gpsverdict::fixCounts(location, SampleUse::OneTap)) return;
    CustomSetting::setPhoneInfo(
        "GPS", os::format("%f,%f", location.coordinate.latitude, location.coordinate.longitude));
    // Ends the timer before the stage passes, so gpsFailed cannot follow a pass.
    release();
    if (host_.stage() == CheckTypeGPS) host_.completeStage(CheckScorePassed, std::nullopt);
}

void OneTapGPSCheck::authorizationChanged(hw::AuthorizationStatus status) {
    using hw::AuthorizationStatus;
    switch (status) {
        case AuthorizationStatus::AuthorizedAlways:
        case AuthorizationStatus::AuthorizedWhenInUse:
            initGPS();
            armTimeout();
            break;
        case AuthorizationStatus::Restricted:
        case AuthorizationStatus::Denied:
            refused();
            break;
        case AuthorizationStatus::NotDetermined:
            break;
    }
}

void OneTapGPSCheck::stop() {
    release();
}

void OneTapGPSCheck::release() {
    gpsTimer_.reset();
    if (tracker_) tracker_->stop();
    tracker_.reset();
}
