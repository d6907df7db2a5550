/*
 * Declares a speed test that changes its Wi-Fi base class through overridden hooks: the network
 * check, message keys, standard, log name, extra rows and extra facts. It is also its own location
 * delegate, which feeds the place shown and logged.
 */
#pragma once
// The cellular speed test (check type 520): the Wi-Fi speed test's engine and page on the cellular
// network, judged by the cellular standard, with the carrier, the radio technology and the place on
// its device page and in its exam log ("speedcell").
#include <memory>
#include <string>

#include "hw/Location.h"
#include "hwtests/speed/WiFiProTestViewController.h"

// Must be owned by a shared_ptr, because the delegate registration and the callbacks take weak
// references from shared_from_this.
class CellularProTestViewController : public WiFiProTestViewController,
                                      public hw::LocationManagerDelegate {
  public:
    void setupView() override;
    void viewDidAppear(bool animated) override;
    void refreshDeviceInfoWithAPI(bool withAPI) override;

    void initGPS();
    bool checkGPSEnabled();
    // A false result may also mean that the user has just been asked.
    bool checkPermission();
    void showPermissionAlert();
    void locationManager_didUpdateLocations(hw::LocationManager& manager,
                                            const std::vector<hw::Location>& locations) override;
    void locationManager_didChangeAuthorizationStatus(hw::LocationManager& manager,
                                                      hw::AuthorizationStatus status) override;

    // ---- for tests ----
    const std::shared_ptr<ui::Label>& carrierNameLabel() const { return carrierNameLabel_; }
    const std::shared_ptr<ui::Label>& radioTechLabel() const { return radioTechLabel_; }
    const std::shared_ptr<ui::Label>& locationNameLabel() const { return locationNameLabel_; }

  protected:
    bool isOnNetwork() const override;
    std::string networkWarningKey() const override {
        return "LOCALIZE_WWAN_PRO_WARN_TURN_WIFI_OFF";
    }
    std::string noNetworkReasonKey() const override;
    std::string connectingKey() const override { return "LOCALIZE_WWAN_PRO_CONNETING"; }
    std::string standardRule() const override { return "kCheckRuleWWANProSpeedStandard"; }
    std::string examName() const override { return "speedcell"; }
    void addDeviceRows(ui::View& page, double& y) override;
    void addSuccessFacts(os::Value& entry) override;
    void stopExtras() override;

  private:
    void startLocationUpdates();
    void readTelephonyFacts();

    // Written under dataAccessBarrier, as are the place and the coordinates below.
    std::string currentRadio_, currentCarrierName_, currentMCC_, currentMNC_;
    // "-" means no place known yet; the log gets an empty string instead.
    std::string currentLocationName_ = "-";
    std::string currentGPS_;
    std::shared_ptr<hw::LocationManager> locationManager_;
    // Null until location updates start, and locations are ignored while it is.
    std::unique_ptr<hw::Geocoder> geocoder_;
    bool gpsChecked_ = false;
    // Set from the prompt until its answer, so that other status reports are ignored.
    bool askedPermission_ = false;
    // Carries the "services are off" finding from setupView to viewDidAppear.
    bool locationOffAlertPending_ = false;
    std::shared_ptr<ui::Label> carrierNameLabel_, radioTechLabel_, locationNameLabel_;
};
