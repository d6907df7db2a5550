/*
 * Sends a reset request for an e-mail address and shows the outcome within the same screen.
 * viewDidLoad builds both pages at once, with the second parked to the right of the first, and one
 * button in the scroll view serves them both. submitButtonPressed checks the address and locks the
 * form, then submitReplied unlocks it and either slides the pages or shows an alert. After success
 * the button's target is swapped, so its next press runs completeButtonPressed and returns to the
 * previous screen.
 */
#include "partner/TarnForgetPasswordViewController.h"

#include <algorithm>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "partner/PartnerUtil.h"
#include "partner/TarnexLoginController.h"
#include "ui/AlertController.h"
#include "ui/BarItems.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"

namespace {

// Width of the centred text column; on a view 320 wide it starts at x = 30.
constexpr double kForgetColumn = 260;

void presentConfirmAlert(ui::ViewController& from, const std::string& title,
                         const std::string& message) {
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        title, message, ui::AlertControllerStyle::Alert);
    // The action has no handler, so confirming just closes the alert and leaves the form as it
    // was.
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_CONFIRM"), ui::AlertActionStyle::Default));
    from.presentViewController(alert, true);
}

std::shared_ptr<ui::Label> pageLabel(double W, double y, const std::string& key,
                                     const gfx::Font& font, const gfx::Color& color,
                                     gfx::TextAlignment alignment) {
    // The height starts at 0, and callers place the next view from the returned frame's maxY. The
    // text, font and line settings must therefore all be applied before the label is returned.
    auto label =
        std::make_shared<ui::Label>(ui::Rect((W - kForgetColumn) / 2, y, kForgetColumn, 0));
    label->setText(CustomUtil::langStr(key));
    label->setFont(font);
    label->setTextColor(color);
    CustomSetting::setLabel_withLines_alignment(*label, 0, alignment);
    return label;
}

}  // namespace

TarnForgetPasswordViewController::TarnForgetPasswordViewController() = default;
TarnForgetPasswordViewController::~TarnForgetPasswordViewController() = default;

void TarnForgetPasswordViewController::viewDidLoad() {
    TarnAccountViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::white());
    setTitle(CustomUtil::langStr("LOCALIZE_TARNEX_FORGETPW_TITLE"));
    observeKeyboard();
    // The sign-in screen's item gives the back arrow here no text.
    if (auto* navigation = navigationController()) {
        const auto& stack = navigation->viewControllers();
        // Starts at 1 because the first screen in the stack has none before it. With this screen
        // at index 1, the item is set on the screen at index 0, since a back arrow takes its text
        // from the screen it leads to.
        for (size_t i = 1; i < stack.size(); ++i) {
            if (stack[i].get() == this) {
                stack[i - 1]->navigationItem().setBackBarButtonItem(
                    ui::BarButtonItem::withTitle(""));
                break;
            }
        }
    }
    // Nothing here depends on the login configuration, so the content is built directly instead of
    // waiting for a reply.
    setupView();
}

void TarnForgetPasswordViewController::setupView() {
    auto root = view();
    const double W = root->bounds().width();
    // The height left once the navigation bar and the status bar are taken off; it limits the
    // scroll view below.
    const double Hprime =
        root->bounds().height() - ui::NavigationBar::kHeight - ui::Screen::main().statusBarHeight();
    auto self = std::static_pointer_cast<TarnForgetPasswordViewController>(shared_from_this());
    // Attached to the whole view, so a tap beside the logo also closes the keyboard; touches on
    // the field and the button are left to them.
    addEndEditingTap(*root);

    auto logo = addLogo(50);
    // The logo ends at 50 + 80 = 130, so scrolling starts at 180. With 700 usable points the
    // scroll view is 520 high, and on a very low view the height stops at 0.
    const double scrollTop = logo->frame().maxY() + 50;
    mainScrollView_ = std::make_shared<ui::ScrollView>(
        ui::Rect(0, scrollTop, W, std::max(0.0, Hprime - scrollTop)));
    root->addSubview(mainScrollView_);
    const double x = (W - kForgetColumn) / 2;

    // The e-mail page.
    emailView_ = std::make_shared<ui::View>(ui::Rect(0, 0, W, 0));
    auto emailTitle =
        pageLabel(W, 0, "LOCALIZE_TARNEX_FORGETPW_EMAIL_TITLE", gfx::Font::systemFont(14),
                  CustomSetting::customColor(23), gfx::TextAlignment::Left);
    emailView_->addSubview(emailTitle);
    const double rowTop = emailTitle->frame().maxY() + 20;
    emailTextField_ = std::make_shared<ui::TextField>(ui::Rect(x, rowTop, kForgetColumn, 35));
    emailTextField_->setFont(gfx::Font::systemFont(14));
    emailTextField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    emailTextField_->setPlaceholder(CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_EMAIL"));
    emailTextField_->setKeyboardType(ui::KeyboardType::EmailAddress);
    emailTextField_->setReturnKeyType(ui::ReturnKeyType::Next);
    emailTextField_->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    emailTextField_->setTextColor(CustomSetting::customColor(7));
    emailTextField_->setAccessibilityIdentifier("forget.email");
    emailTextField_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
    // Return closes the keyboard through textFieldShouldReturn. The handler named here has an
    // empty body, so the request is sent by the button and not by the keyboard.
    emailTextField_->addTarget(self, &TarnForgetPasswordViewController::emailFieldFinished,
                               ui::ControlEvent::EditingDidEndOnExit);
    emailView_->addSubview(emailTextField_);
    // Drawn over the last point of the 35 point high field, so the row does not grow.
    auto underline = std::make_shared<ui::View>(ui::Rect(x, rowTop + 34, kForgetColumn, 1));
    underline->setBackgroundColor(CustomSetting::customColor(10));
    emailView_->addSubview(underline);
    // Takes in the field's 35 points plus 80 for the button: 40 of space and 40 of button. With
    // rowTop at 40 the field ends at 75, the page at 155, and the button covers 115 to 155.
    emailView_->setFrame(ui::Rect(0, 0, W, rowTop + 35 + 80));
    mainScrollView_->addSubview(emailView_);

    // The sent page, waiting just right of the screen.
    successView_ = std::make_shared<ui::View>(ui::Rect(W, 0, W, 0));
    auto done = std::make_shared<ui::ImageView>(ui::Rect((W - 60) / 2, 20, 60, 60));
    done->setImage(gfx::Image::named("login_forget_password_done.png"));
    successView_->addSubview(done);
    auto sentTitle = pageLabel(W, done->frame().maxY() + 50, "LOCALIZE_TARNEX_FORGETPW_SENT_TITLE",
                               gfx::Font::boldSystemFont(18), CustomSetting::customColor(7),
                               gfx::TextAlignment::Center);
    successView_->addSubview(sentTitle);
    successNoticeLabel_ = pageLabel(
        W, sentTitle->frame().maxY() + 40, "LOCALIZE_TARNEX_FORGETPW_SENT_NOTICE",
        gfx::Font::systemFont(14), CustomSetting::customColor(9), gfx::TextAlignment::Center);
    successView_->addSubview(successNoticeLabel_);
    // The extra 80 points again leave 40 of space and 40 for the button, which submitReplied moves
    // to this page's lower edge.
    successView_->setFrame(ui::Rect(W, 0, W, successNoticeLabel_->frame().maxY() + 80));
    mainScrollView_->addSubview(successView_);

    // The button belongs to the scroll view and to neither page, so it stays on screen while the
    // pages slide past.
    submitButton_ = std::make_shared<ui::Button>(
        ui::Rect((W - 200) / 2, emailView_->frame().maxY() - 40, 200, 40));
    CustomSetting::setButton_withState(*submitButton_, 4);
    submitButton_->setTitle(CustomUtil::langStr("LOCALIZE_TARNEX_FORGETPW_SUBMIT"));
    submitButton_->setAccessibilityIdentifier("forget.submit");
    submitButton_->addTarget(self, &TarnForgetPasswordViewController::submitButtonPressed,
                             ui::ControlEvent::TouchUpInside);
    mainScrollView_->addSubview(submitButton_);

    mainScrollView_->setContentSize(
        {W, std::max(0.0, mainScrollView_->bounds().height() - submitButton_->frame().maxY())});
    // The pages change through the animation in submitReplied, not by dragging.
    mainScrollView_->setScrollEnabled(false);
    makeCoverView();
}

void TarnForgetPasswordViewController::submitButtonPressed() {
    const std::string email = emailTextField_->text();
    // A malformed address is stopped before anything is disabled or sent, so the user can correct
    // it straight away.
    if (!PartnerUtil::emailRegEx(email)) {
        presentConfirmAlert(*this, CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_LOGIN_FAILED_MAIL"),
                            CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_LOGIN_FAILED_MESSAGE_MAIL"));
        return;
    }
    // Locked before the request starts, so a second press cannot send another one; submitReplied
    // unlocks it again.
    submitButton_->setEnabled(false);
    animationView(true);
    std::weak_ptr<TarnForgetPasswordViewController> weak =
        std::static_pointer_cast<TarnForgetPasswordViewController>(shared_from_this());
    // The reply block holds the screen weakly, so a reply that arrives after the screen is
    // released is dropped.
    TarnexLoginController::sharedInstance()->forgetEmailPassword_completion(
        email, [weak](const os::Value& reply) {
            if (auto self = weak.lock()) self->submitReplied(reply);
        });
}

void TarnForgetPasswordViewController::submitReplied(const os::Value& reply) {
    // The cover and the button are restored before the reply is examined, so a failure leaves a
    // form that can be sent again.
    animationView(false);
    submitButton_->setEnabled(true);
    // Success needs the key to be present and equal to 0. Presence is tested on its own so that a
    // reply without it counts as a failure, whatever number a missing value would convert to.
    const bool hasResult = os::hasKey(reply, "result");
    if (hasResult && os::intValue(os::valueForKey(reply, "result")) == 0) {
        sent_ = true;
        const double W = view()->bounds().width();
        // The animation block gets its own references to the three views, so it keeps them alive
        // without holding the screen.
        auto emailView = emailView_;
        auto successView = successView_;
        auto button = submitButton_;
        ui::View::animate(0.25, [emailView, successView, button, W] {
            // With W = 320 the first page's centre goes from 160 to -320, clear of the left edge,
            // while the second's goes from 480 to 160, the middle of the screen.
            emailView->setCenter({-W, emailView->center().y});
            successView->setCenter({W / 2, successView->center().y});
            auto frame = button->frame();
            // The second page starts at y = 0, so its height is also its lower edge: a page 300
            // high puts the 40 point button at 260.
            frame.origin.y = successView->frame().height() - frame.height();
            button->setFrame(frame);
        });
        submitButton_->setTitle(CustomUtil::langStr("LOCALIZE_COMMON_COMPLETE"));
        // The old action has to go first, otherwise the next press would send the request again as
        // well as leave the screen.
        submitButton_->removeTarget(this, ui::ControlEvent::TouchUpInside);
        auto self = std::static_pointer_cast<TarnForgetPasswordViewController>(shared_from_this());
        submitButton_->addTarget(self, &TarnForgetPasswordViewController::completeButtonPressed,
                                 ui::ControlEvent::TouchUpInside);
        // With the request done, the completion button takes over as the way back.
        navigationItem().setHidesBackButton(true);
        return;
    }
    // The general text stands unless the reply has both a result and a reason. A result of 5 with
    // a reason shows that reason; an empty reply keeps the general text.
    std::string message = CustomUtil::langStr("LOCALIZE_WEBVIEW_INACCESSIBLE_INFO");
    if (hasResult && os::hasKey(reply, "resaon"))
        message = os::stringValue(os::valueForKey(reply, "resaon"));
    presentConfirmAlert(*this, CustomUtil::langStr("LOCALIZE_COMMON_CONFIRMATION"), message);
}

// Goes back one screen without calling completionBlock_, since a mailed link is not a sign-in and
// the flow stays open.
void TarnForgetPasswordViewController::completeButtonPressed() {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
