#pragma once
// The screens the shell hosts but other subsystems build: they are reached through the storyboard
// "Main" (and the privacy-terms overlay through a factory that its subsystem installs). Until a
// screen is registered, its place holds a plain white screen with the tab's title. Also the
// launch's tab shell: the four tabs with their titles and images, in their navigation controllers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Geometry.h"
#include "ui/NavigationController.h"
#include "ui/View.h"
#include "ui/ViewController.h"

class CustomTabBarContainer;

class ShellScreens {
  public:
    // The terms-of-use view factory, as one environment holds it.
    struct TermsHook;
    static std::shared_ptr<TermsHook> makeTermsHook();

    ShellScreens() = delete;

    // The storyboard of the app's screens and the identifiers the shell instantiates.
    static constexpr const char* kStoryboard = "Main";
    static constexpr const char* kWebScreen = "WebViewController";
    static constexpr const char* kStatusScreen = "StatusViewController";
    static constexpr const char* kShareScreen = "ShareViewController_KVP";
    // The check tab's screen, made with its plain initialiser; its subsystem registers that
    // initialiser under this identifier.
    static constexpr const char* kCheckScreen = "CheckNewViewController";

    // The older tab shell's identifier in the storyboard.
    static constexpr const char* kTabShell = "TabBarViewController";
    // Registers the older tab shell in the storyboard as its initial controller (what the
    // administrator console's reload installs). Called once at launch.
    static void registerTabShellInStoryboard();

    // A new screen of the storyboard, or a plain white screen titled `title` while none is
    // registered under `identifier`.
    static std::shared_ptr<ui::ViewController> screenWithIdentifier(const std::string& identifier,
                                                                    const std::string& title);

    // The privacy-terms overlay covering `frame`; none until its subsystem installs the factory.
    using TermsViewFactory = std::function<std::shared_ptr<ui::View>(const gfx::Rect& frame)>;
    static void setTermsViewFactory(TermsViewFactory factory);
    static std::shared_ptr<ui::View> makeTermsView(const gfx::Rect& frame);
    // The user-defaults key under which the terms view stores the user's agreement.
    static constexpr const char* kPrivacyTermsAgreedKey = "UserDefaultPrivacyTermsHasBeenAgreed";
    static bool hasAgreedToPrivacyTerms();

    // Whether the language code shows the market tab ("hant", "hans", "ja", "ko", "en") rather
    // than the member tab.
    static bool isMarketLanguage(const std::string& languageCode);
    // The tab a launch starts on: 0 (the web page) for "hant", else 2 (the check tab).
    static int64_t startIndexForLanguage(const std::string& languageCode);

    // The launch's four tabs in the order web page, status, check, share: each screen with a white
    // view, its localised title and a tab-bar item with its image, in its own navigation
    // controller (the web tab's hides its navigation bar).
    static std::vector<std::shared_ptr<ui::ViewController>> makeTabNavigationControllers();
    // The launch's tab container over those tabs, its start tab selected before its view loads
    // and recorded in the selection history. The caller makes it the window's root.
    static std::shared_ptr<CustomTabBarContainer> makeTabBarContainer();
};
