// The single-test list on the Tester: a tile opens its screen and its score lands in the tile, the
// checkup row and the score post; declines, skips and unavailable tests; reset, refresh and the
// kiosk status; the professional member gate; the grid's geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "FlowsTest.h"
#include "flows/CheckListViewController.h"
#include "flows/RatingPrompt.h"
#include "framework/CheckItemView.h"
#include "gfx/Image.h"
#include "os/SystemLog.h"
#include "services/Analytics.h"
#include "ui/Application.h"
#include "ui/LegacyAlerts.h"
#include "ui/SystemSheets.h"

namespace {

// Drives the check list through simulated taps and compares what it leaves behind in four places:
// the tile, the checkup row, the requests on the scripted transport and the log. A test enables
// its rows and registers its screens first, then builds the list, because the tiles come from the
// enabled rows. Tapping a tile opens the registered screen, an answer button ends it, and the run
// loop must be advanced before a result can be read. Rows, tiles and the kiosk status are separate
// state, so tests that preset a score often write both row and tile. The last two tests check the
// tile pictures and the grid's numbers without running a check.
class CheckListTest : public FlowsTest {
  protected:
    // Hosts the list the way a page does: child controller first, then frame, then subview, then a
    // short turn of the run loop. Rows and hooks that shape the tiles must be set before this
    // call.
    std::shared_ptr<CheckListViewController> showList() {
        auto list = std::make_shared<CheckListViewController>();
        host->addChildViewController(list);
        list->view()->setFrame(host->view()->bounds());
        host->view()->addSubview(list->view());
        settle();
        return list;
    }
    // Taps the tile of `type` and waits for its screen.
    void tapTile(CheckListViewController& list, CheckType type) {
        // An ASSERT in a void helper returns from the helper alone, so after a missing tile or a
        // failed tap the calling test still runs on to its own checks.
        auto tile = list.itemViewForType(type);
        ASSERT_TRUE(tile);
        ASSERT_TRUE(ui::Tester(window).tap(*tile));
        runFor(1);
    }
};

TEST_F(CheckListTest, ATileOpensItsScreenAndItsScoreLandsInCheckupAndThePost) {
    onlyTests({CheckTypeDeadPixel, CheckTypeMultitouch, CheckTypeGyroscope});
    // The two placements describe how a screen sits in a one-tap run. Registering both kinds here
    // lets a single list hold tests of either placement.
    registerGeneric({CheckTypeDeadPixel}, OneTapStage::fullScreen());
    registerGeneric({CheckTypeMultitouch, CheckTypeGyroscope});
    auto list = showList();
    // Sorted before comparing, so this test pins which tiles exist and leaves their order on the
    // page open.
    auto shown = list->genItemIdArray();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<CheckType>{CheckTypeDeadPixel, CheckTypeMultitouch,
                                             CheckTypeGyroscope}));
    ui::Tester tester(window);
    tapTile(*list, CheckTypeMultitouch);
    EXPECT_TRUE(tester.isShowing("Generic 1"));
    EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
    EXPECT_EQ(CustomSetting::sharedInstance().testingID(), CheckTypeMultitouch);
    // Read while the screen is open, so the later check for one more proves that the counter moves
    // with the result and not with the opening.
    const auto timesBefore = rowValue(CheckTypeMultitouch, "times");

    ASSERT_TRUE(tester.tap("Works"));
    runFor(2);
    EXPECT_FALSE(tester.isShowing("Generic 1"));
    EXPECT_EQ(rowValue(CheckTypeMultitouch, "score"), 100);
    EXPECT_EQ(rowValue(CheckTypeMultitouch, "times"), timesBefore + 1);
    EXPECT_EQ(list->itemViewForType(CheckTypeMultitouch)->getScore(), 100);
    // A reported score releases the selection, the idle timer lock and the testing id together.
    // The skip case in the next test shows the contrast: nothing is reported and the tile stays
    // selected.
    EXPECT_FALSE(list->selectedItemView());
    EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
    EXPECT_EQ(CustomSetting::sharedInstance().testingID(), std::nullopt);

    const auto posts = transport->requestsTo(std::string(kAPI) + "api/kvp_checkup/update");
    // Exactly one post for one result. Its body carries the tested item alone, with id and score
    // as strings, although three tests are enabled.
    ASSERT_EQ(posts.size(), 1u);
    const auto body = os::parseJSON(posts[0].body);
    EXPECT_EQ(body["uuid"], CustomUtil::getOpenUUID());
    EXPECT_EQ(body["scores"], os::Value::array({{{"item_id", "1"}, {"score", "100"}}}));
    const auto events = services::Analytics::shared().eventsNamed("CheckListScore");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].parameters["Action"], "1");
    EXPECT_EQ(events[0].parameters["Value"], 100);
}

// Runs three endings against the same tile. Two of them report a score, which must reach the row,
// the counter, the post and the kiosk status; the third reports nothing and must leave row and
// counter as they were.
TEST_F(CheckListTest, EachEndingOfASingleTest) {
    struct Case {
        const char* name;
        // Receives the open screen as well as the tester, because the declined preparation is
        // started by calling the screen directly rather than by tapping one of its buttons.
        std::function<void(ui::Tester&, TestViewController&)> end;
        std::optional<CheckScore> stored;  // nullopt: nothing reported
        uint64_t status = 0;               // the kiosk status sent with the result
    };
    const Case cases[] = {
        {"failed and closed",
         [](ui::Tester& t, TestViewController&) {
             ASSERT_TRUE(t.tap("Broken"));
             os::RunLoop::main().runFor(1);
             // A failed answer brings up a further step with a close button. The second of run
             // loop before it gives that button time to appear, and the test ends through it.
             ASSERT_TRUE(t.tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_FAILED_CLOSE")));
         },
         CheckScoreFailed, 2},
        {"preparation declined",
         [](ui::Tester& t, TestViewController& s) {
             // The empty block is what confirming would run. The case takes the alert's skip
             // action instead, which reports the not-tested score, unlike the screen's own Skip
             // button, which reports nothing.
             s.checkPreparationWithTitle_message_confirmationBlock("Ready?", "Hold it", [] {});
             os::RunLoop::main().runFor(1);
             ASSERT_TRUE(t.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_SKIP")));
         },
         CheckScoreNotTested, 0},
        {"skipped", [](ui::Tester& t, TestViewController&) { ASSERT_TRUE(t.tap("Skip")); },
         std::nullopt},
    };
    onlyTests({CheckTypeGyroscope});
    registerGeneric({CheckTypeGyroscope});
    auto list = showList();
    // The skip comes last in the table, so the selected tile it leaves behind is not carried into
    // another case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from 100 and zero runs. Both reported scores differ from 100, so a
        // write is visible, and a skip is recognised by 100 and 0 being left in place.
        DBHelper::getInstance().exeSQL("UPDATE checkup SET score=100, times=0 WHERE id=8");
        // The SQL update does not go through the list, so the tile is brought to the same score by
        // hand.
        list->itemViewForType(CheckTypeGyroscope)->setScore_animated(100, false);
        // Drops the posts of the preceding case, so the counts of one and none below belong to
        // this case alone.
        transport->clearRequests();
        ui::Tester tester(window);
        tapTile(*list, CheckTypeGyroscope);
        ASSERT_TRUE(list->testViewController());
        c.end(tester, *list->testViewController());
        runFor(2);
        EXPECT_FALSE(tester.isShowing("Generic 8"));
        const auto posts = transport->requestsTo(std::string(kAPI) + "api/kvp_checkup/update");
        if (c.stored) {
            EXPECT_EQ(rowValue(CheckTypeGyroscope, "score"), *c.stored);
            EXPECT_EQ(rowValue(CheckTypeGyroscope, "times"), 1);
            EXPECT_EQ(posts.size(), 1u);
            EXPECT_EQ(list->testStatus(), c.status) << "the only test failed, or is untested";
        } else {
            EXPECT_EQ(rowValue(CheckTypeGyroscope, "score"), 100) << "a skip writes nothing";
            EXPECT_EQ(rowValue(CheckTypeGyroscope, "times"), 0);
            EXPECT_TRUE(posts.empty());
            EXPECT_TRUE(list->selectedItemView()) << "the tile stays selected";
        }
    }
}

// The status each single test sends to the kiosk screen, counted over the tiles with the result.
TEST_F(CheckListTest, EachResultSendsTheExactKioskStatus) {
    // Keeps every status in the order received, so the test can check the latest one after each
    // step and the total at the end.
    struct Recorder : CheckListViewControllerDelegate {
        std::vector<uint64_t> statuses;
        void singleTestFinished(uint64_t status) override { statuses.push_back(status); }
    };
    onlyTests({CheckTypeDeadPixel, CheckTypeMultitouch, CheckTypeGyroscope});
    registerGeneric({CheckTypeDeadPixel}, OneTapStage::fullScreen());
    registerGeneric({CheckTypeMultitouch, CheckTypeGyroscope});
    // Clears the rows before the list is built, so the first step starts with three untested
    // tests: one failure then gives 3, a failure with others still open.
    DBHelper::getInstance().exeSQL("UPDATE checkup SET score=-1");
    auto list = showList();
    list->setIsATM(true);
    auto recorder = std::make_shared<Recorder>();
    list->setCheckListViewControllerDelegate(recorder);
    ui::Tester tester(window);
    // The steps build on each other and cannot be reordered. After the fourth, dead pixel,
    // multitouch and gyroscope hold 0, 100 and 100, which gives 2; passing dead pixel in the fifth
    // makes it 100, 100, 100, which gives 4.
    const struct {
        CheckType type;
        const char* answer;
        uint64_t status;
        // Before it, the gyroscope's test is skipped for want of the part.
        bool noGyroscope = false;
    } steps[] = {
        {CheckTypeDeadPixel, "Broken", 3},  // a failure, two untested
        {CheckTypeMultitouch, "Works", 3},  // still one untested
        {CheckTypeMultitouch, "Works", 3},  // the same test again counts once
        {CheckTypeGyroscope, "Works", 2},   // a failure, none untested
        {CheckTypeDeadPixel, "Works", 4},   // every test passed
        {CheckTypeGyroscope, "Broken", 2},
        {CheckTypeMultitouch, "Works", 4, true},  // a part the model lacks holds up nothing
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.type);
        if (step.noGyroscope) {
            // Puts the gyroscope back to untested in the row and in the tile, since the sent
            // status is counted over tiles and the recount below reads rows. With the part marked
            // missing, 100, 100 and -1 give 4 instead of 1.
            DBHelper::getInstance().exeSQL("UPDATE checkup SET score=-1 WHERE id=?",
                                           {int64_t{CheckTypeGyroscope}});
            list->itemViewForType(CheckTypeGyroscope)
                ->setScore_animated(CheckScoreNotTested, false);
            CustomSetting::setPartMissing(CheckTypeGyroscope, true);
        }
        tapTile(*list, step.type);
        ASSERT_TRUE(tester.tap(step.answer));
        runFor(1);
        // A pass closes the screen by itself, while a failure waits for its close button, so the
        // status of a failed step arrives after this extra tap.
        if (std::string(step.answer) == "Broken") {
            ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_FAILED_CLOSE")));
        }
        runFor(2);
        ASSERT_FALSE(recorder->statuses.empty());
        EXPECT_EQ(recorder->statuses.back(), step.status);
        // The full recount over the rows agrees with what was sent.
        list->getTestStatusForATM();
        EXPECT_EQ(list->testStatus(), step.status);
    }
    // One status for each step. The recount called inside the loop updates the list's own status
    // without sending anything to the delegate, otherwise there would be more entries than steps.
    EXPECT_EQ(recorder->statuses.size(), std::size(steps));
}

TEST_F(CheckListTest, ATestWithoutAScreenOpensNothing) {
    onlyTests({CheckTypeCompass});
    // The row stays enabled, so the tile is still there to tap; what is gone is the screen that
    // the tap would open.
    CheckFlowHooks::shared().removeScreen(CheckTypeCompass);
    auto list = showList();
    tapTile(*list, CheckTypeCompass);
    EXPECT_EQ(host->presentedViewController(), nullptr);
    // The tap must leave no half-open state: no selection that would block or confuse the next
    // tile, and no idle timer lock that no ending would release.
    EXPECT_FALSE(list->selectedItemView());
    EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
    EXPECT_TRUE(logged("Test 10 is not available"));
}

TEST_F(CheckListTest, TheListAnswersTheRatingPrompt) {
    auto list = showList();
    // Capture has to run before the first answer, because the console lines checked below are
    // written while the answers are handled.
    os::SystemLog::shared().startCapture();
    auto consoleHas = [](const std::string& part) {
        for (const auto& line : os::SystemLog::shared().captured())
            if (line.find(part) != std::string::npos) return true;
        return false;
    };
    // Reads the stored rating straight from app_config. The -100 stands for a missing row, so an
    // absent answer cannot pass for one of the expected values.
    auto rating = [] {
        auto row = DBHelper::getInstance().rawQuery(
            "SELECT value FROM app_config WHERE key='APP_ISRATED'");
        const int64_t value = row.next() ? row.columnInt(0) : -100;
        row.finalize();
        return value;
    };
    // Calls the list's alert handler directly with an alert that is not put on screen. The tag
    // tells the handler which question was answered, and the button index tells it which choice
    // was made.
    auto answer = [&](int tag, long button) {
        auto alert = ui::AlertView::make("", "", list, std::nullopt, {"0", "1", "2"});
        alert->setTag(tag);
        list->alertView_clickedButtonAtIndex(*alert, button);
        runFor(1);
    };
    // "No" to the first question: disliked, and the feedback mail, gone once it has ended.
    ui::SystemSheets::shared().scriptMailResult(ui::MailComposeResult::Sent);
    answer(RatingPrompt::kLikeQuestionTag, 0);
    EXPECT_EQ(rating(), RatingPrompt::kDisliked);
    ASSERT_EQ(ui::SystemSheets::shared().mails().size(), 1u);
    EXPECT_EQ(ui::SystemSheets::shared().mails()[0].subject,
              CustomUtil::langStr("LOCALIZE_APP_DISLIKE_EMAIL_TITLE"));
    EXPECT_TRUE(consoleHas("Not Like:1"));
    EXPECT_TRUE(consoleHas("mailComposeController result:"));
    // Both controllers are checked, so a mail sheet left standing is found whichever of the two
    // presented it.
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_FALSE(list->presentedViewController());
    // "Don't ask again" to the second.
    answer(RatingPrompt::kRateQuestionTag, 0);
    EXPECT_EQ(rating(), RatingPrompt::kDeclined);
    EXPECT_TRUE(consoleHas("Don't Show:2"));
    os::SystemLog::shared().stopCapture();
    EXPECT_FALSE(list->isRateShowed()) << "nothing asks the first question yet";
}

// Checks the recount over every kind of mix. Without a missing part, 0 means nothing tested, 1
// some passed and some open, 2 a failure with none open, 3 a failure with some open, and 4 all
// passed.
TEST_F(CheckListTest, ResetRefreshAndTheKioskStatus) {
    onlyTests(
        {CheckTypeDeadPixel, CheckTypeMultitouch, CheckTypeGyroscope, CheckTypeSpec, CheckTypeNFC});
    auto& db = DBHelper::getInstance();
    db.exeSQL("UPDATE checkup SET score=-1");
    auto list = showList();
    list->setIsATM(true);
    struct Case {
        std::vector<int> scores;  // dead pixel, multitouch, gyroscope
        uint64_t status;
        bool noGyroscope = false;  // the model lacks the part, found when its test was skipped
    };
    // A part the model lacks holds up nothing while its test stays skipped for that.
    const Case cases[] = {
        {{-1, -1, -1}, 0},        {{100, 100, 100}, 4},     {{100, -1, -1}, 1},
        {{0, -1, 100}, 3},        {{0, 100, 100}, 2},       {{100, 100, -1}, 4, true},
        {{-1, -1, -1}, 0, true},  {{100, -1, -1}, 1, true}, {{0, 100, -1}, 2, true},
        {{100, 100, 0}, 2, true},
    };
    for (const auto& c : cases) {
        // Set in both directions for each case, so a missing part from one case does not leak into
        // the next.
        CustomSetting::setPartMissing(CheckTypeGyroscope, c.noGyroscope);
        // The order must match the order of the scores in the table, because the loop pairs them
        // by index.
        const CheckType ids[] = {CheckTypeDeadPixel, CheckTypeMultitouch, CheckTypeGyroscope};
        for (int i = 0; i < 3; ++i)
            db.exeSQL("UPDATE checkup SET score=? WHERE id=?",
                      {int64_t{c.scores[i]}, int64_t{ids[i]}});
        // CheckTypeSpec and NFC are out of the kiosk's count, whatever they hold.
        db.exeSQL("UPDATE checkup SET score=0 WHERE id IN (13, 49)");
        list->getTestStatusForATM();
        EXPECT_EQ(list->testStatus(), c.status);
    }
    // The rows were changed behind the list's back, and the last case left multitouch at 100. With
    // this flag set, appearing reloads the tiles from the rows and then clears the flag.
    CustomSetting::sharedInstance().setNeedToRefreshCheckList(true);
    list->viewDidAppear(false);
    EXPECT_EQ(list->itemViewForType(CheckTypeMultitouch)->getScore(), 100);
    EXPECT_FALSE(CustomSetting::sharedInstance().needToRefreshCheckList());

    // Row 5, the calling test, is disabled and given a score, so the reset can be seen to reach a
    // row that has no tile.
    db.exeSQL("UPDATE checkup SET isEnabled=0, score=100 WHERE id=5");
    list->resetItem();
    EXPECT_EQ(rowValue(CheckTypeCalling, "score"), -1) << "every row, enabled or not";
    for (CheckType t : {CheckTypeDeadPixel, CheckTypeMultitouch, CheckTypeGyroscope})
        EXPECT_EQ(list->itemViewForType(t)->getScore(), -1);
}

TEST_F(CheckListTest, TheKioskListLeavesOutSpecNfcAndWirelessCharging) {
    onlyTests({CheckTypeDeadPixel, CheckTypeSpec, CheckTypeNFC, CheckTypeWirelessCharge});
    auto list = std::make_shared<CheckListViewController>();
    // Set before the view is first asked for, which is why this test does not use showList: the
    // items are then gathered with the kiosk flag already in place.
    list->setIsATM(true);
    host->addChildViewController(list);
    host->view()->addSubview(list->view());
    EXPECT_EQ(list->genItemIdArray(), (std::vector<CheckType>{CheckTypeDeadPixel}));
    EXPECT_TRUE(list->proItemIdArray().empty());
}

class ClosedGate : public ProfessionalMemberGate {
  public:
    // Refuses by its return value and leaves the completion block uncalled, so no later answer can
    // open the screen. The counter lets a test tell a refusal from a gate that was not asked.
    bool checkMemberForProfessionalTestInViewController_alertViewCompletion(
        const std::shared_ptr<ui::ViewController>&, std::function<void(bool)>) override {
        ++asked;
        return false;
    }
    int asked = 0;
};

TEST_F(CheckListTest, AProfessionalTileNeedsTheMemberGate) {
    onlyTests({CheckTypeCellularPro});
    registerGeneric({CheckTypeCellularPro}, OneTapStage::fullScreen());
    // The professional mode is set before the list is built, and the single item counted below
    // confirms that the professional test got its tile.
    CustomSetting::sharedInstance().setExamMode(ExamModeProfessional);
    auto gate = std::make_shared<ClosedGate>();
    CheckFlowHooks::shared().setMemberGate(gate);
    auto list = showList();
    ASSERT_EQ(list->getItemCnt(), 1u);
    tapTile(*list, CheckTypeCellularPro);
    EXPECT_EQ(gate->asked, 1);
    EXPECT_EQ(host->presentedViewController(), nullptr);

    // Without the account gate the tile stays shut, with a log line and no prompt.
    CheckFlowHooks::shared().setMemberGate(nullptr);
    tapTile(*list, CheckTypeCellularPro);
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_FALSE(ui::Tester(window).isAlertShowing());
    EXPECT_TRUE(logged("needs the partner member's sign-in"));

    // The account gate opens at once when the settings object ignores the limit.
    CheckFlowHooks::shared().setMemberGate(CheckFlowHooks::accountGate());
    CustomSetting::sharedInstance().setIgnoreProfessionalTestLimit(true);
    tapTile(*list, CheckTypeCellularPro);
    EXPECT_TRUE(ui::Tester(window).isShowing("Generic 520"));
}

TEST_F(CheckListTest, EveryTileHasItsPictureAndAPassAndAnAbnormalOne) {
    std::vector<CheckType> tests = CustomSetting::allAvailableTests();
    for (CheckType id : CustomSetting::allProfessionalTests()) tests.push_back(id);
    for (CheckType id : tests) {
        SCOPED_TRACE(id);
        const std::string name = CheckListViewController::tilePictureForCheckType(id);
        ASSERT_FALSE(name.empty());
        EXPECT_FALSE(gfx::Image::named(name).isNull());
        // A scored professional tile shows the plain tile's result pictures.
        std::string plain = name;
        // Removes the four characters of the suffix, so a picture named x_pro is compared through
        // x, x_pass and x_abnormal. Names without the suffix stay as they are.
        if (plain.ends_with("_pro")) plain.erase(plain.size() - 4);
        const gfx::Image untested = gfx::Image::named(plain);
        const gfx::Image passed = gfx::Image::named(plain + "_pass");
        const gfx::Image abnormal = gfx::Image::named(plain + "_abnormal");
        ASSERT_FALSE(untested.isNull());
        ASSERT_FALSE(passed.isNull());
        ASSERT_FALSE(abnormal.isNull());
        // The result shows in the badge corner; the picture itself is drawn, not blank. Points
        // of the 120-point tile, whatever scale the bundle's file has.
        const auto at = [](const gfx::Image& image, int x, int y) {
            // Turns points into pixels. An image 240 pixels wide and 120 points wide gives a scale
            // of 2, so point 94 is read at pixel 188.
            const double scale = image.pixelWidth() / image.size().width;
            return image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        EXPECT_NE(at(passed, 94, 94), at(untested, 94, 94));
        EXPECT_NE(at(abnormal, 94, 94), at(passed, 94, 94));
        int drawn = 0;
        // Samples every fourth point, 17 rows by 18 columns, which makes 306 points. More than ten
        // of them must differ from white, enough to rule out a blank picture.
        for (int y = 24; y < 92; y += 4)
            for (int x = 24; x < 96; x += 4)
                if (at(untested, x, y) != gfx::Color::white()) ++drawn;
        EXPECT_GT(drawn, 10);
    }
}

TEST_F(CheckListTest, TheGridFitsThreeTilesOnAPhoneAndFourOnATablet) {
    struct Case {
        const char* profile;
        int perRow;
        double screenWidth, width, side, inner;
    };
    // On the 820-point iPad the computed 141.45 exceeds 120: unit = 340 / 31, margins 8 : 5.
    const Case cases[] = {{"ipod-touch-7", 3, 320, 78.93, 25.6, 16},
                          {"ipad-air-wifi", 4, 820, 120, 87.74, 54.84}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        loadDevice(c.profile);
        // Must follow loadDevice, since the screen takes its size from the loaded device and the
        // list computes its grid from that screen.
        ui::followDeviceScreen();
        // A wrong screen width would make every number below fail for a misleading reason. The
        // failure is recorded and the loop goes on, so the other profile is still checked.
        if (ui::Screen::main().bounds().width() != c.screenWidth) {
            ADD_FAILURE() << "unexpected screen width " << ui::Screen::main().bounds().width()
                          << " on " << c.profile;
            continue;
        }
        auto list = std::make_shared<CheckListViewController>();
        list->loadViewIfNeeded();
        EXPECT_EQ(list->itemPerRow(), c.perRow);
        EXPECT_NEAR(list->itemViewWidth(), c.width, 0.01);
        EXPECT_NEAR(list->itemSideMargin(), c.side, 0.01);
        EXPECT_NEAR(list->itemInnerMargin(), c.inner, 0.01);
    }
}

}  // namespace
