// The kiosk home on the Tester: the list first under its question, the questions by kiosk status
// and what their buttons do, tab 2 following the results, the page switch, the side menu (none of
// it in sight while the check slides in), the grading page's address, a kiosk page clear of the
// status bar, the one-tap lock and the console commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KioskTest.h"
#include "PictureChecks.h"
#include "core/DBHelper.h"
#include "flows/certificate/CertificateReportViewController.h"
#include "os/UserDefaults.h"
#include "ui/AlertController.h"
#include "ui/Button.h"

namespace {

class KioskHomeTest : public KioskTest {
  protected:
    void SetUp() override {
        KioskTest::SetUp();
        auto& settings = CustomSetting::sharedInstance();
        settings.setLastExamMode(ExamModeProfessional);
        settings.setExamMode(ExamModeProfessional);
        onlyTests({CheckTypeDeadPixel, CheckTypeMultitouch, CheckTypeGyroscope, CheckTypeSpec});
        registerGeneric({CheckTypeDeadPixel}, OneTapStage::fullScreen());
        registerGeneric({CheckTypeMultitouch, CheckTypeGyroscope});
        setScores({-1, -1, -1});
    }
    // Dead pixel, multitouch, gyroscope.
    static void setScores(const std::vector<int64_t>& scores) {
        const CheckType ids[] = {CheckTypeDeadPixel, CheckTypeMultitouch, CheckTypeGyroscope};
        for (size_t i = 0; i < 3; ++i)
            DBHelper::getInstance().exeSQL("UPDATE checkup SET score=? WHERE id=?",
                                           {scores[i], int64_t{ids[i]}});
    }
};

TEST_F(KioskHomeTest, TheListComesFirstUnderItsQuestion) {
    auto home = openKioskHome();
    ASSERT_TRUE(home);
    EXPECT_EQ(CustomSetting::sharedInstance().examMode(), ExamModeGeneral)
        << "the kiosk checks in general mode";
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    ASSERT_TRUE(tester.isAlertShowing());
    EXPECT_EQ(tester.alertTitle(), question("UNDONE_TITLE"));
    EXPECT_EQ(tester.alertMessage(), question("FIRST_CONTENT"));
    EXPECT_EQ(tester.alertActionTitles(),
              (std::vector<std::string>{CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT"),
                                        CustomUtil::langStr("LOCALIZE_COMMON_CANCEL")}));
    ASSERT_TRUE(tester.writeScreenshot(snapshotPath("kiosk_home_question.png")));
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT")));
    tester.settle(10);
    EXPECT_FALSE(home->isViewFirstLoad());
    EXPECT_EQ(home->currentPage(), 1) << "the list is shown";
    EXPECT_TRUE(home->checkListViewController()->isATM());
    EXPECT_TRUE(home->checkOneTapViewController()->isATM());
    EXPECT_FALSE(home->btns()[2]->isEnabled()) << "no result yet";
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_TRUE(tester.isShowing(
            CustomUtil::langStr(os::format("LOCALIZE_ATM_RECYCLE_TAB_TITLE_0%d", slot))));
    // The device facts are no kiosk tile.
    EXPECT_FALSE(home->checkListViewController()->itemViewForType(CheckTypeSpec));
    ASSERT_TRUE(tester.writeScreenshot(snapshotPath("kiosk_home_list.png")));

    // Tab 2 follows the results: one result enables it.
    runTest(*home->checkListViewController(), CheckTypeGyroscope, "Works");
    EXPECT_TRUE(home->btns()[2]->isEnabled());
    EXPECT_EQ(home->btns()[2]->currentTitleColor(), gfx::Color::black());
}

TEST_F(KioskHomeTest, CancelInTheFirstQuestionEndsTheFlow) {
    ASSERT_TRUE(openKioskHome());
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_CANCEL")));
    tester.settle(10);
    EXPECT_TRUE(flowClosed());
    EXPECT_EQ(CustomSetting::sharedInstance().examMode(), ExamModeProfessional);
}

TEST_F(KioskHomeTest, TheNextTabAsksByTheKioskStatus) {
    struct Case {
        std::vector<int64_t> scores;
        const char* title;
        const char* message;
        bool tabEnabled;
        // The model lacks the gyroscope, found when its test was skipped: it holds up nothing.
        bool noGyroscope = false;
    };
    const Case cases[] = {
        {{-1, -1, -1}, "UNDONE_TITLE", "UNDONE_CONTENT", false},
        {{100, -1, -1}, "NOTPASS_TITLE", "UNDONE_CONTENT", true},
        {{0, 100, 100}, "NOTPASS_TITLE", "NOTPASS_CONTENT", true},
        {{0, -1, 100}, "NOTPASS_TITLE", "NOTPASSANDUNDONE_CONTENT", true},
        {{100, 100, 100}, "FINISH_TITLE", "FINISH_CONTENT", true},
        {{100, 100, -1}, "FINISH_TITLE", "FINISH_CONTENT", true, true},
        {{0, 100, -1}, "NOTPASS_TITLE", "NOTPASS_CONTENT", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        setScores(c.scores);
        CustomSetting::setPartMissing(CheckTypeGyroscope, c.noGyroscope);
        auto home = openKioskHome();
        ASSERT_TRUE(home);
        // The first question and tab 2 come with the list's first display.
        ASSERT_TRUE(tester.isAlertShowing());
        const bool finished = std::string(c.title) == "FINISH_TITLE";
        EXPECT_EQ(tester.alertTitle(), question(finished ? "FINISH_TITLE" : "UNDONE_TITLE"));
        EXPECT_EQ(tester.alertMessage(), question(finished ? "FINISH_CONTENT" : "FIRST_CONTENT"));
        ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT")));
        tester.settle(10);
        if (finished) {
            // Confirm with every test passed opens the grading page at once.
            EXPECT_TRUE(
                std::dynamic_pointer_cast<MCWebViewController>(navigation->topViewController()));
            navigation->popViewControllerAnimated(false);
            tester.settle(10);
        }
        EXPECT_EQ(home->btns()[2]->isEnabled(), c.tabEnabled);

        // Tab 2 asks by the status counted now; a disabled tab asks nothing.
        tester.tap(*home->btns()[2]);
        tester.settle(10);
        if (!c.tabEnabled) {
            EXPECT_FALSE(tester.isAlertShowing());
            home->btnPressed(*home->btns()[2]);  // as the tab would
            tester.settle(10);
        }
        ASSERT_TRUE(tester.isAlertShowing());
        EXPECT_EQ(tester.alertTitle(), question(c.title));
        EXPECT_EQ(tester.alertMessage(), question(c.message));
        ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT")));
        tester.settle(10);
        // Only with every test passed does confirm lead on to the grading page.
        EXPECT_EQ(navigation->topViewController() != home, finished);

        // Cancel ends the flow at any status.
        if (finished) {
            navigation->popViewControllerAnimated(false);
            tester.settle(10);
        }
        home->btnPressed(*home->btns()[2]);
        tester.settle(10);
        ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_CANCEL")));
        tester.settle(10);
        EXPECT_TRUE(flowClosed());
        EXPECT_EQ(CustomSetting::sharedInstance().examMode(), ExamModeProfessional);
    }
}

TEST_F(KioskHomeTest, TheGradingPageNamesTheModelCapacityAndMargin) {
    // The margin is the cut-out's reach: none on a model without one, whatever its status bar.
    struct Case {
        const char* profile;
        int margin;
    };
    for (const Case& c :
         {Case{"iphone-15-pro", 48}, Case{"ipad-air-wifi", 0}, Case{"iphone-8", 0}}) {
        SCOPED_TRACE(c.profile);
        loadDevice(c.profile);
        EXPECT_EQ(KioskFlow::topCenterBlank(), c.margin);
        EXPECT_EQ(CheckNewViewControllerForATM::cosmeticPageURL(),
                  os::format("%@/webview/app/cosmetic?margin=%d&model=%@&capacity=%llu",
                             server.url(""), c.margin, CustomUtil::getMachRawName(),
                             static_cast<unsigned long long>(CustomUtil::getSpaceSize())));
    }
    setScores({100, 100, 100});
    auto home = openKioskHome();
    ASSERT_TRUE(home);
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT")));
    ASSERT_TRUE(waitFor([&] { return tester.isShowing("Finish", false); }));
    bool asked = false;
    for (const auto& r : server.requests())
        if (r.path == "/webview/app/cosmetic")
            asked = r.query ==
                    os::format("margin=0&model=%@&capacity=%llu", CustomUtil::getMachRawName(),
                               static_cast<unsigned long long>(CustomUtil::getSpaceSize()));
    EXPECT_TRUE(asked) << "margin 0 on a model without notch or island";
    ASSERT_TRUE(tester.writeScreenshot(snapshotPath("kiosk_cosmetic_page.png")));
}

TEST_F(KioskHomeTest, AKioskPageReadsWholeBelowTheStatusBar) {
    // Below its room for the status bar and the margin the app asks for, each word of the page
    // is clear of the status bar.
    navigation =
        openKioskPage(os::format("/webview/app/ad?margin=%d", KioskFlow::topCenterBlank()));
    ASSERT_TRUE(waitFor([&] { return tester.isShowing("Start", false); }));
    EXPECT_EQ(kvtest::unseenTexts(tester), std::vector<std::string>{});
    ASSERT_TRUE(tester.writeScreenshot(snapshotPath("kiosk_ad_page.png")));
    // A page that keeps no room of its own at the top has its first line under the clock.
    server.route("GET", "/webview/app/bare",
                 kioskPage("Bare", R"(<a href="atm://?action=ad_close">Start</a> Finish End)", 0));
    host->dismissViewControllerAnimated(false);
    navigation = openKioskPage("/webview/app/bare?margin=0");
    ASSERT_TRUE(waitFor([&] { return tester.isShowing("Start", false); }));
    const auto reasons = kvtest::unseenTexts(tester);
    EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(), [](const std::string& why) {
        return why.starts_with("the page's \"Start Finish End\"") &&
               why.find("under the status bar's clock") != std::string::npos;
    })) << ::testing::PrintToString(reasons);
}

TEST_F(KioskHomeTest, TabOneSwitchesBetweenTheListAndTheOneTapPage) {
    auto home = openKioskHome();
    ASSERT_TRUE(home);
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT")));
    tester.settle(10);
    auto tab = home->btns()[1];
    ASSERT_TRUE(tester.tap(*tab));
    tester.settle(10);
    EXPECT_EQ(home->currentPage(), 0);
    EXPECT_TRUE(tab->isSelected());
    EXPECT_EQ(tab->currentTitle(), "列表檢測");
    EXPECT_TRUE(home->resetBtn()->isHidden());
    ASSERT_TRUE(tester.writeScreenshot(snapshotPath("kiosk_home_onetap.png")));
    // Swiping never turns the page.
    tester.swipe(*home->pageVC()->view(), ui::Tester::Direction::Left);
    tester.settle(10);
    EXPECT_EQ(home->currentPage(), 0);
    ASSERT_TRUE(tester.tap(*tab));
    tester.settle(10);
    EXPECT_EQ(home->currentPage(), 1);
    EXPECT_FALSE(tab->isSelected());
    EXPECT_FALSE(tester.isAlertShowing()) << "the first question comes once";

    // A one-tap run hides the tab bar and locks the menu; its end brings the list back.
    home->startOneTap();
    EXPECT_TRUE(home->bottomView()->isHidden());
    EXPECT_FALSE(home->menuBtn()->isEnabled());
    home->endOneTap();
    tester.settle(10);
    EXPECT_FALSE(home->bottomView()->isHidden());
    EXPECT_EQ(home->currentPage(), 1);
    EXPECT_TRUE(home->menuBtn()->isEnabled());
    EXPECT_FALSE(home->btns()[2]->isEnabled()) << "the list's status sets tab 2 again";
}

TEST_F(KioskHomeTest, TheSideMenu) {
    auto& settings = CustomSetting::sharedInstance();
    auto home = openKioskHome();
    ASSERT_TRUE(home);
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT")));
    tester.settle(10);
    EXPECT_TRUE(home->menuBlockView()->isHidden());
    EXPECT_TRUE(home->repairBtn()->isHidden());
    EXPECT_TRUE(home->activityBtn()->isHidden());

    settings.setHasRepairFunction(false);
    settings.setHasActivity(true);
    settings.setNeedToCheckTestMenuItems(true);
    ASSERT_TRUE(tester.tap(*tester.findByIdentifier("kioskMenu")));
    tester.settle(10);
    EXPECT_TRUE(home->isMenuShowing());
    EXPECT_FALSE(home->menuBlockView()->isHidden());
    EXPECT_EQ(home->menuView()->frame().minX(), 0);
    EXPECT_FALSE(settings.needToCheckTestMenuItems());
    EXPECT_TRUE(home->repairBtn()->isHidden());
    EXPECT_FALSE(home->activityBtn()->isHidden());
    EXPECT_EQ(home->activityBtn()->frame().minY(), home->certBtn()->frame().maxY() + 10)
        << "stacked under the certificate";
    EXPECT_TRUE(tester.isShowing("種樹進度"));
    ASSERT_TRUE(tester.writeScreenshot(snapshotPath("kiosk_home_menu.png")));

    // A tap on the dimmed content closes it.
    tester.tapAt({home->menuBlockView()->frame().maxX() - 20, 400});
    tester.settle(10);
    EXPECT_FALSE(home->isMenuShowing());
    EXPECT_TRUE(home->menuBlockView()->isHidden());
    EXPECT_EQ(home->menuView()->frame().minX(), -CheckNewViewControllerForATM::kMenuWidth);
    EXPECT_TRUE(home->menuView()->isHidden()) << "closed, nothing of it can slide into view";

    // Opened again while it is still closing, it stays open.
    ASSERT_TRUE(tester.tap(*tester.findByIdentifier("kioskMenu")));
    tester.settle(10);
    ASSERT_TRUE(tester.tap(*tester.findByIdentifier("kioskMenu")));
    tester.wait(0.1);
    ASSERT_TRUE(tester.tap(*tester.findByIdentifier("kioskMenu")));
    tester.settle(10);
    EXPECT_TRUE(home->isMenuShowing());
    EXPECT_FALSE(home->menuView()->isHidden());
    EXPECT_FALSE(home->menuBlockView()->isHidden());
    ASSERT_TRUE(tester.tap(*tester.findByIdentifier("kioskMenu")));
    tester.settle(10);

    // The certificate item opens the certificate.
    ASSERT_TRUE(tester.tap(*tester.findByIdentifier("kioskMenu")));
    tester.settle(10);
    ASSERT_TRUE(tester.tap(*home->certBtn()));
    tester.settle(10);
    EXPECT_FALSE(home->isMenuShowing());
    EXPECT_TRUE(std::dynamic_pointer_cast<CertificateReportViewController>(
        home->presentedViewController()));
}

TEST_F(KioskHomeTest, NoMenuItemShowsWhileTheCheckSlidesIn) {
    navigation = openKioskPage("/webview/app/ad?margin=0");
    ASSERT_TRUE(waitFor([&] { return tester.isShowing("Start", false); }));
    ASSERT_TRUE(tester.followLink("Start"));
    std::shared_ptr<CheckNewViewControllerForATM> home;
    ASSERT_TRUE(tester.waitUntil([&] {
        home = std::dynamic_pointer_cast<CheckNewViewControllerForATM>(
            navigation->topViewController());
        return home != nullptr;
    }));
    // Mid-slide: the check's left edge far enough in that its closed menu's place is on screen.
    const auto left = [&] {
        return home->view()->layer().presentationPosition().x - home->view()->bounds().width() / 2;
    };
    const double width = window->bounds().width();
    for (int frame = 0; frame < 30 && left() > width * 0.75; ++frame) tester.wait(0.02);
    ASSERT_GT(left(), CheckNewViewControllerForATM::kMenuWidth);
    const gfx::Image shot = tester.screenshot(1);
    ASSERT_TRUE(tester.writeScreenshot(snapshotPath("kiosk_home_sliding_in.png")));
    // Where the certificate item would lie, left of the check, only the page behind shows: one
    // colour, no icon and no word.
    const gfx::Rect item = home->certBtn()->convertRect(home->certBtn()->bounds(), nullptr);
    const int fromX = static_cast<int>(left() - CheckNewViewControllerForATM::kMenuWidth);
    const int toX = static_cast<int>(left());
    const auto page = shot.rgbaAt(fromX, static_cast<int>(item.minY()));
    int marked = 0;
    for (int y = static_cast<int>(item.minY()); y < static_cast<int>(item.maxY()); ++y)
        for (int x = fromX; x < toX; ++x) marked += shot.rgbaAt(x, y) != page;
    EXPECT_EQ(marked, 0) << "points of the certificate item's place left of the sliding check";
}

TEST_F(KioskHomeTest, ConsoleCommands) {
    auto home = openKioskHome();
    ASSERT_TRUE(home);
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT")));
    tester.settle(10);
    EXPECT_EQ(home->consoleCommands(),
              (std::vector<std::string>{"Enable Pro. Test Notice", "Reset Report AD"}));
    auto& defaults = os::UserDefaults::standard();
    defaults.setBool("UserDefaultSkipProfessionalOnetapNotice", true);
    defaults.setBool(UserDefaultReportADHasBeenShowed, true);
    EXPECT_TRUE(home->runConsoleCommand("Enable Pro. Test Notice"));
    EXPECT_FALSE(defaults.boolForKey("UserDefaultSkipProfessionalOnetapNotice"));
    EXPECT_TRUE(home->runConsoleCommand("Reset Report AD"));
    EXPECT_TRUE(defaults.objectForKey(UserDefaultReportADHasBeenShowed).is_null());
    EXPECT_FALSE(home->runConsoleCommand("Exam Settings")) << "no test screen is open";
    EXPECT_FALSE(home->runConsoleCommand("Something else"));

    // With a test open over the list, its settings can be typed in.
    auto tile = home->checkListViewController()->itemViewForType(CheckTypeGyroscope);
    ASSERT_TRUE(tile);
    ASSERT_TRUE(tester.tap(*tile));
    tester.wait(1);
    EXPECT_EQ(home->consoleCommands().front(), "Exam Settings");
}

}  // namespace
