/*
 * Shows a promotion page and sorts each navigation it asks for: ordinary addresses load, while
 * action links are cancelled as navigations and, if the current page may act, carried out. Basic
 * links go to PartnerUtil and the rest to the page action handler. Leaving resets the web type and
 * dismisses the screen, and the link buttons are then hidden or kept according to the state
 * recorded when the view loaded.
 */
#include "partner/RepairWebViewController.h"

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/SystemLog.h"
#include "partner/ActionLinks.h"
#include "partner/PageActions.h"
#include "partner/PartnerUtil.h"
#include "shell/CustomTabBarContainer.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"
#include "ui/WebView.h"
#include "ui/Window.h"

void RepairWebViewController::viewDidLoad() {
    MCWebViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::gray());
    // Recorded at load, before the page can bring the buttons up, because viewWillDisappear relies
    // on it to tell whether they were there earlier.
    originalLinkButtonShowing_ = CustomSetting::sharedInstance().isLinkButtonsShowing();
}

void RepairWebViewController::viewWillDisappear(bool animated) {
    MCWebViewController::viewWillDisappear(animated);
    // The mail composer over the page keeps the buttons; leaving the page hides them unless they
    // were there before it.
    if (!originalLinkButtonShowing_ && !presentedViewController())
        CustomSetting::sharedInstance().hideLinkButtons();
}

void RepairWebViewController::viewDidAppear(bool animated) {
    MCWebViewController::viewDidAppear(animated);
    // The button is made once, on the first appearance, because later appearances find it set. Web
    // types 3 and 4 get none; their scroll view is locked and its automatic insets are turned off
    // instead.
    if (!webBackBtn_ && webType_ != 3 && webType_ != 4) {
        const std::string model = CustomUtil::getMachRawName();
        const bool cutOut =
            iDeviceUtil::isHardware_supported(DeviceHardwareKind::Notch, model) ||
            iDeviceUtil::isHardware_supported(DeviceHardwareKind::DynamicIsland, model);
        // With a notch or Dynamic Island the button starts at 52, 30 points lower than the usual
        // 22, to clear the cut-out.
        webBackBtn_ = std::make_shared<ui::Button>(ui::Rect(15, cutOut ? 52 : 22, 70, 50));
        // Template rendering makes the image take the tint colour set below; in its original
        // colours it would ignore the tint.
        webBackBtn_->setImage(gfx::Image::named("webview_back.png")
                                  .withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
        webBackBtn_->setTintColor(gfx::Color::white());
        webBackBtn_->setTitle(CustomUtil::langStr("LOCALIZE_COMMON_BACK"));
        webBackBtn_->setTitleColor(gfx::Color::white());
        webBackBtn_->setTitleColor(gfx::Color::lightGray(), ui::ControlState::Highlighted);
        webBackBtn_->setAccessibilityIdentifier("webview.leave");
        webBackBtn_->addTarget(
            std::static_pointer_cast<RepairWebViewController>(shared_from_this()),
            &RepairWebViewController::webBackBtnPressed, ui::ControlEvent::TouchUpInside);
        // The button is added fully transparent so that the animation has something to fade in
        // from. The animation block holds its own pointer to it.
        webBackBtn_->setAlpha(0);
        view()->addSubview(webBackBtn_);
        auto button = webBackBtn_;
        ui::View::animate(0.25, [button] { button->setAlpha(1); });
        return;
    }
    if (webView()) {
        webView()->scrollView()->setContentInsetAdjustmentBehavior(
            ui::ContentInsetAdjustmentBehavior::Never);
        webView()->scrollView()->setScrollEnabled(false);
    }
}

void RepairWebViewController::webBackBtnPressed() {
    // The type is cleared before the dismissal starts, so webType() already answers 0 while the
    // screen is closing.
    webType_ = 0;
    dismissViewControllerAnimated(true);
}

// Each path calls decide exactly once, which the web view requires of its navigation delegate.
void RepairWebViewController::webView_decidePolicyForNavigationAction_decisionHandler(
    ui::WebView& webView, const ui::NavigationAction& action,
    std::function<void(ui::NavigationActionPolicy)> decide) {
    os::SystemLog::shared().write("webView:decidePolicyForNavigationAction:decisionHandler:");
    const std::string& url = action.request.url;
    // The search is pinned to position 0, so an ordinary address that merely contains the prefix
    // further on still loads.
    const bool isActionLink = url.rfind(kActionLinkPrefix, 0) == 0;
    if (!isActionLink && !BasicActionLink::parse(url)) {
        decide(ui::NavigationActionPolicy::Allow);
        return;
    }
    // The page's HTML comes from the server configuration; once it has navigated elsewhere, the
    // other host's links must not act.
    if (!ActionLinkPages::mayCarryOutActions(webView.URL())) {
        os::SystemLog::shared().write("Action link from an untrusted page ignored.");
        decide(ui::NavigationActionPolicy::Cancel);
        return;
    }
    // Basic links are tried first; false means the text is not one, and only then is it read as a
    // page action. The navigation is cancelled even when the action turns out to be unknown, so
    // the web view does not try to load it.
    if (!PartnerUtil::checkBasicActionURL_viewController(url, shared_from_this()))
        handlePageAction(url);
    decide(ui::NavigationActionPolicy::Cancel);
}

void RepairWebViewController::handlePageAction(const std::string& url) {
    const auto action = RepairPageAction::parse(url);
    if (!action) return;
    auto self = std::static_pointer_cast<RepairWebViewController>(shared_from_this());
    switch (action->kind) {
        case RepairPageAction::Kind::Mail:
            CustomSetting::tryToSendEmailFor_byViewController_actionBeforePresentingAppleMail(
                webType_, self, [] {});
            break;
        case RepairPageAction::Kind::TreeNext: {
            CustomSetting::showInfoOnMonitorWithFormat("tree next to price");
            auto& settings = CustomSetting::sharedInstance();
            // A link without a url pair leaves the activity settings untouched. One with malformed
            // escapes does too, yet the page is still left and the home tab shown. A usable path
            // is stored before the home request is loaded below.
            if (action->url) {
                if (action->activityPath) {
                    settings.setGotoActivity(true);
                    settings.setActivityURLPath(*action->activityPath);
                } else {
                    os::SystemLog::shared().write("Activity path with malformed escapes refused.");
                }
            }
            webBackBtnPressed();
            settings.hideMakerIcon();
            ui::Window* window = ui::Screen::main().keyWindow();
            // With no key window, or with another root controller, the cast gives null and the
            // switch to the first tab is skipped.
            if (auto tabs = std::dynamic_pointer_cast<CustomTabBarContainer>(
                    window ? window->rootViewController() : nullptr)) {
                tabs->loadHomeRequestOnWebView();
                tabs->setSelectedIndex(0);
            }
            break;
        }
        case RepairPageAction::Kind::TreeLeave:
            CustomSetting::showInfoOnMonitorWithFormat("tree next to leave");
            webBackBtnPressed();
            break;
        case RepairPageAction::Kind::TreeDetail:
            CustomSetting::showInfoOnMonitorWithFormat("tree next to detail");
            // The url goes on undecoded, or as an empty text when the link has none. Unlike the
            // other two tree links, this one does not leave the page.
            CustomSetting::openActivityWeb(action->url.value_or(""));
            break;
        case RepairPageAction::Kind::Other:
            break;
    }
}

void RepairWebViewController::mailComposeController_didFinishWithResult_error(
    ui::MailComposeViewController&, ui::MailComposeResult result, const std::string* error) {
    switch (result) {
        case ui::MailComposeResult::Cancelled:
            os::SystemLog::shared().write("Mail cancelled");
            break;
        case ui::MailComposeResult::Saved:
            os::SystemLog::shared().write("Mail saved");
            break;
        case ui::MailComposeResult::Sent:
            os::SystemLog::shared().write("Mail sent");
            break;
        case ui::MailComposeResult::Failed:
            os::SystemLog::shared().write(
                os::format("Mail sent failure: %@", error ? *error : std::string()));
            break;
    }
    // Whatever the result, a failure included, the composer is closed on the main thread. The weak
    // pointer lets the block do nothing if this screen has gone by then.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    CustomUtil::runBlockInMainThread([weak] {
        if (auto self = weak.lock()) self->dismissViewControllerAnimated(true);
    });
}
