// The display's own screens: the professional colour test, judged by the blocks the person paints
// over what looks wrong on each colour (the display's bad pixels reach it only through what the
// person sees), and the brightness steps, judged by the person's Yes and No.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../HwTestsFixture.h"
#include "flows/CheckFlowHooks.h"
#include "hw/Device.h"
#include "hw/ScreenInfo.h"
#include "hwtests/display/DisplayTestScreens.h"
#include "os/Locale.h"
#include "simuser/SimulatedUser.h"
#include "simuser/Vocabulary.h"
#include "simuser/skills/DisplaySkills.h"
#include "simuser/skills/TestButtonSkill.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Screen.h"

namespace {

class DisplayScreensTest : public HwTestsTest {
  protected:
    void SetUp() override {
        HwTestsTest::SetUp();
        registerDisplayTestScreens();
        os::Locale::current().setPreferredLanguages({"en-US"});
    }
    // The person reads English whatever the profile's owner speaks.
    void loadProfile(const std::string& profile) {
        loadDevice(profile);
        os::Locale::current().setPreferredLanguages({"en-US"});
        ui::followDeviceScreen();
        openWindow();
    }

    // The colour test as a one-tap run places it: over the whole window (or over `frame`).
    std::shared_ptr<ScreenDisplayTestViewController> openColourTest(
        std::optional<gfx::Rect> frame = std::nullopt) {
        auto made = CheckFlowHooks::shared().makeScreen(CheckTypeScreenDisplay);
        auto screen = std::dynamic_pointer_cast<ScreenDisplayTestViewController>(made);
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        const auto stage = CheckFlowHooks::shared().oneTapStageOf(CheckTypeScreenDisplay);
        EXPECT_TRUE(stage && stage->placement == OneTapStage::Placement::FullScreen);
        screen->setTestId(CheckTypeScreenDisplay);
        screen->setTestViewControllerDelegate(flow);
        screen->setIsOneTap(true);
        screen->setIsFullScreen(true);
        screen->view()->setFrame(frame.value_or(ui::Screen::main().bounds()));
        window->addSubview(screen->view());
        settle();
        return screen;
    }

    // The person (with every display and test-button habit) looks twice a second until the flow
    // hears an outcome or `limit` seconds pass.
    void personFollows(double limit = 120) {
        simuser::SimulatedUser someone(*tester, *simuser::Vocabulary::forLanguage("en"));
        simuser::ScreenDisplaySkill display;
        simuser::TestButtonSkill buttons;
        for (double t = 0; t < limit && flow->reports.empty(); t += 0.5) {
            display.answer(someone);
            buttons.answer(someone);
            tester->wait(0.5);
        }
        journal = someone.journal();
        stuck = someone.stuckAt();
    }

    // One two-finger tap in the middle: the next colour (after the stage's guard).
    void goOn() {
        runFor(0.3);
        tester->tapWithFingers({150, 420}, 2);
        settle();
    }

    static std::vector<std::string> rowTexts(const ScreenDisplayTestViewController& screen) {
        std::vector<std::string> rows;
        for (size_t i = 0; i < screen.resultDetailTitleLabels().size(); ++i)
            rows.push_back(screen.resultDetailTitleLabels()[i]->text() + " " +
                           screen.resultDetailDescLabels()[i]->text());
        return rows;
    }

    std::vector<std::string> journal;
    std::optional<simuser::SimulatedUser::Unresponsive> stuck;  // where the person stopped
};

const std::vector<std::string> kAllNormal = {"White Normal", "Black Normal", "Grey Normal",
                                             "Red Normal", "Green Normal"};

TEST_F(DisplayScreensTest, PersonPaintsWhatLooksWrongOnEachColour) {
    struct Case {
        const char* profile;
        const char* outcome;
        std::vector<std::string> rows;
        bool darkDisplay = false;
        std::vector<hw::FaultZone> deadTouch = {};  // where the panel feels nothing
        std::vector<hw::FaultPixel> deadPixels = {};
    };
    const Case cases[] = {
        {"iphone-15-pro", "passed", kAllNormal},
        // A display that shows nothing: white stays dark, and the person marks it as broken.
        {"iphone-15-pro",
         "failed",
         {"White Abnormal", "Black Normal", "Grey Normal", "Red Normal", "Green Normal"},
         true},
        {"ipad-air-wifi", "passed", kAllNormal},
        // A small patch the panel does not feel under one finger of the two-finger tap: the
        // other finger's paint is wiped again, and the person goes on lower.
        {"iphone-8", "passed", kAllNormal, false, {{181, 327, 14, 14}}},
        {"iphone-15-pro", "passed", kAllNormal, false, {{190, 420, 14, 14}}},
        {"ipad-air-wifi", "passed", kAllNormal, false, {{404, 583, 14, 14}}},
        {"ipod-touch-7", "passed", kAllNormal, false, {{154, 277, 14, 14}}},
        // Under the other finger.
        {"iphone-8", "passed", kAllNormal, false, {{201, 327, 14, 14}}},
        // A crack under one finger all the way down: the person moves both fingers across it.
        {"iphone-8", "passed", kAllNormal, false, {{181, 0, 14, 667}}},
        {"iphone-15-pro", "passed", kAllNormal, false, {{190, 0, 14, 852}}},
        {"ipad-air-wifi", "passed", kAllNormal, false, {{404, 0, 14, 1180}}},
        {"ipod-touch-7", "passed", kAllNormal, false, {{154, 0, 14, 568}}},
        // Cracks under one finger at both places tried first: further across the screen.
        {"iphone-8", "passed", kAllNormal, false, {{181, 0, 14, 667}, {88, 0, 14, 667}}},
        {"ipad-air-wifi", "passed", kAllNormal, false, {{404, 0, 14, 1180}, {199, 0, 14, 1180}}},
        // A crack under one finger wherever across the screen the two are put: each mark is
        // taken back, and the person stops at the colour, failing nothing.
        {"iphone-8",
         nullptr,
         {},
         false,
         {{181, 0, 14, 667},
          {88, 0, 14, 667},
          {275, 0, 14, 667},
          {31, 0, 14, 667},
          {312, 0, 14, 667}}},
        // The felt finger lands on the paint over a dead pixel and wipes it: painted again.
        {"iphone-8",
         "failed",
         {"White Abnormal", "Black Normal", "Grey Abnormal", "Red Abnormal", "Green Abnormal"},
         false,
         {{181, 327, 14, 14}},
         {{414, 667}, {415, 667}}},
        // Two dead pixels (seen on every colour but black) and one stuck red (on every colour but
        // red).
        {"iphone-8-worn",
         "failed",
         {"White Abnormal", "Black Abnormal", "Grey Abnormal", "Red Abnormal", "Green Abnormal"}},
        // A line of dead pixels in a strip the panel does not feel: painted just beside it.
        {"iphone-15-pro-cracked",
         "failed",
         {"White Abnormal", "Black Normal", "Grey Abnormal", "Red Abnormal", "Green Abnormal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        loadProfile(c.profile);
        if (c.darkDisplay) {
            hw::Fault dark;
            dark.dead = true;
            device().setFault("display", dark);
        }
        if (!c.deadPixels.empty()) {
            hw::Fault pixels;
            pixels.pixels = c.deadPixels;
            device().setFault("display", pixels);
        }
        if (!c.deadTouch.empty()) {
            hw::Fault touch;
            touch.zones = c.deadTouch;
            device().setFault("touch", touch);
        }
        auto screen = openColourTest();
        ASSERT_TRUE(screen);
        personFollows();
        if (!c.outcome) {
            EXPECT_TRUE(flow->reports.empty());
            EXPECT_EQ(screen->blockCountArray(), std::vector<int>(5, 0));
            ASSERT_TRUE(stuck);
            EXPECT_TRUE(stuck->twoFingers);
            ASSERT_GE(journal.size(), 2u);
            // What they saw on the colour, which they did not take on.
            EXPECT_EQ(journal[journal.size() - 2], "saw nothing wrong on the colour");
            EXPECT_EQ(journal.back(),
                      "\"the colour filling the screen\" did not go on to the next colour wherever "
                      "on it two fingers were tapped together, at 5 places across it; it lies at "
                      "x 0 to 375, y 0 to 667 on the screen (points)");
            screen->view()->removeFromSuperview();
            settle();
            continue;
        }
        EXPECT_FALSE(stuck);
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].kind, c.outcome);
        EXPECT_TRUE(screen->isFinished());
        EXPECT_EQ(rowTexts(*screen), c.rows);
        if (std::string(c.outcome) == "passed") {
            EXPECT_EQ(screen->blockCountArray(), std::vector<int>(5, 0));
        }
        // The person says on each colour whether they painted, as the rows say.
        int painted = 0, abnormal = 0;
        for (const auto& line : journal)
            painted +=
                line == "painted over the places where the colour looked wrong and went on" ||
                line.starts_with("the screen stayed dark");
        for (const auto& row : c.rows) abnormal += row.ends_with("Abnormal");
        EXPECT_EQ(painted, abnormal);
        screen->view()->removeFromSuperview();
        settle();
    }
}

TEST_F(DisplayScreensTest, AFailureOpenedAloneNamesTheAbnormalColours) {
    loadProfile("iphone-8-worn");
    auto screen = std::make_shared<ScreenDisplayTestViewController>();
    presentSingle(screen, CheckTypeScreenDisplay);
    personFollows();
    // The failure page stays until the person closes it; it says which colours showed faults.
    EXPECT_TRUE(flow->reports.empty());
    EXPECT_TRUE(tester->isShowing(
        "Faults were marked on the screen on these colours: White, Black, Grey, Red, Green."))
        << tester->screenText();
    int painted = 0;
    for (const auto& line : journal)
        painted += line == "painted over the places where the colour looked wrong and went on";
    EXPECT_EQ(painted, 5);
}

TEST_F(DisplayScreensTest, NobodyActingEndsEveryColourByTheCountdown) {
    auto screen = openColourTest();
    ASSERT_TRUE(screen);
    runFor(49);
    EXPECT_EQ(screen->colorIndex(), 4);
    EXPECT_FALSE(screen->isFinished());
    runFor(1.5);
    ASSERT_TRUE(screen->isFinished());
    EXPECT_EQ(screen->blockCountArray(), std::vector<int>(5, 0));
    EXPECT_EQ(rowTexts(*screen), kAllNormal);
    EXPECT_TRUE(tester->isShowing("Marked area: 0.0%"));
    EXPECT_TRUE(flow->reports.empty()) << "only the complete button reports";
    ASSERT_TRUE(screen->buttonComplete());
    tester->tap(*screen->buttonComplete());
    settle();
    ASSERT_EQ(flow->reports.size(), 1u);
    EXPECT_EQ(flow->reports[0].kind, "passed");
}

TEST_F(DisplayScreensTest, StrokesMarkAndEraseBlocksOnTheirColour) {
    struct Case {
        const char* name;
        std::function<void(ui::Tester&)> onRed;  // acts on the red stage
        size_t markedOnRed;
        const char* outcome;
    };
    // Three blocks of one row (block width 35.7 on the 393-point screen).
    const gfx::Point a{20, 300}, b{56, 300}, c{92, 300};
    const Case cases[] = {
        {"three marked, one erased",
         [&](ui::Tester& t) {
             t.drag(a, c, 0.3, 6);
             t.drag(b, {b.x + 5, b.y}, 0.1, 2);  // starts on a marked block: erases it
         },
         2, "failed"},
        {"three marked, all erased",
         [&](ui::Tester& t) {
             t.drag(a, c, 0.3, 6);
             t.drag(c, a, 0.3, 6);
         },
         0, "passed"},
        {"two fingers mark nothing, also when one lifts first",
         [&](ui::Tester& t) {
             const uint64_t one = t.touchDown(a);
             const uint64_t two = t.touchDown({a.x, a.y + 100});
             t.touchMove(one, b);
             t.touchMove(two, {b.x, b.y + 100});
             t.touchMove(one, c);
             t.touchUp(two);
             t.touchMove(one, {c.x + 40, c.y});
             t.touchUp(one);
         },
         0, "passed"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        openWindow();
        auto screen = openColourTest();
        ASSERT_TRUE(screen);
        for (int i = 0; i < 3; ++i) goOn();
        ASSERT_EQ(screen->colorIndex(), 3);
        runFor(0.3);
        k.onRed(*tester);
        settle();
        EXPECT_EQ(screen->markedBlockCount(), k.markedOnRed);
        goOn();
        goOn();
        ASSERT_TRUE(screen->isFinished());
        EXPECT_EQ(screen->blockCountArray(), (std::vector<int>{0, 0, 0, int(k.markedOnRed), 0}));
        EXPECT_EQ(rowTexts(*screen)[3], k.markedOnRed ? "Red Abnormal" : "Red Normal");
        tester->tap(*screen->buttonComplete());
        settle();
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].kind, k.outcome);
    }
}

TEST_F(DisplayScreensTest, ATouchInTheStagesFirstQuarterSecondMarksNothing) {
    auto screen = openColourTest();
    ASSERT_TRUE(screen);
    runFor(0.3);
    tester->tapWithFingers({150, 420}, 2);  // on to black, whose guard starts now
    tester->drag({20, 300}, {92, 300}, 0.2, 4);
    EXPECT_EQ(screen->colorIndex(), 1);
    EXPECT_EQ(screen->markedBlockCount(), 0u);
    runFor(0.3);
    // The stroke's first touch only says whether it marks; the blocks it moves through are marked.
    tester->drag({20, 300}, {92, 300}, 0.3, 6);
    EXPECT_EQ(screen->markedBlockCount(), 3u);
}

TEST_F(DisplayScreensTest, TheGridHasBlocksOfAtLeast35Points) {
    struct Case {
        const char* profile;
        gfx::Size size;
        uint64_t columns, rows;
    };
    for (const Case& c :
         {Case{"iphone-15-pro", {390, 844}, 11, 24}, Case{"ipad-air-wifi", {820, 1180}, 23, 33}}) {
        SCOPED_TRACE(c.profile);
        loadProfile(c.profile);
        auto screen = openColourTest(gfx::Rect{0, 0, c.size.width, c.size.height});
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->blockCountX(), c.columns);
        EXPECT_EQ(screen->blockCountY(), c.rows);
        EXPECT_NEAR(screen->blockSize().width, c.size.width / double(c.columns), 1e-9);
        EXPECT_NEAR(screen->blockSize().height, c.size.height / double(c.rows), 1e-9);
        // The last block ends at the view's edge: a stroke there marks the last column and row.
        runFor(0.3);
        tester->drag({c.size.width - 20, c.size.height - 2}, {c.size.width - 1, c.size.height - 1},
                     0.1, 2);
        EXPECT_EQ(screen->markedBlockCount(), 1u);
        EXPECT_EQ(screen->blockIndexAtX(c.size.width + 50), c.columns - 1);
        EXPECT_EQ(screen->blockIndexAtY(-5), 0u);
    }
}

TEST_F(DisplayScreensTest, StoppedMidTestNothingMovesOrReports) {
    auto screen = openColourTest();
    ASSERT_TRUE(screen);
    goOn();
    screen->stopTest();
    runFor(60);
    tester->tapWithFingers({150, 420}, 2);
    EXPECT_EQ(screen->colorIndex(), 1);
    EXPECT_TRUE(flow->reports.empty());
}

// ---- brightness ---------------------------------------------------------------------------------

class BrightnessScreenTest : public DisplayScreensTest {
  protected:
    std::shared_ptr<BrightnessTestViewController> openBrightness() {
        auto screen = std::make_shared<BrightnessTestViewController>();
        screen->setTestViewControllerDelegate(flow);
        screen->setIsOneTap(true);
        screen->view()->setFrame(flow->view()->bounds());
        flow->view()->addSubview(screen->view());
        settle();
        return screen;
    }
    float brightness() { return device().screen().brightness(); }
};

TEST_F(BrightnessScreenTest, StepsThroughFifthsAndPassesOnSixYes) {
    struct Case {
        const char* name;
        int noAt;  // the step answered No; -1: none
        const char* outcome;
    };
    for (const Case c : {Case{"all Yes", -1, "passed"}, Case{"No at 40 %", 2, "failed"},
                         Case{"No at 100 %", 5, "failed"}}) {
        SCOPED_TRACE(c.name);
        flow->reports.clear();
        device().screen().setBrightness(0.6);
        auto screen = openBrightness();
        EXPECT_FLOAT_EQ(screen->origBrightness(), 0.6f);
        for (int step = 0; step <= 5; ++step) {
            EXPECT_NEAR(brightness(), step / 5.0, 1e-6) << step;
            EXPECT_EQ(screen->brightnessLevelLabel()->text(), std::to_string(step * 20) + "%");
            EXPECT_TRUE(flow->reports.empty());
            tester->tap(step == c.noAt ? *screen->noBtn() : *screen->yesBtn());
            settle();
        }
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].kind, c.outcome);
        EXPECT_FALSE(screen->yesBtn()->isEnabled());
        EXPECT_FLOAT_EQ(brightness(), 0.6f) << "the brightness it found is back";
    }
}

TEST_F(BrightnessScreenTest, ClosedMidTestTheBrightnessGoesBack) {
    device().screen().setBrightness(0.35);
    auto screen = openBrightness();
    tester->tap(*screen->yesBtn());
    tester->tap(*screen->yesBtn());
    EXPECT_NEAR(brightness(), 0.4, 1e-6);
    screen->closePressed();
    settle();
    EXPECT_FLOAT_EQ(brightness(), 0.35f);
}

TEST_F(BrightnessScreenTest, ThePersonAnswersWhatTheBacklightShows) {
    struct Case {
        const char* name;
        bool stuck;
        const char* outcome;
        const char* answer;
    };
    for (const Case c :
         {Case{"healthy", false, "passed", "saw the screen's brightness change and answered Yes"},
          Case{"a backlight that does not dim", true, "failed",
               "saw no change in the screen's brightness and answered No"}}) {
        SCOPED_TRACE(c.name);
        openWindow();
        device().screen().setBrightness(0.5);
        hw::Fault backlight;
        backlight.stuck = c.stuck;
        device().setFault("display", backlight);
        simuser::SimulatedUser someone(*tester, *simuser::Vocabulary::forLanguage("en"));
        simuser::BrightnessSkill skill;
        skill.answer(someone);  // the person sees the phone before the screen opens
        auto screen = openBrightness();
        for (int look = 0; look < 40 && flow->reports.empty(); ++look) {
            skill.answer(someone);
            tester->wait(0.5);
        }
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].kind, c.outcome);
        int answers = 0;
        for (const auto& line : someone.journal()) answers += line == c.answer;
        EXPECT_EQ(answers, 6);
    }
}

// ---- pictures -----------------------------------------------------------------------------------

TEST_F(DisplayScreensTest, PicturesMidTestOnAPhoneAndATablet) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        SCOPED_TRACE(profile);
        loadProfile(profile);
        auto screen = openColourTest();
        ASSERT_TRUE(screen);
        for (int i = 0; i < 3; ++i) goOn();
        runFor(0.3);
        tester->drag({60, 300}, {200, 300}, 0.3, 6);
        tester->drag({200, 340}, {200, 480}, 0.3, 6);
        runFor(0.2);
        snapshot(std::string("display_red_") + profile);
        goOn();
        goOn();
        runFor(0.6);
        snapshot(std::string("display_result_") + profile);
        screen->view()->removeFromSuperview();

        auto brightness = std::make_shared<BrightnessTestViewController>();
        brightness->setIsOneTap(true);
        brightness->setTestViewControllerDelegate(flow);
        brightness->view()->setFrame(flow->view()->bounds());
        flow->view()->addSubview(brightness->view());
        settle();
        tester->tap(*brightness->yesBtn());
        tester->tap(*brightness->yesBtn());
        runFor(0.6);
        snapshot(std::string("brightness_") + profile);
        brightness->closePressed();
        settle();
    }
}

}  // namespace
