/*
 * Asks for the activation code sent by e-mail and posts it to the server together with the address
 * given by the previous screen. A reply of zero leads through an alert back to the first screen of
 * the navigation stack, and other replies show an error line for about five seconds. The resend
 * button asks for a new mail and then counts down a minute before it can be used again. Two
 * repeating timers drive the error line and the countdown; both belong to the controller, refer
 * back to it weakly and are dropped when the screen leaves.
 */
#include "partner/TarnValidateViewController.h"

#include <algorithm>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/RunLoop.h"
#include "server/CustomAPI.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"

namespace {

constexpr double kValidateColumn = 260;
constexpr double kValidateRow = 35;
constexpr double kConfirmWidth = 200;
constexpr gfx::Color kActiveBlue = gfx::Color::rgb255(60, 150, 221);
constexpr gfx::Color kWaitingGrey = gfx::Color::white(0.6);

}  // namespace

TarnValidateViewController::TarnValidateViewController() = default;
TarnValidateViewController::~TarnValidateViewController() = default;

void TarnValidateViewController::viewDidLoad() {
    TarnAccountViewController::viewDidLoad();
    if (!navigationItem().rightBarButtonItem()) {
        setStopItem();
        styleNavigationBar(CustomSetting::customColor(8));
    }
    view()->setBackgroundColor(gfx::Color::white());
    setTitle(CustomUtil::langStr("LOCALIZE_TARNEX_REGISTER_TITLE"));
    observeKeyboard();
    // Called directly, since nothing here depends on the login configuration. setupView has no
    // guard against a second run, so this must stay its only call.
    setupView();
    CustomSetting::sharedInstance().hideMakerIcon();
}

void TarnValidateViewController::viewDidDisappear(bool animated) {
    TarnAccountViewController::viewDidDisappear(animated);
    // Neither timer outlives the screen.
    if (isLeaving()) stopTimers();
}

// Dropping the handle is how this class ends a timer. validTimer_ runs the resend countdown and
// validLBTimer_ hides the error line.
void TarnValidateViewController::stopTimers() {
    validTimer_.reset();
    validLBTimer_.reset();
}

void TarnValidateViewController::setupView() {
    auto root = view();
    const double W = root->bounds().width();
    const double navigationHeight = ui::NavigationBar::kHeight;
    // The height left under the navigation bar and the status bar. It gives the scroll view a
    // provisional height and later fixes its bottom.
    const double Hprime =
        root->bounds().height() - navigationHeight - ui::Screen::main().statusBarHeight();
    auto self = std::static_pointer_cast<TarnValidateViewController>(shared_from_this());

    auto logo = addLogo(50);
    mainScrollView_ =
        std::make_shared<ui::ScrollView>(ui::Rect(0, logo->frame().maxY() + 20, W, Hprime));
    root->addSubview(mainScrollView_);
    const double x = (W - kValidateColumn) / 2;

    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(x, 0, kValidateColumn, 70));
    titleLabel_->setText(CustomUtil::langStr("LOCALIZE_TARNEX_VALIDATE_TITLE"));
    titleLabel_->setTextColor(gfx::Color::black());
    titleLabel_->setNumberOfLines(0);
    mainScrollView_->addSubview(titleLabel_);

    // The offset of a second form row: 35 for the first plus a gap of 20 gives 55.
    const double codeTop = kValidateRow + 20;
    // The field takes what the formula leaves, but never less than half the row: on a wide
    // screen the formula goes below zero and the code could not be typed.
    const double fieldWidth =
        std::max(kValidateColumn - 0.75 * (W - kValidateColumn), kValidateColumn / 2);
    // At a screen width of 320 the field gets 260 - 45 = 215, at 375 it gets 173.75. At 768 the
    // formula gives -121, so the lower bound of 130 applies.
    emailTextField_ =
        std::make_shared<ui::TextField>(ui::Rect(x, codeTop, fieldWidth, kValidateRow));
    emailTextField_->setFont(gfx::Font::systemFont(14));
    emailTextField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    emailTextField_->setTextColor(CustomSetting::customColor(7));
    emailTextField_->setKeyboardType(ui::KeyboardType::EmailAddress);
    emailTextField_->setReturnKeyType(ui::ReturnKeyType::Done);
    emailTextField_->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    emailTextField_->setAccessibilityIdentifier("validate.code");
    emailTextField_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
    emailTextField_->addTarget(self, &TarnValidateViewController::emailFieldFinished,
                               ui::ControlEvent::EditingDidEndOnExit);
    mainScrollView_->addSubview(emailTextField_);
    // The underline spans the whole column and so runs beneath the resend button as well as the
    // field.
    auto underline =
        std::make_shared<ui::View>(ui::Rect(x, codeTop + kValidateRow - 1, kValidateColumn, 1));
    underline->setBackgroundColor(CustomSetting::customColor(10));
    mainScrollView_->addSubview(underline);

    // The button takes the rest of the column less 5 points, which stay free at its right end: 40
    // wide when the field has 215, 125 when the field has 130.
    const double buttonWidth = std::max(0.0, kValidateColumn - fieldWidth - 5);
    // Being 30 high in a row of 35, the button starts 2.5 points lower than the field to sit in
    // the middle.
    validateBtn_ = std::make_shared<ui::Button>(
        ui::Rect(x + fieldWidth, codeTop + (kValidateRow - 30) / 2, buttonWidth, 30));
    validateBtn_->setTitle(CustomUtil::langStr("LOCALIZE_TARNEX_RESEND_VALIDATE"));
    validateBtn_->titleLabel()->setFont(gfx::Font::systemFont(14));
    // The width can fall to 40 on a narrow screen, where a longer translation would not fit at
    // full size.
    validateBtn_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    validateBtn_->layer().setBorderWidth(1);
    validateBtn_->layer().setCornerRadius(3);
    // Needs validateBtn_ to exist, as it colours the border and the titles directly.
    setBtnStatus(true);
    validateBtn_->setAccessibilityIdentifier("validate.resend");
    validateBtn_->addTarget(self, &TarnValidateViewController::reSendValidDate,
                            ui::ControlEvent::TouchUpInside);
    mainScrollView_->addSubview(validateBtn_);

    // Set up as the sign-up form's check field, but never placed: validation asks for the code
    // alone.
    passwordTextField2_ = std::make_shared<ui::TextField>();
    passwordTextField2_->setSecureTextEntry(true);
    passwordTextField2_->setPlaceholder(
        CustomUtil::langStr("LOCALIZE_TARNEX_REGISTER_PASSWORD_CHECK"));

    const double errorTop = codeTop + kValidateRow;
    // The line starts right under the code row, at 90, and is built hidden with the wrong-code
    // text as its first content. showError keeps that text when it gets no key.
    errorLabel_ = std::make_shared<ui::Label>(ui::Rect(x, errorTop, kValidateColumn, 70));
    errorLabel_->setFont(gfx::Font::systemFont(12));
    errorLabel_->setTextColor(gfx::Color::rgb255(230, 0, 0));
    errorLabel_->setNumberOfLines(0);
    errorLabel_->setText(CustomUtil::langStr("LOCALIZE_TARNEX_VALIDATE_ERROR"));
    errorLabel_->setHidden(true);
    errorLabel_->setAccessibilityIdentifier("validate.error");
    mainScrollView_->addSubview(errorLabel_);

    // Leaves room for one more row after the code: 90 + 35 + 20 + 35 = 180.
    const double emptyRowBottom = errorTop + kValidateRow + 20 + kValidateRow;
    const std::string language = imageLanguage();
    // The provider images are not shown on this screen. Their heights only place and size the send
    // button and the end of the content, much as if the sign-up form's buttons stood here.
    const double appleHeight =
        heightOfImage_scaledToWidth(os::format("apple_%@.png", language), kConfirmWidth);
    const double googleHeight =
        heightOfImage_scaledToWidth(os::format("google_%@.png", language), kConfirmWidth);
    const double lineHeight = gfx::Font::systemFont(14).lineHeight();
    // With an image height of 40 and a line height of 17 the button starts at 180 + 125 + 17 + 40
    // = 362 and is 48 high.
    const ui::Rect confirmFrame((W - kConfirmWidth) / 2,
                                emptyRowBottom + 125 + lineHeight + appleHeight, kConfirmWidth,
                                1.2 * appleHeight);
    mainScrollView_->addSubview(shadowPlate(confirmFrame, 0.5));
    ConfirmButton_ = std::make_shared<ui::Button>(confirmFrame);
    ConfirmButton_->setBackgroundColor(kActiveBlue);
    ConfirmButton_->setTitle(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_CONSULT_SEND"));
    ConfirmButton_->layer().setCornerRadius(8);
    ConfirmButton_->setClipsToBounds(true);
    ConfirmButton_->setAccessibilityIdentifier("validate.confirm");
    ConfirmButton_->addTarget(self, &TarnValidateViewController::snedValiDateAction,
                              ui::ControlEvent::TouchUpInside);
    mainScrollView_->addSubview(ConfirmButton_);

    addEndEditingTap(*mainScrollView_);
    // The same margins as for the terms line of the sign-up screen, so the scrolling area ends
    // alike although no such line is placed here.
    double bottomLine = Hprime - 60;
    if (hasRoundedDisplay()) bottomLine -= 30;
    if (CustomUtil::isiPad()) bottomLine -= 50;
    auto scrollFrame = mainScrollView_->frame();
    scrollFrame.size.height = std::max(0.0, bottomLine - 5 - scrollFrame.y());
    mainScrollView_->setFrame(scrollFrame);
    // With the button ending at 410 and a Google image height of 40 the content is 470 high.
    // Whatever exceeds the visible height is reached by scrolling.
    mainScrollView_->setContentSize({W, confirmFrame.maxY() + 20 + googleHeight});
    showContentThenScrollBack();
    makeCoverView();
}

// --- Activation ---

void TarnValidateViewController::snedValiDateAction() {
    // Grey and disabled for 0.3 seconds, which absorbs a double tap. The button comes back by time
    // alone, whether or not the server has answered.
    ConfirmButton_->setBackgroundColor(gfx::Color::gray());
    ConfirmButton_->setEnabled(false);
    // The delayed block holds only a weak reference to the button, so it doesn't keep the button
    // alive after the screen has closed.
    std::weak_ptr<ui::Button> button = ConfirmButton_;
    os::RunLoop::main().postAfter(0.3, [button] {
        if (auto b = button.lock()) {
            b->setBackgroundColor(kActiveBlue);
            b->setEnabled(true);
        }
    });
    auto self = std::static_pointer_cast<TarnValidateViewController>(shared_from_this());
    // The code is sent as typed, even when empty, and the server decides. The pattern has no slash
    // after %@, so tarnexURL has to end in one.
    CustomAPI::postToURL_parameters_target_method_urlDescription(
        os::format("%@app/api/user_activate", CustomSetting::sharedInstance().tarnexURL()),
        {{"email", emailString_}, {"activate_code", emailTextField_->text()}},
        APITarget(std::weak_ptr<TarnValidateViewController>(self),
                  &TarnValidateViewController::validDateResults),
        std::string("send activate"));
}

void TarnValidateViewController::showError(std::optional<std::string> key) {
    // The old timer goes first, or it would cut the new message short: with errors at 0 and 4
    // seconds, the second would vanish at 5 instead of 9.
    validLBTimer_.reset();
    // Without a key the label keeps the text it had last.
    if (key) errorLabel_->setText(CustomUtil::langStr(*key));
    errorLabel_->setHidden(false);
    std::weak_ptr<TarnValidateViewController> weak =
        std::static_pointer_cast<TarnValidateViewController>(shared_from_this());
    // The timer repeats, so it goes on firing every five seconds after the line is hidden, until
    // the next error replaces it or stopTimers drops it.
    validLBTimer_ = os::Timer::repeating(5.0, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->hideErrorLB();
    });
}

void TarnValidateViewController::validDateResults(const os::Value& reply) {
    // A reply without a result field can't be judged and is reported as a server error. The check
    // comes before the value is read, so that a missing field isn't taken for a code.
    if (!os::hasKey(reply, "result")) {
        showError("LOCALIZE_TARNEX_SERVER_ERROR");
        return;
    }
    const int64_t result = os::intValue(os::valueForKey(reply, "result"));
    if (result == 0) {
        auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
            CustomUtil::langStr("LOCALIZE_TARNEX_SUCCESS_VALIDATE"),
            CustomUtil::langStr("LOCALIZE_TARNEX_SUCCESS_VALIDATE_TITLE"),
            ui::AlertControllerStyle::Alert);
        // The alert's handler holds the controller weakly, since the controller presents the alert
        // and a strong capture could keep both alive.
        std::weak_ptr<TarnValidateViewController> weak =
            std::static_pointer_cast<TarnValidateViewController>(shared_from_this());
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            CustomUtil::langStr("LOCALIZE_CHECKVIEW_ALERT_PROFESSIONAL_SIGN_IN"),
            ui::AlertActionStyle::Default, [weak](ui::AlertAction&) {
                CustomUtil::runBlockInMainThread([weak] {
                    auto self = weak.lock();
                    if (!self) return;
                    // The root is the sign-in screen that started the flow, so the user lands
                    // where the activated account can be used.
                    if (auto* navigation = self->navigationController())
                        navigation->popToRootViewControllerAnimated(true);
                });
            }));
        presentViewController(alert, true);
        return;
    }
    // Codes other than these three leave the key empty, and showError then repeats the label's
    // current text.
    std::optional<std::string> key;
    if (result == -1) key = "LOCALIZE_TARNEX_VALIDATE_EXPIRED";
    if (result == -2) key = "LOCALIZE_TARNEX_VALIDATE_ERROR";
    if (result == -3) key = "LOCALIZE_TARNEX_SERVER_ERROR";
    showError(key);
}

// --- Resending ---

void TarnValidateViewController::reSendValidDate() {
    // Disabled from the tap on, so that only one request runs at a time. After a successful reply
    // it stays disabled until countDownTime has finished.
    validateBtn_->setEnabled(false);
    // Set before the request goes out, so that the count is ready when the reply starts the timer.
    validTime_ = 60;
    auto self = std::static_pointer_cast<TarnValidateViewController>(shared_from_this());
    CustomAPI::postToURL_parameters_target_method_urlDescription(
        os::format("%@app/api/resend_activation_mail", CustomSetting::sharedInstance().tarnexURL()),
        {{"email", emailString_}, {"locale", CustomUtil::getLangForAPI()}},
        APITarget(std::weak_ptr<TarnValidateViewController>(self),
                  &TarnValidateViewController::reSendValidDateResults),
        std::string("send activate"));
}

void TarnValidateViewController::reSendValidDateResults(const os::Value& reply) {
    if (!os::hasKey(reply, "result")) return;
    const int64_t result = os::intValue(os::valueForKey(reply, "result"));
    if (result != 0) {
        if (result == -1)
            errorLabel_->setText(CustomUtil::langStr("LOCALIZE_TARNEX_ACCOUNT_EXIST"));
        if (result == -2)
            errorLabel_->setText(CustomUtil::langStr("LOCALIZE_TARNEX_ACCOUNT_NOT_EXIST"));
        errorLabel_->setHidden(false);
        return;
    }
    // Only the colours change here; the button is already disabled from the tap.
    setBtnStatus(false);
    std::weak_ptr<TarnValidateViewController> weak =
        std::static_pointer_cast<TarnValidateViewController>(shared_from_this());
    validTimer_ = os::Timer::repeating(1.0, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->countDownTime();
    });
    // The first tick comes a second later, so the starting value is written by hand to replace the
    // old title at once.
    validateBtn_->setTitle("(60s)");
}

void TarnValidateViewController::countDownTime() {
    // The first tick shows 59 and the sixtieth shows 0. The one after that finds nothing left to
    // count and restores the button, about 61 seconds after the reply.
    if (validTime_ > 0) {
        --validTime_;
        validateBtn_->setTitle(os::format("(%ds)", validTime_));
        return;
    }
    // The timer is dropped before the button is enabled, so no further tick can write over the
    // restored title.
    validTimer_.reset();
    validateBtn_->setEnabled(true);
    validateBtn_->setTitle(CustomUtil::langStr("LOCALIZE_TARNEX_RESEND_VALIDATE"));
    setBtnStatus(true);
}

void TarnValidateViewController::setBtnStatus(bool active) {
    const gfx::Color colour = active ? kActiveBlue : kWaitingGrey;
    validateBtn_->layer().setBorderColor(colour);
    validateBtn_->setTitleColor(colour);
    // The title needs its colour for the disabled state too, because the button is disabled all
    // through the countdown. This method never changes whether it can be tapped.
    validateBtn_->setTitleColor(colour, ui::ControlState::Disabled);
}

void TarnValidateViewController::hideErrorLB() {
    // The repeating timer calls this again while the line is already hidden, and then nothing is
    // to be done.
    if (!errorLabel_->isHidden()) errorLabel_->setHidden(true);
}

void TarnValidateViewController::dismissView() {
    // Closing this way reports false to whoever opened the flow. The report comes before the
    // dismissal, which is handed to the main thread and is dropped if the controller is gone by
    // then.
    if (completionBlock_) completionBlock_(false);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    CustomUtil::runBlockInMainThread([weak] {
        if (auto self = weak.lock()) self->dismissViewControllerAnimated(true);
    });
}
