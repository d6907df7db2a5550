// The promotion e-mail forms (repair, insurance, activity) and the notch size the test screens lay
// out around.
#include <algorithm>
#include <memory>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "hw/Device.h"
#include "net/Url.h"
#include "os/Bundle.h"
#include "os/Format.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/SystemSheets.h"

namespace {

// Turns a configured e-mail form into a message the user can send. The web type selects the
// config, the placeholders in its body are replaced with facts about the device, app and failed
// checks, and the result goes to the system composer or, as a URL, to another mail app. With one
// way to send it is used at once, with several an alert asks, and with none a notice appears.
// Replacement resumes after the inserted text, so a value that contains its own marker cannot
// loop. The notch size is independent of all this.
void replaceMarker(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string failedItemsText(CheckType testID) {
    std::vector<std::string> items;
    // A negative id stands for no particular check and lists all failed ones; any other id, 0
    // included, gives that single check, with a note in brackets if it is professional.
    if (testID < 0) {
        items = CustomSetting::failedTestNamesWithProNotice();
    } else {
        const auto pro = CustomSetting::allProfessionalTests();
        const bool isPro = std::find(pro.begin(), pro.end(), testID) != pro.end();
        items.push_back(os::format(
            "%@%@", TestUtil::getTestName(testID),
            isPro ? os::format(" (%@)", CustomUtil::langStr("LOCALIZE_CHECKVIEW_TEST_PROFESSIONAL"))
                  : std::string()));
    }
    std::string text;
    for (const auto& item : items) {
        // The break goes before each item but the first, so two items give "- A", a line break and
        // "- B", with none at the end.
        if (!text.empty()) text += "\n";
        text += os::format("- %@", item);
    }
    return text;
}

// A plain value: each handler of the choice alert keeps its own copy, which outlives the call that
// built it.
struct MailForm {
    std::string to, subject, body;
};

void useMailOption(const std::string& option, const MailForm& form,
                   const std::shared_ptr<ui::ViewController>& mailedBy,
                   const std::function<void()>& beforeAppleMail) {
    if (option == "EMAIL") {
        // Runs before the checks below, so it is called even if no composer appears then. The URL
        // options do not call it.
        if (beforeAppleMail) beforeAppleMail();
        // Asked again at the moment of use, because the choice alert may have been open for a
        // while since the options were collected.
        if (!ui::MailComposeViewController::canSendMail() || !mailedBy) return;
        auto composer = std::make_shared<ui::MailComposeViewController>();
        // The cast gives null if the controller does not implement the delegate interface. The
        // system composer relies on its delegate to be dismissed, so mailedBy has to implement it.
        composer->setMailComposeDelegate(
            std::dynamic_pointer_cast<ui::MailComposeViewControllerDelegate>(mailedBy));
        composer->setSubject(form.subject);
        composer->setToRecipients({form.to});
        composer->setMessageBody_isHTML(form.body, false);
        composer->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        // The block holds both objects, which keeps them alive until the main thread has presented
        // the composer.
        CustomUtil::runBlockInMainThread(
            [mailedBy, composer] { mailedBy->presentViewController(composer, true); });
        return;
    }
    // Any option other than GMAIL takes the second pattern. Both expect subject, body and
    // recipient in this order, which the format call below follows.
    const char* pattern = option == "GMAIL" ? "googlegmail:///co?subject=%@&body=%@&to=%@"
                                            : "ymail://mail/compose?subject=%@&body=%@&to=%@";
    // Every character but the unreserved ones is escaped: an "&" or "=" of the body would
    // otherwise end its parameter early.
    const std::string url = os::format(pattern, net::percentEncode(form.subject),
                                       net::percentEncode(form.body), net::percentEncode(form.to));
    auto& application = ui::Application::shared();
    if (application.canOpenURL(url)) application.openURL(url);
}

}  // namespace

gfx::Size CustomSetting::notchSize() {
    const std::string mach = CustomUtil::getMachRawName();
    // Either of the two hardware checks is enough; other machines get a zero size.
    if (iDeviceUtil::isHardware_supported(38, mach) || iDeviceUtil::isHardware_supported(39, mach))
        return {209, 30};
    return {0, 0};
}

void CustomSetting::
    tryToSendEmailFor_alertByVC_mailedByViewController_actionBeforePresentingAppleMail_forTestID(
        uint64_t webType, const std::shared_ptr<ui::ViewController>& alertBy,
        const std::shared_ptr<ui::ViewController>& mailedBy, std::function<void()> beforeAppleMail,
        CheckType testID) {
    auto& settings = sharedInstance();
    os::Value config;
    switch (webType) {
        case 1:
            config = settings.repairConfig();
            break;
        case 2:
            config = settings.insuranceConfig();
            break;
        // Types 3 and 4 share the activity form; a type outside 1 to 4 ends the call without any
        // message.
        case 3:
        case 4:
            config = settings.activityConfig();
            break;
        default:
            return;
    }
    // A config that has not been loaded or has no e-mail section ends the call quietly: no alert
    // is shown and beforeAppleMail is not run.
    if (!config.is_object() || !config.contains("EMAIL_CONFIG") ||
        !config["EMAIL_CONFIG"].is_object())
        return;
    const os::Value& email = config["EMAIL_CONFIG"];
    // A missing field becomes empty text and does not stop the mail.
    MailForm form{os::stringValue(email.value("TO", os::Value(""))),
                  os::stringValue(email.value("SUBJECT", os::Value(""))),
                  os::stringValue(email.value("BODY", os::Value("")))};
    // Placeholders live in the body only.
    if (form.body.find("##FAILED_ITEMS##") != std::string::npos)
        replaceMarker(form.body, "##FAILED_ITEMS##", failedItemsText(testID));
    // The marker is looked for first, so the market name is worked out just for bodies that use
    // it.
    if (form.body.find("##MARKET_NAME##") != std::string::npos)
        replaceMarker(form.body, "##MARKET_NAME##",
                      iDeviceUtil::rawMachNameToMarketName(CustomUtil::getMachRawName()));
    if (form.body.find("##CAPACITY##") != std::string::npos)
        replaceMarker(
            form.body, "##CAPACITY##",
            os::format("%lluG", static_cast<unsigned long long>(CustomUtil::getSpaceSize())));
    if (form.body.find("##VERSION_APP##") != std::string::npos) {
        const os::Value info = os::Bundle::main().infoDictionary();
        std::string version;
        // Both parts are needed: 2.3 and 45 give 2.3.45. If either is missing the marker is
        // replaced with nothing, so it does not show up in the mail.
        if (info.is_object() && info.contains("CFBundleShortVersionString") &&
            info.contains("CFBundleVersion"))
            version =
                os::format("%@.%@", info["CFBundleShortVersionString"], info["CFBundleVersion"]);
        replaceMarker(form.body, "##VERSION_APP##", version);
    }
    if (form.body.find("##VERSION_OS##") != std::string::npos)
        replaceMarker(form.body, "##VERSION_OS##", hw::Device::current().systemVersion());

    auto& application = ui::Application::shared();
    std::vector<std::string> options;
    if (ui::MailComposeViewController::canSendMail()) options.push_back("EMAIL");
    // iOS answers no for a scheme the app has not declared in its Info.plist, even with the mail
    // app installed, so a new option needs an entry there too.
    if (application.canOpenURL("googlegmail://")) options.push_back("GMAIL");
    if (application.canOpenURL("ymail://")) options.push_back("YMAIL");

    if (options.empty()) {
        if (!alertBy) return;
        auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
            CustomUtil::langStr("LOCALIZE_COMMON_NOTICE"),
            CustomUtil::langStr("LOCALIZE_WEBVIEW_NO_EMAIL"), ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND"), ui::AlertActionStyle::Cancel));
        alertBy->presentViewController(alert, true);
        return;
    }
    // A single option needs no question, so alertBy may be null here.
    if (options.size() == 1) {
        useMailOption(options.front(), form, mailedBy, beforeAppleMail);
        return;
    }
    // With several options the choice depends on the alert; without a controller to show it,
    // nothing is sent.
    if (!alertBy) return;
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        "", CustomUtil::langStr("LOCALIZE_WEBVIEW_SELECT_EMAIL"), ui::AlertControllerStyle::Alert);
    for (const auto& option : options) {
        const char* key = option == "EMAIL"   ? "LOCALIZE_COMMON_SYSTEM_MAIL"
                          : option == "GMAIL" ? "LOCALIZE_COMMON_GMAIL"
                                              : "LOCALIZE_COMMON_YMAIL";
        // The handler runs after this function has returned, so it captures copies; these also
        // keep mailedBy alive while the alert is open.
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            CustomUtil::langStr(key), ui::AlertActionStyle::Default,
            [option, form, mailedBy, beforeAppleMail](ui::AlertAction&) {
                useMailOption(option, form, mailedBy, beforeAppleMail);
            }));
    }
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_CANCEL"), ui::AlertActionStyle::Cancel));
    alertBy->presentViewController(alert, true);
}

void CustomSetting::
    tryToSendEmailFor_alertByVC_mailedByViewController_actionBeforePresentingAppleMail(
        uint64_t webType, const std::shared_ptr<ui::ViewController>& alertBy,
        const std::shared_ptr<ui::ViewController>& mailedBy,
        std::function<void()> beforeAppleMail) {
    // The -1 makes the failed items marker list all failed checks.
    tryToSendEmailFor_alertByVC_mailedByViewController_actionBeforePresentingAppleMail_forTestID(
        webType, alertBy, mailedBy, std::move(beforeAppleMail), -1);
}

void CustomSetting::tryToSendEmailFor_byViewController_actionBeforePresentingAppleMail(
    uint64_t webType, const std::shared_ptr<ui::ViewController>& controller,
    std::function<void()> beforeAppleMail) {
    // One controller shows the alerts and also presents the composer, so it must be able to act as
    // the mail delegate.
    tryToSendEmailFor_alertByVC_mailedByViewController_actionBeforePresentingAppleMail_forTestID(
        webType, controller, controller, std::move(beforeAppleMail), -1);
}
