// The certificate's rating answers and its six-way share chooser: four social compose sheets, a
// mail with the certificate attached, and a copy in the photo album.
#include <optional>
#include <string>

#include "core/CustomUtil.h"
#include "flows/RatingPrompt.h"
#include "flows/certificate/CertificateReportViewController.h"
#include "gfx/Image.h"
#include "os/Format.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "photos/PhotoLibrary.h"
#include "services/Analytics.h"
#include "ui/AlertController.h"

namespace {

void certificateLog(const std::string& line) {
    os::SystemLog::shared().write(line);
}

// Counts one share under its channel, with a value of 1 per event. The social sheets call it once
// a post is done and the mail delegate once a mail is sent; a copy saved to the album is not
// counted.
void logCertificateShare(const char* label) {
    services::Analytics::shared().logEvent("Certificate",
                                           {{"Action", "Share"}, {"Label", label}, {"Value", 1}});
}

}  // namespace

// Hands out a shared pointer to this screen from the one that already owns it, so the screen must
// be held by a shared_ptr by then: calling this from a constructor, or on an object on the stack,
// throws std::bad_weak_ptr.
std::shared_ptr<CertificateReportViewController> CertificateReportViewController::self() {
    return std::static_pointer_cast<CertificateReportViewController>(shared_from_this());
}

// ---- rating ---------------------------------------------------------------------------------

void CertificateReportViewController::alertView_clickedButtonAtIndex(ui::AlertView& alertView,
                                                                     long buttonIndex) {
    RatingPrompt::alertView_clickedButtonAtIndex(alertView, buttonIndex, self());
}

void CertificateReportViewController::sendEmail() {
    auto screen = self();
    RatingPrompt::sendEmail(screen, screen);
}

// ---- the share chooser ----------------------------------------------------------------------

void CertificateReportViewController::actionSheet_clickedButtonAtIndex(ui::ActionSheet&,
                                                                       long buttonIndex) {
    // The numbers are button positions, so the chooser has to list its buttons in this order;
    // inserting one in the middle would send every later button to the wrong service.
    switch (buttonIndex) {
        case 0:
            sinaPressed();
            break;
        case 1:
            tencentPressed();
            break;
        case 2:
            fbPressed();
            break;
        case 3:
            twitterPressed();
            break;
        case 4:
            mailPressed();
            break;
        case 5:
            saveToAlbum();
            break;
        default:
            break;  // the chooser's cancel
    }
}

// Builds the sheet completely, then presents it from a block on the main thread. The four service
// methods below differ only in the two strings they pass here.
void CertificateReportViewController::presentSocialSheet(const char* serviceType,
                                                         const char* label) {
    auto sheet = ui::ComposeViewController::composeViewControllerForServiceType(serviceType);
    sheet->setInitialText(CustomUtil::langStr("LOCALIZE_CERTIFICATE_SHARE_TEXT"));
    // An image that cannot be loaded does not stop the share: the sheet then goes out with the
    // text alone.
    if (auto image = gfx::Image::fromFile(certificateImagePath())) sheet->addImage(image);
    // The handler keeps the bare pointer, not a copy of the text, and runs long after this call
    // has returned. The label must therefore be a string literal, as all four callers pass, and
    // never the c_str() of a temporary.
    sheet->setCompletionHandler([label](ui::ComposeResult result) {
        if (result == ui::ComposeResult::Done) logCertificateShare(label);
    });
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    std::weak_ptr<CertificateReportViewController> weak = self();
    // The block owns the sheet, which nothing else here holds once this method returns, but only
    // watches the screen: if the screen is gone when the block runs, nothing is presented and the
    // sheet is released.
    CustomUtil::runBlockInMainThread([weak, sheet] {
        if (auto screen = weak.lock()) screen->presentViewController(sheet, true);
    });
}

void CertificateReportViewController::sinaPressed() {
    presentSocialSheet(ui::kServiceTypeSinaWeibo, "Sina");
}

void CertificateReportViewController::tencentPressed() {
    presentSocialSheet(ui::kServiceTypeTencentWeibo, "Tencent");
}

void CertificateReportViewController::fbPressed() {
    presentSocialSheet(ui::kServiceTypeFacebook, "Facebook");
}

void CertificateReportViewController::twitterPressed() {
    presentSocialSheet(ui::kServiceTypeTwitter, "Twitter");
}

void CertificateReportViewController::mailPressed() {
    // On a device that cannot send mail the button does nothing, and no notice is shown.
    if (!ui::MailComposeViewController::canSendMail()) return;
    auto mail = std::make_shared<ui::MailComposeViewController>();
    mail->setMailComposeDelegate(self());
    mail->setSubject(CustomUtil::langStr("LOCALIZE_SHARE_FRIEND_MAIL_SUBJECT"));
    mail->setToRecipients({""});
    mail->setMessageBody_isHTML(CustomUtil::langStr("LOCALIZE_CERTIFICATE_SHARE_TEXT"), false);
    // A picture of one page: anything larger was not written by the app, and is not attached.
    constexpr size_t kCertificateLimit = 32 * 1024 * 1024;
    // A missing, unreadable or oversized file only costs the attachment; the mail is still
    // presented with its subject and text.
    if (auto data = os::file::read(certificateImagePath(), kCertificateLimit))
        mail->addAttachmentData_mimeType_fileName(std::move(*data), "image/png", "report");
    mail->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    std::weak_ptr<CertificateReportViewController> weak = self();
    CustomUtil::runBlockInMainThread([weak, mail] {
        if (auto screen = weak.lock()) screen->presentViewController(mail, true);
    });
}

void CertificateReportViewController::mailComposeController_didFinishWithResult_error(
    ui::MailComposeViewController& controller, ui::MailComposeResult result,
    const std::string* error) {
    // Only a sent mail counts as a share. The other outcomes leave a line in the system log, and
    // the composer is dismissed below whatever the result.
    switch (result) {
        case ui::MailComposeResult::Sent:
            logCertificateShare("Mail");
            certificateLog("Mail sent");
            break;
        case ui::MailComposeResult::Cancelled:
            certificateLog("Mail cancelled");
            break;
        case ui::MailComposeResult::Saved:
            certificateLog("Mail saved");
            break;
        case ui::MailComposeResult::Failed:
            // The error may be null even for a failure; the line then ends after the colon.
            certificateLog(os::format("Mail sent failure: %@", error ? *error : std::string()));
            break;
    }
    // The reference is good only for the length of this call while the dismissal runs later, so
    // the block takes a weak pointer and does nothing if the composer has gone by then.
    std::weak_ptr<ui::ViewController> weak = controller.shared_from_this();
    CustomUtil::runBlockInMainThread([weak] {
        if (auto composer = weak.lock()) composer->dismissViewControllerAnimated(true);
    });
}

void CertificateReportViewController::saveToAlbum() {
    // Without a rendered certificate there is nothing to save, and the method ends without a
    // notice.
    if (!os::file::exists(certificateImagePath())) return;
    const gfx::Image image = gfx::Image::fromFile(certificateImagePath());
    std::weak_ptr<CertificateReportViewController> weak = self();
    photos::PhotoLibrary::current().writeImageToSavedPhotosAlbum(
        image, [weak](std::optional<int> error) {
            // The album answers after this method has returned. If the screen was closed
            // meanwhile, the outcome is not reported.
            auto screen = weak.lock();
            if (!screen) return;
            // Tests whether an error is present, not its number: an optional holding 0 still takes
            // the failure branch. Every error gets the same "not authorized" text, whatever its
            // code.
            if (error)
                screen->showNotice(
                    CustomUtil::langStr("LOCALIZE_STATUSHDD_NOT_AUTHORIZED_ALERT_TITLE"),
                    CustomUtil::langStr("LOCALIZE_STATUSHDD_NOT_AUTHORIZED_ALERT_CONTENT"),
                    CustomUtil::langStr("LOCALIZE_COMMON_OK"));
            else
                screen->showNotice(CustomUtil::langStr("LOCALIZE_COMMON_NOTICE"),
                                   CustomUtil::langStr("LOCALIZE_CERTIFICATE_SHARE_SAVED"),
                                   CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND"));
        });
}

void CertificateReportViewController::showNotice(const std::string& title,
                                                 const std::string& message,
                                                 const std::string& button) {
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        title, message, ui::AlertControllerStyle::Alert);
    // The empty handler means the button has no action of its own, so callers cannot learn when
    // the notice was closed.
    alert->addAction(
        ui::AlertAction::actionWithTitle_style_handler(button, ui::AlertActionStyle::Default, {}));
    presentViewController(alert, true);
}
