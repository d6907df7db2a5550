#pragma once
// The Touch ID test: asks the system for a fingerprint authentication and passes when the owner's
// finger is recognised. A finger that is not recognised fails at once; no passcode or no enrolled
// finger leads to Settings; a locked-out sensor is unlocked with the passcode and tried again.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/ActionTestViewController.h"
#include "os/NotificationCenter.h"
#include "os/Timer.h"

namespace biometrics {
class AuthenticationContext;
}
namespace ui {
class AlertController;
class ImageView;
class Label;
}  // namespace ui

class TouchIDTestViewController : public ActionTestViewController {
  public:
    TouchIDTestViewController();
    ~TouchIDTestViewController() override;

    void checkTouchID();
    void applicationWillEnterForeground();
    void countdownTimerReachZero() override;
    void stopTest() override;

    void showAlertBeforeSettingTouchID();
    void showAlertBeforeEnablingPassCode();
    void showAlertBeforeCancellingTest();
    void showAlertForTouchIDLockOut();

    const std::shared_ptr<ui::AlertController>& alertController() const { return alertController_; }
    const std::shared_ptr<ui::Label>& infoLabel() const { return infoLabel_; }
    // The drawn button the finger goes to: the round home button, or the top button.
    const std::shared_ptr<ui::View>& buttonView() const { return homeButtonView_; }
    // The tablet's outline below its top button; none on a model with a home button.
    const std::shared_ptr<ui::View>& tabletView() const { return tabletView_; }

  protected:
    void initString() override;
    void drawPicture() override;
    void beginTest() override;

  private:
    // Whether the sensor is in the home button; on a model without one it is in the top button.
    static bool sensorInHomeButton();
    // The instruction's key: the home button, or the top button on a model without one.
    static const char* reasonKey();
    void setupObjects();
    void startHandAnimationWithShift(double shift);
    void replied(bool success, int error);
    void showNotice(const char* messageKey, bool restartCountdown,
                    const std::vector<std::pair<std::string, std::function<void()>>>& buttons,
                    const std::string& cancelTitle = "", std::function<void()> cancel = {});
    template <typename F>
    std::function<void()> onSelf(F f);

    std::shared_ptr<ui::ImageView> handImageView_;
    std::shared_ptr<ui::View> homeButtonView_;
    std::shared_ptr<ui::View> tabletView_;
    std::shared_ptr<ui::Label> infoLabel_;
    std::shared_ptr<biometrics::AuthenticationContext> myContext_;
    bool isInAppCheckCancelledAutomatically_ = false;
    std::shared_ptr<ui::AlertController> alertController_;
    os::NotificationCenter::Token foregroundToken_;
    os::TimerSlot firstCheck_;
    uint64_t evaluation_ = 0;  // replies of an earlier evaluation are stale
};
