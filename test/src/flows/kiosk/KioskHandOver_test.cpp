// The kiosk's SIM and QR steps on the Tester against a loopback kiosk server: the SIM poll, the
// exam post and its retries, the QR code read back from the screen and decrypted as the kiosk
// does, its renewal, and every exit bringing back the exam mode from before the flow.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KioskTest.h"
#include "PictureChecks.h"
#include "core/DBHelper.h"
#include "hw/Device.h"
#include "os/Clock.h"
#include "os/Sandbox.h"
#include "os/Value.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace {

class KioskHandOverTest : public KioskTest {
  protected:
    void SetUp() override {
        KioskTest::SetUp();
        auto& settings = CustomSetting::sharedInstance();
        settings.setLastExamMode(ExamModeProfessional);  // the mode before the flow
        settings.setExamMode(ExamModeGeneral);
        onlyTests({CheckTypeDeadPixel, CheckTypeMultitouch, CheckTypeGyroscope, CheckTypeSpec,
                   CheckTypeNFC});
        auto& db = DBHelper::getInstance();
        db.exeSQL("UPDATE checkup SET score=100 WHERE id IN (?, ?)",
                  {int64_t{CheckTypeDeadPixel}, int64_t{CheckTypeGyroscope}});
        db.exeSQL("UPDATE checkup SET score=0 WHERE id=?", {int64_t{CheckTypeMultitouch}});
    }
    // From the SIM step with the card taken out to the QR step.
    std::shared_ptr<ATMQRCodeViewController> openQRStep() {
        auto sim = openSimStep();
        EXPECT_TRUE(sim);
        if (!sim) return nullptr;
        tester.removeSIMCard();
        tester.wait(1.1);
        EXPECT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_ATM_RECYCLE_TAB_TITLE_03")));
        tester.settle(10);
        return std::dynamic_pointer_cast<ATMQRCodeViewController>(navigation->topViewController());
    }
};

TEST_F(KioskHandOverTest, TheNextTabFollowsTheSimCard) {
    auto sim = openSimStep();
    ASSERT_TRUE(sim);
    EXPECT_EQ(CustomSetting::sharedInstance().atmToken(), "KIOSK-7f3a");
    EXPECT_TRUE(tester.isShowing("移除SIM卡"));
    const auto next = sim->finishBtn();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->currentTitle(), CustomUtil::langStr("LOCALIZE_ATM_RECYCLE_TAB_TITLE_03"));
    EXPECT_FALSE(next->isEnabled()) << "a SIM card is in";
    EXPECT_EQ(next->currentTitleColor(), gfx::Color::rgb255(194, 194, 194));
    ASSERT_TRUE(tester.writeScreenshot(snapshotPath("kiosk_sim_step.png")));

    tester.removeSIMCard();
    tester.wait(1.1);
    EXPECT_TRUE(next->isEnabled()) << "within a second of the card leaving";
    EXPECT_EQ(next->currentTitleColor(), gfx::Color::black());
    tester.insertSIMCard();
    tester.wait(1.1);
    EXPECT_FALSE(next->isEnabled()) << "the card put back disables it again";
    // A disabled tab does nothing.
    tester.tap(*next);
    tester.settle(10);
    EXPECT_EQ(navigation->topViewController(), sim);

    tester.removeSIMCard();
    tester.wait(1.1);
    ASSERT_TRUE(tester.tap(*next));
    tester.settle(10);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<ATMQRCodeViewController>(navigation->topViewController()));
    EXPECT_FALSE(sim->isPolling()) << "the poll stops when the QR step comes";
}

// Only a model with the cellular radio is asked for its SIM card, a tablet with the radio too (the
// cellular iPad Air, which makes no phone calls); one without (a Wi-Fi tablet, an iPod) is told
// only that it has none to take out, and its next tab works from the start. The step's bar stands
// below the cut-out, or below the status bar, whose clock would stand over its title.
TEST_F(KioskHandOverTest, OnlyAModelThatTakesASimCardIsAskedForIt) {
    struct Case {
        const char* name;
        const char* profile;
        const char* model;  // laid over the profile's, with the radio and a carrier's card
        bool takesSIM;
        double barTop;
    };
    for (const Case& c : {Case{"iphone-8", "iphone-8", nullptr, true, 20},
                          Case{"iphone-15-pro", "iphone-15-pro", nullptr, true, 48},
                          Case{"cellular iPad Air", "ipad-air-wifi", "iPad13,17", true, 24},
                          Case{"ipad-air-wifi", "ipad-air-wifi", nullptr, false, 24},
                          Case{"ipod-touch-7", "ipod-touch-7", nullptr, false, 20}}) {
        SCOPED_TRACE(c.name);
        loadDevice(c.profile);
        if (c.model) {
            os::Value json = os::parseJSON(*os::file::read(*os::Sandbox::shared().resourcePath(
                std::string("devices/") + c.profile + ".json")));
            json["modelIdentifier"] = c.model;
            json["components"].push_back("cellular");
            json["carrier"] = os::Value{{"name", "Formosa Telecom"},
                                        {"mcc", "466"},
                                        {"mnc", "92"},
                                        {"iso", "tw"},
                                        {"radio", "LTE"}};
            device().loadProfile(json, c.name);
        }
        os::Locale::current().setPreferredLanguages({"en-US"});
        window->setFrame(ui::Screen::main().bounds());
        auto sim = openSimStep();
        ASSERT_TRUE(sim);
        EXPECT_EQ(sim->navigationBarView()->frame().minY(), c.barTop);
        const std::string request = CustomUtil::langStr("LOCALIZE_ATM_RECYCLE_SIM_CHECK_CONTENT");
        const std::string noSIM = CustomUtil::langStr("LOCALIZE_ATM_RECYCLE_SIM_CHECK_NO_SIM");
        EXPECT_EQ(tester.isShowing(request), c.takesSIM);
        EXPECT_EQ(tester.isShowing(noSIM), !c.takesSIM);
        EXPECT_EQ(sim->noSIMText() ? sim->noSIMText()->text() : "", c.takesSIM ? "" : noSIM);
        EXPECT_EQ(tester.isVisible(*sim->QRcodeImageView()), c.takesSIM) << "the card taken out";
        EXPECT_EQ(sim->finishBtn()->isEnabled(), !c.takesSIM);
        // As the step comes, before the poll's first look.
        const auto fresh = std::make_shared<SimCheckViewController>();
        fresh->loadViewIfNeeded();
        EXPECT_EQ(fresh->finishBtn()->isEnabled(), !c.takesSIM);
        EXPECT_EQ(kvtest::unseenTexts(tester), std::vector<std::string>{});
        tester.wait(1.1);
        EXPECT_EQ(sim->finishBtn()->isEnabled(), !c.takesSIM) << "while the card is in";
        if (c.takesSIM) {
            tester.removeSIMCard();
            tester.wait(1.1);
        } else {
            ASSERT_TRUE(tester.writeScreenshot(
                snapshotPath(std::string("kiosk_sim_step_") + c.profile + ".png")));
        }
        ASSERT_TRUE(tester.tap(*sim->finishBtn()));
        tester.settle(10);
        EXPECT_TRUE(
            std::dynamic_pointer_cast<ATMQRCodeViewController>(navigation->topViewController()));
        host->dismissViewControllerAnimated(false);
        tester.settle(10);
    }
}

TEST_F(KioskHandOverTest, TheLeaveTabOfTheSimStepEndsTheFlow) {
    auto sim = openSimStep();
    ASSERT_TRUE(sim);
    ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_ATM_RECYCLE_TAB_TITLE_00")));
    tester.settle(10);
    EXPECT_TRUE(flowClosed());
    EXPECT_EQ(CustomSetting::sharedInstance().examMode(), ExamModeProfessional);
    EXPECT_FALSE(sim->isPolling());
}

TEST_F(KioskHandOverTest, TheQRCodeCarriesTheTokenAndTimeOfThePostedResults) {
    auto qr = openQRStep();
    ASSERT_TRUE(qr);
    ASSERT_TRUE(waitFor([&] { return !qr->shownCode().empty(); }));
    EXPECT_TRUE(qr->loadingView()->isHidden());
    EXPECT_TRUE(qr->isRefreshing());

    const auto posts = examPosts();
    ASSERT_EQ(posts.size(), 1u);
    const os::Value body = os::parseJSON(posts[0].body);
    ASSERT_TRUE(body.is_object()) << posts[0].body;
    EXPECT_EQ(body["token"], "KIOSK-7f3a");
    ASSERT_TRUE(body["exams"].is_string()) << "the results travel as JSON text";
    const std::string examsText = body["exams"].get<std::string>();
    EXPECT_EQ(examsText.find_first_of(" \n"), std::string::npos) << "compact";
    // Passed tests are true, the failed one false; the device facts and NFC are left out.
    EXPECT_EQ(os::parseJSON(examsText), (os::Value{{"0", true}, {"1", false}, {"8", true}}));

    ASSERT_TRUE(tester.writeScreenshot(snapshotPath("kiosk_qr_step.png")));
    const auto scanned = scanScreen();
    ASSERT_TRUE(scanned) << "the code on the screen reads back";
    EXPECT_EQ(*scanned, qr->shownCode());
    const auto plain = decrypt(*scanned);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(isFreshCode(*plain, "KIOSK-7f3a"));
    EXPECT_EQ(plain->rfind('T'), plain->find('T')) << "one T, between token and date";
    EXPECT_EQ(plain->size(), std::string("KIOSK-7f3aT2026-01-01 00:00:00").size());

    // Renewed after 10 seconds: the time moves on, the token stays.
    tester.wait(10.5);
    const auto later = scanScreen();
    ASSERT_TRUE(later);
    EXPECT_NE(*later, *scanned);
    const auto laterPlain = decrypt(*later);
    ASSERT_TRUE(laterPlain);
    EXPECT_EQ(laterPlain->substr(0, 11), "KIOSK-7f3aT");
    EXPECT_NE(*laterPlain, *plain);
    EXPECT_EQ(examPosts().size(), 1u) << "a renewal posts nothing";

    // The loading picture is the bundle's animation, turning while it shows.
    qr->showLoadingView();
    EXPECT_FALSE(qr->loadingView()->isHidden());
    EXPECT_EQ(qr->loadingImageView()->animationImages().size(), 8u);
    EXPECT_TRUE(qr->loadingImageView()->isAnimating());
    const gfx::Image first = qr->loadingImageView()->currentImage();
    tester.wait(0.35);
    EXPECT_NE(first.rgba(), qr->loadingImageView()->currentImage().rgba()) << "it turns";
    ASSERT_TRUE(tester.writeScreenshot(snapshotPath("kiosk_qr_loading.png")));
    qr->hiddenLoadingView();
    EXPECT_FALSE(qr->loadingImageView()->isAnimating());

    // Close: the flow ends, the renewal stops and the exam mode comes back.
    auto close = tester.findByIdentifier("kioskQRClose");
    ASSERT_TRUE(close);
    ASSERT_TRUE(tester.tap(*close));
    tester.settle(10);
    EXPECT_TRUE(flowClosed());
    EXPECT_FALSE(qr->isRefreshing());
    EXPECT_EQ(CustomSetting::sharedInstance().examMode(), ExamModeProfessional);
}

// The results the kiosk grades: a part the model lacks has none, and is left out while its test
// stays skipped for that; a part that was measured is graded as it came out.
TEST_F(KioskHandOverTest, TheResultsLeaveOutAPartTheModelLacks) {
    struct Case {
        const char* name;
        int gyroscope;  // its score
        bool missing;   // found missing when its test was skipped
        os::Value posted;
    };
    const Case cases[] = {
        {"passed", 100, false, true},
        {"untested", -1, false, false},
        {"no such part", -1, true, nullptr},
        {"failed", 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DBHelper::getInstance().exeSQL("UPDATE checkup SET score=? WHERE id=?",
                                       {int64_t{c.gyroscope}, int64_t{CheckTypeGyroscope}});
        CustomSetting::setPartMissing(CheckTypeGyroscope, c.missing);
        const os::Value exams =
            os::parseJSON(ATMQRCodeViewController::examResults()["exams"].get<std::string>());
        EXPECT_EQ(exams.contains("8"), !c.posted.is_null()) << exams;
        if (!c.posted.is_null()) {
            EXPECT_EQ(exams["8"], c.posted) << exams;
        }
        EXPECT_EQ(exams["0"], true) << "the other parts as they came out";
        EXPECT_EQ(exams["1"], false);
    }
}

TEST_F(KioskHandOverTest, RefusedPostsAreRepeatedFourTimes) {
    struct Case {
        const char* name;
        std::vector<Server::Reply> replies;  // then {"result": 0}
        bool shown;
        size_t posts;
        // What the alert adds of the last answer that came, when no code is shown.
        const char* said = nullptr;
    };
    const auto result = [](const char* value) {
        return Server::Reply::with(200, std::string(R"({"result": )") + value + "}");
    };
    const auto refused = Server::Reply::with(200, R"({"result": 1})");
    const auto broken = Server::Reply::with(500, "oops", "text/plain");
    const auto garbled = Server::Reply::with(200, R"({"result": nu)");
    const auto nothing = Server::Reply::with(200, R"({"result": null, "message": "ok"})");
    const auto listed = Server::Reply::with(200, R"({"result": [0]})");
    const auto nested = Server::Reply::with(200, R"({"result": {"code": 0}})");
    const Case cases[] = {
        {"accepted at the fifth post", {refused, broken, garbled, nothing}, true, 5},
        {"accepted as text", {Server::Reply::with(200, R"({"result": "0"})")}, true, 1},
        {"accepted with a decimal point", {result("0.0")}, true, 1},
        {"five refusals", {refused, refused, refused, refused, refused}, false, 5, "result: 1"},
        {"five failures",
         {broken, garbled, nothing, broken, refused, refused},
         false,
         5,
         "result: 1"},
        {"five error pages", {broken, broken, broken, broken, broken}, false, 5},
        {"a result that is no value is no answer", {listed, nested}, true, 3},
        // The lenient reader takes each of these as 0; none of them is.
        {"a result that is not 0 is a refusal",
         {result(R"("abc")"), result("false"), result("0.5"), result(R"("0.5")"),
          result(R"(" 0x")")},
         false,
         5,
         R"(result: " 0x")"},
        // Only 0 itself is an acceptance: not a number below it, nor a text that only begins
        // with it.
        {"a result below 0 is a refusal", std::vector<Server::Reply>(5, result("-1")), false, 5,
         "result: -1"},
        {"a text that only begins with 0 is a refusal",
         std::vector<Server::Reply>(5, result(R"("0abc")")), false, 5, R"(result: "0abc")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CustomSetting::sharedInstance().setExamMode(ExamModeGeneral);
        restartExamReplies(c.replies);
        const size_t before = examPosts().size();
        auto qr = openQRStep();
        ASSERT_TRUE(qr);
        ASSERT_TRUE(waitFor([&] { return !qr->shownCode().empty() || tester.isAlertShowing(); }));
        const size_t posts = examPosts().size() - before;
        for (size_t i = before + 1; i < examPosts().size(); ++i)
            EXPECT_EQ(examPosts()[i].body, examPosts()[before].body) << "the same body again";
        if (c.shown) {
            EXPECT_EQ(posts, c.posts);
            EXPECT_TRUE(scanScreen());
            EXPECT_FALSE(tester.isAlertShowing());
            ASSERT_TRUE(tester.tap(*tester.findByIdentifier("kioskQRClose")));
        } else {
            EXPECT_EQ(posts, c.posts) << "at most five posts in all";
            EXPECT_EQ(tester.alertTitle(),
                      CustomUtil::langStr("LOCALIZE_ATM_RECYCLE_QRCORE_ERROR_TITLE"));
            EXPECT_EQ(tester.alertMessage(),
                      CustomUtil::langStr("LOCALIZE_ATM_RECYCLE_QRCORE_ERROR_CONTENT") +
                          (c.said ? std::string(" (") + c.said + ")" : std::string()));
            EXPECT_TRUE(qr->loadingView()->isHidden());
            EXPECT_FALSE(qr->isRefreshing());
            EXPECT_EQ(qr->QRcodeImageView()->image().size(),
                      gfx::Image::named("img_atm_no_qrcode.png").size())
                << "the placeholder is back";
            EXPECT_FALSE(scanScreen()) << "no code without an accepted post";
            ASSERT_TRUE(tester.writeScreenshot(snapshotPath("kiosk_qr_failed.png")));
            ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT")));
        }
        tester.settle(10);
        EXPECT_TRUE(flowClosed());
        EXPECT_EQ(CustomSetting::sharedInstance().examMode(), ExamModeProfessional);
    }
}

}  // namespace
