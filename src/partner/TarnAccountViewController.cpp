/*
 * Gives the account screens their common life cycle, from the first request to closing. For a
 * screen that calls requestLoginConfig, the reply lands in getInformationFromServerLoginConfig,
 * which stores it and then runs the subclass's setupView, where allows can be asked about
 * providers. Work in progress is shown by animationView, which toggles the cover that
 * makeCoverView put on the window. The success block reports true and dismissView reports false
 * before the flow is dismissed on the main thread. The blocks made here hold the screen weakly, so
 * the object must be owned by a shared_ptr.
 */
#include "partner/TarnAccountViewController.h"

#include <algorithm>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/RunLoop.h"
#include "os/SystemLog.h"
#include "server/CustomAPI.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/ShellSystem.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Application.h"
#include "ui/BarItems.h"
#include "ui/Control.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"
#include "ui/Keyboard.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"

namespace {

// Fixes the logo's height in points; its width follows from the image's proportions in addLogo.
constexpr double kLogoHeight = 80;

}  // namespace

TarnAccountViewController::TarnAccountViewController() = default;

TarnAccountViewController::~TarnAccountViewController() {
    // The cover lives on the window, not in this screen's view: it goes with the screen.
    if (coverView_) coverView_->removeFromSuperview();
}

// --- Building ---

void TarnAccountViewController::observeKeyboard() {
    // shared_from_this needs an owning shared_ptr, so this cannot run from the constructor. The
    // observer blocks hold the screen weakly; a strong capture would let the centre keep a closed
    // screen alive.
    std::weak_ptr<TarnAccountViewController> weak =
        std::static_pointer_cast<TarnAccountViewController>(shared_from_this());
    auto& center = os::NotificationCenter::defaultCenter();
    // The returned token is kept in a member because the observation is tied to it; the same goes
    // for the hide observer below.
    keyboardChange_ = center.addObserver(ui::kKeyboardWillChangeFrameNotification, nullptr,
                                         [weak](const os::Notification& n) {
                                             if (auto self = weak.lock())
                                                 self->keyboardWillChangeFrame(n);
                                         });
    keyboardHide_ = center.addObserver(ui::kKeyboardWillHideNotification, nullptr,
                                       [weak](const os::Notification& n) {
                                           if (auto self = weak.lock()) self->keyboardWillHide(n);
                                       });
}

// The target is weak, so a slow reply does not keep a closed screen alive.
void TarnAccountViewController::requestLoginConfig() {
    CustomAPI::getLoginConfigWithTarget_method(
        APITarget(std::weak_ptr<TarnAccountViewController>(
                      std::static_pointer_cast<TarnAccountViewController>(shared_from_this())),
                  &TarnAccountViewController::getInformationFromServerLoginConfig));
}

void TarnAccountViewController::setStopItem() {
    auto item = ui::BarButtonItem::withImage(gfx::Image::named("common_cross.png"));
    item->setTarget(std::static_pointer_cast<TarnAccountViewController>(shared_from_this()),
                    &TarnAccountViewController::dismissView);
    item->setTag(kStopItemTag);
    navigationItem().setRightBarButtonItem(item);
}

// The back button setting belongs to this screen's own item, while the colours go to the
// navigation controller's bar and so also show on the other screens of its stack.
void TarnAccountViewController::styleNavigationBar(const ui::Color& tint) {
    navigationItem().setHidesBackButton(true);
    if (auto* navigation = navigationController()) {
        const auto& bar = navigation->navigationBar();
        bar->setBarTintColor(gfx::Color::white());
        bar->setTranslucent(false);
        bar->setTintColor(tint);
    }
}

std::shared_ptr<ui::ImageView> TarnAccountViewController::addLogo(double top) {
    const gfx::Image logo = gfx::Image::named("img_kestrelvale.png");
    const gfx::Size size = logo.size();
    // Keeps the aspect at the fixed height: a 200 x 50 image becomes 80 * 200 / 50 = 320 wide. An
    // image without height would divide by zero, so it gets an 80 x 80 frame instead.
    const double width = size.height > 0 ? kLogoHeight * size.width / size.height : kLogoHeight;
    // The centring uses the width at this moment, so the view must already have its final width
    // when a subclass calls this.
    const double W = view()->bounds().width();
    auto imageView =
        std::make_shared<ui::ImageView>(ui::Rect((W - width) / 2, top, width, kLogoHeight));
    imageView->setImage(logo);
    imageView->setUserInteractionEnabled(true);
    imageView->setAccessibilityIdentifier("account.logo");
    view()->addSubview(imageView);
    return imageView;
}

// Each call makes a new cover and drops the reference to the previous one, which stays in its
// window, so a screen should run this once.
void TarnAccountViewController::makeCoverView() {
    auto& application = ui::Application::shared();
    ui::Window* window = application.keyWindow();
    // With no key window the last one in the application's list takes the cover.
    if (!window) {
        const auto windows = application.windows();
        window = windows.empty() ? nullptr : windows.back();
    }
    coverView_ = std::make_shared<ui::View>(ui::Screen::main().bounds());
    coverView_->setBackgroundColor(gfx::Color(0, 0, 0, 0.7));
    // The spinner below is started once and left running; animationView then has nothing to switch
    // but this hidden flag.
    coverView_->setHidden(true);
    coverView_->setAccessibilityIdentifier("account.cover");
    auto spinner =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::WhiteLarge);
    spinner->setCenter(coverView_->bounds().center());
    spinner->startAnimating();
    coverView_->addSubview(spinner);
    // Without any window the cover still exists, so animationView works on it, but it is not
    // displayed.
    if (!window) return;
    window->addSubview(coverView_);
    window->bringSubviewToFront(coverView_.get());
    // The window may be the fallback chosen above, which was not key until now.
    window->makeKeyAndVisible();
}

void TarnAccountViewController::addEndEditingTap(ui::View& target) {
    std::weak_ptr<TarnAccountViewController> weak =
        std::static_pointer_cast<TarnAccountViewController>(shared_from_this());
    // The target view owns the recognizer, and the screen owns the view, so a strong capture here
    // would form a cycle and the screen would never be released.
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->unResignOnTap();
    });
    // The delegate is this screen, which lets gestureRecognizer_shouldReceiveTouch refuse touches
    // that belong to controls.
    tap->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(weak.lock()));
    target.addGestureRecognizer(tap);
}

bool TarnAccountViewController::gestureRecognizer_shouldReceiveTouch(
    ui::GestureRecognizer& recognizer, const ui::Touch& touch) {
    ui::View* owner = recognizer.view();
    if (!owner) return true;
    // The touch is given in window coordinates, so it is converted to the owner's before hitTest
    // looks for the view under the finger. A field or button there makes the result false and the
    // tap stays with it; plain views, or no hit at all, let the recognizer end editing.
    const auto hit =
        owner->hitTest(owner->convertPointFrom(touch.locationInWindow, nullptr), nullptr);
    return !std::dynamic_pointer_cast<ui::Control>(hit);
}

void TarnAccountViewController::showContentThenScrollBack() {
    if (!mainScrollView_) return;
    // The part that does not fit: content 600 high in a 500 high view gives 100, and content that
    // fits gives 0 rather than a negative offset. Both sizes must be final before the call.
    const double overflow =
        std::max(0.0, mainScrollView_->contentSize().height - mainScrollView_->bounds().height());
    mainScrollView_->setContentOffset({0, overflow});
    // The delayed block refers to the scroll view alone and weakly, since the screen may be closed
    // within the 0.25 s.
    std::weak_ptr<ui::ScrollView> weak = mainScrollView_;
    os::RunLoop::main().postAfter(0.25, [weak] {
        if (auto scroll = weak.lock()) scroll->setContentOffset({0, 0}, true);
    });
}

// --- Shared behaviour ---

void TarnAccountViewController::getInformationFromServerLoginConfig(const os::Value& reply) {
    CustomSetting::showInfoOnMonitorWithType_format(2, "GET Login config :%@", reply);
    if (os::hasKey(reply, "LOGIN_METHOD"))
        loginDict_ = os::valueForKey(reply, "LOGIN_METHOD");
    else
        loginServerEorror_ = true;
    // Runs for a bad reply too, so the screen still gets built; allows then answers false for each
    // provider.
    setupView();
}

// The error flag is tested first, so after a reply without LOGIN_METHOD nothing is read from
// loginDict_.
bool TarnAccountViewController::allows(const char* provider) const {
    return !loginServerEorror_ && os::boolValue(os::valueForKey(loginDict_, provider));
}

// The caller passes these three to the sign-in service, which may keep them longer than the screen
// lives; each one does nothing once the screen is gone.
TarnAccountViewController::ExternalAccountBlocks
TarnAccountViewController::externalAccountBlocks() {
    std::weak_ptr<TarnAccountViewController> weak =
        std::static_pointer_cast<TarnAccountViewController>(shared_from_this());
    ExternalAccountBlocks blocks;
    blocks.setup = [weak] {
        if (auto s = weak.lock()) s->animationView(true);
    };
    blocks.finish = [weak] {
        if (auto s = weak.lock()) s->animationView(false);
    };
    blocks.success = [weak] {
        // The strong pointer keeps the screen alive while completionBlock_ runs, even if that
        // block drops the last other reference.
        auto s = weak.lock();
        if (!s) return;
        if (s->completionBlock_) s->completionBlock_(true);
        // The result is reported at once on the calling thread, while the dismissal touches the
        // interface and is passed to the main thread. The weak pointer is captured again so that
        // the waiting block does not hold the screen.
        CustomUtil::runBlockInMainThread([weak] {
            if (auto strong = weak.lock()) strong->dismissViewControllerAnimated(true);
        });
    };
    return blocks;
}

bool TarnAccountViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    // Returning true lets the field go on to send its EditingDidEndOnExit event, which the sign-in
    // screen uses to move on or submit.
    return true;
}

void TarnAccountViewController::unResignOnTap() {
    view()->endEditing(true);
}

// Editing ends for both values, so the keyboard is gone before the cover shows and does not come
// back with its removal. Until makeCoverView has run there is no cover and just the keyboard is
// closed.
void TarnAccountViewController::animationView(bool show) {
    view()->endEditing(true);
    if (coverView_) coverView_->setHidden(!show);
}

void TarnAccountViewController::keyboardWillChangeFrame(const os::Notification&) {
    // Read and left alone: the fields stay where the layout put them.
}

void TarnAccountViewController::keyboardWillHide(const os::Notification&) {
    // Goes back to zero insets. The scroll view is missing until setupView has run, and the
    // keyboard may hide before that.
    if (mainScrollView_) mainScrollView_->setContentInset({});
}

// The caller hears false at once, before the tab changes and before the dismissal starts. The rest
// is passed to the main thread and skipped if the screen is released first.
void TarnAccountViewController::dismissView() {
    if (completionBlock_) completionBlock_(false);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    CustomUtil::runBlockInMainThread([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto& settings = CustomSetting::sharedInstance();
        ui::Window* window = ui::Application::shared().keyWindow();
        // Without a key window, or with another kind of root controller, no tab is chosen and the
        // flow is still dismissed.
        auto tabs = std::dynamic_pointer_cast<CustomTabBarContainer>(
            window ? window->rootViewController() : nullptr);
        if (tabs) {
            if (settings.isMember()) {
                // The list holds up to two tab indexes, oldest first, and closing returns to the
                // older one. With [1, 3] tab 1 is selected, the list grows to [1, 3, 1] and is cut
                // to [3, 1], provided selecting a tab does not itself change it. An empty list
                // selects tab 2.
                const auto history = settings.selectedHistory();
                tabs->setSelectedIndex(history.empty() ? 2 : history.front());
                // Read afresh after the selection, so a change made to the stored list while the
                // tab was being set is not overwritten by the older copy.
                auto updated = settings.selectedHistory();
                updated.push_back(tabs->selectedIndex());
                if (updated.size() > 2) updated.erase(updated.begin());
                settings.setSelectedHistory(updated);
            } else {
                // Someone who is not a member goes to the first tab, and the stored list stays as
                // it was.
                tabs->setSelectedIndex(0);
            }
        }
        self->dismissViewControllerAnimated(true);
    });
}

void TarnAccountViewController::closePressed() {
    os::SystemLog::shared().write("closePressed");
    // Goes through the virtual dismissView, so a subclass that overrides it changes this path as
    // well.
    dismissView();
}

void TarnAccountViewController::webTap() {
    const std::string site = CustomSetting::sharedInstance().tarnexURL();
    if (!site.empty()) ui::Application::shared().openURL(site);
}

// --- Status bar ---

ui::StatusBar::Style TarnAccountViewController::preferredStatusBarStyle() const {
    return ShellSystem::lightScreenStatusBarStyle();
}

void TarnAccountViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // The style is set for the whole application, so each screen sets its own on appearing and
    // viewWillDisappear hands it on.
    ui::Application::shared().setStatusBarStyle(preferredStatusBarStyle());
}

void TarnAccountViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // Looks for the screen that will be visible next: one presented from here, else the one that
    // presented this screen, else the one that presented its navigation controller. If none is
    // found the style stays unchanged.
    std::shared_ptr<ui::ViewController> next = presentedViewController();
    if (!next) next = presentingViewController();
    if (!next) {
        if (auto* navigation = navigationController())
            next = navigation->presentingViewController();
    }
    if (next) ui::Application::shared().setStatusBarStyle(next->preferredStatusBarStyle());
}

bool TarnAccountViewController::isLeaving() const {
    if (isMovingFromParentViewController() || isBeingDismissed()) return true;
    auto* navigation = navigationController();
    // When the whole flow is dismissed, the flag is set on the navigation controller and not on
    // the screens inside it, so it is asked too. A screen merely covered by a push gives false.
    return navigation && navigation->isBeingDismissed();
}

// --- Helpers ---

bool TarnAccountViewController::hasRoundedDisplay() {
    return iDeviceUtil::isHardware_supported(DeviceHardwareKind::RoundedDisplay,
                                             CustomUtil::getMachRawName());
}

double TarnAccountViewController::heightOfImage_scaledToWidth(const std::string& name,
                                                              double width) {
    const gfx::Size size = gfx::Image::named(name).size();
    // A 600 x 200 image at width 300 gives 300 * 200 / 600 = 100. Width 1 gives the plain
    // height-to-width ratio, which the sign-in screen multiplies itself.
    return size.width > 0 ? width * size.height / size.width : 0;
}

std::string TarnAccountViewController::imageLanguage() {
    return CustomUtil::getLang() == "hant" ? "hant" : "en";
}

// Clipping a view to its bounds also cuts off its shadow, so a clipped, rounded button needs this
// separate unclipped plate. The caller has to add it before the button to keep it underneath.
std::shared_ptr<ui::View> TarnAccountViewController::shadowPlate(const ui::Rect& frame,
                                                                 double opacity) {
    auto plate = std::make_shared<ui::View>(frame);
    plate->setBackgroundColor(gfx::Color::white());
    plate->layer().setCornerRadius(8);
    plate->layer().setShadowColor(gfx::Color::black());
    plate->layer().setShadowRadius(1);
    plate->layer().setShadowOffset({0, 1});
    plate->layer().setShadowOpacity(opacity);
    return plate;
}
