// The force-touch screens: only the force the panel reports decides, so a panel that senses no
// pressure (or a model without it) fails by the countdown, and the professional screen's levels
// light in order, point by point.
#include <functional>
#include <string>
#include <vector>

#include "ButtonScreenTest.h"
#include "Languages.h"
#include "PictureChecks.h"
#include "core/CustomUtil.h"
#include "gfx/Path.h"
#include "hw/Device.h"
#include "hwtests/touch/ForceTouchTestScreens.h"
#include "os/Clock.h"
#include "os/Locale.h"
#include "os/Sandbox.h"
#include "os/Value.h"
#include "simuser/SimulatedUser.h"
#include "simuser/skills/ForceTouchSkill.h"
#include "ui/DeviceScreen.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/TouchPanel.h"

namespace {

// The unit for each force in these tests: a press is written as a share of this value, and the
// pass checks treat exactly this force as enough.
constexpr double kFull = ui::TouchPanel::kMaximumForce;

// Fixture for both screens. A test loads a profile, wears the device with a fault if it needs one,
// opens a screen and then reads the outcome from `flow->reports`, which is shared by the helpers
// and the tests. A force reaches the screen through the panel of `device()`, so the profile and
// the fault must be in place before the press they are meant to change.
class ForceTouchScreensTest : public ButtonScreenTest {
  protected:
    void SetUp() override {
        ButtonScreenTest::SetUp();
        registerForceTouchTestScreens();
    }
    // Starts a case afresh. The language is pinned to English because the person below reads with
    // the English vocabulary and the expected texts are English. The reports are emptied because
    // `personActs` stops at the first one it finds: a report left from an earlier case would end
    // it before the person did anything.
    void loadForceProfile(const std::string& profile) {
        loadProfile(profile);
        os::Locale::current().setPreferredLanguages({"en"});
        flow->reports.clear();
    }
    // The person does what the screen asks until it reports or `limit` seconds pass; their
    // journal.
    std::vector<std::string> personActs(ui::Tester& tester, double limit) {
        simuser::SimulatedUser someone(tester, *simuser::Vocabulary::forLanguage("en"));
        simuser::ForceTouchSkill skill;
        // The limit is counted on the shared clock and looked at only between rounds, so the last
        // answer and its quarter second may run past it. A limit that should see a failure must
        // outlast the countdown, which starts at 10.
        const double until = os::Clock::shared().now() + limit;
        while (os::Clock::shared().now() < until && flow->reports.empty()) {
            skill.answer(someone);
            tester.wait(0.25);
        }
        return someone.journal();
    }
    // The basic screen gives its ring's centre in its own view's coordinates. Converting to a null
    // view yields window coordinates, which `touchDown` is given here.
    static gfx::Point ringCentre(TouchPressureTestViewController& screen) {
        return screen.view()->convertPoint(screen.touchPoint(), nullptr);
    }
    // The screen has come in and its countdown has not ticked yet: its hint is already there, and
    // the countdown's figure has taken its place clear of the hint's bubble, not under it.
    static void expectHintBeforeTheFirstSecond(TestViewController& screen) {
        const auto& countdown = screen.countdownLabel();
        ASSERT_TRUE(countdown && countdown->superview() == screen.view().get());
        ASSERT_EQ(countdown->text(), "10") << "the countdown has ticked already";
        const auto& hint = screen.hintView();
        ASSERT_TRUE(hint && hint->superview() == screen.view().get() && !hint->isHidden())
            << "no hint while the countdown runs";
        EXPECT_EQ(screen.hintLabel()->text(), CustomUtil::langStr("LOCALIZE_3DTOUCHTEST_HINT"));
        // The rectangle of the drawn figure is measured, not the label's frame, since a label may
        // be larger than its text. It is converted into the screen's view because the hint's frame
        // is expressed there, as the superview check above made sure.
        const gfx::Rect figure = countdown->convertRect(
            countdown->textRectForBounds(countdown->bounds()), screen.view().get());
        EXPECT_FALSE(figure.intersects(hint->frame()))
            << "the figure stands under the hint: " << figure.y() << "+" << figure.height()
            << " reaches " << hint->frame().y();
    }
};

// The journal holds what the person saw and did, not the verdict: the weak panel below also yields
// this line, because its ring grows, and still fails.
const std::string kPressed = "pressed the circles on the screen harder and harder, as asked";
const std::string kNotFollowed =
    "pressed hard on the screen, but the circle did not grow with the press";

TEST_F(ForceTouchScreensTest, BasicRingPassesOnlyOnAFullPress) {
    struct Case {
        const char* name;
        const char* profile;
        // Runs after the profile is loaded and before the screen opens, so the screen meets the
        // worn device from its start.
        std::function<void(hw::Device&)> wear;
        // Acts on the screen; its journal when a person acted.
        std::function<std::vector<std::string>(ui::Tester&, TouchPressureTestViewController&)> act;
        const char* expected;
        std::vector<std::string> journal;
    };
    // Twelve seconds outlast the ten of the countdown, so a failure is reported while the person
    // is still trying and ends the loop.
    auto person = [this](ui::Tester& t, TouchPressureTestViewController&) {
        return personActs(t, 12);
    };
    const auto healthy = [](hw::Device&) {};
    const Case cases[] = {
        {"a person pressing harder and harder", "iphone-8", healthy, person, "passed", {kPressed}},
        {"a panel that senses no pressure",
         "iphone-8",
         [](hw::Device& d) {
             hw::Fault dead;
             dead.dead = true;
             d.setFault("forceTouch", dead);
         },
         person,
         "failed",
         {kNotFollowed}},
        // Half the force reaches the app: the ring grows, never to the full force.
        {"a weak panel",
         "iphone-8",
         [](hw::Device& d) {
             hw::Fault weak;
             // As a ratio of amplitudes, -6 dB is 10^(-6/20), about 0.50, so even the hardest
             // press arrives at about half of `kFull`.
             weak.gainDb = -6;
             d.setFault("forceTouch", weak);
         },
         person,
         "failed",
         {kPressed}},
        {"a model without pressure sensing",
         "iphone-15-pro",
         healthy,
         person,
         "failed",
         {kNotFollowed}},
        {"exactly the full force at once",
         "iphone-8",
         healthy,
         [](ui::Tester& t, TouchPressureTestViewController& s) {
             // Pressed with the full force and nothing before it: the basic ring needs no gradual
             // rise, unlike the professional levels, and its bound includes the full force itself.
             const uint64_t finger = t.touchDown(ringCentre(s), kFull);
             t.wait(0.1);
             // Read while the finger is still down, so the pass cannot come from lifting it.
             EXPECT_TRUE(s.touchPass()) << "passes on the next tick";
             t.touchUp(finger);
             return std::vector<std::string>{};
         },
         "passed",
         {}},
        {"nobody",
         "iphone-8",
         healthy,
         [this](ui::Tester& t, TouchPressureTestViewController&) {
             // Stops half a second short of the ten-second countdown. The 11 seconds run
             // afterwards carry the case to 20.5, far enough for the failure to arrive.
             t.wait(9.5);
             EXPECT_TRUE(flow->reports.empty()) << "the countdown has not run out yet";
             return std::vector<std::string>{};
         },
         "failed",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadForceProfile(c.profile);
        // `healthy` changes nothing, so a case that follows a faulty one depends on the profile
        // load above leaving no earlier fault behind.
        c.wear(device());
        auto screen = open<TouchPressureTestViewController>(CheckType3DTouch);
        ASSERT_TRUE(screen);
        // A model without pressure sensing is expected to give 6.0 as its maximum here, so the
        // number alone does not tell whether force can be sensed.
        EXPECT_EQ(screen->touchForceMax(),
                  device().hasComponent(hw::Component::ForceTouch) ? kFull : 6.0);
        ui::Tester tester(window);
        const auto journal = c.act(tester, *screen);
        // A pass has already happened and needs only a moment to be reported. A failure gets more
        // than a whole countdown, which would also bring out a second report, and the next check
        // allows exactly one.
        runFor(c.expected == std::string("passed") ? 0.2 : 11);
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].kind, c.expected);
        EXPECT_EQ(journal, c.journal);
        EXPECT_FALSE(screen->touchForceLayer()->superlayer()) << "the rings go with the test";
        // Taken out of the window so the next case's screen does not share it with this one.
        screen->view()->removeFromSuperview();
    }
}

TEST_F(ForceTouchScreensTest, AloneAFailureShowsItsReasonAndACloseReportsNothingLater) {
    loadForceProfile("iphone-8");
    hw::Fault dead;
    dead.dead = true;
    device().setFault("forceTouch", dead);
    auto screen = presentAlone(CheckType3DTouch);
    ASSERT_TRUE(screen);
    ui::Tester tester(window);
    // Presented alone, the failed screen holds its report back, so the loop has nothing to stop it
    // and runs the full twelve seconds, past the end of the countdown. The journal must still hold
    // a single line.
    EXPECT_EQ(personActs(tester, 12), std::vector<std::string>{kNotFollowed});
    runFor(1);
    ASSERT_TRUE(screen->failedMsgLabel());
    EXPECT_EQ(screen->failedMsgLabel()->text(),
              "No pressure was sensed. The screen may no longer sense how hard it is pressed.");
    EXPECT_TRUE(flow->reports.empty()) << "the failure view waits for its close";
    tester.tap(*screen->failedCloseBtn());
    runFor(1);
    ASSERT_EQ(flow->reports.size(), 1u);
    EXPECT_EQ(flow->reports[0].score, CheckScoreFailed);

    // Closed mid-test, then pressed in full: nothing is reported, on either screen.
    for (CheckType type : {CheckType3DTouch, CheckType3DTouchPro}) {
        SCOPED_TRACE(type);
        // The fault from the first half has to go: on a dead panel the full press could not pass,
        // and the absence of a report would prove nothing about the close.
        device().clearFault("forceTouch");
        flow->reports.clear();
        auto running = presentAlone(type);
        ASSERT_TRUE(running);
        runFor(1);
        running->closePressed();
        // The finger stays down at full force for twelve seconds, long enough for either ending, a
        // pass by force or a failure by the countdown, to show itself if the closed screen were
        // still running.
        const uint64_t finger = tester.touchDown(window->bounds().center(), kFull);
        runFor(12);
        tester.touchUp(finger);
        EXPECT_TRUE(flow->reports.empty());
    }
}

TEST_F(ForceTouchScreensTest, ProLevelsLightInOrderPointByPoint) {
    struct Step {
        double force;           // of the finger, as a share of the full force
        std::vector<bool> lit;  // levels reached after the next tick
        // Stays 0 while the point is unfinished. A step names a stage only when the point is
        // complete, as 2 in the smooth rise.
        int stage = 0;
    };
    struct Case {
        const char* name;
        // The distance from the centre decides, and 50 is still inside: {30, 40} gives the root of
        // 900 + 1600, which is 50, and lights the first level, while {51, 0} lights none.
        gfx::Point offset;  // from the centre point
        std::vector<Step> steps;
        bool liftAtEnd;
    };
    // The shares are picked to fall in known bands: 0.2 is below the first level, 0.4 lights the
    // first, 0.7 the second and 1.0 the third. Since levels light in order, 0.7 straight from the
    // light first touch lights nothing, then 0.4 lights the first, and only then does 0.7 light
    // the second.
    const Case cases[] = {
        {"a smooth rise",
         {0, 0},
         {{0.2, {false, false, false}},
          {0.4, {true, false, false}},
          {0.7, {true, true, false}},
          {1.0, {true, true, true}, 2}},
         false},
        // A press past a level lights nothing until it comes back into the level's band.
        {"a jump past the first level",
         {0, 0},
         {{0.7, {false, false, false}}, {0.4, {true, false, false}}, {0.7, {true, true, false}}},
         false},
        {"lifted after the second level",
         {0, 0},
         {{0.4, {true, false, false}}, {0.7, {true, true, false}}},
         true},
        {"50 points from the centre", {30, 40}, {{0.4, {true, false, false}}}, false},
        {"51 points from every centre", {51, 0}, {{0.4, {false, false, false}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadForceProfile("iphone-8");
        auto screen = open<TouchPressureProTestViewController>(CheckType3DTouchPro);
        ASSERT_TRUE(screen);
        // The loops over the other points below count to 5 by hand, so they depend on this number.
        ASSERT_EQ(screen->targetPointCount(), 5);
        ui::Tester tester(window);
        const gfx::Point centre = screen->touchPoint(0);
        const gfx::Point at{centre.x + c.offset.x, centre.y + c.offset.y};
        // The finger lands with a twentieth of the full force, below the first level. Later moves
        // keep the same place and change only the force.
        const uint64_t finger = tester.touchDown(at, 0.05 * kFull);
        for (const Step& s : c.steps) {
            tester.touchMove(finger, at, s.force * kFull);
            // Levels are taken at a tick, so each step must last long enough for one to pass
            // before the next force is set. Without the wait a step could be skipped and the order
            // broken.
            tester.wait(0.06);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(screen->touchPass(0, k), s.lit[k]) << s.force;
            EXPECT_EQ(screen->pointStage(0), s.stage);
            // The force belongs to the pressed point alone. In the 51-point case this also shows
            // that the press has not landed on a neighbour.
            for (int p = 1; p < 5; ++p) EXPECT_EQ(screen->touchForce(p), 0) << "point " << p;
        }
        // Lifting from an unfinished point clears the levels already reached, so the person must
        // climb again from the first.
        if (c.liftAtEnd) {
            tester.touchUp(finger);
            tester.wait(0.06);
            for (int k = 0; k < 3; ++k) EXPECT_FALSE(screen->touchPass(0, k)) << "cleared";
            EXPECT_EQ(screen->forceLevelLabel()->text(), "0 %");
        } else {
            // The largest force on a point not done, as a share of the full force.
            const double shown = c.steps.back().stage == 2 || c.offset.x == 51
                                     ? 0
                                     : c.steps.back().force * kFull / kFull * 100;
            EXPECT_EQ(screen->forceLevelLabel()->text(),
                      std::to_string(static_cast<int>(shown)) + " %");
            tester.touchUp(finger);
        }
        // One finished point out of five does not end the test, so even the smooth rise reports
        // nothing.
        EXPECT_TRUE(flow->reports.empty());
        screen->closePressed();
        screen->view()->removeFromSuperview();
        settle();
    }
}

TEST_F(ForceTouchScreensTest, ProPointsPressedTogetherCompleteInOneTick) {
    loadForceProfile("iphone-8");
    auto screen = open<TouchPressureProTestViewController>(CheckType3DTouchPro);
    ASSERT_TRUE(screen);
    ui::Tester tester(window);
    const gfx::Point a = screen->touchPoint(1), b = screen->touchPoint(4);
    const uint64_t first = tester.touchDown(a, 0);
    const uint64_t second = tester.touchDown(b, 0);
    // The shares climb through the bands one at a time. Leaving out 0.4 or 0.7 would keep both
    // points from completing, as a jump past a level lights nothing.
    for (double share : {0.2, 0.4, 0.7, 1.0}) {
        tester.touchMove(first, a, share * kFull);
        tester.touchMove(second, b, share * kFull);
        tester.wait(0.06);
        // Compared after every share, so neither finger's point may lag a tick behind the other.
        EXPECT_EQ(screen->pointStage(1), screen->pointStage(4)) << share;
    }
    // Needed beside the comparison above, which would also hold if neither point had moved at all.
    EXPECT_EQ(screen->pointStage(4), TouchPressureProTestViewController::kDone);
    EXPECT_EQ(screen->pointStage(0), TouchPressureProTestViewController::kClimbing);
    tester.touchUp(second);
    tester.touchUp(first);
    screen->closePressed();
    screen->view()->removeFromSuperview();
}

TEST_F(ForceTouchScreensTest, APersonCompletesEveryProPointOnlyWhereThePanelSensesPressure) {
    struct Case {
        const char* profile;
        bool deadForce;
        const char* expected;
        std::vector<std::string> journal;
    };
    // The tablet fails with no fault set, because its model senses no pressure. The phone with a
    // dead sensor must look the same to the person, hence the same journal.
    const Case cases[] = {
        {"iphone-8", false, "passed", {kPressed}},
        {"iphone-8", true, "failed", {kNotFollowed}},
        {"ipad-air-wifi", false, "failed", {kNotFollowed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.deadForce ? " without pressure sensing" : ""));
        loadForceProfile(c.profile);
        if (c.deadForce) {
            hw::Fault dead;
            dead.dead = true;
            device().setFault("forceTouch", dead);
        }
        auto screen = open<TouchPressureProTestViewController>(CheckType3DTouchPro);
        ASSERT_TRUE(screen);
        ui::Tester tester(window);
        // Thirty seconds is only an upper limit, as the loop ends at the first report. Both the
        // pass and the failure must come within it, since just 0.2 seconds follow.
        EXPECT_EQ(personActs(tester, 30), c.journal);
        runFor(0.2);
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].kind, c.expected);
        // The comparison works both ways: after a pass each of the five points must be done, and
        // after a failure not one of them may be.
        for (int p = 0; p < 5; ++p)
            EXPECT_EQ(screen->pointStage(p) == TouchPressureProTestViewController::kDone,
                      c.expected == std::string("passed"))
                << "point " << p;
        screen->view()->removeFromSuperview();
        settle();
    }
}

TEST_F(ForceTouchScreensTest, PicturesMidTestOnAPhoneAndATablet) {
    for (const char* profile : {"iphone-8", "ipad-air-wifi"}) {
        loadForceProfile(profile);
        for (CheckType type : {CheckType3DTouch, CheckType3DTouchPro}) {
            // Opened by type alone, so the screen comes back as the common base, and the casts
            // below choose the gestures and the checks that fit it.
            auto screen = open(type);
            ASSERT_TRUE(screen);
            ui::Tester tester(window);
            std::vector<uint64_t> fingers;
            if (auto basic = std::dynamic_pointer_cast<TouchPressureTestViewController>(screen)) {
                fingers.push_back(tester.touchDown(ringCentre(*basic), 0.5 * kFull));
            } else {
                auto pro = std::dynamic_pointer_cast<TouchPressureProTestViewController>(screen);
                // One point done, one at its second level, the rest untouched.
                const uint64_t done = tester.touchDown(pro->touchPoint(1), 0);
                // Each level is held for a tick in turn, since a direct press at full force would
                // leave the point unlit.
                for (double share : {0.4, 0.7, 1.0}) {
                    tester.touchMove(done, pro->touchPoint(1), share * kFull);
                    tester.wait(0.06);
                }
                // Lifted only once the point is complete. Lifted earlier, it would lose its levels
                // and the picture its finished point.
                tester.touchUp(done);
                fingers.push_back(tester.touchDown(pro->touchPoint(0), 0.4 * kFull));
                // The first level has to be taken at a tick before the force goes on to 0.75.
                // Moving at once would be a jump past it, and the second level would not light.
                tester.wait(0.06);
                tester.touchMove(fingers.back(), pro->touchPoint(0), 0.75 * kFull);
            }
            runFor(0.6);
            if (auto basic = std::dynamic_pointer_cast<TouchPressureTestViewController>(screen)) {
                // The ring to press towards lies wholly in the window, under the title.
                const gfx::Rect ring =
                    basic->view()->convertRect(basic->targetForceLayer()->path().bounds(), nullptr);
                EXPECT_TRUE(window->bounds().contains(ring));
                EXPECT_TRUE(kvtest::seenWhole(tester, *screen->titleLabel(), "the title"));
                // Both edges are converted to window coordinates first, because the ring and the
                // title are measured in different views.
                EXPECT_GE(ring.minY(), screen->titleLabel()
                                           ->convertRect(screen->titleLabel()->bounds(), nullptr)
                                           .maxY());
            } else {
                auto pro = std::dynamic_pointer_cast<TouchPressureProTestViewController>(screen);
                EXPECT_TRUE(kvtest::seenWhole(tester, *pro->layerView(), "the points"));
                EXPECT_TRUE(kvtest::seenWhole(tester, *pro->forceLevelLabel(), "the level"));
            }
            // The profile and the type's number are both in the name, so the four pictures do not
            // overwrite one another.
            EXPECT_TRUE(tester.writeScreenshot(shotPath(std::string("forcetouch_") + profile + "_" +
                                                        std::to_string(type) + ".png")));
            // The fingers stay down until the picture is written, since lifting them would clear
            // the unfinished point's levels.
            for (uint64_t f : fingers) tester.touchUp(f);
            screen->closePressed();
            screen->view()->removeFromSuperview();
            settle();
        }
    }
}

// Both screens on each size of phone that senses pressure, in every language: each text reads
// whole, and neither a text (the countdown's faint figure too) nor the hint's bubble lies over a
// circle the person must press; the figure still shows. The countdown stood behind the centre
// circle, and the hint across the two lower ones of the professional screen. As the screen comes
// in, its hint is there before the countdown's first second, and the figure stands clear of it.
TEST_F(ForceTouchScreensTest, TextsAndTheHintLeaveTheCirclesClearOnEveryModelWithPressure) {
    struct Model {
        const char* identifier;
        double width, height, scale;
        double top, bottom;  // the safe area's insets
    };
    const Model models[] = {
        {"iPhone8,1", 375, 667, 2, 20, 0},    // the 4.7-inch ones
        {"iPhone10,2", 414, 736, 3, 20, 0},   // the 5.5-inch ones
        {"iPhone10,3", 375, 812, 3, 44, 34},  // with the notch
        {"iPhone11,6", 414, 896, 3, 44, 34},  // the largest, with the notch
    };
    const auto shipped = os::parseJSON(
        *os::file::read(*os::Sandbox::shared().resourcePath("devices/iphone-8.json")));
    for (const Model& m : models) {
        // Each model starts from the shipped phone again and changes only its identifier and
        // screen, so the rest of the profile, the pressure sensing included, stays as shipped.
        os::Value profile = shipped;
        profile["modelIdentifier"] = m.identifier;
        profile["screen"]["bounds"] = {m.width, m.height};
        profile["screen"]["scale"] = m.scale;
        profile["screen"]["nativeScale"] = m.scale;
        // The bounds are in points and the native bounds in pixels: 414 by 736 at scale 3 gives
        // 1242 by 2208.
        profile["screen"]["nativeBounds"] = {m.width * m.scale, m.height * m.scale};
        profile["screen"]["safeAreaInsets"]["top"] = m.top;
        profile["screen"]["safeAreaInsets"]["bottom"] = m.bottom;
        profile["screen"]["statusBarHeight"] = m.top;
        // Called for the language and the emptied reports. The phone it loads is replaced at once
        // by the edited profile.
        loadForceProfile("iphone-8");
        device().loadProfile(profile);
        // The order carries the new size through: the device has its profile first, then the
        // screen follows the device, and only then is the window made. A window made earlier would
        // keep the previous model's size.
        ui::followDeviceScreen();
        makeWindow();
        relaunch();
        for (const char* language : kvtest::kEveryLanguage) {
            // Chosen before the screen is presented, so that its texts are made in this language.
            os::Locale::current().chooseLanguage(language);
            for (CheckType type : {CheckType3DTouch, CheckType3DTouchPro}) {
                SCOPED_TRACE(std::string(m.identifier) + " " + language + " " +
                             std::to_string(type));
                auto screen = presentAlone(type);
                ASSERT_TRUE(screen);
                // Comes before any time is run, because it requires the countdown to read 10
                // still.
                expectHintBeforeTheFirstSecond(*screen);
                runFor(0.5);  // the hint has faded in
                ui::Tester tester(window);
                // Each finding is added as a failure without leaving the loop, so one run names
                // all the texts and circles at fault on this screen.
                for (const std::string& why : kvtest::unseenTexts(tester)) ADD_FAILURE() << why;
                for (const std::string& why : kvtest::coveredRings(tester, *screen->view()))
                    ADD_FAILURE() << why;
                // Clear of the circles, the figure still shows at a size a person reads at once.
                const auto& countdown = screen->countdownLabel();
                ASSERT_TRUE(countdown);
                EXPECT_GT(countdown->textRectForBounds(countdown->bounds()).height(), 40);
                // One language and one screen are pictured per model, named by the size in points,
                // which differs for all four. The language is wrapped in a string because
                // comparing two plain character pointers would compare addresses.
                if (language == std::string("de") && type == CheckType3DTouchPro) {
                    EXPECT_TRUE(tester.writeScreenshot(
                        shotPath("forcetouch_pro_de_" + std::to_string(static_cast<int>(m.width)) +
                                 "x" + std::to_string(static_cast<int>(m.height)) + ".png")));
                }
                screen->closePressed();
                // The closed screen gets a second to go away before the next one is presented in
                // the same window.
                runFor(1);
            }
        }
    }
}

}  // namespace
