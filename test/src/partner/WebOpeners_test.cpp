// The settings object's web openers with the real browsers: the promotion pages of the maker
// icon's repair button, the activity page, the kiosk advertisement page and the mail forms.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PartnerTest.h"
#include "catalogue/iDeviceUtil.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "core/TestUtil.h"
#include "os/Bundle.h"
#include "os/Sandbox.h"
#include "partner/MCWebViewController.h"
#include "partner/RepairWebViewController.h"
#include "ui/Button.h"
#include "ui/DeviceScreen.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/SystemSheets.h"

namespace {

// Runs the settings object's web and mail openers against a real window and judges them by their
// traces: what the root controller presents, the HTML left on disk, the URLs handed to the system
// and the mails the system sheets record. A test first sets the configuration, check scores,
// installed mail schemes and network replies, because the openers read them while they run. It
// then triggers an opener, settles, and looks at the result. Pages left open change what the next
// opener does, so tests with several steps close them in between or rely on them on purpose.
class OpenersTest : public kvtest::PartnerTest {
  protected:
    // Called between an action and its checks, so that presentations and page loads have come to
    // rest before the test looks.
    void settle() { tester.settle(10); }
    // The promotion openers leave their filled-in HTML in this file. A file that cannot be read
    // gives an empty string, so a comparison with expected markup fails instead of the test
    // crashing.
    std::string temporaryHTML() const {
        return os::file::read(os::Sandbox::shared().documents() / "temporary.html").value_or("");
    }
    // Null when nothing is presented and also when the presented controller is of another class,
    // so a false result covers both. It looks at the root's own presentation, not at pages stacked
    // on top of that one.
    std::shared_ptr<RepairWebViewController> promotionPage() const {
        return std::dynamic_pointer_cast<RepairWebViewController>(root->presentedViewController());
    }
    // Scores: check 4 failed, professional check 55 failed, check 2 passed.
    static void failSomeChecks() {
        // The statements below need the checkup table, so the database is set up first.
        CustomSetting::initializeDatabase();
        auto& db = DBHelper::getInstance();
        // Earlier rows would change the failure count and the list of failed items that the tests
        // compare exactly.
        db.exeSQL("DELETE FROM checkup");
        int64_t order = 0;
        // Rows go in with order 0, 1 and 2. A score of 0 counts as failed and 100 as passed, so
        // two of the three are failures.
        for (auto [id, score] : {std::pair<int64_t, int64_t>{4, 0}, {55, 0}, {2, 100}})
            db.exeSQL(
                "INSERT INTO checkup VALUES (?, 0, ?, 'fixture', ?, '2024-01-01 00:00:00', 1, 1, "
                "1)",
                {id, order++, score});
    }

    ui::Tester tester{window};
};

TEST_F(OpenersTest, RepairPressOpensItsPromotionPage) {
    // The scores must be stored before the button is pressed, since the failed count in the page
    // comes from them.
    failSomeChecks();
    settings().setupAfterInitialization();
    settings().setHasRepairFunction(true);
    settings().setRepairConfig(
        {{"HTML",
          "<p>##FAILED_COUNT## checks failed</p><a href=\"https://x.test.example/\">Go</a>"}});
    settings().setInsuranceConfig({{"HTML", "<p>Insurance offer</p>"}});
    settings().showLinkButtons();
    settle();
    // The view with tag 100 holds the link buttons, and its first subview is the repair one.
    auto link = window->viewWithTag(100);
    ASSERT_TRUE(link);
    tester.tap(*link->subviews().front());
    settle();

    auto page = promotionPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->webType(), 1u);
    EXPECT_FALSE(page->hasToolbar());
    // Checks 4 and 55 have score 0 and check 2 has 100, so the placeholder becomes 2. The rest of
    // the markup, link included, passes through unchanged.
    EXPECT_EQ(temporaryHTML(), R"(<p>2 checks failed</p><a href="https://x.test.example/">Go</a>)");
    EXPECT_TRUE(tester.isShowing("2 checks failed", false));
    // The link buttons float above the page.
    EXPECT_TRUE(settings().isLinkButtonsShowing());
    EXPECT_EQ(window->subviews().back(), link);

    // While the page is open, another promotion replaces its content.
    settings().openMakerWebsiteWithWebType(2);
    settle();
    // The same object is still presented, so the second promotion was loaded into the open page
    // and not stacked over it.
    EXPECT_EQ(promotionPage(), page);
    EXPECT_TRUE(tester.isShowing("Insurance offer", false));

    // Its back button leaves it; the next press opens a new page.
    ASSERT_TRUE(page->webBackBtn());
    tester.tap(*page->webBackBtn());
    settle();
    // Leaving resets the web type to 0, which can still be read because the test holds its own
    // pointer to the page.
    EXPECT_EQ(page->webType(), 0u);
    EXPECT_FALSE(root->presentedViewController());
    settings().openMakerWebsiteWithWebType(1);
    settle();
    ASSERT_TRUE(promotionPage());
    // The old page is still alive through this pointer, so the new one cannot share its address
    // and the comparison is reliable.
    EXPECT_NE(promotionPage(), page);
}

TEST_F(OpenersTest, ActivityPagesAndOtherWebTypes) {
    // The label appears twice and the link three times, to pin down how many of each are
    // rewritten.
    settings().setActivityConfig(
        {{"HTML",
          "<b>前往比價</b> 前往比價 <a href=\"tarnex://?action=tree_next\">1</a> "
          "<a href=\"tarnex://?action=tree_next\">2</a> <a "
          "href=\"tarnex://?action=tree_next\">3</a>"}});
    settings().openMakerWebsiteWithWebType(3);
    settle();
    ASSERT_TRUE(promotionPage());
    // Just the first label turns into the close label, and the first two links change from
    // tree_next to tree_leave. The second label and the third link stay as they were.
    EXPECT_EQ(temporaryHTML(),
              "<b>關閉</b> 前往比價 <a href=\"tarnex://?action=tree_leave\">1</a> "
              "<a href=\"tarnex://?action=tree_leave\">2</a> <a "
              "href=\"tarnex://?action=tree_next\">3</a>");
    EXPECT_FALSE(promotionPage()->webBackBtn());  // activity pages have none
    // While that page is open, web type 4 loads into it instead.
    settings().setActivityConfig({{"HTML", "<p>Spring offer</p>"}});
    settings().openMakerWebsiteWithWebType(4);
    settle();
    // The open page took the content, so no separate activity controller was prepared.
    EXPECT_FALSE(settings().activityWebVC());
    EXPECT_TRUE(tester.isShowing("Spring offer", false));
    promotionPage()->webBackBtnPressed();  // as its close action does
    settle();
    EXPECT_FALSE(root->presentedViewController());

    // Web type 4 is only prepared; showActivityView shows it later.
    settings().openMakerWebsiteWithWebType(4);
    settle();
    EXPECT_FALSE(root->presentedViewController());
    // The settings object holds the prepared controller until it is shown. Keeping the pointer
    // lets the test prove that the very same one is presented.
    auto prepared = settings().activityWebVC();
    ASSERT_TRUE(prepared);
    settings().showActivityView();
    settle();
    EXPECT_EQ(root->presentedViewController(), prepared);
    EXPECT_TRUE(tester.isShowing("Spring offer", false));
    // The root must be free again, because the loop below checks that it presents nothing.
    prepared->dismissViewControllerAnimated(false);
    settle();

    // Types 1 to 4 are the ones opened above; the values on either side of that range open
    // nothing.
    for (uint64_t type : {0u, 5u}) {
        settings().openMakerWebsiteWithWebType(type);
        settle();
        EXPECT_FALSE(root->presentedViewController()) << type;
    }
}

// The margin tells the kiosk's page how far the cut-out at the top of the screen reaches: none on
// a model without one, however tall its status bar.
TEST_F(OpenersTest, KioskAdvertisementPageOfAModelWithoutNotchHasNoMargin) {
    for (const char* profile : {"iphone-8", "ipad-air-wifi"}) {
        SCOPED_TRACE(profile);
        // The device has to change before the screen follows it, or the sizes would still be those
        // of the previous model.
        loadDevice(profile);
        ui::followDeviceScreen();
        // Without a status bar a margin of 0 would prove nothing, since a margin wrongly taken
        // from its height would be 0 too.
        ASSERT_GT(ui::Screen::main().statusBarHeight(), 0);
        // The star accepts whatever margin the query carries, so a wrong value shows up in the URL
        // comparison and not as an unanswered request.
        transport->reply("GET", std::string(kvtest::kKiosk) + "/webview/app/ad*",
                         net::FakeTransport::Reply::text("<p>Sell your phone</p>", "text/html"));
        settings().atmButtonPressed();
        settle();
        auto navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
        ASSERT_TRUE(navigation);
        auto browser =
            std::dynamic_pointer_cast<MCWebViewController>(navigation->topViewController());
        ASSERT_TRUE(browser);
        EXPECT_EQ(browser->webView()->URL(),
                  os::format("%@/webview/app/ad?margin=0", kvtest::kKiosk));
        // With the browser still on top, the next round's press would keep the exam mode and open
        // no page.
        root->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(OpenersTest, KioskAdvertisementPage) {
    transport->reply("GET", std::string(kvtest::kKiosk) + "/webview/app/ad*",
                     net::FakeTransport::Reply::text("<p>Sell your phone</p>", "text/html"));
    // Set before the press, which copies the current exam mode into lastExamMode.
    settings().setExamMode(ExamModeProfessional);
    settings().atmButtonPressed();
    settle();
    EXPECT_EQ(settings().lastExamMode(), ExamModeProfessional);
    auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
    ASSERT_TRUE(navigation);
    auto browser = std::dynamic_pointer_cast<MCWebViewController>(navigation->topViewController());
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->isATM());
    EXPECT_FALSE(browser->hasToolbar());
    // The margin is the height of the cut-out at the top of this phone's screen.
    const int margin = static_cast<int>(
        iDeviceUtil::getTopCenterBlankSizeForMach(CustomUtil::getMachRawName()).height);
    // A margin of 0 would make this phone look like a model without a cut-out, and the URL check
    // would lose its point.
    EXPECT_GT(margin, 0);
    EXPECT_EQ(browser->webView()->URL(),
              os::format("%@/webview/app/ad?margin=%d", kvtest::kKiosk, margin));

    // With a browser on top, only the exam mode is kept.
    settings().setExamMode(ExamModeGeneral);
    settings().atmButtonPressed();
    settle();
    EXPECT_EQ(settings().lastExamMode(), ExamModeGeneral);
    // The same navigation controller with one page in it shows that the second press neither
    // replaced nor stacked anything.
    EXPECT_EQ(root->presentedViewController(), navigation);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(OpenersTest, MailFormCarriesTheDeviceFactsAndScores) {
    failSomeChecks();
    os::Value info = os::Value::object();
    info["CFBundleShortVersionString"] = "4.1";
    info["CFBundleVersion"] = "77";
    // Version 4.1 and build 77 are joined to 4.1.77 in the mail body. They must be in place before
    // the form is filled.
    os::Bundle::main().setInfoDictionary(info);
    settings().setRepairConfig(
        {{"HTML", "<p>Repair</p>"},
         {"EMAIL_CONFIG",
          {{"TO", "repair@kestrelvale.example"},
           {"SUBJECT", "Repair ##MARKET_NAME##"},
           {"BODY",
            "Model: ##MARKET_NAME## ##CAPACITY##\nApp ##VERSION_APP## on ##VERSION_OS##\n"
            "##FAILED_ITEMS##"}}}});
    // With both other mail schemes gone, Apple Mail is the single choice and the form opens
    // without asking.
    device().urls().removeScheme("googlegmail");
    device().urls().removeScheme("ymail");
    auto page = RepairWebViewController::initWithoutToolbar();
    root->presentViewController(page, false);
    settle();
    bool before = false;
    // Scripted before the form opens, because the composer ends with this result without a user to
    // press send.
    ui::SystemSheets::shared().scriptMailResult(ui::MailComposeResult::Sent);
    // Type 1 selects the repair configuration. The callback captures a local by reference, so it
    // must run before the test ends; the settle below gives it time.
    CustomSetting::tryToSendEmailFor_byViewController_actionBeforePresentingAppleMail(
        1, page, [&before] { before = true; });
    settle();
    EXPECT_TRUE(before);
    const auto mails = ui::SystemSheets::shared().mails();
    ASSERT_EQ(mails.size(), 1u);
    const std::string market = iDeviceUtil::rawMachNameToMarketName(CustomUtil::getMachRawName());
    EXPECT_EQ(mails[0].to, (std::vector<std::string>{"repair@kestrelvale.example"}));
    EXPECT_EQ(mails[0].subject, "Repair ##MARKET_NAME##");  // the subject keeps its placeholders
    EXPECT_FALSE(mails[0].isHTML);
    // The failed items are listed in stored order: check 4 plain, check 55 marked as professional.
    // Check 2 passed and is left out. The cast matches the %llu in the format.
    EXPECT_EQ(mails[0].body,
              os::format("Model: %@ %lluG\nApp 4.1.77 on %@\n- %@\n- %@ (Professional)", market,
                         static_cast<unsigned long long>(CustomUtil::getSpaceSize()),
                         hw::Device::current().systemVersion(), TestUtil::getTestName(4),
                         TestUtil::getTestName(55)));
    EXPECT_EQ(mails[0].result, ui::MailComposeResult::Sent);
    // The page closed the composer and stays.
    EXPECT_EQ(root->presentedViewController(), page);
    EXPECT_FALSE(page->presentedViewController());

    // One check type names that check alone, a professional one with its notice.
    settings().setRepairConfig(
        {{"EMAIL_CONFIG",
          {{"TO", "r@kestrelvale.example"}, {"SUBJECT", "s"}, {"BODY", "##FAILED_ITEMS##"}}}});
    // Check 0 has no stored row and 55 has a failed one; both are listed, so the given type
    // decides and not the scores.
    for (CheckType type : {0, 55}) {
        CustomSetting::
            tryToSendEmailFor_alertByVC_mailedByViewController_actionBeforePresentingAppleMail_forTestID(
                1, page, page, {}, type);
        settle();
    }
    const auto more = ui::SystemSheets::shared().mails();
    // One mail from the first part and one for each type in the loop, hence the indexes 1 and 2
    // below.
    ASSERT_EQ(more.size(), 3u);
    EXPECT_EQ(more[1].body, "- " + TestUtil::getTestName(0));
    EXPECT_EQ(more[2].body, "- " + TestUtil::getTestName(55) + " (Professional)");
}

TEST_F(OpenersTest, MailOptions) {
    // Only the mail apps each step installs.
    device().urls().removeScheme("googlegmail");
    device().urls().removeScheme("ymail");
    // The fields contain a space, an ampersand, an equals sign and an at sign, which would break a
    // mail URL if left unescaped.
    settings().setRepairConfig(
        {{"EMAIL_CONFIG",
          {{"TO", "fix@kestrelvale.example"}, {"SUBJECT", "Fix & more"}, {"BODY", "a=b&c"}}}});
    auto page = RepairWebViewController::initWithoutToolbar();
    root->presentViewController(page, false);
    settle();

    // No mail at all: a notice.
    ui::SystemSheets::shared().setCanSendMail(false);
    CustomSetting::tryToSendEmailFor_byViewController_actionBeforePresentingAppleMail(1, page, {});
    settle();
    EXPECT_EQ(tester.alertTitle(), "Notice");
    EXPECT_EQ(tester.alertMessage(), "No mail account is set up on this device.");
    // The notice has to be closed before the next attempt, whose own outcome is checked.
    ASSERT_TRUE(tester.tapAlertAction("Got it"));
    settle();

    // Another mail app only: used at once, every field escaped.
    device().urls().installScheme("googlegmail");
    CustomSetting::tryToSendEmailFor_byViewController_actionBeforePresentingAppleMail(1, page, {});
    settle();
    // Inside the values the ampersand becomes %26 and the equals sign %3D, so the plain ones left
    // are the separators between fields.
    EXPECT_EQ(openedURLs(),
              (std::vector<std::string>{"googlegmail:///co?subject=Fix%20%26%20more&body=a%3Db%26c&"
                                        "to=fix%40kestrelvale.example"}));

    // Two or more: the user chooses.
    ui::SystemSheets::shared().setCanSendMail(true);
    CustomSetting::tryToSendEmailFor_byViewController_actionBeforePresentingAppleMail(1, page, {});
    settle();
    EXPECT_EQ(tester.alertMessage(), "Send with which mail app?");
    // The Gmail scheme is still installed from the step before, so with Apple Mail back there are
    // two apps to choose from.
    EXPECT_EQ(tester.alertActionTitles(), (std::vector<std::string>{"Mail", "Gmail", "Cancel"}));
    ui::SystemSheets::shared().scriptMailResult(ui::MailComposeResult::Cancelled);
    ASSERT_TRUE(tester.tapAlertAction("Mail"));
    settle();
    // The Gmail attempt went out as a URL and left no record here. The cancelled composer is
    // recorded all the same.
    ASSERT_EQ(ui::SystemSheets::shared().mails().size(), 1u);
    // The composer takes the fields directly, so the body is not escaped as it was in the URL.
    EXPECT_EQ(ui::SystemSheets::shared().mails()[0].body, "a=b&c");

    // A web type without a form does nothing.
    CustomSetting::tryToSendEmailFor_byViewController_actionBeforePresentingAppleMail(2, page, {});
    settle();
    EXPECT_FALSE(tester.isAlertShowing());
}

// A console link that counts how often it is brought to the front and ignores the other calls, so
// a test can tell which openers raise the console.
class CountingConsole : public ConsoleLink {
  public:
    void addInformation_type(const std::string&, uint64_t) override {}
    void addInformation_ignoreShowingInfoPause(const std::string&, bool) override {}
    double minHeight() const override { return 0; }
    void setViewFrame(double, double, double, double) override {}
    void bringToFront() override { ++raised; }
    void stopMonitoring() override {}
    void clearDelegate() override {}
    void hide() override {}
    int raised = 0;
};

TEST_F(OpenersTest, WebOpenersPresentTheBrowserAndLoadOncePresented) {
    transport->reply("GET", "https://www.example.org/*",
                     net::FakeTransport::Reply::text("<title>Page</title>", "text/html"));
    // The test keeps its own pointer so that it can read the count after handing the console over.
    auto console = std::make_shared<CountingConsole>();
    settings().setConsoleLink(console);
    CustomSetting::openWeb_byViewController("https://www.example.org/a", root);
    settle();
    auto browser = std::dynamic_pointer_cast<MCWebViewController>(root->presentedViewController());
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->hasToolbar());
    EXPECT_EQ(browser->webView()->URL(), "https://www.example.org/a");
    EXPECT_EQ(console->raised, 1);

    // The activity opener presents over the top-most screen, without raising the console.
    CustomSetting::openActivityWeb("https://www.example.org/b");
    settle();
    // Looked up from the browser and not from the root, since the first page is still open and the
    // second one lies over it.
    auto activity =
        std::dynamic_pointer_cast<MCWebViewController>(browser->presentedViewController());
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->webView()->URL(), "https://www.example.org/b");
    EXPECT_EQ(console->raised, 1);

    CustomSetting::openSettings();
    settle();
    // The list holds this one entry, so the two web pages above were shown inside the app and not
    // handed to the system.
    EXPECT_EQ(openedURLs(), (std::vector<std::string>{"app-settings:"}));
}

TEST_F(OpenersTest, SmallAnswers) {
    EXPECT_TRUE(CustomSetting::isUsingWiFi());  // before the first report
    int32_t type = 2;
    // The provider captures the variable by reference, so assigning to it below changes the next
    // answer without a new provider.
    settings().setNetworkTypeProvider([&type] { return type; });
    EXPECT_FALSE(CustomSetting::isUsingWiFi());
    EXPECT_TRUE(CustomSetting::isUsingWWAN());
    type = -1;
    // Type 2 counted as mobile data above; -1 does not.
    EXPECT_FALSE(CustomSetting::isUsingWWAN());
    // The fixture's starting device has a cut-out, while the model loaded next has none and gives
    // a zero size.
    EXPECT_EQ(CustomSetting::notchSize(), (gfx::Size{209, 30}));
    loadDevice("iphone-8");
    EXPECT_EQ(CustomSetting::notchSize(), (gfx::Size{0, 0}));
    const os::Value exam = CustomSetting::mutableDictionaryForExamData();
    // The IMEI and serial fields both carry the app's open UUID, so the two are equal and neither
    // is a hardware number.
    EXPECT_EQ(exam["IMEI"], CustomUtil::getOpenUUID());
    EXPECT_EQ(exam["SERIAL"], CustomUtil::getOpenUUID());
    EXPECT_EQ(exam["DEVICE_NAME"], CustomUtil::getMachRawName());
}

}  // namespace
