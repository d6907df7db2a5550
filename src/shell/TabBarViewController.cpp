/*
 * Runs the storyboard's tab shell. viewDidLoad installs the wide bar, builds the four tabs,
 * selects and records the start tab, then lays the mask and, if needed, the terms overlay over
 * them; viewDidLayoutSubviews restores bar height and stacking after each platform layout. User
 * selections go through the delegate method, which updates the shared history, the maker icon and
 * the status bar. From the second appearance on, a push message is requested, and its reply, alert
 * and button press are tied together by msgId_ and pushMsgDict_.
 */
#include "shell/TabBarViewController.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/Format.h"
#include "os/SystemLog.h"
#include "shell/HomeWebPage.h"
#include "shell/PushMessageExchange.h"
#include "shell/ShellScreens.h"
#include "shell/ShellSystem.h"
#include "ui/Application.h"
#include "ui/BarItems.h"
#include "ui/Screen.h"

namespace {

const gfx::Color kShellTint = gfx::Color::rgb255(31, 122, 183);
constexpr size_t kHistoryLength = 2;

}  // namespace

// ---- the wide bar ----------------------------------------------------------------------------

void CustomTabBar::layoutSubviews() {
    ui::TabBar::layoutSubviews();
    const gfx::Rect b = bounds();
    os::SystemLog::shared().write(os::format("this fram size is :%f", b.width()));
    // Narrower bars keep the platform's layout; the empty check also protects the division below.
    if (b.width() < kWideBar || buttons().empty()) return;
    const double share = b.width() / static_cast<double>(buttons().size());
    for (size_t i = 0; i < buttons().size(); ++i) {
        const auto& button = buttons()[i];
        button->setFrame({share * static_cast<double>(i), button->frame().y(), share, b.height()});
        button->layoutIfNeeded();  // its own layout first, then the pair is placed side by side
        const auto& icon = button->imageView();
        const auto& title = button->titleLabel();
        // A button lacking either part keeps its widened frame and its own inner layout.
        if (!icon || !title) continue;
        title->setFrame(
            {0, 0, title->sizeThatFits({share, b.height()}).width, title->frame().height()});
        const gfx::Size iconSize = icon->frame().size;
        const gfx::Size titleSize = title->frame().size;
        // With a share of 200, an icon 30 wide and a title 60 wide, the icon starts at 55 and the
        // title at 55 + 30 + 5 = 90.
        const double iconX = (share - iconSize.width - titleSize.width) / 2;
        icon->setFrame(
            {iconX, (b.height() - iconSize.height) / 2, iconSize.width, iconSize.height});
        title->setFrame({iconX + iconSize.width + kIconTitleGap,
                         (b.height() - titleSize.height) / 2, titleSize.width, titleSize.height});
    }
}

// ---- loading ---------------------------------------------------------------------------------

std::shared_ptr<navigationViewController> TabBarViewController::makeTab(const char* identifier,
                                                                        const std::string& title,
                                                                        const char* image) {
    auto screen = ShellScreens::screenWithIdentifier(identifier, title);
    auto navigation = navigationViewController::make(screen);
    navigation->navigationItem().setBackBarButtonItem(
        ui::BarButtonItem::withTitle("", {}, ui::BarButtonItem::Style::Plain));
    const gfx::Image picture = gfx::Image::named(image);
    navigation->setTabBarItem(ui::TabBarItem::make(title, picture, picture));
    return navigation;
}

void TabBarViewController::viewDidLoad() {
    ui::TabBarController::viewDidLoad();
    // Comes before the styling below, which goes through tabBar() and must reach this bar rather
    // than the one it replaces.
    setTabBar(std::make_shared<CustomTabBar>());

    screenBounds_ = ui::Screen::main().bounds();
    isChecked_ = false;
    // shared_from_this requires that a shared_ptr already owns this controller.
    setDelegate(std::static_pointer_cast<TabBarViewController>(shared_from_this()));

    CustomUtil::setAudioVolume(-1);

    if (ShellSystem::isAtLeast(15))
        ui::TabBar::appearance().backgroundImage = gfx::Image::withColor(gfx::Color::white());

    // An inset of 34 gives 94. Set before the mask is framed below, and used again at each layout.
    heightTabBar_ = 60 + ShellSystem::firstWindowBottomInset();

    ui::TabBar::appearance().barTintColor = gfx::Color::clear();
    tabBar()->setTranslucent(false);

    const std::string language = CustomUtil::getLang();
    const bool market = ShellScreens::isMarketLanguage(language);
    nc1_ = makeTab(ShellScreens::kWebScreen,
                   CustomUtil::langStr(market ? "LOCALIZE_TAB_MARKET" : "LOCALIZE_TAB_MEMBER"),
                   market ? "tab_appraise.png" : "tab_member.png");
    nc1_->setNavigationBarHidden(true);
    nc2_ = makeTab(ShellScreens::kCheckScreen, CustomUtil::langStr("LOCALIZE_TAB_CHECK"),
                   "tab_check.png");
    nc3_ = makeTab(ShellScreens::kShareScreen, CustomUtil::langStr("LOCALIZE_TAB_SHARE"),
                   "tab_share.png");
    nc4_ = makeTab(ShellScreens::kStatusScreen, CustomUtil::langStr("LOCALIZE_TAB_STATUS"),
                   "tab_status.png");
    // The order differs from the member numbers: status is second and check third, which makes
    // start index 2 the check tab.
    setViewControllers({nc1_, nc4_, nc2_, nc3_});

    const int64_t start = ShellScreens::startIndexForLanguage(language);
    setSelectedIndex(static_cast<size_t>(start));
    auto& settings = CustomSetting::sharedInstance();
    auto history = settings.selectedHistory();
    // Recorded here because the delegate method covers only tabs the user chooses.
    history.push_back(start);
    settings.setSelectedHistory(history);

    auto& bar = tabBar();
    bar->setBackgroundImage(createImageWithColor(gfx::Color::white()));
    bar->setSelectionIndicatorImage(createImageWithColor(gfx::Color::white()));
    bar->setTintColor(kShellTint);
    bar->setUnselectedItemTintColor(gfx::Color::black());
    bar->setClipsToBounds(true);

    const gfx::Rect b = view()->bounds();
    // With a view 800 high, a tab bar height of 94 and a bar currently 49 high, the mask starts at
    // 706 and is 143 high, reaching past the bottom edge.
    displayView_ =
        std::make_shared<ui::View>(gfx::Rect{0, b.height() - heightTabBar_, bar->bounds().width(),
                                             heightTabBar_ + bar->bounds().height()});
    displayView_->setBackgroundColor(gfx::Color::black());
    displayView_->setAlpha(0.5);
    displayView_->setHidden(true);
    view()->addSubview(displayView_);

    if (!ShellScreens::hasAgreedToPrivacyTerms()) {
        if (auto terms =
                ShellScreens::makeTermsView(CustomSetting::sharedInstance().screenBounds())) {
            view()->addSubview(terms);
            // Held weakly: the view hierarchy owns the overlay, so once it is removed and
            // released, layout finds nothing to bring forward.
            termsView_ = terms;
        }
    }
}

void TabBarViewController::viewDidLayoutSubviews() {
    ui::TabBarController::viewDidLayoutSubviews();
    auto root = view();
    auto& bar = tabBar();
    const gfx::Rect f = bar->frame();
    // Must follow the base layout, which sets the bar's frame itself. A root 800 high and a height
    // of 94 put the bar at 706.
    bar->setFrame({f.x(), root->bounds().height() - heightTabBar_, f.width(), heightTabBar_});
    // The platform's layout brings its bar forward; the mask and the terms stay above it.
    if (displayView_) root->bringSubviewToFront(displayView_.get());
    // Raised after the mask so that the terms end up on top; terms no longer directly in this view
    // are left alone.
    if (auto terms = termsView_.lock(); terms && terms->superview() == root.get())
        root->bringSubviewToFront(terms.get());
}

void TabBarViewController::viewWillAppear(bool animated) {
    ui::TabBarController::viewWillAppear(animated);
    // The first appearance after loading only sets the flag; later ones ask for a message.
    if (!isChecked_) {
        isChecked_ = true;
        return;
    }
    getPushMessage();
}

// ---- tabs ------------------------------------------------------------------------------------

void TabBarViewController::tabBarController_didSelectViewController(ui::TabBarController&,
                                                                    ui::ViewController&) {
    const auto index = static_cast<int64_t>(selectedIndex());
    auto& settings = CustomSetting::sharedInstance();
    auto history = settings.selectedHistory();
    history.push_back(index);
    // Keeps the previous and the current tab: [2, 0] followed by tab 3 becomes [0, 3].
    if (history.size() > kHistoryLength) history.erase(history.begin());
    settings.setSelectedHistory(history);

    ShellSystem::placeMakerIconForTab(index);
    // The style comes from the newly selected tab, whose navigation controller passes the question
    // to its top screen.
    ui::Application::shared().setStatusBarStyle(preferredStatusBarStyle());
    CustomSetting::showInfoOnMonitorWithFormat(
        "Tab selected (%lu / %lu)", static_cast<size_t>(index) + 1, viewControllers().size());
}

ui::StatusBar::Style TabBarViewController::preferredStatusBarStyle() const {
    if (auto selected = selectedViewController()) return selected->preferredStatusBarStyle();
    return ShellSystem::lightScreenStatusBarStyle();
}

void TabBarViewController::isHiddeCustomTabBar(bool hidden) {
    // Returning when nothing changes avoids a needless forced layout.
    if (!isViewLoaded() || tabBar()->isHidden() == hidden) return;
    tabBar()->setHidden(hidden);
    view()->setNeedsLayout();
    view()->layoutIfNeeded();
}

// ---- services --------------------------------------------------------------------------------

void TabBarViewController::loadHomeRequestOnWebView() {
    if (!ShellScreens::isMarketLanguage(CustomUtil::getLang())) return;
    const auto& tabs = viewControllers();
    if (tabs.empty()) return;
    auto* navigation = dynamic_cast<ui::NavigationController*>(tabs.front().get());
    if (!navigation || navigation->viewControllers().empty()) return;
    // Takes the bottom of the stack, so the home page reloads even with screens pushed over it; a
    // placeholder fails the cast and is skipped.
    if (auto* home = dynamic_cast<HomeWebPage*>(navigation->viewControllers().front().get()))
        home->loadWebRequest();
}

void TabBarViewController::isShowMaskView(bool hidden) {
    // The mask exists only once viewDidLoad has run. As with the bar, true hides it.
    if (!displayView_) return;
    const bool exam = CustomSetting::sharedInstance().examMode() != 0;
    displayView_->setBackgroundColor(exam ? gfx::Color::black()
                                          : gfx::Color::rgb255(112, 112, 112));
    displayView_->setAlpha(0.5);
    displayView_->setHidden(hidden);
}

gfx::Image TabBarViewController::createImageWithColor(const gfx::Color& color) {
    // A quarter of the bar is one tab's width: a bar 400 wide gives an image of 100 by 300.
    return gfx::Image::withColor(color, {tabBar()->bounds().width() / 4, 300});
}

gfx::Image TabBarViewController::createColor_rect(const gfx::Color& color, const gfx::Rect& rect) {
    // Only the size of `rect` matters; its origin is ignored.
    return gfx::Image::withColor(color, rect.size, ui::Screen::main().scale());
}

// ---- push message ----------------------------------------------------------------------------

void TabBarViewController::getPushMessage() {
    msgId_ = PushMessageExchange::storedMessageId(msgId_);
    auto self = std::static_pointer_cast<TabBarViewController>(shared_from_this());
    PushMessageExchange::request(msgId_,
                                 APITarget(self, &TabBarViewController::showPushMessageAlert));
}

void TabBarViewController::showPushMessageAlert(const os::Value& reply) {
    const auto message = PushMessageExchange::messageOfReply(reply);
    // A reply without a message leaves the stored id and fields as they were.
    if (!message) return;
    // The id and fields are stored before the alert shows, because the button handler reads them
    // when the user presses.
    msgId_ = message->msgId;
    PushMessageExchange::recordShown(*message);
    pushMsgDict_ = message->fields;

    std::vector<std::string> others;
    // Without this field the alert has a single button.
    if (const os::Value& second = os::valueForKey(pushMsgDict_, "button1_text"); !second.is_null())
        others.push_back(os::stringValue(second));
    auto alert =
        ui::AlertView::make(os::stringValue(os::valueForKey(pushMsgDict_, "title")),
                            os::stringValue(os::valueForKey(pushMsgDict_, "message")),
                            std::static_pointer_cast<TabBarViewController>(shared_from_this()),
                            os::stringValue(os::valueForKey(pushMsgDict_, "button0_text")), others);
    alert->show();
}

void TabBarViewController::alertView_clickedButtonAtIndex(ui::AlertView&, long buttonIndex) {
    if (buttonIndex != 0 && buttonIndex != 1) return;
    PushMessageExchange::buttonPressed(pushMsgDict_, msgId_, buttonIndex);
}
