// System warnings for the maker's staff: shown only in administrator mode.
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/Queue.h"
#include "ui/AlertController.h"
#include "ui/LegacyAlerts.h"
#include "ui/ViewController.h"

namespace {

// Shows alerts to an administrator and returns at once for other users. The administrator check
// runs on the caller's thread, then copies of the arguments go to the main thread, where the alert
// is built and shown. The variants differ in how the alert closes: by an OK button, by a timer, or
// by what the setup callback adds.
constexpr const char* kWarningTitle = "System Warning";

}  // namespace

void CustomSetting::warnWithMessage(const std::string& message) {
    if (!sharedInstance().isAdministrator()) return;
    CustomUtil::runBlockInMainThread(
        [message] { ui::AlertView::make(kWarningTitle, message, {}, std::string("OK"))->show(); });
}

void CustomSetting::warnWithMessage_hideDelay(const std::string& message, double delay) {
    // This alert has no button and relies on the timer to close, so a delay of 0.01 or less shows
    // nothing.
    if (!sharedInstance().isAdministrator() || delay <= 0.01) return;
    CustomUtil::runBlockInMainThread([message, delay] {
        auto alert = ui::AlertView::make(kWarningTitle, message, {}, std::nullopt);
        alert->show();
        // The captured pointer keeps the alert alive until the timer fires.
        os::Queue::main().after(
            delay, [alert] { alert->dismissWithClickedButtonIndex_animated(0, true); });
    });
}

void CustomSetting::warnWithMessage_withSetup_presentingViewController(
    const std::string& message, const std::function<void(ui::AlertController&)>& setup,
    const std::shared_ptr<ui::ViewController>& presenting) {
    if (!sharedInstance().isAdministrator() || !presenting) return;
    CustomUtil::runBlockInMainThread([message, setup, presenting] {
        auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
            kWarningTitle, message, ui::AlertControllerStyle::Alert);
        // Setup runs before presenting, so its additions are there when the alert appears; an
        // empty function is skipped.
        if (setup) setup(*alert);
        presenting->presentViewController(alert, true);
    });
}
