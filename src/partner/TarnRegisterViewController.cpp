/*
 * Builds the sign-up form and sends what is typed to TarnexLoginController. viewDidLoad only
 * prepares the bar and asks for the login configuration; setupView lays out the content once,
 * because the provider buttons depend on what that configuration allows. An e-mail sign-up goes
 * through signInButtonClick and, on success, pushes the validation screen with the address. The
 * provider buttons and the three provider click methods meet in externalSignUp, which hands over
 * the blocks shared with the base class. Callbacks hold the controller weakly, so a late answer
 * does nothing once the screen is gone.
 */
#include "partner/TarnRegisterViewController.h"

#include <algorithm>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/Deployment.h"
#include "partner/TarnValidateViewController.h"
#include "partner/TarnexLoginController.h"
#include "shell/ShellSystem.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"

namespace {

constexpr double kRegisterColumn = 260;
constexpr double kRegisterRow = 35;
constexpr double kProviderWidth = 200;

// These values travel as plain ints through the button actions into externalSignUp, whose switch
// must know each one.
enum RegisterProvider { kRegisterApple, kRegisterFacebook, kRegisterGoogle };

}  // namespace

TarnRegisterViewController::TarnRegisterViewController() = default;
TarnRegisterViewController::~TarnRegisterViewController() = default;

std::string TarnRegisterViewController::termsPageURL() {
    // Trailing slashes are stripped so that exactly one stands before the page number, however the
    // setting is written. An empty setting yields just "/10".
    std::string site = Deployment::string("makerWebsiteURL");
    while (!site.empty() && site.back() == '/') site.pop_back();
    return site + "/10";
}

void TarnRegisterViewController::viewDidLoad() {
    TarnAccountViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::white());
    setTitle(CustomUtil::langStr("LOCALIZE_TARNEX_REGISTER_TITLE"));
    // A right bar item that is already there is kept, and the bar styling is then skipped along
    // with the stop item.
    if (!navigationItem().rightBarButtonItem()) {
        setStopItem();
        styleNavigationBar(CustomSetting::customColor(8));
    }
    observeKeyboard();
    // Nothing is laid out here: allows() in setupView needs the configuration's answer to choose
    // the provider buttons.
    requestLoginConfig();
}

void TarnRegisterViewController::setupView() {
    // A second run would add every view again and append to providerButtons_ a second time, so the
    // flag is set before any work starts.
    if (built_) return;
    built_ = true;
    auto root = view();
    const double W = root->bounds().width();
    const double H = root->bounds().height();
    // shared_from_this needs a shared_ptr that already owns the controller, so this method can't
    // be called from the constructor.
    auto self = std::static_pointer_cast<TarnRegisterViewController>(shared_from_this());

    auto logo = addLogo(50);
    double scrollTop = logo->frame().maxY() + 20;
    // A preferred origin of 400 puts the scroll view at 170 in the root view, while the button
    // below takes 400 in the scroll view's own coordinates.
    if (preferredNextStepButtonOriginY_ > 0) scrollTop = preferredNextStepButtonOriginY_ - 230;
    // The height H is provisional. It is cut down at the end of the method, when the top of the
    // terms line is known.
    mainScrollView_ = std::make_shared<ui::ScrollView>(ui::Rect(0, scrollTop, W, H));
    root->addSubview(mainScrollView_);
    const double x = (W - kRegisterColumn) / 2;

    // field points at the member that receives the new text field, so one loop can fill all four
    // members.
    struct RowSpec {
        std::shared_ptr<ui::TextField>* field;
        const char* placeholder;
        bool email;
        const char* identifier;
    };
    // The order here is the order on screen. The email flag really chooses between the e-mail
    // keyboard without capitals and hidden entry, which is why the nickname row sets it too.
    const RowSpec rows[] = {
        {&nameTextField_, "LOCALIZE_TARNEX_REGISTER_NICKNAME", true, "register.name"},
        {&emailTextField_, "LOCALIZE_TARNEX_LOGIN_EMAIL", true, "register.email"},
        {&passwordTextField_, "LOCALIZE_TARNEX_LOGIN_PASSWORD", false, "register.password"},
        {&passwordTextField2_, "LOCALIZE_TARNEX_REGISTER_PASSWORD_CHECK", false,
         "register.password2"},
    };
    // Each row takes 35 points plus a gap of 20, so the fields start at 0, 55, 110 and 165.
    double y = 0;
    for (const auto& row : rows) {
        auto field = std::make_shared<ui::TextField>(ui::Rect(x, y, kRegisterColumn, kRegisterRow));
        field->setFont(gfx::Font::systemFont(14));
        field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
        field->setTextColor(CustomSetting::customColor(7));
        field->setReturnKeyType(ui::ReturnKeyType::Done);
        field->setPlaceholder(CustomUtil::langStr(row.placeholder));
        field->setAccessibilityIdentifier(row.identifier);
        if (row.email) {
            field->setKeyboardType(ui::KeyboardType::EmailAddress);
            field->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
        } else {
            field->setSecureTextEntry(true);
        }
        field->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
        mainScrollView_->addSubview(field);
        // The line covers the last point of the row's height, 34 to 35 in the first row, and is
        // added after the field so that it lies on top.
        auto underline =
            std::make_shared<ui::View>(ui::Rect(x, y + kRegisterRow - 1, kRegisterColumn, 1));
        underline->setBackgroundColor(CustomSetting::customColor(10));
        mainScrollView_->addSubview(underline);
        *row.field = field;
        y += kRegisterRow + 20;
    }
    // The members are null until the loop above has stored the fields, so targets can be attached
    // only from here on.
    emailTextField_->addTarget(self, &TarnRegisterViewController::emailFieldFinished,
                               ui::ControlEvent::EditingDidEndOnExit);
    passwordTextField_->addTarget(self, &TarnRegisterViewController::passwordFieldFinished,
                                  ui::ControlEvent::EditingDidEndOnExit);

    // The last field ends at 165 + 35 = 200, which puts the button at 230 unless a preferred
    // origin replaces it.
    double buttonTop = passwordTextField2_->frame().maxY() + 30;
    if (preferredNextStepButtonOriginY_ > 0) buttonTop = preferredNextStepButtonOriginY_;
    // The button is centred with kProviderWidth but sized with a literal 200. The two must stay
    // equal or the button moves off centre.
    registerButton_ =
        std::make_shared<ui::Button>(ui::Rect((W - kProviderWidth) / 2, buttonTop, 200, 40));
    CustomSetting::setButton_withState(*registerButton_, 4);
    registerButton_->setTitle(CustomUtil::langStr("LOCALIZE_TARNEX_REGISTER_REGISTER"));
    registerButton_->setAccessibilityIdentifier("register.submit");
    registerButton_->addTarget(self, &TarnRegisterViewController::signInButtonClick,
                               ui::ControlEvent::TouchUpInside);
    mainScrollView_->addSubview(registerButton_);

    // "or" on a white patch over a line through its middle.
    auto orLabel = std::make_shared<ui::Label>();
    orLabel->setText(CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_OR"));
    orLabel->setFont(gfx::Font::systemFont(14));
    orLabel->setTextColor(CustomSetting::customColor(10));
    orLabel->setTextAlignment(gfx::TextAlignment::Center);
    orLabel->setNumberOfLines(1);
    orLabel->sizeToFit();
    // Doubling the fitted width leaves blank white on both sides of the centred text: a text 20
    // wide gets a patch of 40, with 10 free at each end. sizeToFit has to come first to give the
    // real size.
    const double orWidth = orLabel->frame().width() * 2;
    const double orHeight = orLabel->frame().height();
    orLabel->setFrame(
        ui::Rect((W - orWidth) / 2, registerButton_->frame().maxY() + 20, orWidth, orHeight));
    orLabel->setBackgroundColor(gfx::Color::white());
    auto orLine =
        std::make_shared<ui::View>(ui::Rect(x, orLabel->frame().midY(), kRegisterColumn, 1));
    orLine->setBackgroundColor(CustomSetting::customColor(10));
    // The line goes in before the label, whose white background then hides the middle of it.
    mainScrollView_->addSubview(orLine);
    mainScrollView_->addSubview(orLabel);

    const std::string language = imageLanguage();
    struct ProviderSpec {
        int provider;
        const char* key;
        const char* image;
        double shadow;
        const char* identifier;
    };
    // The order is the order on screen. The %@ in each image name is filled with the language code
    // from imageLanguage, and the finished name also serves as the accessibility label.
    const ProviderSpec providers[] = {
        {kRegisterApple, "APPLE", "apple_%@.png", 0.5, "register.apple"},
        {kRegisterFacebook, "FACEBOOK", "facebook_%@.png", 0.5, "register.facebook"},
        {kRegisterGoogle, "GOOGLE", "google_%@.png", 0.25, "register.google"},
    };
    double next = orLabel->frame().maxY() + 20;
    double contentHeight = 5;
    for (const auto& spec : providers) {
        // A skipped provider leaves next untouched, so the following button moves up and no gap
        // remains.
        if (!allows(spec.key)) continue;
        // Apple needs both the configuration's consent and a system of at least version 13.
        if (spec.provider == kRegisterApple && !ShellSystem::isAtLeast(13)) continue;
        const std::string name = os::format(spec.image, language);
        const ui::Rect frame((W - kProviderWidth) / 2, next, kProviderWidth,
                             heightOfImage_scaledToWidth(name, kProviderWidth));
        // The plate has the button's frame and is added first, so that it lies beneath the button.
        mainScrollView_->addSubview(shadowPlate(frame, spec.shadow));
        auto button = std::make_shared<ui::Button>(frame);
        button->setImage(gfx::Image::named(name));
        button->layer().setCornerRadius(8);
        button->setAccessibilityIdentifier(spec.identifier);
        button->setAccessibilityLabel(name);
        // Copied because the action outlives the local table that spec refers to. The weak pointer
        // keeps the button, which the controller owns, from owning the controller in turn.
        const int provider = spec.provider;
        std::weak_ptr<TarnRegisterViewController> weak = self;
        button->addAction(
            [weak, provider](ui::Control&, const ui::Event*) {
                if (auto strong = weak.lock()) strong->externalSignUp(provider);
            },
            ui::ControlEvent::TouchUpInside);
        mainScrollView_->addSubview(button);
        providerButtons_.push_back(button);
        if (spec.provider == kRegisterGoogle) contentHeight = frame.maxY() + 5;
        next = frame.maxY() + 15;
    }

    // The terms line on the view, above the bottom edge.
    const double termsWidth = std::max(W - 80, kRegisterColumn);
    // The deductions add up. With a height of 800 the line starts at 740, at 710 on a rounded
    // display, and at 660 if the device is an iPad as well.
    double termsTop = H - 60;
    if (hasRoundedDisplay()) termsTop -= 30;
    if (CustomUtil::isiPad()) termsTop -= 50;
    termsButton_ =
        std::make_shared<ui::Button>(ui::Rect((W - termsWidth) / 2, termsTop, termsWidth, 40));
    termsButton_->layer().setCornerRadius(20);
    termsButton_->layer().setBorderWidth(0);
    termsButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(12));
    termsButton_->titleLabel()->setNumberOfLines(0);
    termsButton_->titleLabel()->setTextAlignment(gfx::TextAlignment::Center);
    const std::string terms = CustomUtil::langStr("LOCALIZE_TARNEX_REGISTER_TERMS");
    gfx::TextAttributes plain;
    plain.foregroundColor = CustomSetting::customColor(9);
    gfx::AttributedString termsTitle(
        os::format(CustomUtil::langStr("LOCALIZE_TARNEX_REGISTER_TERMS_CONFIRM"), terms), plain);
    // The link style goes on the first place where the terms text occurs in the finished sentence.
    // If it isn't found, the sentence stays plain, but the whole button still opens the page.
    if (auto at = termsTitle.find(terms)) {
        gfx::TextAttributes link;
        link.foregroundColor = CustomSetting::customColor(6);
        link.underline = gfx::UnderlineStyle::Single;
        termsTitle.addAttributes(link, *at, terms.size());
    }
    termsButton_->setAttributedTitle(termsTitle);
    termsButton_->setAccessibilityIdentifier("register.terms");
    termsButton_->addTarget(self, &TarnRegisterViewController::contractOnTap,
                            ui::ControlEvent::TouchUpInside);
    root->addSubview(termsButton_);

    addEndEditingTap(*mainScrollView_);
    // The visible part ends 5 points above the terms line: with that line at 607 and the scroll
    // view at 150 the height is 452. On a very low view the result stops at zero instead of going
    // negative.
    auto scrollFrame = mainScrollView_->frame();
    scrollFrame.size.height = std::max(0.0, termsTop - 5 - scrollFrame.y());
    mainScrollView_->setFrame(scrollFrame);
    mainScrollView_->setContentSize({W, contentHeight});
    showContentThenScrollBack();
    makeCoverView();
}

void TarnRegisterViewController::signInButtonClick() {
    // Disabled at once so that a second tap can't send the form twice. Each of the three blocks
    // below enables it again, so the controller must call at least one of them on every path.
    registerButton_->setEnabled(false);
    auto self = std::static_pointer_cast<TarnRegisterViewController>(shared_from_this());
    std::weak_ptr<TarnRegisterViewController> weak = self;
    // Nothing is checked here: all four texts go over as they stand in the fields, empty or with
    // differing passwords.
    TarnexLoginController::sharedInstance()
        ->registerWithTarnexEmail_password_passwordConfirmation_name_sender_setupBlock_finishBlock_successBlock(
            emailTextField_->text(), passwordTextField_->text(), passwordTextField2_->text(),
            nameTextField_->text(), registerButton_,
            [weak] {
                if (auto s = weak.lock()) {
                    s->animationView(true);
                    s->registerButton_->setEnabled(true);
                }
            },
            [weak] {
                if (auto s = weak.lock()) {
                    s->animationView(false);
                    s->registerButton_->setEnabled(true);
                }
            },
            [weak] {
                auto s = weak.lock();
                if (!s) return;
                s->registerButton_->setEnabled(true);
                auto validate = std::make_shared<TarnValidateViewController>();
                // The validation screen sends this address with both its activation and its resend
                // request, so it has to be set before the user can act there.
                validate->setEmailString(s->emailTextField_->text());
                if (auto* navigation = s->navigationController())
                    navigation->pushViewController(validate, true);
            });
}

void TarnRegisterViewController::externalSignUp(int provider) {
    auto self = std::static_pointer_cast<TarnRegisterViewController>(shared_from_this());
    // The same three blocks serve every provider.
    auto [setup, finish, success] = externalAccountBlocks();
    auto accounts = TarnexLoginController::sharedInstance();
    switch (provider) {
        case kRegisterApple:
            // Unlike the other two calls, this one takes no view controller.
            accounts->registerWithAppleAndSetupBlock_finishBlock_successBlock(setup, finish,
                                                                              success);
            break;
        case kRegisterFacebook:
            accounts->registerWithFBFromViewController_setupBlock_finishBlock_successBlock(
                self, setup, finish, success);
            break;
        // Google shares the default branch, so any value added to the enum without its own case
        // would start a Google sign-up.
        default:
            accounts->registerWithGoogleFromViewController_setupBlock_finishBlock_successBlock(
                self, setup, finish, success);
            break;
    }
}

void TarnRegisterViewController::fbLoginButtonClicked() {
    externalSignUp(kRegisterFacebook);
}

void TarnRegisterViewController::ggLoginButtonClicked() {
    externalSignUp(kRegisterGoogle);
}

void TarnRegisterViewController::appleIDLoginButtonClicked() {
    externalSignUp(kRegisterApple);
}

void TarnRegisterViewController::contractOnTap() {
    CustomSetting::openWeb_byViewController(termsPageURL(), shared_from_this());
}
