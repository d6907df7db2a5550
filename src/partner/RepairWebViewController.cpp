#include "partner/RepairWebViewController.h"

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/SystemLog.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/WebView.h"

void RepairWebViewController::viewDidLoad() {
    MCWebViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::gray());
}

void RepairWebViewController::viewDidAppear(bool animated) {
    MCWebViewController::viewDidAppear(animated);
    if (!webBackBtn_ && webType_ != 3 && webType_ != 4) {
        const std::string model = CustomUtil::getMachRawName();
        const bool cutOut =
            iDeviceUtil::isHardware_supported(DeviceHardwareKind::Notch, model) ||
            iDeviceUtil::isHardware_supported(DeviceHardwareKind::DynamicIsland, model);
        webBackBtn_ = std::make_shared<ui::Button>(ui::Rect(15, cutOut ? 52 : 22, 70, 50));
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
    webType_ = 0;
    dismissViewControllerAnimated(true);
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
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    CustomUtil::runBlockInMainThread([weak] {
        if (auto self = weak.lock()) self->dismissViewControllerAnimated(true);
    });
}
