/*
 * Adds the carrier, the radio technology and the place to the speed test inherited from the Wi-Fi
 * controller. The first setupView starts the location chain: services on, permission granted,
 * updates started, each location turned into a place name by the geocoder. An unanswered
 * permission prompt interrupts the chain, and the authorization callback resumes it. The facts are
 * written under dataAccessBarrier, then shown by refreshDeviceInfoWithAPI and copied into the log
 * entry by addSuccessFacts. The speed test does not wait for a place; until one is known the name
 * stays "-".
 */
#include "hwtests/speed/CellularProTestViewController.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"
#include "hw/Telephony.h"
#include "hwtests/SettingsAlert.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "ui/AlertController.h"
#include "ui/Label.h"

bool CellularProTestViewController::isOnNetwork() const {
    return CustomSetting::isUsingWWAN();
}

std::string CellularProTestViewController::noNetworkReasonKey() const {
    // Off Wi-Fi and still without mobile data, asking for Wi-Fi off would mislead: the cellular
    // network itself did not come.
    return CustomSetting::isUsingWiFi() ? networkWarningKey() : "LOCALIZE_ONETAP_FAIL_CELLULAR";
}

void CellularProTestViewController::setupView() {
    // The location check runs once per controller, however often the view is set up; otherwise the
    // prompt or alert could come again.
    if (!gpsChecked_) {
        gpsChecked_ = true;
        initGPS();
    }
    WiFiProTestViewController::setupView();
}

// Services are checked before permission. Updates start here only if permission is already there;
// after a prompt they start from the authorization callback.
void CellularProTestViewController::initGPS() {
    if (!checkGPSEnabled()) return;
    if (checkPermission()) startLocationUpdates();
}

bool CellularProTestViewController::checkGPSEnabled() {
    if (hw::LocationManager::locationServicesEnabled()) return true;
    // Told once the screen is up: an alert cannot come while the screen itself arrives.
    locationOffAlertPending_ = true;
    return false;
}

void CellularProTestViewController::viewDidAppear(bool animated) {
    WiFiProTestViewController::viewDidAppear(animated);
    // The flag is cleared before the alert is shown, so that coming back to this screen does not
    // show it a second time.
    if (!locationOffAlertPending_ || hasEnded()) return;
    locationOffAlertPending_ = false;
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        CustomUtil::langStr("LOCALIZE_GPSTEST_NOT_ENABLED_ALERT_TITLE"),
        CustomUtil::langStr("LOCALIZE_GPSTEST_NOT_ENABLED_ALERT_CONTENT"),
        ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_OK"), ui::AlertActionStyle::Default));
    if (auto presenter = alertPresenter()) presenter->presentViewController(alert, true);
}

// True only if permission has already been given. False covers three cases: a one-tap run, which
// neither asks nor warns, a prompt just put up, and a refusal, which leads to the alert.
bool CellularProTestViewController::checkPermission() {
    const auto status = hw::LocationManager::authorizationStatus();
    if (status == hw::AuthorizationStatus::AuthorizedAlways ||
        status == hw::AuthorizationStatus::AuthorizedWhenInUse)
        return true;
    if (isOneTap()) return false;  // the run goes on without a place
    if (status == hw::AuthorizationStatus::NotDetermined) {
        // Asked first; the answer decides (a prompt not yet answered is no refusal).
        askedPermission_ = true;
        locationManager_ = hw::LocationManager::create();
        // The delegate is set before the request, so that the answer finds its receiver.
        locationManager_->setDelegate(std::weak_ptr<hw::LocationManagerDelegate>(
            std::static_pointer_cast<CellularProTestViewController>(shared_from_this())));
        locationManager_->requestWhenInUseAuthorization();
        return false;
    }
    showPermissionAlert();
    return false;
}

void CellularProTestViewController::locationManager_didChangeAuthorizationStatus(
    hw::LocationManager&, hw::AuthorizationStatus status) {
    // Only the answer to a prompt of this controller counts. startLocationUpdates registers the
    // same delegate, and status reports arriving without a prompt must neither restart updates nor
    // raise the alert.
    if (!askedPermission_ || hasEnded()) return;
    // Still undecided: askedPermission_ stays set, so the real answer is handled when it comes.
    if (status == hw::AuthorizationStatus::NotDetermined) return;
    // Cleared once the answer is in, so a later change of status is ignored.
    askedPermission_ = false;
    if (status == hw::AuthorizationStatus::AuthorizedAlways ||
        status == hw::AuthorizationStatus::AuthorizedWhenInUse)
        startLocationUpdates();
    else
        showPermissionAlert();
}

void CellularProTestViewController::showPermissionAlert() {
    // The refusal is noted at once, while the alert waits for a later turn of the main queue, as
    // this can be reached from within setupView.
    permissionRefused(Permission::Location);
    std::weak_ptr<CellularProTestViewController> weak =
        std::static_pointer_cast<CellularProTestViewController>(shared_from_this());
    os::Queue::main().async([weak] {
        auto self = weak.lock();
        // The test may have been closed or have ended while the block was queued.
        if (!self || self->hasEnded()) return;
        hwtests::showSettingsAlert(self->alertPresenter(),
                                   "LOCALIZE_GPSTEST_NOT_AUTHORIZED_ALERT_TITLE",
                                   "LOCALIZE_GPSTEST_NOT_AUTHORIZED_ALERT_CONTENT", [weak] {
                                       if (auto s = weak.lock()) s->closePressed();
                                   });
    });
}

void CellularProTestViewController::startLocationUpdates() {
    // The geocoder must exist before updates start, because locationManager_didUpdateLocations
    // drops locations without one.
    geocoder_ = std::make_unique<hw::Geocoder>();
    // A manager left from the permission request is used again; one is created here when
    // permission was there from the start.
    if (!locationManager_) locationManager_ = hw::LocationManager::create();
    locationManager_->setDelegate(std::weak_ptr<hw::LocationManagerDelegate>(
        std::static_pointer_cast<CellularProTestViewController>(shared_from_this())));
    locationManager_->setDesiredAccuracy(-1);
    locationManager_->startUpdatingLocation();
}

void CellularProTestViewController::locationManager_didUpdateLocations(
    hw::LocationManager&, const std::vector<hw::Location>& locations) {
    if (locations.empty() || !geocoder_) return;
    // Only the last location of a batch is looked up.
    const hw::Location location = locations.back();
    std::weak_ptr<CellularProTestViewController> weak =
        std::static_pointer_cast<CellularProTestViewController>(shared_from_this());
    geocoder_->reverseGeocodeLocation(
        location, [weak, location](const std::vector<hw::Placemark>& places, int error) {
            auto self = weak.lock();
            // A failed or empty lookup leaves the earlier place and coordinates as they were.
            if (!self || error != 0 || places.empty()) return;
            {
                // Coordinates and name are set under one lock, so a reader holding it sees a pair
                // from the same lookup. %f writes six decimals: 1.5 and 2.25 become
                // "1.500000,2.250000".
                std::lock_guard lock(dataAccessBarrier());
                self->currentGPS_ = os::format("%f,%f", location.coordinate.latitude,
                                               location.coordinate.longitude);
                self->currentLocationName_ = places.back().locality;
            }
            CustomUtil::runBlockInMainThread([weak] {
                auto s = weak.lock();
                if (s && s->locationNameLabel_)
                    s->locationNameLabel_->setText(s->currentLocationName_);
            });
        });
}

void CellularProTestViewController::readTelephonyFacts() {
    auto& telephony = hw::Device::current().telephony();
    std::string radio = telephony.currentRadioAccessTechnology().value_or("");
    const std::string prefix = hw::kRadioAccessTechnologyPrefix;
    // Searching from position 0 accepts the prefix at the start only; a value without it is kept
    // whole.
    if (radio.rfind(prefix, 0) == 0) radio = radio.substr(prefix.size());
    const auto carrier = telephony.subscriberCellularProvider();
    // The telephony calls are finished by now, so the lock covers just the assignments.
    std::lock_guard lock(dataAccessBarrier());
    currentRadio_ = radio;
    // Without a carrier the fields are emptied, so details of an earlier one do not remain.
    currentCarrierName_ = carrier ? carrier->carrierName : "";
    currentMCC_ = carrier ? carrier->mobileCountryCode : "";
    currentMNC_ = carrier ? carrier->mobileNetworkCode : "";
    // An empty locality from the geocoder is turned back into the placeholder too.
    if (currentLocationName_.empty()) currentLocationName_ = "-";
}

// Keeps the three value labels for refreshDeviceInfoWithAPI; they are null until this has run.
void CellularProTestViewController::addDeviceRows(ui::View& page, double& y) {
    carrierNameLabel_ = addRow(page, y, CustomUtil::langStr("LOCALIZE_WWAN_PRO_CARRIER"),
                               gfx::TextAlignment::Center);
    radioTechLabel_ = addRow(page, y, CustomUtil::langStr("LOCALIZE_WWAN_PRO_RADIO_TECHNOLOGY"),
                             gfx::TextAlignment::Center);
    locationNameLabel_ = addRow(page, y, CustomUtil::langStr("LOCALIZE_WWAN_PRO_LOCATION"),
                                gfx::TextAlignment::Center);
}

void CellularProTestViewController::refreshDeviceInfoWithAPI(bool withAPI) {
    // The facts are read anew first, then copied under the lock, so that the labels are set
    // without holding it. readTelephonyFacts takes the lock itself and therefore comes before the
    // block.
    readTelephonyFacts();
    std::string carrier, radio, place;
    {
        std::lock_guard lock(dataAccessBarrier());
        carrier = currentCarrierName_;
        radio = currentRadio_;
        place = currentLocationName_;
    }
    if (carrierNameLabel_) carrierNameLabel_->setText(carrier.empty() ? "-" : carrier);
    if (radioTechLabel_) radioTechLabel_->setText(radio.empty() ? "-" : radio);
    // No fallback is needed here: readTelephonyFacts has already replaced an empty name with "-".
    if (locationNameLabel_) locationNameLabel_->setText(place);
    WiFiProTestViewController::refreshDeviceInfoWithAPI(withAPI);
}

// The two codes are joined as text, which keeps leading zeros: "001" and "01" give "00101". The
// "-" placeholder is meant for the page and is logged as an empty string.
void CellularProTestViewController::addSuccessFacts(os::Value& entry) {
    // Called under the shared lock.
    entry["MCCMNC"] = currentMCC_ + currentMNC_;
    entry["CARRIER"] = currentCarrierName_;
    entry["NETWORK_TYPE"] = currentRadio_;
    entry["LOCATION"] = currentLocationName_ == "-" ? std::string() : currentLocationName_;
    entry["GPS"] = currentGPS_;
}

// Both objects are missing if location updates never started, as after a refusal.
void CellularProTestViewController::stopExtras() {
    if (locationManager_) locationManager_->stopUpdatingLocation();
    if (geocoder_) geocoder_->cancelGeocode();
}
