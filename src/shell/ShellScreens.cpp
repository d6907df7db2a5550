/*
 * Builds the launch's tab container and resolves the screens that fill it. makeTabBarContainer
 * takes its controllers from makeTabNavigationControllers, which asks screenWithIdentifier for
 * each tab's screen; the app language decides both how the web tab looks and which tab starts. The
 * terms overlay takes a separate path: a factory kept in a mutex-guarded hook, called only when
 * makeTermsView needs a view. Screens and factory are looked up at the moment of the call, so
 * registering one later does not change what has already been built.
 */
#include "shell/ShellScreens.h"

#include <mutex>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/EnvironmentSlot.h"
#include "os/UserDefaults.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/TabBarViewController.h"
#include "ui/BarItems.h"
#include "ui/Storyboard.h"

// `mutex` guards `factory`: installing and reading it both take the lock.
struct ShellScreens::TermsHook {
    std::mutex mutex;
    TermsViewFactory factory;
};

std::shared_ptr<ShellScreens::TermsHook> ShellScreens::makeTermsHook() {
    return std::make_shared<TermsHook>();
}

namespace {

ShellScreens::TermsHook& termsHook() {
    return os::shared<ShellScreens::TermsHook>();
}

}  // namespace

void ShellScreens::registerTabShellInStoryboard() {
    ui::Storyboard::registerClass<TabBarViewController>(kStoryboard, kTabShell);
    ui::Storyboard::setInitialViewController(kStoryboard, kTabShell);
}

std::shared_ptr<ui::ViewController> ShellScreens::screenWithIdentifier(
    const std::string& identifier, const std::string& title) {
    // A missing storyboard, an unknown identifier and an instantiation that yields null all fall
    // through to the placeholder, so callers always get a screen.
    if (auto board = ui::Storyboard::storyboardWithName(kStoryboard);
        board && board->hasIdentifier(identifier)) {
        if (auto screen = board->instantiateViewControllerWithIdentifier(identifier)) return screen;
    }
    auto placeholder = std::make_shared<ui::ViewController>();
    placeholder->setTitle(title);
    placeholder->view()->setBackgroundColor(gfx::Color::white());
    return placeholder;
}

void ShellScreens::setTermsViewFactory(TermsViewFactory factory) {
    // Installing an empty factory takes the overlay away again: makeTermsView then returns null.
    std::lock_guard lock(termsHook().mutex);
    termsHook().factory = std::move(factory);
}

std::shared_ptr<ui::View> ShellScreens::makeTermsView(const gfx::Rect& frame) {
    TermsViewFactory factory;
    {
        // The factory is copied under the lock and called after its release, so one that itself
        // calls setTermsViewFactory does not deadlock on the non-recursive mutex.
        std::lock_guard lock(termsHook().mutex);
        factory = termsHook().factory;
    }
    return factory ? factory(frame) : nullptr;
}

bool ShellScreens::hasAgreedToPrivacyTerms() {
    auto& defaults = os::UserDefaults::standard();
    const os::Value agreed = defaults.objectForKey(kPrivacyTermsAgreedKey);
    // A key that was never stored counts as not agreed.
    return !agreed.is_null() && os::boolValue(agreed);
}

bool ShellScreens::isMarketLanguage(const std::string& code) {
    return code == "hant" || code == "hans" || code == "ja" || code == "ko" || code == "en";
}

int64_t ShellScreens::startIndexForLanguage(const std::string& code) {
    // "ja" has the market tab yet starts on 2. The numbers are positions in the tab order, so
    // reordering the tabs means changing them too.
    return code == "hant" ? 0 : 2;
}

std::vector<std::shared_ptr<ui::ViewController>> ShellScreens::makeTabNavigationControllers() {
    struct Tab {
        const char* identifier;
        const char* titleKey;
        const char* image;
    };
    const bool market = isMarketLanguage(CustomUtil::getLang());
    const Tab tabs[] = {
        {kWebScreen, market ? "LOCALIZE_TAB_MARKET" : "LOCALIZE_TAB_MEMBER",
         market ? "tab_appraise.png" : "tab_member.png"},
        {kStatusScreen, "LOCALIZE_TAB_STATUS", "tab_status.png"},
        {kCheckScreen, "LOCALIZE_TAB_CHECK", "tab_check.png"},
        {kShareScreen, "LOCALIZE_TAB_SHARE", "tab_share_on.png"},
    };
    std::vector<std::shared_ptr<ui::ViewController>> controllers;
    for (const Tab& tab : tabs) {
        const std::string title = CustomUtil::langStr(tab.titleKey);
        auto screen = screenWithIdentifier(tab.identifier, title);
        screen->view()->setBackgroundColor(gfx::Color::white());
        screen->setTitle(title);
        const gfx::Image image = gfx::Image::named(tab.image);
        screen->setTabBarItem(ui::TabBarItem::make(title, image, image));
        auto navigation = ui::NavigationController::make(screen);
        // The list is empty only on the first pass, so this reaches the web tab alone.
        if (controllers.empty()) navigation->setNavigationBarHidden(true);
        controllers.push_back(navigation);
    }
    return controllers;
}

std::shared_ptr<CustomTabBarContainer> ShellScreens::makeTabBarContainer() {
    auto container = CustomTabBarContainer::initWithViewControllers(makeTabNavigationControllers());
    const int64_t start = startIndexForLanguage(CustomUtil::getLang());
    container->setSelectedIndex(start);
    auto& settings = CustomSetting::sharedInstance();
    auto history = settings.selectedHistory();
    // The start tab is appended to whatever history the settings already hold; nothing is trimmed
    // here.
    history.push_back(start);
    settings.setSelectedHistory(history);
    return container;
}
