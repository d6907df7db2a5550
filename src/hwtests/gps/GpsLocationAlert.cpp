/*
 * Decides whether a GPS screen may start its updates and, if not, picks the alert that explains
 * it. The answer comes back at once; `close` runs later, from the alert's buttons.
 */
#include "hwtests/gps/GpsLocationAlert.h"

#include "core/CustomUtil.h"
#include "hw/Location.h"
#include "hwtests/SettingsAlert.h"
#include "ui/AlertController.h"
#include "ui/ViewController.h"

namespace gpsscreens {

bool checkLocationUsable(const std::shared_ptr<ui::ViewController>& presenter, bool oneTap,
                         const std::function<void()>& close) {
    const bool enabled = hw::LocationManager::locationServicesEnabled();
    const bool refused = locationRefused();
    if (enabled && !refused) return true;
    // Without an alert `close` is not called either, so the caller has only the false result to
    // act on.
    if (oneTap || !presenter) return false;
    // Switched-off services take precedence: if the permission is refused as well, the alert
    // speaks of the services.
    const char* title = enabled ? "LOCALIZE_GPSTEST_NOT_AUTHORIZED_ALERT_TITLE"
                                : "LOCALIZE_GPSTEST_NOT_ENABLED_ALERT_TITLE";
    const char* message = enabled ? "LOCALIZE_GPSTEST_NOT_AUTHORIZED_ALERT_CONTENT"
                                  : "LOCALIZE_GPSTEST_NOT_ENABLED_ALERT_CONTENT";
    if (enabled) {
        // Takes the text keys as they are, while the plain alert below looks the texts up first.
        hwtests::showSettingsAlert(presenter, title, message, close);
        return false;
    }
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        CustomUtil::langStr(title), CustomUtil::langStr(message), ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_OK"), ui::AlertActionStyle::Default,
        [close](ui::AlertAction&) { close(); }));
    presenter->presentViewController(alert, true);
    return false;
}

bool locationRefused() {
    using hw::AuthorizationStatus;
    const AuthorizationStatus status = hw::LocationManager::authorizationStatus();
    return status == AuthorizationStatus::Denied || status == AuthorizationStatus::Restricted;
}

}  // namespace gpsscreens
