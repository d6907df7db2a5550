/*
 * Swaps child view controllers in and out of a content area and keeps the tab bar, the selection
 * history and the status bar in step with the one on display. Loading builds the bar, content area
 * and mask first, then shows the stored index and asks for a push message. A tab change runs
 * through displayViewControllerAtIndex, whether it starts from the bar's delegate call or from
 * setSelectedIndex. Those two methods call each other, and the check against
 * currentViewController_ ends the loop. Positions come from a few stored numbers that
 * placeSubviews turns into frames on each layout pass.
 */
#include "shell/CustomTabBarContainer.h"

#include <algorithm>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/Format.h"
#include "os/SystemLog.h"
#include "shell/HomeWebPage.h"
#include "shell/PushMessageExchange.h"
#include "shell/ShellScreens.h"
#include "shell/ShellSystem.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/BarItems.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"

namespace {

// The flat bar is used below system version 26, the three pill values from 26 on; all are in
// points.
constexpr double kFlatBarHeight = 85;
constexpr double kPillHeight = 60;
constexpr double kPillLift = 28;
constexpr double kPillSideInset = 16;
// backToLastPage reads the entry before the last, so two entries are enough: the previous tab and
// the current one.
constexpr size_t kTabHistoryLength = 2;

}  // namespace

// Only stores the controllers. The views are built in viewDidLoad, where shared_from_this can be
// used because a shared_ptr owns the object by then.
CustomTabBarContainer::CustomTabBarContainer(
    std::vector<std::shared_ptr<ui::ViewController>> viewControllers)
    : viewControllers_(std::move(viewControllers)) {}

std::shared_ptr<CustomTabBarContainer> CustomTabBarContainer::initWithViewControllers(
    std::vector<std::shared_ptr<ui::ViewController>> viewControllers) {
    return std::make_shared<CustomTabBarContainer>(std::move(viewControllers));
}

// ---- loading ---------------------------------------------------------------------------------

void CustomTabBarContainer::viewDidLoad() {
    view()->setBackgroundColor(gfx::Color::white());
    // A first value, needed because setupDisplayView sizes the mask from it. The first layout in a
    // window replaces it in safeAreaInsetsDidChange.
    heightTabBar_ = ShellSystem::firstWindowBottomInset() + 60;

    // The bar and the content area must exist before setupConstraints, since placeSubviews returns
    // without doing anything when either is null.
    setupCustomTabBar();
    setupContentContainer();
    setupConstraints();
    setupDisplayView();
    view()->addSubview(customTabBar_);
    view()->addSubview(contentContainer_);
    // Added last so that the mask lies above both the bar and the content.
    view()->addSubview(displayView_);

    // The switch below records the start index again; keep it once.
    auto& settings = CustomSetting::sharedInstance();
    auto history = settings.selectedHistory();
    // Clears the whole list, not just the last entry: {2, 0} with start index 0 becomes empty and
    // then {0}, so backToLastPage does nothing until another tab is chosen. With {0, 1} and start
    // index 0 nothing is cleared and the switch leaves {1, 0}.
    if (!history.empty() && history.back() == selectedIndex_) settings.setSelectedHistory({});

    displayViewControllerAtIndex(selectedIndex_);
    customTabBar_->selectItemAtIndex_animated(selectedIndex_, false);

    CustomUtil::setAudioVolume(-1);

    hasCheckedPrivacyTerms_ = false;
    getPushMessage();
}

// Makes one item per controller, even when a navigation controller is empty and gives no screen.
// Bar indices therefore always match the indices of viewControllers_, which the delegate call and
// setSelectedIndex rely on.
void CustomTabBarContainer::setupCustomTabBar() {
    const int64_t major = ShellSystem::majorVersion();
    const std::string shareTitle = CustomUtil::langStr("LOCALIZE_TAB_SHARE");
    std::vector<CustomTabBarView::Item> items;
    for (const auto& element : viewControllers_) {
        ui::ViewController* screen = element.get();
        if (auto* navigation = dynamic_cast<ui::NavigationController*>(element.get()))
            screen = navigation->viewControllers().empty()
                         ? nullptr
                         : navigation->viewControllers().front().get();
        std::string title = screen ? screen->title() : std::string();
        if (title.empty()) title = "Tab";
        gfx::Image icon = screen ? screen->tabBarItem()->image() : gfx::Image();
        if (!icon && ShellSystem::isAtLeast(13)) icon = gfx::Image::named("symbol_star_fill.png");
        // The share tab and the tab titled "更多" keep their icons at the original size; other icons
        // are redrawn as a square of 32 points from version 26 on, or 56 below it.
        if (title != shareTitle && title != "更多" && icon) {
            const double side = major >= 26 ? 32 : 56;
            icon = resizeImage_toSize(icon, {side, side});
        }
        items.push_back({title, icon});
    }
    customTabBar_ = CustomTabBarView::initWithItems(items);
    customTabBar_->setDelegate(std::static_pointer_cast<CustomTabBarContainer>(shared_from_this()));
}

void CustomTabBarContainer::setupContentContainer() {
    contentContainer_ = std::make_shared<ui::View>();
    contentContainer_->setBackgroundColor(gfx::Color::clear());
    contentContainer_->setClipsToBounds(true);
}

void CustomTabBarContainer::setupConstraints() {
    const bool floating = ShellSystem::isAtLeast(26);
    // These numbers are the whole layout state of the bar. The bottom offset is negative to lift
    // the bar, so the pill floats 28 points above the view's bottom edge while the flat bar starts
    // at 0.
    currentTabBarHeight_ = floating ? kPillHeight : kFlatBarHeight;
    tabBarBottom_ = floating ? -kPillLift : 0;
    tabBarSide_ = floating ? kPillSideInset : 0;
    contentOnTabBar_ = true;
    placeSubviews();
}

void CustomTabBarContainer::setupDisplayView() {
    const gfx::Rect screen = ui::Screen::main().bounds();
    // The mask is twice as tall as the area it covers, so its lower half hangs below the screen.
    // On a screen 844 high with a height of 94 it runs from 750 to 938.
    displayView_ = std::make_shared<ui::View>(
        gfx::Rect{0, screen.height() - heightTabBar_, screen.width(), 2 * heightTabBar_});
    displayView_->setBackgroundColor(gfx::Color::black());
    displayView_->setAlpha(0.5);
    displayView_->setHidden(true);
}

gfx::Image CustomTabBarContainer::resizeImage_toSize(const gfx::Image& image, gfx::Size size) {
    if (!image || size.width <= 0 || size.height <= 0) return {};
    const gfx::Size from = image.size();
    if (from.width <= 0 || from.height <= 0) return {};
    // The larger ratio fills the target on both axes and lets the other axis overflow. A 100 x 50
    // image for a 32 x 32 target gets scale 0.64, is drawn 64 x 32 at x = -16, and loses 16 points
    // on each side.
    const double scale = std::max(size.width / from.width, size.height / from.height);
    const gfx::Size drawn{from.width * scale, from.height * scale};
    gfx::Context context(size, ui::Screen::main().scale());
    context.drawImage(image, {(size.width - drawn.width) / 2, (size.height - drawn.height) / 2,
                              drawn.width, drawn.height});
    return context.takeImage();
}

// ---- layout ----------------------------------------------------------------------------------

void CustomTabBarContainer::viewDidLayoutSubviews() {
    if (!customTabBar_) return;
    auto root = view();
    if (root->window()) {
        const gfx::EdgeInsets insets = root->safeAreaInsets();
        // Runs the safe-area step on the first layout in a window and then only when the insets
        // change, so the log line in it is not written on each pass. It has to come before
        // placeSubviews, which uses the offset it may set.
        if (!lastSafeArea_ || !(*lastSafeArea_ == insets)) {
            lastSafeArea_ = insets;
            safeAreaInsetsDidChange();
        }
    }
    placeSubviews();
}

// Recomputes what depends on the bottom inset. With an inset of 34 the height to keep clear is 34
// + 60 + 28 = 122 for the pill and 34 + 85 = 119 for the flat bar.
void CustomTabBarContainer::safeAreaInsetsDidChange() {
    auto root = view();
    const double bottom = root->safeAreaInsets().bottom;
    if (ShellSystem::isAtLeast(26)) {
        heightTabBar_ = bottom + kPillHeight + kPillLift;
    } else {
        heightTabBar_ = bottom + kFlatBarHeight;
        // Only the flat bar's offset follows the inset: it sits on the bottom edge for insets
        // under 20 and is raised by 10 points otherwise. The pill keeps the lift from
        // setupConstraints.
        tabBarBottom_ = bottom < 20 ? 0 : -10;
    }
    const gfx::Rect b = root->bounds();
    displayView_->setFrame({0, b.height() - heightTabBar_, b.width(), 2 * heightTabBar_});
    os::SystemLog::shared().write(os::format(
        "Tab container: bottom inset %.1f, tab bar height to keep clear %.1f, bar offset %.1f",
        bottom, heightTabBar_, tabBarBottom_));
}

void CustomTabBarContainer::placeSubviews() {
    if (!customTabBar_ || !contentContainer_) return;
    const gfx::Rect b = view()->bounds();
    // In a 390 x 844 view the pill gets x = 16, y = 844 - 28 - 60 = 756, width 358 and height 60.
    const gfx::Rect bar{tabBarSide_, b.height() + tabBarBottom_ - currentTabBarHeight_,
                        b.width() - 2 * tabBarSide_, currentTabBarHeight_};
    customTabBar_->setFrame(bar);
    // While the bar is shown the content stops at its top edge, at 756 in the case above; when it
    // is hidden the content takes the full 844.
    const double contentBottom = contentOnTabBar_ ? bar.minY() : b.height();
    contentContainer_->setFrame({0, 0, b.width(), contentBottom});
}

// ---- tabs ------------------------------------------------------------------------------------

void CustomTabBarContainer::setSelectedIndex(int64_t index) {
    // Stored before the bar is checked, so a call made before the view has loaded still decides
    // which tab viewDidLoad shows first.
    selectedIndex_ = index;
    if (!customTabBar_) return;  // loading the view shows the stored index
    // This call does not report back through the delegate, so the switch itself has to be started
    // on the next line.
    customTabBar_->selectItemAtIndex_animated(index, true);
    displayViewControllerAtIndex(index);
}

// The bar has already marked its button by now. selectedIndex_ is brought up to date inside the
// display call, through setSelectedIndex.
void CustomTabBarContainer::tabBarView_didSelectItemAtIndex(CustomTabBarView&, int64_t index) {
    displayViewControllerAtIndex(index);
}

void CustomTabBarContainer::displayViewControllerAtIndex(int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(viewControllers_.size())) return;
    auto next = viewControllers_[static_cast<size_t>(index)];
    // Ends the mutual recursion with setSelectedIndex and makes choosing the current tab do
    // nothing. Without it the two methods would call each other endlessly.
    if (next == currentViewController_) return;

    // The old child is told first, then loses its view, then its parent. viewIfLoaded is used so
    // that a view is not loaded merely to be removed.
    if (auto current = currentViewController_) {
        current->willMoveToParentViewController(nullptr);
        if (auto v = current->viewIfLoaded()) v->removeFromSuperview();
        current->removeFromParentViewController();
    }

    addChildViewController(next);
    auto nextView = next->view();
    // The frame is set once here; the autoresizing mask then lets the screen follow the content
    // area when the bar is hidden or the view changes size.
    nextView->setFrame(contentContainer_->bounds());
    nextView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                  ui::Autoresizing::FlexibleHeight);
    contentContainer_->addSubview(nextView);
    next->didMoveToParentViewController(this);
    // Must be set before setSelectedIndex below, whose nested call to this method returns only
    // because the controller is already current.
    currentViewController_ = next;

    // Brings selectedIndex_ and the bar into line when the switch began elsewhere. The nested call
    // returns early, so the history below gets one entry per switch.
    setSelectedIndex(index);

    auto& settings = CustomSetting::sharedInstance();
    auto history = settings.selectedHistory();
    // Works on a copy that is written back afterwards. From {0, 1}, choosing tab 2 gives {0, 1,
    // 2}, and dropping the oldest entry leaves {1, 2}.
    history.push_back(index);
    if (history.size() > kTabHistoryLength) history.erase(history.begin());
    settings.setSelectedHistory(history);

    ShellSystem::placeMakerIconForTab(index);

    ui::Application::shared().setStatusBarStyle(preferredStatusBarStyle());
    view()->setNeedsLayout();
    view()->layoutIfNeeded();

    CustomSetting::showInfoOnMonitorWithFormat("Tab selected (%ld / %lu)", index + 1,
                                               viewControllers_.size());
}

// The shown tab decides the style; the fallback applies until the first tab has been displayed.
ui::StatusBar::Style CustomTabBarContainer::preferredStatusBarStyle() const {
    if (currentViewController_) return currentViewController_->preferredStatusBarStyle();
    return ShellSystem::lightScreenStatusBarStyle();
}

void CustomTabBarContainer::backToLastPage() {
    const auto history = CustomSetting::sharedInstance().selectedHistory();
    if (history.size() < 2) return;
    // The last entry is the current tab, so the one before it is the target. Going back is
    // recorded as a switch too: {1, 2} becomes {2, 1}, and a second call returns to tab 2.
    const int64_t previous = history[history.size() - 2];
    if (previous >= 0 && previous < static_cast<int64_t>(viewControllers_.size()))
        setSelectedIndex(previous);
}

// ---- the bar's visibility and the mask -------------------------------------------------------

void CustomTabBarContainer::isHiddeCustomTabBar(bool hidden) {
    setTabBarHidden_animated(hidden, false);
}

void CustomTabBarContainer::setTabBarHidden_animated(bool hidden, bool animated) {
    // Does nothing before loading or when the bar is already in the requested state, so repeated
    // calls start no new animation.
    if (!customTabBar_ || customTabBar_->isHidden() == hidden) return;
    // Set before apply runs, because placeSubviews reads it to choose the content's bottom edge.
    contentOnTabBar_ = !hidden;
    // Laying out inside the closure makes the frame changes part of the animation when there is
    // one.
    auto apply = [this, hidden] {
        customTabBar_->setHidden(hidden);
        placeSubviews();
        view()->setNeedsLayout();
        view()->layoutIfNeeded();
    };
    if (animated)
        ui::View::animate(0.25, apply);
    else
        apply();
}

// Despite the name, true hides the mask and false shows it. The colour is chosen again on each
// call, so it follows the exam mode at that moment.
void CustomTabBarContainer::isShowMaskView(bool hidden) {
    if (!displayView_) return;
    const bool exam = CustomSetting::sharedInstance().examMode() != 0;
    displayView_->setBackgroundColor(exam ? gfx::Color::black()
                                          : gfx::Color::rgb255(112, 112, 112));
    displayView_->setAlpha(0.5);
    displayView_->setHidden(hidden);
}

gfx::Image CustomTabBarContainer::createImageWithColor(const gfx::Color& color) {
    // Takes a quarter of the bar's width, or of the screen's before the bar exists: a bar 358 wide
    // gives an image 89.5 wide.
    const double width =
        customTabBar_ ? customTabBar_->bounds().width() : ui::Screen::main().bounds().width();
    return gfx::Image::withColor(color, {width / 4, 300});
}

gfx::Image CustomTabBarContainer::createColor_rect(const gfx::Color& color, const gfx::Rect& rect) {
    return gfx::Image::withColor(color, rect.size, ui::Screen::main().scale());
}

// ---- home page -------------------------------------------------------------------------------

void CustomTabBarContainer::loadHomeRequestOnWebView() {
    if (viewControllers_.empty()) return;
    // Each step may fail without effect: no tabs, a first tab that is no navigation controller, an
    // empty stack, or a first screen of another type. The front of the stack is used, so the page
    // is found even with other screens pushed over it.
    auto* navigation = dynamic_cast<ui::NavigationController*>(viewControllers_.front().get());
    if (!navigation || navigation->viewControllers().empty()) return;
    if (auto* home = dynamic_cast<HomeWebPage*>(navigation->viewControllers().front().get()))
        home->loadWebRequest();
}

// ---- privacy terms ---------------------------------------------------------------------------

void CustomTabBarContainer::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    if (hasCheckedPrivacyTerms_) return;
    // Set before the check, so the terms are considered once per loaded view and not each time the
    // container reappears.
    hasCheckedPrivacyTerms_ = true;
    checkAndShowPrivacyTerms();
}

void CustomTabBarContainer::checkAndShowPrivacyTerms() {
    if (ShellScreens::hasAgreedToPrivacyTerms()) return;
    auto root = view();
    auto terms = ShellScreens::makeTermsView(root->bounds());
    if (!terms) return;
    terms->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    root->addSubview(terms);
    // Keeps the terms above the content, the bar and the mask, which were added during loading.
    root->bringSubviewToFront(terms.get());
}

// ---- push message ----------------------------------------------------------------------------

void CustomTabBarContainer::getPushMessage() {
    // The id is refreshed from storage first because the request carries it.
    msgId_ = PushMessageExchange::storedMessageId(msgId_);
    auto self = std::static_pointer_cast<CustomTabBarContainer>(shared_from_this());
    PushMessageExchange::request(msgId_,
                                 APITarget(self, &CustomTabBarContainer::showPushMessageAlert));
}

void CustomTabBarContainer::showPushMessageAlert(const os::Value& reply) {
    // Also a reply whose values have other types shows nothing.
    const auto message = PushMessageExchange::messageOfReply(reply);
    if (!message) return;
    // The id and the fields are kept as members because handlePushMessageButton reads them later,
    // when a button is pressed.
    msgId_ = message->msgId;
    PushMessageExchange::recordShown(*message);
    pushMsgDict_ = message->fields;

    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        os::stringValue(os::valueForKey(pushMsgDict_, "title")),
        os::stringValue(os::valueForKey(pushMsgDict_, "message")), ui::AlertControllerStyle::Alert);
    // The handlers hold the container weakly, so an open alert does not keep it alive; a press
    // after it is gone does nothing.
    std::weak_ptr<CustomTabBarContainer> weak =
        std::static_pointer_cast<CustomTabBarContainer>(shared_from_this());
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        os::stringValue(os::valueForKey(pushMsgDict_, "button0_text")),
        ui::AlertActionStyle::Cancel, [weak](ui::AlertAction&) {
            if (auto self = weak.lock()) self->handlePushMessageButton(0);
        }));
    // The second button appears only if the message has a text for it. Button 0 is always added,
    // so the alert can be closed.
    if (!os::valueForKey(pushMsgDict_, "button1_text").is_null())
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            os::stringValue(os::valueForKey(pushMsgDict_, "button1_text")),
            ui::AlertActionStyle::Default, [weak](ui::AlertAction&) {
                if (auto self = weak.lock()) self->handlePushMessageButton(1);
            }));
    presentViewController(alert, true);
}

void CustomTabBarContainer::handlePushMessageButton(int64_t index) {
    PushMessageExchange::buttonPressed(pushMsgDict_, msgId_, index);
}
