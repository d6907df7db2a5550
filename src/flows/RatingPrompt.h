#pragma once
// The rating prompt's answers, shared by the single-test list and the certificate. A first
// question (tag 1: does the person like the app?) leads on "yes" (button 1) to a second one (tag
// 2: deny, skip or rate now) and on "no" (button 0) to a feedback mail to the maker; the answer is
// kept in the APP_ISRATED row. Whether and when to ask the first question is the screens' choice;
// for now nothing asks it, and the screens only answer.
#include <memory>

#include "ui/LegacyAlerts.h"
#include "ui/SystemSheets.h"
#include "ui/ViewController.h"

class RatingPrompt {
  public:
    RatingPrompt() = delete;

    static constexpr int kLikeQuestionTag = 1;
    static constexpr int kRateQuestionTag = 2;
    // The APP_ISRATED values of the answers.
    static constexpr int kRated = 1;
    static constexpr int kDeclined = -1;
    static constexpr int kDisliked = -2;

    // Acts on button `index` of the prompt `alert` that `screen` showed; `screen` answers the
    // second question and the feedback mail's end.
    template <typename Screen>
    static void alertView_clickedButtonAtIndex(ui::AlertView& alert, long index,
                                               const std::shared_ptr<Screen>& screen) {
        answer(alert, index, screen, screen, screen);
    }
    static void answer(ui::AlertView& alert, long index,
                       const std::shared_ptr<ui::ViewController>& screen,
                       std::weak_ptr<ui::AlertViewDelegate> answers,
                       std::weak_ptr<ui::MailComposeViewControllerDelegate> mailDelegate);

    // The second question (no title; deny, skip, allow), answered by `answers`.
    static std::shared_ptr<ui::AlertView> rateQuestion(
        std::weak_ptr<ui::AlertViewDelegate> answers);
    // The feedback mail to the maker's service address, full screen over `screen`; nothing when
    // the device cannot send mail.
    static void sendEmail(const std::shared_ptr<ui::ViewController>& screen,
                          std::weak_ptr<ui::MailComposeViewControllerDelegate> delegate);
};
