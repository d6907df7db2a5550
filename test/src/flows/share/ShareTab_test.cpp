// The share tab as a person uses it in the launch's tab shell: the seven rows and their metrics,
// each row's page, application or sheet (with the fallbacks when an application is missing or
// mail is not set up), the analytics events, the authenticity-check row that follows its setting,
// the console's two commands, and snapshots in English and Traditional Chinese.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "TestEnvironment.h"
#include "console/ConsoleLinks.h"
#include "console/ConsoleViewController.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/Deployment.h"
#include "flows/share/ShareCircleView.h"
#include "flows/share/ShareViewController_KVP.h"
#include "hw/Device.h"
#include "hw/UrlOpener.h"
#include "net/Url.h"
#include "os/Locale.h"
#include "os/RunLoop.h"
#include "os/SystemLog.h"
#include "services/Analytics.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/CustomTabBarView.h"
#include "shell/ShellScreens.h"
#include "ui/Button.h"
#include "ui/DeviceScreen.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/SystemSheets.h"
#include "ui/Tester.h"
#include "ui/Window.h"

namespace {

// The titles stand in the order of the rows from top to bottom. The layout test pairs entry i with
// tile i and with the height i * p, so a row that moves must move here and in that test's list of
// tiles.
const char* const kEnglishTitles[] = {
    "Rate Kestrelvale",  "Kestrelvale website", "Share on Tencent Weibo",
    "Share on Facebook", "Share on Twitter",    "Recommend to a friend on LINE",
    "Contact us"};

// Each test calls openShareTab() first; it builds the window, the shell and the tester that the
// other helpers work with. A tap then leaves its traces in shared services (analytics, opened
// addresses, sheets, log), and the helpers below read them back. Those services outlive a single
// tap, so tests that loop over cases clear them between cases.
class ShareTabTest : public kvtest::DeviceTest {
  protected:
    // The share screen is registered before any test builds the shell, or the fourth tab would
    // hold the placeholder that openShareTab() rejects. Capture also starts here, so the lines
    // logged while the screen is first built can be checked.
    void SetUp() override {
        loadDevice("iphone-8");
        ui::followDeviceScreen();
        ShareViewController_KVP::registerInStoryboard();
        os::SystemLog::shared().startCapture();
    }
    void TearDown() override { os::SystemLog::shared().stopCapture(); }

    // Launches the tab shell in `language` and taps the share tab.
    void openShareTab(const std::string& language = "en-US") {
        // The language comes before the shell is built, because a title already drawn keeps its
        // language when the setting changes later.
        os::Locale::current().setPreferredLanguages({language});
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(gfx::Color::white());
        container = ShellScreens::makeTabBarContainer();
        window->setRootViewController(container);
        window->makeKeyAndVisible();
        runFor(1);
        tester = std::make_unique<ui::Tester>(window);
        // Tab indices count from 0, so this is the fourth tab. The same index picks its navigation
        // controller below.
        selectTab(3);
        auto navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(container->viewControllers()[3]);
        // A fatal assertion in a helper returns from the helper only, and the test itself goes on.
        // presented() allows for a screen that is still null.
        ASSERT_TRUE(navigation);
        screen = std::dynamic_pointer_cast<ShareViewController_KVP>(
            navigation->viewControllers().front());
        ASSERT_TRUE(screen) << "the storyboard's share screen, not the placeholder";
    }
    // The index is bounds-checked by at(), which throws for a tab that does not exist. The second
    // of run loop afterwards lets the switch finish before the test looks at the result.
    void selectTab(size_t index) {
        ASSERT_TRUE(tester->tap(*container->customTabBar()->tabButtons().at(index)));
        runFor(1);
    }
    // Taps a row by its title, as a finger would (the row's transparent button takes it).
    void tapRow(const std::string& title) {
        // The tester returns the view that took the tap. Checking its type proves that the button
        // lying over the row received it, not the label whose title was searched for.
        auto hit = tester->tap(title);
        ASSERT_TRUE(hit) << "no row \"" << title << "\"";
        EXPECT_TRUE(std::dynamic_pointer_cast<ui::Button>(hit)) << title;
        runFor(1);
    }
    // Used for the buttons of a presented sheet. Unlike tapRow() it does not ask what kind of view
    // took the tap.
    void tapButton(const std::string& title) {
        ASSERT_TRUE(tester->tap(title)) << "no button \"" << title << "\"";
        runFor(1);
    }

    // Returns the label of each SharePage event and checks the event's fixed parameters on the
    // way. The defaults "" and 0 differ from the expected "Item" and 1, so a missing parameter
    // fails as a wrong one does.
    static std::vector<std::string> shareLabels() {
        std::vector<std::string> labels;
        for (const auto& e : services::Analytics::shared().eventsNamed("SharePage")) {
            EXPECT_EQ(e.parameters.value("Action", ""), "Item");
            EXPECT_EQ(e.parameters.value("Value", 0), 1);
            labels.push_back(e.parameters.value("Label", ""));
        }
        return labels;
    }
    // Attempts that failed are left out, so an empty list means that nothing opened, not that
    // nothing was tried.
    std::vector<std::string> openedURLs() const {
        std::vector<std::string> urls;
        for (const auto& o : device().urls().openedURLs())
            if (o.success) urls.push_back(o.url);
        return urls;
    }
    // The whole line must match, punctuation included. clearRecords() does not touch the log, so a
    // line found here may come from an earlier step of the same test.
    static bool logged(const std::string& line) {
        const auto lines = os::SystemLog::shared().captured();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Installs or removes the application of `scheme` (the profile may have it).
    void withApplication(const char* scheme, bool installed) {
        // A null scheme marks a row that depends on no application, and the device is left as it
        // is.
        if (!scheme) return;
        if (installed)
            device().urls().installScheme(scheme);
        else
            device().urls().removeScheme(scheme);
    }
    // Posts and mails are not covered: a test that counts them resets the system sheets itself.
    void clearRecords() {
        services::Analytics::shared().reset();
        device().urls().clearOpened();
    }
    // Null means that no sheet is up, which is how the tests tell that one was dismissed or never
    // came.
    std::shared_ptr<ui::ViewController> presented() const {
        return screen ? screen->presentedViewController() : nullptr;
    }
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }

    // Members are destroyed in reverse order, so the tester goes before the window it was made
    // for.
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CustomTabBarContainer> container;
    std::unique_ptr<ui::Tester> tester;
    // The root of the fourth tab's navigation stack, the same object the shell displays and not a
    // copy made for the test.
    std::shared_ptr<ShareViewController_KVP> screen;
};

TEST_F(ShareTabTest, TheShellsShareTabShowsTheSevenRowsLaidOutFromTheScreenHeight) {
    openShareTab();
    // iPhone 8: 667 points less the tab bar (49), the status bar (20) and the navigation bar (44).
    EXPECT_FLOAT_EQ(screen->screenWidth(), 375);
    EXPECT_FLOAT_EQ(screen->screenHeight(), 554);
    // With g = 18.75 the five gaps take 93.75 of the 554 points, and f = 460.25 / 16 = 28.77. A
    // row starts every p = 47.52 points but is h = 48.90 high, so neighbouring tiles overlap by
    // about 1.4 points.
    const float g = 18.75f, f = (554 - 5 * g) / 16, p = g + f, h = 1.7f * f;
    EXPECT_NEAR(f, 28.77, 0.01);
    EXPECT_NEAR(p, 47.52, 0.01);
    EXPECT_NEAR(h, 48.90, 0.01);

    // The order must be that of kEnglishTitles. Note the second entry: weiboView() is the tile of
    // the website row, while Tencent Weibo has tencentView().
    const std::shared_ptr<ShareCircleView> tiles[] = {
        screen->rateView(),    screen->weiboView(),  screen->tencentView(), screen->fbView(),
        screen->twitterView(), screen->friendView(), screen->contactView()};
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(kEnglishTitles[i]);
        ASSERT_TRUE(tiles[i]);
        // The first row starts at 0 and the seventh at 6 * 47.52 = 285.1. The tolerance absorbs
        // float rounding.
        EXPECT_NEAR(tiles[i]->frame().y(), i * p, 1e-3);
        EXPECT_NEAR(tiles[i]->frame().height(), h, 1e-3);
        EXPECT_EQ(tiles[i]->frame().width(), 375);
        ASSERT_TRUE(tiles[i]->titleLabel());
        EXPECT_EQ(tiles[i]->titleLabel()->text(), kEnglishTitles[i]);
        EXPECT_TRUE(tester->isShowing(kEnglishTitles[i]));
        // A template image is drawn in the tint colour, so the icon's own colours do not matter.
        EXPECT_TRUE(tiles[i]->iconImg()->image().isTemplate());
        EXPECT_FALSE(tiles[i]->iconImg()->image().isNull()) << "the bundle has the icon";
    }
    EXPECT_FALSE(screen->afView()) << "no authenticity-check address";
    EXPECT_EQ(screen->title(), "Share");
    EXPECT_EQ(screen->parentViewController()->navigationItem().title(), "Share");
    const auto screens = services::Analytics::shared().screens();
    // The newest screen record must be this one, since the share tab was the last to appear.
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens.back().name, "Share");
    EXPECT_EQ(screens.back().screenClass, "ShareViewController_KVP");
    EXPECT_TRUE(logged("✅ ShareViewController UI 已更新"));
}

// One row, the state of its application and what a tap must lead to. An absent event is written ""
// and not null, because the test reads the label's first character.
struct PageCase {
    const char* title;
    const char* scheme;      // the application's scheme (null: none)
    bool installed;          // whether the application is there
    std::string url;         // what opens
    const char* eventLabel;  // recorded at the tap ("" none)
};

// Facebook and Twitter are tried without their applications, so the tap falls back to the web page
// and records no event. LINE is tried with its application, which receives the message in the
// address itself.
TEST_F(ShareTabTest, RowsThatOpenAnAddressOpenItOrTheServicesWebPage) {
    openShareTab();
    // The text contains line breaks, which an address cannot carry raw, so it is percent-encoded.
    const std::string lineMessage =
        "line://msg/text/" + net::percentEncodeQuery(ShareViewController_KVP::recommendationText());
    const PageCase cases[] = {
        {"Rate Kestrelvale", nullptr, false, Deployment::string("appStorePageURL"), "Rate"},
        {"Kestrelvale website", nullptr, false, Deployment::string("makerWebsiteURL"), "Website"},
        {"Share on Facebook", "fb", false, Deployment::string("facebookPageWebURL"), ""},
        {"Share on Twitter", "twitter", false, Deployment::string("twitterWebURL"), ""},
        {"Recommend to a friend on LINE", "line", true, lineMessage, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_FALSE(c.url.empty()) << "a deployment setting";
        // Clearing comes before the tap, so the exact comparisons below see this row's address and
        // event alone.
        clearRecords();
        withApplication(c.scheme, c.installed);
        tapRow(c.title);
        EXPECT_EQ(openedURLs(), std::vector<std::string>{c.url});
        // *c.eventLabel is the first character: for "" it is the terminating zero, which counts as
        // false and gives the empty list.
        EXPECT_EQ(shareLabels(), *c.eventLabel ? std::vector<std::string>{c.eventLabel}
                                               : std::vector<std::string>{});
        EXPECT_FALSE(presented()) << "no sheet";
    }
    // The LINE message carries the recommendation text, ending with the download address.
    const auto text =
        net::percentDecode(lineMessage.substr(std::string("line://msg/text/").size()));
    // Decoding can fail and then yields no value, so this is asserted before the text is
    // dereferenced.
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, ShareViewController_KVP::recommendationText());
    EXPECT_TRUE(text->ends_with("\n\n" + Deployment::string("makerDownloadURL")));
}

TEST_F(ShareTabTest, AnAddressNothingCanOpenIsOnlyLoggedButTheTapStillCounts) {
    openShareTab();
    // Without a handler for https the row's address cannot be opened, although the row itself
    // stays usable.
    device().urls().removeScheme("https");
    tapRow("Rate Kestrelvale");
    EXPECT_TRUE(openedURLs().empty());
    EXPECT_EQ(shareLabels(), std::vector<std::string>{"Rate"});
    // The colon in the logged text is the full-width character; an ASCII one would not match.
    EXPECT_TRUE(logged("URL error：" + Deployment::string("appStorePageURL")));
    EXPECT_FALSE(tester->isAlertShowing());
}

// One way through a compose sheet. Facebook and Twitter depend on the application's scheme,
// Tencent Weibo on the service account, so a null scheme selects the account instead.
struct SheetCase {
    const char* title;
    const char* service;
    const char* scheme;  // the application that must be there (null: the service account)
    const char* button;  // what the user taps on the sheet
    const char* eventLabel;
};

// Each service is run twice, once posted and once cancelled. The event belongs to the completion
// of the sheet, so a cancelled one must leave no label.
TEST_F(ShareTabTest, SocialRowsPresentTheirComposeSheetAndCountOnlyADonePost) {
    openShareTab();
    auto& sheets = ui::SystemSheets::shared();
    const SheetCase cases[] = {
        {"Share on Tencent Weibo", ui::kServiceTypeTencentWeibo, nullptr, "Post", "Tencent"},
        {"Share on Tencent Weibo", ui::kServiceTypeTencentWeibo, nullptr, "Cancel", ""},
        {"Share on Facebook", ui::kServiceTypeFacebook, "fb", "Post", "Facebook"},
        {"Share on Facebook", ui::kServiceTypeFacebook, "fb", "Cancel", ""},
        {"Share on Twitter", ui::kServiceTypeTwitter, "twitter", "Post", "Twitter"},
        {"Share on Twitter", ui::kServiceTypeTwitter, "twitter", "Cancel", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " / " + c.button);
        clearRecords();
        // Posts of the previous case are dropped here, which is why exactly one is expected
        // further down.
        sheets.reset();
        if (c.scheme)
            withApplication(c.scheme, true);
        else
            sheets.setSocialServiceAvailable(c.service, true);
        tapRow(c.title);
        auto sheet = std::dynamic_pointer_cast<ui::ComposeViewController>(presented());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->serviceType(), c.service);
        EXPECT_EQ(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
        // This must be read while the sheet is still up; after the tap on Post the label is there.
        EXPECT_TRUE(shareLabels().empty()) << "nothing counts before the post";
        tapButton(c.button);
        EXPECT_FALSE(presented()) << "the sheet went away";
        EXPECT_TRUE(openedURLs().empty());
        EXPECT_EQ(shareLabels(), *c.eventLabel ? std::vector<std::string>{c.eventLabel}
                                               : std::vector<std::string>{});

        const auto posts = sheets.posts();
        // The sheet leaves a record even when it is cancelled, so its contents are checked in both
        // outcomes.
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].images.size(), 1u) << "the English social picture";
        // One side is made a std::string so that the characters are compared; two plain pointers
        // would compare addresses.
        const bool twitter = c.service == std::string(ui::kServiceTypeTwitter);
        EXPECT_EQ(posts[0].text, twitter ? ShareViewController_KVP::recommendationText()
                                         : CustomUtil::langStr("LOCALIZE_SHARE_SHARE_MSG"));
        // Twitter alone gets the download address as a separate link. The other two services must
        // have none attached.
        EXPECT_EQ(posts[0].urls,
                  twitter ? std::vector<std::string>{Deployment::string("makerDownloadURL")}
                          : std::vector<std::string>{});
        if (twitter) {
            EXPECT_TRUE(logged("can open X"));
            EXPECT_TRUE(logged("成功呼叫 SocialComposeView"));
            EXPECT_TRUE(logged(*c.eventLabel ? "完成送出" : "取消送出"));
            EXPECT_NE(screen->social(), sheet) << "only the Weibo and Facebook sheets are kept";
        } else {
            // The screen still holds the sheet after it has been dismissed.
            EXPECT_EQ(screen->social(), sheet);
        }
        if (c.service == std::string(ui::kServiceTypeFacebook)) {
            EXPECT_TRUE(logged("can open FB"));
        }
    }
}

TEST_F(ShareTabTest, TencentWeiboWithoutAnAccountDoesNothing) {
    openShareTab();
    // The row has no fallback here: neither a web page nor a notice replaces the missing sheet,
    // and no event is recorded.
    ui::SystemSheets::shared().setSocialServiceAvailable(ui::kServiceTypeTencentWeibo, false);
    tapRow("Share on Tencent Weibo");
    EXPECT_FALSE(presented());
    EXPECT_FALSE(tester->isAlertShowing());
    EXPECT_TRUE(openedURLs().empty());
    EXPECT_TRUE(shareLabels().empty());
}

struct NoticeCase {
    const char* title;
    const char* messageKey;
};

// Both conditions are switched off once, before the loop, and hold for both rows. Neither row may
// fall back to an address or leave a mail behind.
TEST_F(ShareTabTest, WithoutLineOrMailTheRowShowsItsNoticeAndCountsNothing) {
    openShareTab();
    withApplication("line", false);
    ui::SystemSheets::shared().setCanSendMail(false);
    for (const auto& c :
         {NoticeCase{"Recommend to a friend on LINE", "LOCALIZE_WEBVIEW_NO_LINE_CONTENT"},
          NoticeCase{"Contact us", "LOCALIZE_WEBVIEW_NO_EMAIL_CONTENT"}}) {
        SCOPED_TRACE(c.title);
        clearRecords();
        tapRow(c.title);
        ASSERT_TRUE(tester->isAlertShowing());
        // The notice has no title; all its text is in the message.
        EXPECT_EQ(tester->alertTitle(), "");
        EXPECT_EQ(tester->alertMessage(), CustomUtil::langStr(c.messageKey));
        // Had langStr() returned the bare key, both sides of the comparison above would still
        // agree. rfind with position 0 matches only at the start, so a message beginning with
        // LOCALIZE fails here.
        EXPECT_NE(tester->alertMessage().rfind("LOCALIZE", 0), 0u) << "a text of its own";
        EXPECT_EQ(tester->alertActionTitles(), std::vector<std::string>{"OK"});
        // The alert has to be closed before the next row can be tapped.
        ASSERT_TRUE(tester->tapAlertAction("OK"));
        runFor(1);
        EXPECT_FALSE(tester->isAlertShowing());
        EXPECT_TRUE(openedURLs().empty());
        EXPECT_TRUE(shareLabels().empty());
        EXPECT_TRUE(ui::SystemSheets::shared().mails().empty());
    }
}

// The event is recorded when the composer comes up, so a cancelled mail counts as much as a sent
// one. This differs from the social rows, which wait for the post.
TEST_F(ShareTabTest, ContactComposesTheSupportMailAndCountsAtPresentationWhateverTheOutcome) {
    openShareTab();
    auto& sheets = ui::SystemSheets::shared();
    struct Outcome {
        const char* button;  // tapped by the user (null: the mail is sent at once)
        ui::MailComposeResult result;
    };
    for (const auto& o : {Outcome{"Cancel", ui::MailComposeResult::Cancelled},
                          Outcome{nullptr, ui::MailComposeResult::Sent}}) {
        SCOPED_TRACE(o.button ? o.button : "sent");
        clearRecords();
        sheets.reset();
        // The scripted result is set after the reset and before the tap. The composer then
        // finishes by itself, so only the Cancel case can inspect it on screen.
        if (!o.button) sheets.scriptMailResult(ui::MailComposeResult::Sent);
        tapRow("Contact us");
        if (o.button) {
            auto composer = std::dynamic_pointer_cast<ui::MailComposeViewController>(presented());
            ASSERT_TRUE(composer);
            EXPECT_EQ(composer->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
            EXPECT_EQ(shareLabels(), std::vector<std::string>{"Contact"});
            tapButton(o.button);
        }
        EXPECT_FALSE(presented()) << "the composer is dismissed";
        // Still a single label: closing the composer must not count the contact a second time.
        EXPECT_EQ(shareLabels(), std::vector<std::string>{"Contact"});
        const auto mails = sheets.mails();
        ASSERT_EQ(mails.size(), 1u);
        EXPECT_EQ(mails[0].result, o.result);
        EXPECT_EQ(mails[0].subject, "Kestrelvale support");
        EXPECT_EQ(mails[0].to, std::vector<std::string>{Deployment::string("supportMailAddress")});
        EXPECT_FALSE(mails[0].isHTML);
        // rfind at position 0 returns 0 only if the body begins with this text. What follows the
        // three lines is left open.
        EXPECT_EQ(mails[0].body.rfind("Device: " + CustomUtil::getMachName() +
                                          "\nSystem version: " + device().systemVersion() +
                                          "\nApp version: 4.0.0\n",
                                      0),
                  0u)
            << mails[0].body;
    }
}

// A new setting does not disturb the rows on screen. They are compared with it when the tab
// appears again, hence the detour over another tab after each change.
TEST_F(ShareTabTest, TheAuthenticityCheckRowFollowsItsSettingAtTheNextAppearance) {
    openShareTab();
    auto& settings = CustomSetting::sharedInstance();
    settings.setAfURL(std::string("https://verify.kestrelvale.example/check"));
    EXPECT_TRUE(screen->tencentView()) << "unchanged while the tab stays on screen";
    EXPECT_FALSE(tester->isShowing("Authenticity check"));

    // Leaving and returning makes the share screen appear again, which triggers the rebuild.
    selectTab(2);
    selectTab(3);
    EXPECT_TRUE(logged("⚠️ 檢測到配置變更，重建 UI"));
    EXPECT_TRUE(logged("✅ ShareViewController UI 已重建"));
    EXPECT_TRUE(screen->afView());
    EXPECT_FALSE(screen->tencentView());
    EXPECT_TRUE(tester->isShowing("Authenticity check"));
    EXPECT_FALSE(tester->isShowing("Share on Tencent Weibo"));
    // The check takes the place of Tencent Weibo, so the count stays at seven; leftovers of the
    // old rows would raise it.
    EXPECT_EQ(tester->findAll<ShareCircleView>().size(), 7u) << "the old rows are gone";
    clearRecords();
    tapRow("Authenticity check");
    EXPECT_EQ(openedURLs(), std::vector<std::string>{"https://verify.kestrelvale.example/check"});
    EXPECT_TRUE(shareLabels().empty());

    // An address nothing opens is only logged.
    settings.setAfURL(std::string("kv-unknown://check"));
    // The tab was not left after this change, yet the tap uses the new address: the row reads the
    // setting when it is tapped, not when it is built.
    tapRow("Authenticity check");
    // The one entry is the earlier successful opening. The records were not cleared, and the
    // failed attempt is filtered out.
    EXPECT_EQ(openedURLs().size(), 1u);
    EXPECT_TRUE(logged("URL error：kv-unknown://check"));

    // Cleared, or empty: Tencent Weibo again.
    for (const auto& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
        // Each pass first brings the check row back, so that its removal is really seen for both a
        // missing value and an empty one.
        settings.setAfURL(std::string("https://verify.kestrelvale.example/check"));
        selectTab(2);
        selectTab(3);
        ASSERT_TRUE(screen->afView());
        settings.setAfURL(value);
        selectTab(2);
        selectTab(3);
        EXPECT_FALSE(screen->afView());
        EXPECT_TRUE(screen->tencentView());
        EXPECT_TRUE(tester->isShowing("Share on Tencent Weibo"));
    }
}

TEST_F(ShareTabTest, ARefreshRenamesTheTilesButADrawnTitleStays) {
    openShareTab();
    // The language changes after the tiles were drawn in English, and the return to the tab then
    // refreshes them.
    os::Locale::current().setPreferredLanguages({"zh-Hant-TW"});
    selectTab(2);
    selectTab(3);
    ASSERT_TRUE(screen->rateView());
    // The tile's name follows the new language at once while its label keeps the text drawn first,
    // so the two differ.
    EXPECT_EQ(screen->rateView()->chartName(), "為 Kestrelvale 評分");
    EXPECT_EQ(screen->rateView()->titleLabel()->text(), "Rate Kestrelvale");
    EXPECT_FALSE(logged("✅ ShareViewController UI 已重建")) << "the same rows";
}

TEST_F(ShareTabTest, TheConsoleOffersTheTabsTwoCommands) {
    // A screen tall enough for the console's whole main menu.
    ui::Screen::main().configure({375, 1400}, 2, {20, 0, 0, 0}, 20);
    ConsoleLinks::install();
    openShareTab();
    auto& settings = CustomSetting::sharedInstance();
    settings.setIsAdministrator(true);
    settings.setMonitor();
    runFor(1.5);
    auto console = ConsoleViewController::sharedInstance();
    // The console takes its extra commands from the screen on top, so this has to be the share
    // screen before the menu is opened.
    ASSERT_EQ(console->topViewController(), screen);
    // Assertions inside the lambda leave only the lambda; the test goes on after them.
    auto openMenu = [&] {
        ASSERT_TRUE(tester->tap(*console->settingBtn()));
        runFor(1);
        ASSERT_TRUE(tester->isAlertShowing());
    };

    openMenu();
    const auto titles = tester->alertActionTitles();
    // At least two titles are needed before end() - 2 may be formed. The tab's commands are the
    // last two of the menu, after the console's own.
    ASSERT_GE(titles.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(titles.end() - 2, titles.end()),
              (std::vector<std::string>{"Share", "Share image with LINE"}));
    ASSERT_TRUE(tester->tapAlertAction("Share"));
    runFor(1);
    auto activity = std::dynamic_pointer_cast<ui::ActivityViewController>(presented());
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->modalPresentationStyle(), ui::ModalPresentationStyle::Popover);
    // The popover is anchored to the console's button. The reference to it is weak, hence the
    // lock().
    EXPECT_EQ(activity->popoverPresentationController()->sourceView.lock(), console->settingBtn());
    ASSERT_EQ(activity->activityItems().size(), 1u);
    EXPECT_FALSE(activity->activityItems()[0].image.isNull()) << "the album cover";
    tapButton("Cancel");
    EXPECT_FALSE(presented());
    EXPECT_TRUE(logged("We didn't want to share anything after all."));

    // With a scripted result the sheet ends without a button being tapped, so the completion can
    // be checked from the log alone.
    ui::SystemSheets::shared().scriptActivityResult(ui::kActivityTypeCopyToPasteboard);
    openMenu();
    ASSERT_TRUE(tester->tapAlertAction("Share"));
    runFor(1);
    // The type follows the words directly, with no space between them.
    EXPECT_TRUE(logged(std::string("We used activity type") + ui::kActivityTypeCopyToPasteboard));

    clearRecords();
    openMenu();
    ASSERT_TRUE(tester->tapAlertAction("Share image with LINE"));
    runFor(1);
    EXPECT_EQ(openedURLs(),
              std::vector<std::string>{Deployment::string("lineWebURL") + "R/nv/camera/"});

    // Titles are told apart by their endings.
    struct Title {
        const char* title;
        bool handled;
    };
    // "Quick Share" ends in "Share" and is handled. "Share image" only begins with it, "Sharing"
    // ends otherwise, and an empty title matches neither command.
    for (const auto& t : {Title{"Quick Share", true}, Title{"Share image", false},
                          Title{"Sharing", false}, Title{"", false}}) {
        SCOPED_TRACE(t.title);
        EXPECT_EQ(screen->runConsoleCommand(t.title), t.handled);
        // A handled title may have put up a sheet, which is removed so that the next title starts
        // from a bare screen.
        if (auto shown = presented()) shown->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

TEST_F(ShareTabTest, SnapshotsOfTheTabInEnglishAndTraditionalChinese) {
    struct Shot {
        const char* language;
        const char* file;
        const char* firstTitle;
    };
    for (const auto& s : {Shot{"en-US", "share-tab-en.png", "Rate Kestrelvale"},
                          Shot{"zh-Hant-TW", "share-tab-hant.png", "為 Kestrelvale 評分"}}) {
        SCOPED_TRACE(s.language);
        // Each pass builds a new shell, because titles drawn in the first language would not
        // change in the old one. The fixture's window, tester and screen are replaced by the call.
        openShareTab(s.language);
        EXPECT_TRUE(tester->isShowing(s.firstTitle));
        // langStr() follows the language just set, so one line checks the last row in both
        // languages.
        EXPECT_TRUE(tester->isShowing(CustomUtil::langStr("LOCALIZE_SHARE_CONTACT")));
        const auto path = kvtest::Environment::outputDir() / s.file;
        ASSERT_TRUE(tester->writeScreenshot(path));
        EXPECT_TRUE(std::filesystem::exists(path));
        // The fixture gives up its window before the next pass makes another.
        window.reset();
    }
}

}  // namespace
