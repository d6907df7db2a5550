/*
 * Builds the tab's rows from a table and turns each tap into an opened address or a presented
 * sheet. viewDidLoad measures the screen, then initUIView lays out a separator, a tile and a clear
 * button per table row, and the button calls the row's member function. Each appearance runs
 * refreshUI, which hands the tiles their current titles and rebuilds the rows when the third one
 * no longer fits the authenticity address. Blocks put off to the main queue hold the controller
 * weakly or not at all.
 */
#include "flows/share/ShareViewController_KVP.h"

#include <iterator>

#include "console/ConsoleViewController.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/Deployment.h"
#include "flows/share/ShareCircleView.h"
#include "gfx/Image.h"
#include "hw/Device.h"
#include "net/Url.h"
#include "os/Bundle.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/SystemLog.h"
#include "services/Analytics.h"
#include "shell/ShellScreens.h"
#include "shell/ShellSystem.h"
#include "shell/TabShell.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/BarItems.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/Storyboard.h"
#include "ui/TabBarController.h"

namespace {

// Shared by the navigation title and the maker button, so both change together.
constexpr gfx::Color kShareBlue = gfx::Color::rgb255(31, 122, 183);
constexpr gfx::Color kShareSeparator = gfx::Color::rgb255(232, 232, 232);

void shareLog(const std::string& line) {
    os::SystemLog::shared().write(line);
}

// Action and Value are the same for each event; the label alone tells the rows apart in the
// statistics.
void logShareEvent(const char* label) {
    services::Analytics::shared().logEvent("SharePage",
                                           {{"Action", "Item"}, {"Label", label}, {"Value", 1}});
}

// The size test comes first because the subtraction is unsigned: a text shorter than the ending
// would wrap round to a huge start position and make compare throw. For "2 Share" and "Share" the
// comparison starts at 7 - 5 = 2.
bool shareTitleEndsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The social sheets' picture in the app's language; null when the bundle has none.
gfx::Image shareSocialImage() {
    return gfx::Image::named(os::format("share_social_%@.png", CustomUtil::getLang()));
}

// What a tab bar takes at the bottom: the shell's own figure once it is the root, else a system
// tab bar over the bottom safe area.
double shareTabBarHeight() {
    // A shell that reports a height of 0 is passed over like an absent one, so the rows are never
    // laid out as if no bar were there.
    if (auto* shell = TabShell::rootOfApplication(); shell && shell->HEIGHT_TAB_BAR() > 0)
        return shell->HEIGHT_TAB_BAR();
    return ui::TabBar::kHeight + ui::Screen::main().safeAreaInsets().bottom;
}

// Reads the bar's present attributes and changes the colour alone, so the font and the rest of the
// title's style survive. Without a navigation controller it does nothing.
void tintShareTitle(ui::NavigationController* navigation) {
    if (!navigation) return;
    auto attributes = navigation->navigationBar()->titleTextAttributes();
    attributes.foregroundColor = kShareBlue;
    navigation->navigationBar()->setTitleTextAttributes(attributes);
}

// Names the member a tile is kept in, not its place on screen: there are eight values for seven
// rows, as the authenticity and Tencent tiles take turns in one row.
enum ShareTile {
    kShareTileRate,
    kShareTileWebsite,
    kShareTileAuthenticity,
    kShareTileTencent,
    kShareTileFacebook,
    kShareTileTwitter,
    kShareTileFriend,
    kShareTileContact
};

// The action is a pointer to a member function, called on the controller when the row is tapped;
// field is a ShareTile value, which tileField turns into the member that keeps the tile.
struct ShareRow {
    const char* image;
    const char* titleKey;
    void (ShareViewController_KVP::*action)();
    int field;
};

using ShareVC = ShareViewController_KVP;

// Row 2 is the authenticity check while its address is set, else Tencent Weibo.
constexpr ShareRow kShareRows[] = {
    {"share_rate_icon.png", "LOCALIZE_SHARE_RATE", &ShareVC::ratePressed, kShareTileRate},
    {"share_website_icon.png", "LOCALIZE_SHARE_WEBSITE", &ShareVC::weiboPressed, kShareTileWebsite},
    {"share_fake_check.png", "LOCALIZE_FAKE_CHECK", &ShareVC::afPressed, kShareTileAuthenticity},
    {"share_facebook_icon.png", "LOCALIZE_SHARE_FACEBOOK", &ShareVC::fbPressed, kShareTileFacebook},
    {"share_twitter_icon.png", "LOCALIZE_SHARE_TWITTER", &ShareVC::twitterPressed,
     kShareTileTwitter},
    {"share_friend_icon.png", "LOCALIZE_SHARE_FRIEND", &ShareVC::friendPressed, kShareTileFriend},
    {"share_contact_icon.png", "LOCALIZE_SHARE_CONTACT", &ShareVC::contactPressed,
     kShareTileContact},
};
constexpr ShareRow kTencentRow = {"share_tencent_icon.png", "LOCALIZE_SHARE_TENCENT",
                                  &ShareVC::tencentPressed, kShareTileTencent};

// The 2 is the position of the authenticity entry in kShareRows, so moving that entry, or putting
// another before it, means changing the number too. Index must stay below the table's size.
const ShareRow& shareRow(size_t index, bool authenticityCheck) {
    return index == 2 && !authenticityCheck ? kTencentRow : kShareRows[index];
}

// An address that is set but empty counts as no check, so the row then goes to Tencent.
bool hasAuthenticityCheck() {
    const auto& afURL = CustomSetting::sharedInstance().afURL();
    return afURL && !afURL->empty();
}

}  // namespace

// Returns the member itself by reference, so initUIView can store a tile through it and refreshUI
// can test it for null. Any value without a case of its own ends in contactView_; a new ShareTile
// needs its case here, or its tile would replace the contact one.
std::shared_ptr<ShareCircleView>& ShareViewController_KVP::tileField(int field) {
    switch (field) {
        case kShareTileRate:
            return rateView_;
        case kShareTileWebsite:
            return weiboView_;
        case kShareTileAuthenticity:
            return afView_;
        case kShareTileTencent:
            return tencentView_;
        case kShareTileFacebook:
            return fbView_;
        case kShareTileTwitter:
            return twitterView_;
        case kShareTileFriend:
            return friendView_;
        default:
            return contactView_;
    }
}

void ShareViewController_KVP::registerInStoryboard() {
    ui::Storyboard::registerClass<ShareViewController_KVP>(ShellScreens::kStoryboard, kIdentifier);
}

// Needs a shared_ptr that already owns the controller, so it can't be used from a constructor.
std::shared_ptr<ShareViewController_KVP> ShareViewController_KVP::self() {
    return std::static_pointer_cast<ShareViewController_KVP>(shared_from_this());
}

// The wording is the same in each app language, unlike the Tencent and Facebook texts, which come
// from langStr. It holds spaces, line breaks and Chinese characters, so a caller that puts it into
// an address has to percent-encode it, as friendPressed does.
std::string ShareViewController_KVP::recommendationText() {
    return "嗨！跟你分享一個好用的 App「Kestrelvale」：它可以檢測手機的狀況、"
           "查詢二手回收價格，還能監控電池充電與網路流量。推薦你也下載來試試看！\n\n" +
           Deployment::string("makerDownloadURL");
}

// --- Loading and appearing ---

void ShareViewController_KVP::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    if (auto* navigation = navigationController(); navigation && ShellSystem::isAtLeast(15))
        navigation->view()->setBackgroundColor(gfx::Color::white());
    const auto& screen = ui::Screen::main();
    // Both sizes must be stored before initUIView, which computes the rows from them. The height
    // is what the bars leave over: a screen of 800 with bars of 49, 20 and 44 gives 687.
    screenWidth_ = static_cast<float>(screen.bounds().width());
    screenHeight_ = static_cast<float>(screen.bounds().height() - shareTabBarHeight() -
                                       screen.statusBarHeight() - ui::NavigationBar::kHeight);
    tintShareTitle(navigationController());
    initUIView();
    setTitle(CustomUtil::langStr("LOCALIZE_TAB_SHARE"));
}

void ShareViewController_KVP::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    tintShareTitle(navigationController());
    auto& settings = CustomSetting::sharedInstance();
    settings.showMakerIcon();
    settings.changeMakerButtonColor(kShareBlue);
    services::Analytics::shared().setScreenName("Share", kIdentifier);
    if (auto* parent = parentViewController())
        parent->navigationItem().setTitle(CustomUtil::langStr("LOCALIZE_PAGETITLE_SHARE"));
    setTitle(CustomUtil::langStr("LOCALIZE_TAB_SHARE"));
    // The tab may come back after the language or the authenticity address has changed, so the
    // rows are checked at each appearance and not just at loading.
    refreshUI();
}

void ShareViewController_KVP::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    auto& settings = CustomSetting::sharedInstance();
    settings.showMakerIcon();
    settings.changeMakerButtonColor(kShareBlue);
}

ui::StatusBar::Style ShareViewController_KVP::preferredStatusBarStyle() const {
    return ShellSystem::lightScreenStatusBarStyle();
}

// --- Rows ---

void ShareViewController_KVP::initUIView() {
    // Single precision, as the row metrics have always been computed.
    const float W = screenWidth_, H = screenHeight_;
    // The gap g is a twentieth of the width, and f is a sixteenth of the height left after five
    // gaps. With W 400 and H 700, g is 20 and f 37.5, so rows start 57.5 apart and are 63.75 high.
    // The seventh starts at 345 and ends at 408.75.
    const float g = W / 20.0f;
    const float f = (H - 5.0f * g) / 16.0f;
    const float p = g + f;
    const float h = 1.7f * f;
    const bool authenticityCheck = hasAuthenticityCheck();
    // The buttons belong to the controller's own view, so a strong pointer in their actions would
    // form a cycle and keep the controller alive for good.
    std::weak_ptr<ShareViewController_KVP> weak = self();
    for (size_t i = 0; i < std::size(kShareRows); ++i) {
        // The choice for the third row is made once, before the loop; refreshUI later finds out
        // from the stored tiles which one was made.
        const ShareRow& row = shareRow(i, authenticityCheck);
        const float y = static_cast<float>(i) * p;
        auto line = std::make_shared<ui::View>(gfx::Rect(0, y, W, 1));
        line->setBackgroundColor(kShareSeparator);
        view()->addSubview(line);

        auto tile = std::make_shared<ShareCircleView>(gfx::Rect(0, y, W, h));
        tile->setIconName(row.image);
        tile->setChartName(CustomUtil::langStr(row.titleKey));
        // Made at once so that the titles are there before the first draw.
        tile->buildIfNeeded();
        view()->addSubview(tile);
        tileField(row.field) = tile;

        // The button covers the whole tile and is added after it, so a tap anywhere in the row
        // counts and not just one on the icon or title.
        auto button = std::make_shared<ui::Button>(gfx::Rect(0, y, W, h));
        button->setBackgroundColor(gfx::Color::clear());
        button->addAction(
            [weak, action = row.action](ui::Control&, const ui::Event*) {
                if (auto s = weak.lock()) ((*s).*action)();
            },
            ui::ControlEvent::TouchUpInside);
        view()->addSubview(button);
    }
}

void ShareViewController_KVP::refreshUI() {
    for (size_t i = 0; i < std::size(kShareRows); ++i) {
        // Going through the table with and without the check reaches both the authenticity and the
        // Tencent tile. The other rows come up twice and get the same title again, which does no
        // harm; the tile that isn't in use is null and is skipped.
        for (const bool check : {true, false}) {
            const ShareRow& row = shareRow(i, check);
            if (auto& tile = tileField(row.field))
                tile->setChartName(CustomUtil::langStr(row.titleKey));
        }
    }
    const bool authenticityCheck = hasAuthenticityCheck();
    // The tile for the current setting is missing when the setting has changed since the rows were
    // built. If an address arrives while the Tencent row stands, afView_ is still null and the
    // rows are made anew; if nothing changed, the tiles stay.
    if ((authenticityCheck && !afView_) || (!authenticityCheck && !tencentView_)) {
        shareLog("⚠️ 檢測到配置變更，重建 UI");
        rebuildUI();
    }
    shareLog("✅ ShareViewController UI 已更新");
}

void ShareViewController_KVP::rebuildUI() {
    // Walks a copy of the list, because removing a subview changes the view's own list during the
    // loop.
    for (const auto& subview : std::vector(view()->subviews())) subview->removeFromSuperview();
    rateView_.reset();
    weiboView_.reset();
    // Both of these must be cleared before the rows are built again: initUIView fills just one,
    // and a leftover in the other would make refreshUI take the old row for a present one at the
    // next change.
    afView_.reset();
    tencentView_.reset();
    fbView_.reset();
    twitterView_.reset();
    friendView_.reset();
    contactView_.reset();
    initUIView();
    shareLog("✅ ShareViewController UI 已重建");
}

// --- Tile actions ---

void ShareViewController_KVP::ratePressed() {
    logShareEvent("Rate");
    OpenURLFunction(Deployment::string("appStorePageURL"));
}

void ShareViewController_KVP::weiboPressed() {
    logShareEvent("Website");
    OpenURLFunction(Deployment::string("makerWebsiteURL"));
}

// Reads the address at the tap, not when the row was built, so a changed address is used at once.
// No event is recorded here.
void ShareViewController_KVP::afPressed() {
    OpenURLFunction(CustomSetting::sharedInstance().afURL().value_or(""));
}

// Keeps the sheet in social_ and presents it from the main thread. The block owns the sheet but
// not the controller: if the controller is gone by then, nothing is presented.
void ShareViewController_KVP::presentComposeSheet(
    const std::shared_ptr<ui::ComposeViewController>& sheet) {
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    social_ = sheet;
    std::weak_ptr<ShareViewController_KVP> weak = self();
    CustomUtil::runBlockInMainThread([weak, sheet] {
        if (auto s = weak.lock()) s->presentViewController(sheet, true);
    });
}

void ShareViewController_KVP::tencentPressed() {
    // Without the Tencent service the tap ends here, with no notice and no event.
    if (!ui::ComposeViewController::isAvailableForServiceType(ui::kServiceTypeTencentWeibo)) return;
    auto sheet = ui::ComposeViewController::composeViewControllerForServiceType(
        ui::kServiceTypeTencentWeibo);
    sheet->setInitialText(CustomUtil::langStr("LOCALIZE_SHARE_SHARE_MSG"));
    if (auto image = shareSocialImage()) sheet->addImage(image);
    // The event is recorded when the post is sent, not when the sheet opens, so a cancelled sheet
    // leaves no trace in the statistics.
    sheet->setCompletionHandler([](ui::ComposeResult result) {
        if (result == ui::ComposeResult::Done) logShareEvent("Tencent");
    });
    presentComposeSheet(sheet);
}

void ShareViewController_KVP::fbPressed() {
    auto& application = ui::Application::shared();
    // Whether the page's app address can be opened decides the path: if not, the web page opens
    // and no event is recorded; if so, the compose sheet comes up and Done records one.
    if (!application.canOpenURL(Deployment::string("facebookPageAppURL"))) {
        OpenURLFunction(Deployment::string("facebookPageWebURL"));
        return;
    }
    auto sheet =
        ui::ComposeViewController::composeViewControllerForServiceType(ui::kServiceTypeFacebook);
    sheet->setInitialText(CustomUtil::langStr("LOCALIZE_SHARE_SHARE_MSG"));
    if (auto image = shareSocialImage()) sheet->addImage(image);
    sheet->setCompletionHandler([](ui::ComposeResult result) {
        if (result == ui::ComposeResult::Done) logShareEvent("Facebook");
    });
    presentComposeSheet(sheet);
    shareLog("can open FB");
}

// Follows the same split as fbPressed, but with the fixed recommendation text, and it presents the
// sheet directly, so social() doesn't change. Cancelled and other results are only logged; Done
// also records the event.
void ShareViewController_KVP::twitterPressed() {
    if (!ui::Application::shared().canOpenURL("twitter://")) {
        OpenURLFunction(Deployment::string("twitterWebURL"));
        return;
    }
    auto sheet =
        ui::ComposeViewController::composeViewControllerForServiceType(ui::kServiceTypeTwitter);
    sheet->setInitialText(recommendationText());
    sheet->addURL(Deployment::string("makerDownloadURL"));
    if (auto image = shareSocialImage()) sheet->addImage(image);
    sheet->setCompletionHandler([](ui::ComposeResult result) {
        switch (result) {
            case ui::ComposeResult::Cancelled:
                shareLog("取消送出");
                break;
            case ui::ComposeResult::Done:
                shareLog("完成送出");
                logShareEvent("Twitter");
                break;
            default:
                shareLog("其他例外");
        }
    });
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    presentViewController(sheet, true, [] { shareLog("成功呼叫 SocialComposeView"); });
    shareLog("can open X");
}

void ShareViewController_KVP::friendPressed() {
    // Encoding turns the text's spaces, line breaks and Chinese characters into a form an address
    // can carry; the raw text would not make a valid one.
    const std::string url = "line://msg/text/" + net::percentEncodeQuery(recommendationText());
    auto& application = ui::Application::shared();
    if (application.canOpenURL(url))
        application.openURL(url);
    else
        showNotice("LOCALIZE_WEBVIEW_NO_LINE_CONTENT");
}

void ShareViewController_KVP::contactPressed() {
    // Asked before the composer is made, since a device without a mail account can't show one; the
    // user gets a notice instead.
    if (!ui::MailComposeViewController::canSendMail()) {
        showNotice("LOCALIZE_WEBVIEW_NO_EMAIL_CONTENT");
        return;
    }
    auto mail = std::make_shared<ui::MailComposeViewController>();
    mail->setMailComposeDelegate(self());
    mail->setSubject(CustomUtil::langStr("LOCALIZE_SHARE_CONTACT_MAIL_SUBJECT"));
    mail->setToRecipients({Deployment::string("supportMailAddress")});
    // The device name, system version and app version are passed in this order, which the
    // placeholders in each translation have to fit. The false sends the body as plain text.
    mail->setMessageBody_isHTML(
        os::format(CustomUtil::langStr("LOCALIZE_SHARE_CONTACT_MAIL_CONTENT"),
                   CustomUtil::getMachName(), hw::Device::current().systemVersion(),
                   os::Bundle::main().shortVersion().value_or("")),
        false);
    mail->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    std::weak_ptr<ShareViewController_KVP> weak = self();
    CustomUtil::runBlockInMainThread([weak, mail] {
        auto s = weak.lock();
        if (!s) return;
        s->presentViewController(mail, true);
        // Recorded once the composer is presented, whether or not the mail is then sent; a
        // controller that has gone records nothing.
        logShareEvent("Contact");
    });
}

// Closes the composer whatever the result, as sending, cancelling and failing are treated alike.
// The weak pointer lets the composer go before the block runs.
void ShareViewController_KVP::mailComposeController_didFinishWithResult_error(
    ui::MailComposeViewController& controller, ui::MailComposeResult, const std::string*) {
    std::weak_ptr<ui::ViewController> weak = controller.shared_from_this();
    CustomUtil::runBlockInMainThread([weak] {
        if (auto composer = weak.lock()) composer->dismissViewControllerAnimated(true);
    });
}

void ShareViewController_KVP::showNotice(const std::string& key) {
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        "", CustomUtil::langStr(key), ui::AlertControllerStyle::Alert);
    alert->addAction(
        ui::AlertAction::actionWithTitle_style_handler("OK", ui::AlertActionStyle::Default, {}));
    presentViewController(alert, true);
}

// --- Opening addresses ---

void ShareViewController_KVP::OpenURLFunction(const std::string& url) {
    os::Queue::main().after(0.001, [url] {
        auto& application = ui::Application::shared();
        if (application.canOpenURL(url))
            application.openURL(url, {}, [](bool) {});
        else
            shareLog(os::format("URL error：%@", url));
    });
}

// --- Console commands ---

std::vector<std::string> ShareViewController_KVP::consoleCommands() {
    return {"Share", "Share image with LINE"};
}

// Titles are matched by their ending, so a title with something in front, such as "3 Share", still
// runs. True means the title was recognised, even if no address could be opened; false leaves it
// unhandled.
bool ShareViewController_KVP::runConsoleCommand(const std::string& title) {
    if (shareTitleEndsWith(title, "Share image with LINE")) {
        const std::string url = Deployment::string("lineWebURL") + "R/nv/camera/";
        auto& application = ui::Application::shared();
        if (application.canOpenURL(url)) application.openURL(url);
        return true;
    }
    if (shareTitleEndsWith(title, "Share")) {
        std::vector<ui::ActivityItem> items;
        // A missing picture leaves the list empty, and the sheet is presented all the same.
        if (auto cover = gfx::Image::named("hdd_album_default_cover.png"))
            items.push_back(ui::ActivityItem::withImage(cover));
        presentActivityController(std::make_shared<ui::ActivityViewController>(std::move(items)));
        return true;
    }
    return false;
}

void ShareViewController_KVP::presentActivityController(
    const std::shared_ptr<ui::ActivityViewController>& activity) {
    activity->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    // This toolkit anchors a popover before it is shown.
    if (auto* popover = activity->popoverPresentationController()) {
        // The source view is set only when the console exists and has its button.
        if (auto console = ConsoleViewController::sharedInstance();
            console && console->settingBtn())
            popover->setSourceView(console->settingBtn());
        popover->permittedArrowDirections = 0xF;
    }
    activity->setCompletionWithItemsHandler([](const std::string& activityType, bool completed,
                                               const std::vector<ui::ActivityItem>&,
                                               const std::string* error) {
        if (completed)
            shareLog(os::format("We used activity type%@", activityType));
        else
            shareLog("We didn't want to share anything after all.");
        // Tested apart from completed, so a share that ends with an error logs two lines.
        if (error) shareLog(os::format("An Error occured: %@, %@", *error, *error));
    });
    presentViewController(activity, true);
}
