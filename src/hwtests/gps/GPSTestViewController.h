#pragma once
// The basic GPS test (19, and 61 in strict mode): a live map over a panel with the address, the
// signal quality, the speed and the altitude of the newest fix; the user answers Yes or No. Both
// answers first store the fix (when there is one) and the address in the device's record. In
// strict mode Yes passes only once a fix with a good signal has come in.
#include <memory>
#include <string>

#include "core/CheckTypes.h"
#include "framework/TestViewController.h"
#include "framework/sampling/GpsTracker.h"

namespace maps {
class MapView;
}
namespace ui {
class Button;
class Label;
}  // namespace ui

class GPSTestViewController : public TestViewController {
  public:
    ~GPSTestViewController() override;

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void setupView();
    void initString();
    void drawMap();
    void initGPS();
    void newFix(const hw::Location& location);
    void newAddress(const std::string& address);
    void yesPressed();
    void noPressed();
    void stopTest() override;
    void closePressed() override;

    // ---- for tests ----
    const std::shared_ptr<gpsscreens::GpsTracker>& tracker() const { return tracker_; }
    const std::shared_ptr<maps::MapView>& mapView() const { return mapView_; }
    const std::shared_ptr<ui::Label>& addrLabel() const { return addrLabel_; }
    const std::shared_ptr<ui::Label>& signalLabel() const { return signalLabel_; }
    const std::shared_ptr<ui::Label>& speedLabel() const { return speedLabel_; }
    const std::shared_ptr<ui::Label>& altiLabel() const { return altiLabel_; }

  private:
    bool strict() const { return testId() == CheckTypeGPSStrict; }
    void storeFixAndAddress();

    TestStrings strDict_;
    bool setUp_ = false;
    bool started_ = false;
    bool goodSignalSeen_ = false;
    std::shared_ptr<gpsscreens::GpsTracker> tracker_;
    std::shared_ptr<maps::MapView> mapView_;
    std::shared_ptr<ui::Label> addrLabel_, signalLabel_, speedLabel_, altiLabel_;
    std::shared_ptr<ui::Button> yesBtn_, noBtn_;
};
