#pragma once
// The professional GPS test (519): a map under a card with the address, both accuracies, the
// coordinates, the altitude and the speed. It passes when an address is resolved within the 10-s
// countdown (or later, before Complete is pressed); otherwise the card says the location is
// inaccessible and Complete fails the test.
#include <memory>
#include <string>

#include "framework/TestProViewController.h"
#include "framework/sampling/GpsTracker.h"
#include "os/Timer.h"

namespace maps {
class MapView;
}
namespace ui {
class Label;
class ScrollView;
}  // namespace ui

class GPSProTestViewController : public TestProViewController {
  public:
    ~GPSProTestViewController() override;

    void viewWillAppear(bool animated) override;
    void setupView();
    void initString();
    void drawMap();
    void initGPS();
    void newFix(const hw::Location& location);
    void newAddress(const std::string& address);
    void countdownTimerReachZero() override;
    void stopTest() override;
    void closePressed() override;

    // ---- for tests ----
    bool testResult() const { return testResult_; }
    const std::shared_ptr<gpsscreens::GpsTracker>& tracker() const { return tracker_; }
    const std::shared_ptr<maps::MapView>& mapView() const { return mapView_; }
    const std::shared_ptr<ui::Label>& addrLabel() const { return addrLabel_; }
    const std::shared_ptr<ui::Label>& locatingLabel() const { return locatingLabel_; }
    const std::shared_ptr<ui::Label>& questionTitleLabel() const { return questionTitleLabel_; }
    const std::shared_ptr<ui::Label>& speedLabel() const { return speedLabel_; }
    const std::shared_ptr<ui::Label>& accuracyHorizonLabel() const { return accuracyHorizonLabel_; }
    const std::shared_ptr<ui::Label>& accuracyVerticalLabel() const {
        return accuracyVerticalLabel_;
    }
    const std::shared_ptr<ui::Label>& latitudeLabel() const { return latitudeLabel_; }

  private:
    TestStrings strDict_;
    bool setUp_ = false;
    bool testResult_ = false;
    os::TimerSlot startTimer_;
    std::shared_ptr<gpsscreens::GpsTracker> tracker_;
    std::shared_ptr<maps::MapView> mapView_;
    std::shared_ptr<ui::View> card_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::Label> questionTitleLabel_, addrLabel_, locatingLabel_;
    std::shared_ptr<ui::Label> accuracyHorizonLabel_, accuracyVerticalLabel_, longitudeLabel_,
        latitudeLabel_, altiLabel_, speedLabel_;
};
