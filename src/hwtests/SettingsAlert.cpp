/*
 * Turns two text keys into an alert with a reject and a settings button, both of which end by
 * calling the caller's `close`. showSettingsAlert builds the same alert through settingsAlert and
 * hands it to the presenter.
 */
#include "hwtests/SettingsAlert.h"

#include <utility>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "ui/AlertController.h"
#include "ui/ViewController.h"

namespace hwtests {

std::shared_ptr<ui::AlertController> settingsAlert(const char* titleKey, const char* messageKey,
                                                   std::function<void()> close,
                                                   ui::AlertActionStyle rejectStyle) {
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        CustomUtil::langStr(titleKey), CustomUtil::langStr(messageKey),
        ui::AlertControllerStyle::Alert);
    // This handler copies `close`, because the settings handler below needs it too and moves it
    // away. With the two swapped, the reject button would hold a moved-from function.
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_REJECT"), rejectStyle,
        [close](ui::AlertAction&) { close(); }));
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_GOTO_SETTINGS"), ui::AlertActionStyle::Default,
        [close = std::move(close)](ui::AlertAction&) {
            CustomSetting::openSettings();
            close();
        }));
    return alert;
}

void showSettingsAlert(const std::shared_ptr<ui::ViewController>& presenter, const char* titleKey,
                       const char* messageKey, std::function<void()> close) {
    // Without a presenter nothing is shown and `close` is not called.
    if (!presenter) return;
    presenter->presentViewController(
        settingsAlert(titleKey, messageKey, std::move(close), ui::AlertActionStyle::Cancel), true);
}

}  // namespace hwtests
