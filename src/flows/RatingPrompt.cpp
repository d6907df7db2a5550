/*
 * Turns a press on either of the two alerts into a log line, a stored answer where one is due, and
 * the next step. answer() chooses its branch by the alert's tag, and rateQuestion() puts on its
 * alert the tag that leads its press to the second branch. Nothing is kept here between two
 * presses; the lasting answer goes to CustomSetting.
 */
#include "flows/RatingPrompt.h"

#include <string>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/Deployment.h"
#include "os/Format.h"
#include "os/SystemLog.h"
#include "ui/Application.h"

namespace {

void ratingLog(const char* format, long tag) {
    os::SystemLog::shared().write(os::format(format, tag));
}

void storeRating(int value) {
    CustomSetting::storeRatingState(value);
}

}  // namespace

void RatingPrompt::answer(ui::AlertView& alert, long index,
                          const std::shared_ptr<ui::ViewController>& screen,
                          std::weak_ptr<ui::AlertViewDelegate> answers,
                          std::weak_ptr<ui::MailComposeViewControllerDelegate> mailDelegate) {
    const long tag = alert.tag();
    if (tag == kLikeQuestionTag) {
        // A yes stores nothing yet; the state is written once the second question is denied or
        // accepted.
        if (index == 1) {
            ratingLog("Like:%ld", tag);
            rateQuestion(std::move(answers))->show();
        } else if (index == 0) {
            ratingLog("Not Like:%ld", tag);
            // Stored before the mail is tried, so the answer counts even when sendEmail() returns
            // at once.
            storeRating(kDisliked);
            sendEmail(screen, std::move(mailDelegate));
        }
    } else if (tag == kRateQuestionTag) {
        // The indices follow the titles in rateQuestion(): deny is 0, skip 1, allow 2. Reordering
        // them there means reordering these cases.
        if (index == 2) {
            ratingLog("Like:%ld", tag);
            storeRating(kRated);
            ui::Application::shared().openURL(Deployment::string("appStorePageURL"));
        } else if (index == 1) {
            // Skipping leaves the stored state as it was.
            ratingLog("Next Time:%ld", tag);
        } else if (index == 0) {
            ratingLog("Don't Show:%ld", tag);
            storeRating(kDeclined);
        }
    }
}

std::shared_ptr<ui::AlertView> RatingPrompt::rateQuestion(
    std::weak_ptr<ui::AlertViewDelegate> answers) {
    auto alert = ui::AlertView::make("", CustomUtil::langStr("LOCALIZE_APP_GIVERATE_ALERT_CONTENT"),
                                     std::move(answers),
                                     CustomUtil::langStr("LOCALIZE_APP_GIVERATE_ALERT_DENY"),
                                     {CustomUtil::langStr("LOCALIZE_APP_GIVERATE_ALERT_SKIP"),
                                      CustomUtil::langStr("LOCALIZE_APP_GIVERATE_ALERT_ALLOW")});
    alert->setTag(kRateQuestionTag);
    return alert;
}

void RatingPrompt::sendEmail(const std::shared_ptr<ui::ViewController>& screen,
                             std::weak_ptr<ui::MailComposeViewControllerDelegate> delegate) {
    if (!ui::MailComposeViewController::canSendMail()) return;
    auto mail = std::make_shared<ui::MailComposeViewController>();
    mail->setMailComposeDelegate(std::move(delegate));
    mail->setToRecipients({Deployment::string("supportMailAddress")});
    mail->setSubject(CustomUtil::langStr("LOCALIZE_APP_DISLIKE_EMAIL_TITLE"));
    mail->setMessageBody_isHTML(CustomUtil::langStr("LOCALIZE_APP_DISLIKE_EMAIL_CONTENT"), false);
    mail->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // The block keeps the mail alive but not the screen: if the screen is gone when it runs,
    // nothing is presented.
    std::weak_ptr<ui::ViewController> weak = screen;
    CustomUtil::runBlockInMainThread([weak, mail] {
        if (auto s = weak.lock()) s->presentViewController(mail, true);
    });
}
