// A whole kiosk session on the Tester against the loopback server: the home page's recycle link,
// the advertisement page, the kiosk home and its questions, every test run from its tile, the
// grading page, the SIM step and the QR code, which the kiosk reads and decrypts to the results
// that were posted; the exam mode from before the session comes back at its end.
#include <gtest/gtest.h>

#include "KioskTest.h"
#include "core/DBHelper.h"
#include "os/Clock.h"
#include "os/UserDefaults.h"
#include "partner/WebViewController.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/ShellScreens.h"
#include "ui/AlertController.h"
#include "ui/Button.h"

namespace {

class KioskSessionTest : public KioskTest {
  protected:
    void SetUp() override {
        KioskTest::SetUp();
        auto& settings = CustomSetting::sharedInstance();
        settings.setTarnexURL(server.url("/"));  // the home page's partner server
        os::UserDefaults::standard().setBool(ShellScreens::kPrivacyTermsAgreedKey, true);
        server.route("POST", "/app/phone/price",
                     Server::Reply::with(200, page("Partner", R"(<h1>Trade it in</h1>
                                             <a href="tarnex://?action=ATM_Recycle">Sell it</a>)"),
                                         "text/html"));
        server.route("POST", "/api/app/available", Server::Reply::with(200, R"({"price": 120})"));
        onlyTests({CheckTypeDeadPixel, CheckTypeMultitouch, CheckTypeGyroscope, CheckTypeSpec});
        registerGeneric({CheckTypeDeadPixel}, OneTapStage::fullScreen());
        registerGeneric({CheckTypeMultitouch, CheckTypeGyroscope});
        DBHelper::getInstance().exeSQL("UPDATE checkup SET score=-1");
    }
    void snapshot(const std::string& name) {
        ASSERT_TRUE(tester.writeScreenshot(snapshotPath(name)));
    }
};

TEST_F(KioskSessionTest, FromTheAdvertisementToTheQRCode) {
    auto& settings = CustomSetting::sharedInstance();
    settings.setExamMode(ExamModeProfessional);

    // The app's tab shell, on the home page of the first tab.
    auto tabs = ShellScreens::makeTabBarContainer();
    window->setRootViewController(tabs);
    tester.settle(10);
    tabs->setSelectedIndex(0);
    ASSERT_TRUE(waitFor([&] { return tester.isShowing("Sell it", false); }));
    ASSERT_TRUE(tester.followLink("Sell it"));
    ASSERT_TRUE(waitFor([&] { return tester.isShowing("Start", false); }));
    EXPECT_EQ(settings.lastExamMode(), ExamModeProfessional);
    snapshot("kiosk_session_1_ad.png");
    auto kiosk =
        std::dynamic_pointer_cast<ui::NavigationController>(tabs->presentedViewController());
    ASSERT_TRUE(kiosk);

    // The kiosk home: the list under its first question.
    ASSERT_TRUE(tester.followLink("Start"));
    tester.settle(10);
    auto home = std::dynamic_pointer_cast<CheckNewViewControllerForATM>(kiosk->topViewController());
    ASSERT_TRUE(home);
    EXPECT_EQ(settings.examMode(), ExamModeGeneral);
    EXPECT_EQ(tester.alertTitle(), question("UNDONE_TITLE"));
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT")));
    tester.settle(10);
    auto& list = *home->checkListViewController();

    // A failed test: the next tab asks for the rest and leads nowhere.
    runTest(list, CheckTypeDeadPixel, "Broken");
    ASSERT_TRUE(tester.tap(*home->btns()[2]));
    tester.settle(10);
    EXPECT_EQ(tester.alertTitle(), question("NOTPASS_TITLE"));
    EXPECT_EQ(tester.alertMessage(), question("NOTPASSANDUNDONE_CONTENT"));
    snapshot("kiosk_session_2_question.png");
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT")));
    tester.settle(10);
    EXPECT_EQ(kiosk->topViewController(), home);

    // Every test passed: the next tab and confirm open the grading page.
    runTest(list, CheckTypeDeadPixel, "Works");
    runTest(list, CheckTypeMultitouch, "Works");
    runTest(list, CheckTypeGyroscope, "Works");
    snapshot("kiosk_session_3_home.png");
    ASSERT_TRUE(tester.tap(*home->btns()[2]));
    tester.settle(10);
    EXPECT_EQ(tester.alertTitle(), question("FINISH_TITLE"));
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT")));
    ASSERT_TRUE(waitFor([&] { return tester.isShowing("Finish", false); }));
    snapshot("kiosk_session_4_cosmetic.png");

    // The grading page hands over the token: the SIM step.
    ASSERT_TRUE(tester.followLink("Finish"));
    tester.settle(10);
    auto sim = std::dynamic_pointer_cast<SimCheckViewController>(kiosk->topViewController());
    ASSERT_TRUE(sim);
    EXPECT_FALSE(sim->finishBtn()->isEnabled());
    tester.removeSIMCard();
    tester.wait(1.1);
    snapshot("kiosk_session_5_sim.png");
    ASSERT_TRUE(tester.tap(*sim->finishBtn()));
    tester.settle(10);

    // The QR step posts the results and shows the code the kiosk reads.
    auto qr = std::dynamic_pointer_cast<ATMQRCodeViewController>(kiosk->topViewController());
    ASSERT_TRUE(qr);
    ASSERT_TRUE(waitFor([&] { return !qr->shownCode().empty(); }));
    snapshot("kiosk_session_6_qr.png");
    const auto posts = examPosts();
    ASSERT_EQ(posts.size(), 1u);
    const os::Value body = os::parseJSON(posts[0].body);
    EXPECT_EQ(body["token"], "KIOSK-7f3a");
    EXPECT_EQ(os::parseJSON(body["exams"].get<std::string>()),
              (os::Value{{"0", true}, {"1", true}, {"8", true}}));
    const auto scanned = scanScreen();
    ASSERT_TRUE(scanned);
    const auto plain = decrypt(*scanned);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(isFreshCode(*plain, body["token"].get<std::string>()));

    // Closing ends the session with the professional mode back.
    ASSERT_TRUE(tester.tap(*tester.findByIdentifier("kioskQRClose")));
    tester.settle(10);
    EXPECT_FALSE(tabs->presentedViewController());
    EXPECT_EQ(settings.examMode(), ExamModeProfessional);
}

}  // namespace
