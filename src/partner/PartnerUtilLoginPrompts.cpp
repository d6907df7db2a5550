// The class operations of PartnerUtil that open the partner account flow from any screen, and the
// membership gate of the professional checks.
#include <memory>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/UserDefaults.h"
#include "partner/PartnerUtil.h"
#include "partner/TarnLoginViewController.h"
#include "partner/TarnRegisterViewController.h"
#include "partner/TarnexLoginController.h"
#include "shell/MCAlertView.h"
#include "ui/NavigationController.h"

namespace {

// Shared last step of sign-in and sign-up: wraps the screen in a navigation controller and
// presents it from the given screen on the main thread.
void presentAccountScreen(const std::shared_ptr<TarnAccountViewController>& screen,
                          const std::shared_ptr<ui::ViewController>& from,
                          std::function<void(bool)> completion) {
    // An empty completion, as showTarnLogin passes, leaves the screen's block unset.
    if (completion) screen->setCompletionBlock(std::move(completion));
    auto navigation = ui::NavigationController::make(screen);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    std::weak_ptr<ui::ViewController> weakFrom = from;
    // The block owns the navigation controller, which keeps the account screen alive until it
    // runs, but holds the presenter weakly: if that is gone by then, nothing is shown.
    CustomUtil::runBlockInMainThread([weakFrom, navigation] {
        auto presenter = weakFrom.lock();
        if (!presenter) return;
        // The monitor is raised in the presentation's completion, once the full-screen controller
        // is up, since that would otherwise lie over it.
        presenter->presentViewController(
            navigation, true, [] { CustomSetting::sharedInstance().bringMonitorToFront(); });
    });
}

// The gate's way into the flow: the maker icon steps aside while it is on screen.
std::function<void(bool)> gateCompletion(std::function<void(bool)> completion) {
    // The state is saved before the icon is hidden; the other way round, the hidden state would be
    // saved and later resumed.
    auto& settings = CustomSetting::sharedInstance();
    settings.saveMakerIconState();
    settings.hideMakerIcon();
    // The home page reloads only after a success, the caller hears the outcome either way, and the
    // icon's state is resumed last.
    return [completion = std::move(completion)](bool success) {
        if (success) PartnerUtil::reloadMainWebViewRequest();
        if (completion) completion(success);
        CustomSetting::sharedInstance().resumeMakerIconState();
    };
}

}  // namespace

void PartnerUtil::showTarnLogin_withCompletionBlock(const std::shared_ptr<ui::ViewController>& from,
                                                    std::function<void(bool)> completion) {
    presentAccountScreen(std::make_shared<TarnLoginViewController>(), from, std::move(completion));
}

void PartnerUtil::showTarnRegister_withCompletionBlock(
    const std::shared_ptr<ui::ViewController>& from, std::function<void(bool)> completion) {
    presentAccountScreen(std::make_shared<TarnRegisterViewController>(), from,
                         std::move(completion));
}

void PartnerUtil::showTarnLogin(const std::shared_ptr<ui::ViewController>& from) {
    showTarnLogin_withCompletionBlock(from, nullptr);
}

// Returning true means the caller goes ahead itself, and the completion is not called. Returning
// false means the alert is up, and the outcome of the flow the user picks arrives through the
// completion.
bool PartnerUtil::checkMemberForProfessionalTestInViewController_alertViewCompletion(
    const std::shared_ptr<ui::ViewController>& from, std::function<void(bool)> completion) {
    if (CustomSetting::sharedInstance().ignoreProfessionalTestLimit()) return true;
    auto& defaults = os::UserDefaults::standard();
    // A missing flag and a stored false both lead to the prompt.
    if (!defaults.objectForKey(kUserDefaultTarnexMemberLoginStatus).is_null() &&
        defaults.boolForKey(kUserDefaultTarnexMemberLoginStatus))
        return true;
    std::weak_ptr<ui::ViewController> weakFrom = from;
    auto alert = MCAlertView::alertViewWithMessage_mainButton_action_secondaryButton_action(
        CustomUtil::langStr("LOCALIZE_CHECKVIEW_ALERT_PROFESSIONAL_TITLE"),
        CustomUtil::langStr("LOCALIZE_CHECKVIEW_ALERT_PROFESSIONAL_SIGN_IN"),
        [weakFrom, completion] {
            // The icon is hidden only inside this check, so it stays as it is when the presenter
            // is gone and no flow can open. Both button actions hold their own copy of the
            // completion, as either may run.
            if (auto presenter = weakFrom.lock())
                showTarnLogin_withCompletionBlock(presenter, gateCompletion(completion));
        },
        CustomUtil::langStr("LOCALIZE_CHECKVIEW_ALERT_PROFESSIONAL_SIGN_UP"),
        [weakFrom, completion] {
            if (auto presenter = weakFrom.lock())
                showTarnRegister_withCompletionBlock(presenter, gateCompletion(completion));
        });
    alert->show();
    return false;
}
