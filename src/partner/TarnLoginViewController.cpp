/*
 * Signs a user in by e-mail and password or through an external provider, and leads on to sign-up,
 * password reset and mail validation. viewDidLoad prepares the bar and asks for the login
 * configuration; the content does not exist until the reply runs setupView, which decides from it
 * which provider buttons appear. E-mail sign-in starts in signInButtonClick, from the button or
 * from the keyboard, and external sign-in goes through externalSignIn with the base class's
 * blocks. Both paths report true to completionBlock_ on success, and the screens pushed for
 * sign-up and password reset receive the same block.
 */
#include "partner/TarnLoginViewController.h"

#include <algorithm>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "partner/TarnForgetPasswordViewController.h"
#include "partner/TarnRegisterViewController.h"
#include "partner/TarnValidateViewController.h"
#include "partner/TarnexLoginController.h"
#include "shell/ShellSystem.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/StackView.h"

namespace {

// Width of the form's column, centred in the view: on a view 375 wide it starts at 27.5.
constexpr double kColumn = 320;
constexpr double kRow = 35;

// Names the service that externalSignIn calls. The values are passed as int because the header's
// method takes one.
enum Provider { kApple, kFacebook, kGoogle };

void styleLoginField(ui::TextField& field, const std::string& placeholderKey) {
    field.setFont(gfx::Font::systemFont(14));
    field.setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field.setBackgroundColor(gfx::Color::white(247 / 255.0));
    field.setTextColor(CustomSetting::customColor(7));
    field.layer().setCornerRadius(6);
    // The empty 15 point view keeps the text off the rounded left edge. It needs the Always mode
    // below, since a text field does not show its left view by default.
    field.setLeftView(std::make_shared<ui::View>(ui::Rect(0, 0, 15, 20)));
    field.setLeftViewMode(ui::TextFieldViewMode::Always);
    field.setPlaceholder(CustomUtil::langStr(placeholderKey));
}

std::shared_ptr<ui::Button> providerButton(const char* image, const char* identifier) {
    // Made without a frame, because the stack view it is added to sets its size.
    auto button = std::make_shared<ui::Button>();
    button->setImage(gfx::Image::named(image));
    button->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
    button->layer().setCornerRadius(8);
    // Without clipping, the image would be drawn over the rounded corners.
    button->setClipsToBounds(true);
    button->setAccessibilityIdentifier(identifier);
    return button;
}

}  // namespace

TarnLoginViewController::TarnLoginViewController() = default;
TarnLoginViewController::~TarnLoginViewController() = default;

void TarnLoginViewController::viewDidLoad() {
    TarnAccountViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::white());
    if (auto* navigation = navigationController(); navigation && ShellSystem::isAtLeast(15))
        navigation->view()->setBackgroundColor(gfx::Color::white());
    setTitle(CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_TITLE"));
    setStopItem();
    styleNavigationBar(gfx::Color::black());
    // The title colour is set on the navigation controller's bar, so it also applies to screens
    // pushed from here unless they change it.
    if (auto* navigation = navigationController()) {
        gfx::TextAttributes title;
        title.foregroundColor = gfx::Color::rgb255(31, 122, 183);
        navigation->navigationBar()->setTitleTextAttributes(title);
    }
    observeKeyboard();
    // Comes last because the reply builds the screen. Until then the fields and buttons are null,
    // so code that runs earlier must not touch them.
    requestLoginConfig();
}

void TarnLoginViewController::setupView() {
    // A second reply does not build the screen twice.
    if (built_) return;
    built_ = true;
    auto root = view();
    const double W = root->bounds().width();
    const double H = root->bounds().height();
    auto self = std::static_pointer_cast<TarnLoginViewController>(shared_from_this());

    auto topLine = std::make_shared<ui::View>(ui::Rect(0, 0, W, 1));
    topLine->setBackgroundColor(gfx::Color::white(232 / 255.0));
    root->addSubview(topLine);
    auto logo = addLogo(25);

    // H is a provisional height; the final one is set near the end, once the position of the
    // sign-up link is known.
    mainScrollView_ =
        std::make_shared<ui::ScrollView>(ui::Rect(0, logo->frame().maxY() + 20, W, H));
    root->addSubview(mainScrollView_);
    const double x = (W - kColumn) / 2;

    emailTextField_ = std::make_shared<ui::TextField>(ui::Rect(x, 0, kColumn, kRow));
    styleLoginField(*emailTextField_, "LOCALIZE_TARNEX_LOGIN_EMAIL");
    emailTextField_->setKeyboardType(ui::KeyboardType::EmailAddress);
    emailTextField_->setReturnKeyType(ui::ReturnKeyType::Next);
    emailTextField_->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    emailTextField_->setAccessibilityIdentifier("login.email");
    emailTextField_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
    // Return first closes the keyboard in textFieldShouldReturn, then this event moves the focus
    // to the password field.
    emailTextField_->addTarget(self, &TarnLoginViewController::emailFieldFinished,
                               ui::ControlEvent::EditingDidEndOnExit);
    mainScrollView_->addSubview(emailTextField_);

    // The e-mail row covers 0 to 35, so with a gap of 20 this one covers 55 to 90.
    passwordTextField_ = std::make_shared<ui::TextField>(ui::Rect(x, kRow + 20, kColumn, kRow));
    styleLoginField(*passwordTextField_, "LOCALIZE_TARNEX_LOGIN_PASSWORD");
    passwordTextField_->setSecureTextEntry(true);
    passwordTextField_->setReturnKeyType(ui::ReturnKeyType::Go);
    passwordTextField_->setAccessibilityIdentifier("login.password");
    passwordTextField_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
    // The Go key starts the sign-in with the field itself as the sender.
    passwordTextField_->addTarget(self, &TarnLoginViewController::passwordFieldFinished,
                                  ui::ControlEvent::EditingDidEndOnExit);
    mainScrollView_->addSubview(passwordTextField_);

    // The forgot-password link with its lock icon, drawn towards the right.
    const gfx::Color linkColor = CustomSetting::customColor(6);
    forgetPWButton_ = std::make_shared<ui::Button>();
    forgetPWButton_->setTitle(CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_FORGET_PASSWORD"));
    forgetPWButton_->titleLabel()->setFont(gfx::Font::systemFont(12));
    forgetPWButton_->setTitleColor(linkColor);
    forgetPWButton_->setTitleColor(
        CustomUtil::getColorBetween_andColor_adjust(linkColor, gfx::Color::white(), 0.5),
        ui::ControlState::Highlighted);
    forgetPWButton_->setAccessibilityIdentifier("login.forget");
    forgetPWButton_->sizeToFit();
    // The fitted text height serves as the unit for the icon's size and the touch area, so it is
    // read before the frame below enlarges the button by 20 each way.
    const double fitted = forgetPWButton_->frame().height();
    const double passwordBottom = passwordTextField_->frame().maxY();
    // Starts out near the right edge, where most of the link lies off the view; the shift below
    // brings it back. With W = 375 and a fitted size of 90 x 15 the frame is x = 340, width 110,
    // height 35.
    forgetPWButton_->setFrame(ui::Rect(W - (fitted + 20), passwordBottom,
                                       forgetPWButton_->frame().width() + 20, fitted + 20));
    // A square as high as the link's text, directly left of the button and centred on it: in the
    // same example x = 325 and y = 100.
    auto lock = std::make_shared<ui::ImageView>(
        ui::Rect(forgetPWButton_->frame().x() - fitted,
                 forgetPWButton_->frame().midY() - fitted / 2, fitted, fitted));
    lock->setImage(gfx::Image::named("login_forget_password_lock.png")
                       .withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    // The tint has an effect because the image is drawn as a template, which gives the icon the
    // link's colour.
    lock->setTintColor(linkColor);
    const double pairCentre = (lock->frame().x() + forgetPWButton_->frame().maxX()) / 2;
    // Moves the pair half of the way to the middle, which leaves it to the right of centre. In the
    // example it spans 325 to 450 with its centre at 387.5, so the shift is (187.5 - 387.5) / 2 =
    // -100 and it ends up between 225 and 350.
    const double shift = (W / 2 - pairCentre) / 2;
    // Both views get the same shift so that the icon stays attached to the link. The explicit
    // conversions give the list one element type.
    for (const std::shared_ptr<ui::View>& v :
         {std::shared_ptr<ui::View>(forgetPWButton_), std::shared_ptr<ui::View>(lock)}) {
        auto frame = v->frame();
        frame.origin.x += shift;
        v->setFrame(frame);
    }
    forgetPWButton_->addTarget(self, &TarnLoginViewController::forgetPWButtonClick,
                               ui::ControlEvent::TouchUpInside);
    mainScrollView_->addSubview(lock);
    mainScrollView_->addSubview(forgetPWButton_);

    const double linkBottom = std::max(forgetPWButton_->frame().maxY(), lock->frame().maxY());
    submitButton_ = std::make_shared<ui::Button>(ui::Rect(x, linkBottom + 20, kColumn, 40));
    CustomSetting::setButton_withState(*submitButton_, 5);
    submitButton_->setTitle(CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_LOGIN"));
    submitButton_->setAccessibilityIdentifier("login.submit");
    submitButton_->addTarget(self, &TarnLoginViewController::signInButtonClick,
                             ui::ControlEvent::TouchUpInside);
    mainScrollView_->addSubview(submitButton_);

    auto separator =
        std::make_shared<ui::View>(ui::Rect(x, submitButton_->frame().maxY() + 45, kColumn, 1));
    separator->setBackgroundColor(CustomSetting::customColor(10));
    mainScrollView_->addSubview(separator);

    // The stack shares its width equally among the buttons added to it, so a provider that is not
    // allowed leaves no gap.
    thirdPartyStack_ = std::make_shared<ui::StackView>();
    thirdPartyStack_->setFrame(
        ui::Rect(60, separator->frame().maxY() + 40, std::max(0.0, W - 120), 40));
    thirdPartyStack_->setAxis(ui::StackView::Axis::Horizontal);
    thirdPartyStack_->setDistribution(ui::StackView::Distribution::FillEqually);
    thirdPartyStack_->setAlignment(ui::StackView::Alignment::Fill);
    // Sign in with Apple exists from iOS 13 on, so the configuration alone is not enough to show
    // this button.
    if (allows("APPLE") && ShellSystem::isAtLeast(13)) {
        auto apple = providerButton("btn-apple.png", "login.apple");
        apple->addTarget(self, &TarnLoginViewController::appleIDLoginButtonClicked,
                         ui::ControlEvent::TouchUpInside);
        thirdPartyStack_->addArrangedSubview(apple);
    }
    if (allows("FACEBOOK")) {
        auto facebook = providerButton("btn-facebook.png", "login.facebook");
        facebook->addTarget(self, &TarnLoginViewController::fbLoginButtonClicked,
                            ui::ControlEvent::TouchUpInside);
        thirdPartyStack_->addArrangedSubview(facebook);
    }
    if (allows("GOOGLE")) {
        auto google = providerButton("btn-google.png", "login.google");
        google->addTarget(self, &TarnLoginViewController::ggLoginButtonClicked,
                          ui::ControlEvent::TouchUpInside);
        thirdPartyStack_->addArrangedSubview(google);
    }
    mainScrollView_->addSubview(thirdPartyStack_);
    thirdPartyStack_->layoutIfNeeded();

    // The sign-up link and the notice sit on the view, below the scrolling part.
    const double h = 40 * heightOfImage_scaledToWidth("btn-facebook.png", 1);
    // Leaves 40 points on each side but does not go below the column's width: a view 430 wide
    // gives 350, one 375 wide gives 320.
    const double linkWidth = std::max(W - 80, kColumn);
    // The button's frame is relative to the scroll view, while the link goes on the screen's view,
    // so the scroll view's own offset is added.
    const double submitBottom = mainScrollView_->frame().y() + submitButton_->frame().maxY();
    // The space depends on h and not on the number of provider buttons, so the link stays in place
    // whatever the configuration allows. With submitBottom at 310 and a square icon, y is 310 +
    // 165 + 120 = 595.
    registerButton_ = std::make_shared<ui::Button>(
        ui::Rect((W - linkWidth) / 2, submitBottom + 165 + 3 * h, linkWidth, 40));
    registerButton_->layer().setCornerRadius(20);
    registerButton_->layer().setBorderWidth(0);
    registerButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(12));
    gfx::AttributedString linkTitle(CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_REGISTER_NOTICE"));
    gfx::TextAttributes noticeAttributes;
    noticeAttributes.foregroundColor = gfx::Color::white(118 / 255.0);
    // Must come before the append: the grey then covers the notice alone, and the appended part
    // keeps its own colour and underline.
    linkTitle.addAttributes(noticeAttributes);
    gfx::TextAttributes registerAttributes;
    registerAttributes.foregroundColor = linkColor;
    registerAttributes.underline = gfx::UnderlineStyle::Single;
    linkTitle.append(CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_REGISTER"), registerAttributes);
    registerButton_->setAttributedTitle(linkTitle);
    registerButton_->setAccessibilityIdentifier("login.register");
    registerButton_->addTarget(self, &TarnLoginViewController::registerButtonClick,
                               ui::ControlEvent::TouchUpInside);
    root->addSubview(registerButton_);

    auto notice = std::make_shared<ui::Label>(
        ui::Rect(registerButton_->frame().x(), registerButton_->frame().maxY() + 5, linkWidth, 0));
    notice->setText(CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_WARN_TITLE"));
    notice->setFont(gfx::Font::systemFont(10));
    notice->setTextColor(CustomSetting::customColor(9));
    CustomSetting::setLabel_withLines_alignment(*notice, 0, gfx::TextAlignment::Center);
    root->addSubview(notice);

    // Covers the scrolling part alone; the sign-up link and the notice are on the screen's view,
    // outside this recognizer.
    addEndEditingTap(*mainScrollView_);

    auto scrollFrame = mainScrollView_->frame();
    // The scroll view ends 5 points above the link. Starting at 125 with the link at 595, it
    // becomes 595 - 5 - 125 = 465 high; without this its provisional height would reach under the
    // link.
    scrollFrame.size.height = std::max(0.0, registerButton_->frame().y() - 5 - scrollFrame.y());
    mainScrollView_->setFrame(scrollFrame);
    mainScrollView_->setContentSize({W, thirdPartyStack_->frame().maxY() + 5});
    // Compares the content with the visible height, so it has to follow both the frame and the
    // content size set above.
    showContentThenScrollBack();
    makeCoverView();
}

// --- Signing in ---

void TarnLoginViewController::signInButtonClick(ui::Control& sender) {
    // Disabled at once so that a second press cannot start another sign-in; the finish, success
    // and validate blocks each enable it again.
    sender.setEnabled(false);
    // The sender is the button or, after return, the password field.
    std::shared_ptr<ui::Control> senderPtr = submitButton_;
    // The sender comes as a plain reference, but the call needs an owning pointer, so the matching
    // member is found by address.
    if (&sender == passwordTextField_.get()) senderPtr = passwordTextField_;
    auto self = std::static_pointer_cast<TarnLoginViewController>(shared_from_this());
    std::weak_ptr<TarnLoginViewController> weak = self;
    // The service may keep the blocks for a long time, so they hold both the screen and the
    // control weakly.
    std::weak_ptr<ui::Control> weakSender = senderPtr;
    const std::string email = emailTextField_->text();
    TarnexLoginController::sharedInstance()
        ->loginWithTarnexEmail_password_sender_setupBlock_finishBlock_successBlock_validateBlock(
            email, passwordTextField_->text(), senderPtr,
            [weak] {
                if (auto s = weak.lock()) s->animationView(true);
            },
            [weak, weakSender] {
                if (auto s = weak.lock()) s->animationView(false);
                // Checked apart from the screen, so the control is enabled again even if the
                // screen pointer no longer locks.
                if (auto c = weakSender.lock()) c->setEnabled(true);
            },
            [weak, weakSender] {
                auto s = weak.lock();
                if (!s) return;
                // The caller learns of the sign-in before the screen starts to close. The
                // dismissal is passed to the main thread with a weak pointer, so a screen released
                // in the meantime is skipped.
                if (s->completionBlock_) s->completionBlock_(true);
                if (auto c = weakSender.lock()) c->setEnabled(true);
                CustomUtil::runBlockInMainThread([weak] {
                    if (auto strong = weak.lock()) strong->dismissViewControllerAnimated(true);
                });
            },
            [weak, weakSender] {
                auto s = weak.lock();
                if (!s) return;
                if (s->completionBlock_) s->completionBlock_(true);
                if (auto c = weakSender.lock()) c->setEnabled(true);
                auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
                    CustomUtil::langStr("LOCALIZE_TARNEX_MAIL_NOT_VALIDATE_TITLE"),
                    CustomUtil::langStr("LOCALIZE_TARNEX_MAIL_NOT_VALIDATE_MESSAGE_TITLE"),
                    ui::AlertControllerStyle::Alert);
                alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
                    CustomUtil::langStr("LOCALIZE_TARNEX_MAIL_GO_VALIDATE_MESSAGE_TITLE"),
                    ui::AlertActionStyle::Default, [weak](ui::AlertAction&) {
                        CustomUtil::runBlockInMainThread([weak] {
                            auto strong = weak.lock();
                            if (!strong) return;
                            // Created when the user presses the alert's button and not before, so
                            // it takes the address that is in the field at that moment.
                            auto validate = std::make_shared<TarnValidateViewController>();
                            // The address must be read before the fields are cleared below, or the
                            // validation screen would get an empty one.
                            validate->setEmailString(strong->emailTextField_->text());
                            if (auto* navigation = strong->navigationController())
                                navigation->pushViewController(validate, true);
                            // Emptied so that coming back to this screen does not show the old
                            // address and password. This happens even when there is no navigation
                            // controller to push on.
                            strong->emailTextField_->setText("");
                            strong->passwordTextField_->setText("");
                        });
                    }));
                s->presentViewController(alert, true);
            });
}

void TarnLoginViewController::externalSignIn(int provider) {
    auto self = std::static_pointer_cast<TarnLoginViewController>(shared_from_this());
    // Unpacked by position, so the names must follow the order of the members in
    // ExternalAccountBlocks. All three have the same type, so a changed order would compile and
    // swap their roles unnoticed.
    auto [setup, finish, success] = externalAccountBlocks();
    auto accounts = TarnexLoginController::sharedInstance();
    switch (provider) {
        case kApple:
            // This call takes no view controller, while the other two are given this screen to
            // present from.
            accounts->loginWithAppleAndSetupBlock_finishBlock_successBlock(setup, finish, success);
            break;
        case kFacebook:
            accounts->loginWithFBFromViewController_setupBlock_finishBlock_successBlock(
                self, setup, finish, success);
            break;
        // Serves kGoogle and also any value that matches no case, so a new provider needs its own
        // case above.
        default:
            accounts->loginWithGoogleFromViewController_setupBlock_finishBlock_successBlock(
                self, setup, finish, success);
            break;
    }
}

// Button targets carry no provider, so each button has a small method of its own that passes the
// right value to externalSignIn.
void TarnLoginViewController::fbLoginButtonClicked() {
    externalSignIn(kFacebook);
}

void TarnLoginViewController::ggLoginButtonClicked() {
    externalSignIn(kGoogle);
}

void TarnLoginViewController::appleIDLoginButtonClicked() {
    externalSignIn(kApple);
}

// --- Moving on ---

void TarnLoginViewController::registerButtonClick() {
    pushToRegisterViewController();
}

void TarnLoginViewController::pushToRegisterViewController() {
    auto next = std::make_shared<TarnRegisterViewController>();
    // The sign-up screen gets a copy of the block, so an external sign-up there reports to the
    // same caller as a sign-in here.
    if (completionBlock_) next->setCompletionBlock(completionBlock_);
    if (auto* navigation = navigationController()) navigation->pushViewController(next, true);
}

void TarnLoginViewController::forgetPWButtonClick() {
    auto next = std::make_shared<TarnForgetPasswordViewController>();
    // Passed on so that closing the flow from the next screen through dismissView still reaches
    // the caller.
    if (completionBlock_) next->setCompletionBlock(completionBlock_);
    if (auto* navigation = navigationController()) navigation->pushViewController(next, true);
}

void TarnLoginViewController::emailFieldFinished() {
    passwordTextField_->becomeFirstResponder();
}

void TarnLoginViewController::passwordFieldFinished() {
    // Makes the password field the sender, so the field is disabled during the sign-in while the
    // button keeps its state; the cover raised by the setup block lies over both.
    signInButtonClick(*passwordTextField_);
}
