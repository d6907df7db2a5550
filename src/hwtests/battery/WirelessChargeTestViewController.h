#pragma once
// The wireless charging check: once the user says the phone lies on a wireless charger, the screen
// watches the power source every 0.1 s and passes when the battery charges (or is full) from a pad;
// power through the cable does not count. The countdown of the base ends it otherwise.
#include <memory>
#include <optional>
#include <string>

#include "framework/TestViewController.h"
#include "os/Timer.h"

namespace ui {
class ImageView;
}

class WirelessChargeTestViewController : public TestViewController {
  public:
    // The name under which the screen keeps battery monitoring on while it watches.
    static constexpr const char* kMonitoringUser = "WirelessChargeTest";

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void closePressed() override;
    void stopTest() override;

    void initString();
    void setupView();
    void drawPhone();
    // The preparation alert; its confirmation starts the countdown and the watch.
    void askForThePad();
    void checkPlugged();

    const std::shared_ptr<ui::ImageView>& phoneImg() const { return phoneImg_; }
    bool isWatching() const { return jackTimer_.isValid(); }

  protected:
    // Power through the pad, and whether it came through the cable instead.
    std::optional<std::string> whatWasMissing() const override;

  private:
    TestStrings strDict_;
    std::shared_ptr<ui::ImageView> phoneImg_;
    os::TimerSlot jackTimer_;
    bool monitoring_ = false;
    bool chargedByCable_ = false;
};
