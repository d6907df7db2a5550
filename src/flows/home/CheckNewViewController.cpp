/*
 * Builds the check tab's screen on top of CheckHomeViewController and paints it for the current
 * exam mode. viewDidLoad creates the views first and colours them last, because the colouring code
 * skips a view that does not exist yet. The sizes worked out at load are estimates from the screen
 * and bar heights; viewDidLayoutSubviews replaces them with the view's real bounds. Around a
 * one-tap run, startOneTap and endOneTap flip the flag that a tap on the certificate icon consults
 * before the report is presented.
 */
#include "flows/home/CheckNewViewController.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/CheckListViewController.h"
#include "flows/certificate/CertificateReportViewController.h"
#include "os/Format.h"
#include "os/SystemLog.h"
#include "shell/ShellScreens.h"
#include "shell/ShellSystem.h"
#include "ui/Application.h"
#include "ui/BarItems.h"
#include "ui/BlurView.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"
#include "ui/Layer.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/Storyboard.h"

namespace {

// A share of the full screen height, not of the area between the bars: on a screen 800 points high
// the tool bar gets 0.074 * 800 = 59.2 points.
constexpr double kToolViewShare = 0.074;
constexpr const char* kCertificateIcon = "maker_menu.png";

gfx::Color grey(int level) {
    return gfx::Color::rgb255(level, level, level);
}

}  // namespace

void CheckNewViewController::registerInStoryboard() {
    ui::Storyboard::registerClass<CheckNewViewController>(ShellScreens::kStoryboard, kIdentifier);
}

gfx::Color CheckNewViewController::titleBlue() {
    return gfx::Color::rgb255(31, 122, 183);
}

// --- Building ---

void CheckNewViewController::viewDidLoad() {
    CheckHomeViewController::viewDidLoad();
    // Provisional: setupObjectsWithExamMode below repaints the same view for the general and
    // professional modes, so this white only lasts for another mode value.
    if (ShellSystem::isAtLeast(15))
        if (auto* navigation = navigationController())
            navigation->view()->setBackgroundColor(gfx::Color::white());
    canShowCert_ = true;
    setTitle(CustomUtil::langStr("LOCALIZE_TAB_CHECK"));
    setNavigationTitleColor(titleBlue());
    initializeObjects();
    setupNavigationBarRightButton();
    // Has to follow both builders. The colouring code null-checks the gradient, the bottom bar and
    // the certificate icon, so an earlier call would pass over them silently and leave them in
    // their initial colours.
    setupObjectsWithExamMode(CustomSetting::sharedInstance().examMode());
}

void CheckNewViewController::initializeObjects() {
    view()->setBackgroundColor(gfx::Color::white());
    setupBackgroundGradient();

    const auto& settings = CustomSetting::sharedInstance();
    screenBounds_ = ui::Screen::main().bounds();
    auto* navigation = navigationController();
    // Without a navigation controller the bar counts as 0 high and the page area grows by that
    // much.
    const double navigationBarHeight =
        navigation ? navigation->navigationBar()->frame().height() : 0;
    // The height left between the bars, since the view has not been laid out yet. With a screen of
    // 844, a tab bar of 83, a status bar of 47 and a navigation bar of 44, it is 844 - 83 - 47 -
    // 44 = 670.
    viewSize_ =
        gfx::Size{screenBounds_.width(), screenBounds_.height() - settings.heightOfTabBar() -
                                             settings.heightOfStatusBar() - navigationBarHeight};
    os::SystemLog::shared().write(
        os::format("📐 initializeObjects viewSize: {%g, %g}", viewSize_.width, viewSize_.height));

    // Comes before the pages because the bottom edge of toolView_ is read below, without a null
    // check, to place them.
    setupToolView(viewSize_.width, kToolViewShare * screenBounds_.height());

    jumpButton_ = std::make_shared<ui::Button>(gfx::Rect(0, 0, viewSize_.width, kBottomBarHeight),
                                               ui::Button::Type::Custom);
    jumpButton_->titleLabel()->setFont(gfx::Font::systemFont(18));
    // The one-tap page shows first, so the button starts with the list's name and icon, the same
    // pair updatePageButtonForPage(true) sets.
    jumpButton_->setTitle(CustomUtil::langStr("LOCALIZE_PAGETITLE_CHECK_LIST"));
    jumpButton_->setBackgroundColor(gfx::Color::rgb255(217, 240, 255));
    jumpButton_->setTintColor(gfx::Color::rgb255(217, 240, 255));
    jumpButton_->setTitleColor(gfx::Color(0.12, 0.48, 0.72));
    jumpButton_->setImage(gfx::Image::named("tab_btn_atm_selected_01@2x"));
    jumpButton_->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
    jumpButton_->setTitleEdgeInsets(ui::EdgeInsets{0, 5, 0, -10});
    // The screen owns the button and the button owns this action, so a strong capture would form a
    // cycle and the screen would never be freed. weak_from_this gives the base type, hence the
    // cast inside.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    jumpButton_->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto self = std::static_pointer_cast<CheckNewViewController>(weak.lock()))
                self->changeCheckPage();
        },
        ui::ControlEvent::TouchUpInside);

    bottomBlurView_ = std::make_shared<ui::BlurView>(
        ShellSystem::isAtLeast(13) ? ui::BlurView::Style::SystemUltraThinMaterial
                                   : ui::BlurView::Style::ExtraLight);
    bottomBlurView_->setFrame(
        gfx::Rect(0, viewSize_.height - kBottomBarHeight, viewSize_.width, kBottomBarHeight));
    bottomBlurView_->contentView()->addSubview(jumpButton_);
    jumpButton_->setCenter(gfx::Point{viewSize_.width / 2, kBottomBarHeight / 2});
    bottomBar_ = bottomBlurView_;

    const double toolBottom = toolView_->frame().maxY();
    const double pageHeight = viewSize_.height - toolBottom;
    // The frame runs down to the bottom edge, beneath the bottom bar, while the second argument is
    // the height left uncovered. With a height of 670 and a tool bar ending at 60, the page is 610
    // high and 610 less the bar is visible.
    setupPages(gfx::Rect(0, toolBottom, viewSize_.width, pageHeight),
               static_cast<float>(pageHeight - kBottomBarHeight));
    // Added after the pages so that the bar lies over them and their content shows through the
    // blur.
    view()->addSubview(bottomBlurView_);
}

void CheckNewViewController::setupNavigationBarRightButton() {
    // The 44 by 44 wrapper carries the tap recogniser, so the margin around the 24-point icon
    // responds too: 10 + 24 + 10 = 44 across.
    certificateItemView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, 44, 44));
    certificateItemView_->setBackgroundColor(gfx::Color::clear());
    imageView_ =
        std::make_shared<ui::ImageView>(gfx::Rect(10, ShellSystem::isAtLeast(13) ? 5 : 10, 24, 24));
    // In template mode the file's own colours are ignored and the tint set below colours the icon.
    imageView_->setImage(
        gfx::Image::named(kCertificateIcon).withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    imageView_->setTintColor(titleBlue());
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    certificateItemView_->addSubview(imageView_);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<CheckNewViewController>(weak.lock()))
            self->showCertificateView();
    });
    certificateItemView_->addGestureRecognizer(tap);
    navigationItem().setRightBarButtonItem(
        std::make_shared<ui::BarButtonItem>(certificateItemView_));
}

// --- Appearance ---

void CheckNewViewController::setNavigationTitleColor(const gfx::Color& color) {
    auto* navigation = navigationController();
    if (!navigation) return;
    // Starts from the bar's present attributes, so only the colour changes and a font set earlier
    // survives.
    gfx::TextAttributes attributes = navigation->navigationBar()->titleTextAttributes();
    attributes.foregroundColor = color;
    navigation->navigationBar()->setTitleTextAttributes(attributes);
}

// Safe to repeat, as each step overwrites what the last mode set. A mode other than general or
// professional leaves the screen as it is.
void CheckNewViewController::setupObjectsWithExamMode(ExamMode mode) {
    if (mode != ExamModeGeneral && mode != ExamModeProfessional) return;
    const bool professional = mode == ExamModeProfessional;
    const bool modern = ShellSystem::isAtLeast(13);

    setNavigationTitleColor(professional ? gfx::Color::white() : titleBlue());
    if (auto* navigation = navigationController()) {
        const gfx::Color back = professional ? grey(59) : gfx::Color::white();
        navigation->view()->setBackgroundColor(back);
        navigation->navigationBar()->setBarTintColor(back);
    }
    if (gradientBGLayer_) {
        // Four colours pair with the four locations below. Professional mode goes from grey 59 to
        // 39 over the first quarter, stays flat up to 0.55, then falls to 33. General mode repeats
        // white four times to keep the counts equal.
        gradientBGLayer_->setColors(
            professional ? std::vector<gfx::Color>{grey(59), grey(39), grey(39), grey(33)}
                         : std::vector<gfx::Color>(4, gfx::Color::white()));
        gradientBGLayer_->setLocations({0, 0.25, 0.55, 1});
        gradientBGLayer_->setNeedsDisplay();
    }
    const gfx::Color ink = professional ? gfx::Color::white() : gfx::Color::black();
    if (pageIndicator_) pageIndicator_->setTabFontColor(ink);
    if (resetBtn_) resetBtn_->setTintColor(ink);

    // preferredStatusBarStyle reads the mode from the settings, not from `mode`, so the settings
    // must already hold the new mode when this method is called.
    ui::Application::shared().setStatusBarStyle(preferredStatusBarStyle());
    recolourForStatusBarStyle(mode);

    // The system materials need version 13; earlier systems get the plain dark or extra light
    // blur. This replaces the style the bar was created with.
    if (bottomBlurView_)
        bottomBlurView_->setStyle(
            professional
                ? (modern ? ui::BlurView::Style::SystemMaterialDark : ui::BlurView::Style::Dark)
                : (modern ? ui::BlurView::Style::SystemMaterial : ui::BlurView::Style::ExtraLight));
    if (jumpButton_) {
        // Images are used because a background can be set per control state only as an image,
        // whereas the background colour is shared by all states.
        jumpButton_->setBackgroundImage(CustomSetting::imageWithColor(gfx::Color::white(0.5, 0.5)),
                                        ui::ControlState::Highlighted);
        jumpButton_->setBackgroundImage(
            CustomSetting::imageWithColor(professional ? gfx::Color(0, 0, 0, 0.25)
                                                       : gfx::Color::white(0.5, 0.25)),
            ui::ControlState::Disabled);
    }
    CustomSetting::sharedInstance().changeMakerButtonColor(professional ? gfx::Color::white()
                                                                        : titleBlue());
}

ui::StatusBar::Style CheckNewViewController::preferredStatusBarStyle() const {
    if (CustomSetting::sharedInstance().examMode() == ExamModeProfessional)
        return ui::StatusBar::Style::LightContent;
    return ShellSystem::lightScreenStatusBarStyle();
}

void CheckNewViewController::recolourForStatusBarStyle(ExamMode mode) {
    auto& settings = CustomSetting::sharedInstance();
    // Loaded afresh on each call, since the professional branch puts a picture with white baked
    // into it in the view. The other branch needs the untouched icon to go back to tinting.
    const gfx::Image icon = gfx::Image::named(kCertificateIcon);
    if (mode == ExamModeProfessional) {
        settings.changeMakerButtonColor(gfx::Color::white());
        if (imageView_)
            imageView_->setImage(
                CustomSetting::changeColorOfImage_toColor(icon, gfx::Color::white()));
    } else {
        settings.changeMakerButtonColor(titleBlue());
        if (imageView_) {
            imageView_->setImage(icon.withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
            imageView_->setTintColor(titleBlue());
        }
    }
}

void CheckNewViewController::viewWillAppear(bool animated) {
    CheckHomeViewController::viewWillAppear(animated);
    // The title returns to the blue in either mode.
    setNavigationTitleColor(titleBlue());
}

void CheckNewViewController::viewDidAppear(bool animated) {
    CheckHomeViewController::viewDidAppear(animated);
    auto& settings = CustomSetting::sharedInstance();
    // The icon is made after this screen is built and other tabs tint it their own way, so it
    // takes the mode's colour again whenever the tab shows.
    settings.changeMakerButtonColor(
        settings.examMode() == ExamModeProfessional ? gfx::Color::white() : titleBlue());
    settings.showMakerIcon();
}

void CheckNewViewController::viewWillDisappear(bool animated) {
    CheckHomeViewController::viewWillDisappear(animated);
    // The maker icon is reached through the shared settings, not owned by this screen, so the
    // colour set here is the one left behind when the tab goes.
    CustomSetting::sharedInstance().changeMakerButtonColor(
        CustomSetting::sharedInstance().examMode() == ExamModeProfessional ? gfx::Color::white()
                                                                           : titleBlue());
}

// Layout can run many times, so each frame is worked out from the bounds and not from its earlier
// value. The null checks cover a pass that comes before the views are built.
void CheckNewViewController::viewDidLayoutSubviews() {
    CheckHomeViewController::viewDidLayoutSubviews();
    const gfx::Rect bounds = view()->bounds();
    if (gradientBGLayer_) gradientBGLayer_->setFrame(bounds);
    viewSize_ = bounds.size;
    if (bottomBlurView_) {
        bottomBlurView_->setFrame(
            gfx::Rect(0, bounds.height() - kBottomBarHeight, bounds.width(), kBottomBarHeight));
        if (jumpButton_)
            jumpButton_->setCenter(gfx::Point{bounds.width() / 2, kBottomBarHeight / 2});
    }
    if (pageVC_ && toolView_) {
        gfx::Rect frame = pageVC_->view()->frame();
        const double pageHeight = bounds.height() - toolView_->frame().maxY();
        // Only the height changes. With bounds 670 high and the tool bar ending at 60, the page
        // becomes 610 high.
        pageVC_->view()->setFrame(gfx::Rect(frame.x(), frame.y(), frame.width(), pageHeight));
        // exchange returns the earlier value, so only the first pass to get here hands the height
        // to the one-tap page. Later passes still resize the page view around it.
        if (!processFlags().oneTapHeightSet.exchange(true) && checkOneTapViewController_)
            checkOneTapViewController_->setViewHeight(static_cast<float>(pageHeight));
    }
    // The pages extend beneath the bottom bar; this margin lets their last rows scroll clear of
    // it.
    if (checkOneTapViewController_)
        checkOneTapViewController_->setScrollViewBottomMargin(kBottomBarHeight);
    if (checkListViewController_)
        checkListViewController_->setScrollViewBottomMargin(kBottomBarHeight);
}

// --- Pages ---

void CheckNewViewController::updatePageButtonForPage(bool oneTap) {
    if (!jumpButton_) return;
    // The button names the other page.
    jumpButton_->setTitle(CustomUtil::langStr(oneTap ? "LOCALIZE_PAGETITLE_CHECK_LIST"
                                                     : "LOCALIZE_PAGETITLE_CHECK_ONETAP"));
    jumpButton_->setImage(
        gfx::Image::named(oneTap ? "tab_btn_atm_selected_01@2x" : "tab_btn_atm_selected_02@2x"));
}

void CheckNewViewController::changeCheckPage() {
    // The button's enabled state doubles as the lock, so a call from code is refused just as a tap
    // is.
    if (!jumpButton_ || !jumpButton_->isEnabled()) return;
    CheckHomeViewController::changeCheckPage();
}

// --- The one-tap run ---

void CheckNewViewController::startOneTap() {
    // Cleared before the base starts the run, so the certificate is already blocked during the
    // start itself.
    canShowCert_ = false;
    CheckHomeViewController::startOneTap();
}

void CheckNewViewController::endOneTap() {
    // Restored before the base's own ending steps, so anything they trigger finds the certificate
    // available again.
    canShowCert_ = true;
    CheckHomeViewController::endOneTap();
}

// --- Certificate ---

void CheckNewViewController::showCertificateView() {
    // Dropped, not queued, while a run is going.
    if (!canShowCert_) return;
    showCertificateViewWithCompletion(nullptr);
}

// Does not look at canShowCert_; a caller that comes here directly must check canShowCert() itself
// if a run may be going. The completion may be null, as showCertificateView passes it.
void CheckNewViewController::showCertificateViewWithCompletion(std::function<void()> completion) {
    CertificateReportViewController::presentFromViewController_completion(shared_from_this(),
                                                                          std::move(completion));
}
