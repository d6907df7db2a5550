// The dead-pixel and multi-touch screens: what the person marks or holds decides, and the
// display's and panel's faults reach them only through what the person sees and feels.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "ButtonScreenTest.h"
#include "PictureChecks.h"
#include "hw/Device.h"
#include "hwtests/screen/ScreenTestScreens.h"
#include "os/Clock.h"
#include "simuser/SimulatedUser.h"
#include "simuser/skills/ScreenSkills.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

namespace {

class ScreenScreensTest : public ButtonScreenTest {};

TEST_F(ScreenScreensTest, DeadPixelStagesAreJudgedByTheMarksLeftOnThem) {
    struct Case {
        const char* name;
        std::function<void(ui::Tester&, DeadPixelViewController&)> act;
        const char* expected;
        std::vector<int> counts;  // marks counted per judged stage
    };
    // The person looks at each colour and marks what looks wrong, until the screen reports; what
    // they said where they stopped, when they did.
    auto person = [this](ui::Tester& t) {
        simuser::SimulatedUser someone(t, *simuser::Vocabulary::forLanguage("en"));
        simuser::DeadPixelSkill skill;
        for (int look = 0; look < 120 && flow->reports.empty(); ++look) {
            skill.answer(someone);
            t.wait(0.5);
        }
        return someone.stuckAt() ? someone.stuckAt()->said : std::string();
    };
    // Strips of the panel that feel nothing, from top to bottom.
    auto cracks = [this](std::vector<double> lefts) {
        hw::Fault strips;
        for (const double x : lefts) strips.zones.push_back({x, 0, 14, 667});
        device().setFault("touch", strips);
    };
    // A crack on the iPhone 8 (scale 2): a line of black pixels at y = 500 points, lying in a strip
    // the panel no longer feels.
    auto crack = [this](bool deadPixels) {
        hw::Fault line;
        for (int x = 200; x < 240; ++x) line.pixels.push_back({x, 1000});
        if (deadPixels) device().setFault("display", line);
        hw::Fault strip;
        strip.zones = {{0, 480, 375, 40}};
        device().setFault("touch", strip);
    };
    const Case cases[] = {
        {"a line of dead pixels where the panel feels nothing",
         [&](ui::Tester& t, DeadPixelViewController&) {
             crack(true);
             person(t);
         },
         "failed",
         {0, 1}},
        {"the same crack with every pixel alive",
         [&](ui::Tester& t, DeadPixelViewController&) {
             crack(false);
             person(t);
         },
         "passed",
         {0, 0}},
        // Under one of the two fingers at both places tried first: further across the screen.
        {"cracks under a finger where two are put first",
         [&](ui::Tester& t, DeadPixelViewController&) {
             cracks({181, 88});
             EXPECT_EQ(person(t), "");
         },
         "passed",
         {0, 0}},
        // Under both fingers where they are put first: nothing is felt there, and the person
        // goes on elsewhere rather than wait for the countdown to end the colour.
        {"a crack under both fingers where two are put first",
         [&](ui::Tester& t, DeadPixelViewController&) {
             cracks({180, 194});
             const double began = os::Clock::shared().now();
             EXPECT_EQ(person(t), "");
             EXPECT_LT(os::Clock::shared().now() - began, 19);
         },
         "passed",
         {0, 0}},
        // The same for a person who begins watching late: with the countdown's last second
        // showing they leave the colour to it rather than leave a mark for it to judge.
        {"cracks under a finger where two are put first, looked at late",
         [&](ui::Tester& t, DeadPixelViewController&) {
             cracks({181, 88});
             t.wait(3.5);
             EXPECT_EQ(person(t), "");
         },
         "passed",
         {0, 0}},
        // Wherever across the screen they are put: each mark is taken back and the person stops
        // at the colour, which the countdowns then judge as they were left.
        {"cracks under a finger wherever two are put",
         [&](ui::Tester& t, DeadPixelViewController&) {
             cracks({181, 88, 275, 31, 312});
             EXPECT_EQ(person(t),
                       "\"the colour filling the screen\" did not go on to the next colour "
                       "wherever on it two fingers were tapped together, at 5 places across it; it "
                       "lies at x 0 to 375, y 0 to 667 on the screen (points)");
         },
         "passed",
         {0, 0}},
        // Black whatever colour is asked: the person marks the screen itself as broken.
        {"a display that shows nothing",
         [&](ui::Tester& t, DeadPixelViewController&) {
             hw::Fault dark;
             dark.dead = true;
             device().setFault("display", dark);
             person(t);
         },
         "failed",
         {0, 1}},
        // No taps: each stage is judged when its countdown ends.
        {"nobody", [](ui::Tester& t, DeadPixelViewController&) { t.wait(21); }, "passed", {0, 0}},
        {"two fingers twice",
         [](ui::Tester& t, DeadPixelViewController&) {
             t.tapWithFingers({180, 300}, 2);
             t.wait(0.5);
             t.tapWithFingers({180, 300}, 2);
         },
         "passed",
         {0, 0}},
        {"a mark taken away again",
         [](ui::Tester& t, DeadPixelViewController& s) {
             t.tapAt({100, 200});
             t.wait(0.5);
             EXPECT_EQ(s.markCount(), 1u);
             t.tapAt({120, 220});  // within 40 points of its centre
             t.wait(0.5);
             EXPECT_EQ(s.markCount(), 0u);
             t.tapWithFingers({180, 400}, 2);
             t.wait(0.5);
             t.tapWithFingers({180, 400}, 2);
         },
         "passed",
         {0, 0}},
        {"a mark on black",
         [](ui::Tester& t, DeadPixelViewController& s) {
             t.tapAt({100, 200});
             t.wait(0.5);
             t.tapWithFingers({180, 400}, 2);
             EXPECT_EQ(s.defectView()->backgroundColor(), gfx::Color(0.9, 0.9, 0.9));
         },
         "failed",
         {1}},
        {"a mark on white at its countdown",
         [](ui::Tester& t, DeadPixelViewController&) {
             t.tapWithFingers({180, 400}, 2);
             t.wait(0.5);
             t.tapAt({250, 450});
             t.wait(0.5);
             t.tapAt({100, 100});
             t.wait(11);
         },
         "failed",
         {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadProfile("iphone-8");
        flow->reports.clear();
        auto screen = open<DeadPixelViewController>(CheckTypeDeadPixel);
        ASSERT_TRUE(screen);
        EXPECT_FALSE(screen->closeBtn()->superview()) << "no close control";
        ui::Tester tester(window);
        c.act(tester, *screen);
        runFor(0.5);
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].kind, c.expected);
        EXPECT_EQ(screen->numberOfDefectArray(), c.counts);
        screen->view()->removeFromSuperview();
    }
}

// A row of dead pixels across a tablet takes longer to mark than a colour's countdown lasts: once
// the colour is judged and the screen has gone, the person stops marking rather than tapping on
// whatever the run shows next.
TEST_F(ScreenScreensTest, ThePersonStopsMarkingOnceTheScreenHasGone) {
    loadProfile("ipad-air-wifi");
    const hw::Size native = device().profile().screen.nativeBounds;
    hw::Fault row;
    for (int x = 0; x < static_cast<int>(native.width); ++x)
        row.pixels.push_back({x, static_cast<int>(native.height) / 2});
    device().setFault("display", row);
    flow->reports.clear();
    auto screen = open<DeadPixelViewController>(CheckTypeDeadPixel);
    ASSERT_TRUE(screen);
    ui::Tester tester(window);
    simuser::SimulatedUser someone(tester, *simuser::Vocabulary::forLanguage("en"));
    simuser::DeadPixelSkill skill;
    double longestLook = 0;
    for (int look = 0; look < 120 && flow->reports.empty(); ++look) {
        const double began = os::Clock::shared().now();
        skill.answer(someone);
        longestLook = std::max(longestLook, os::Clock::shared().now() - began);
        tester.wait(0.5);
    }
    ASSERT_EQ(outcome(), "failed");
    EXPECT_FALSE(screen->view()->superview());
    // Marking starts 5 s into a colour whose countdown judges it at 10 s.
    EXPECT_LT(longestLook, 6.5);
}

TEST_F(ScreenScreensTest, MultitouchPassesWhenBothCirclesAreHeldAtOnce) {
    struct Case {
        const char* name;
        const char* profile;
        bool deadZoneOnLeft;
        bool together;
        const char* expected;
    };
    const Case cases[] = {
        {"both held", "iphone-8", false, true, "passed"},
        {"one after the other", "iphone-8", false, false, "failed"},
        {"left circle not felt", "iphone-8", true, true, "failed"},
        {"tablet", "ipad-air-wifi", false, true, "passed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadProfile(c.profile);
        flow->reports.clear();
        auto screen = open<MultitouchTestViewController>(CheckTypeMultitouch);
        ASSERT_TRUE(screen);
        const gfx::Point left =
            screen->button(0)->convertPoint(screen->button(0)->bounds().center(), nullptr);
        const gfx::Point right =
            screen->button(1)->convertPoint(screen->button(1)->bounds().center(), nullptr);
        if (c.deadZoneOnLeft) {
            hw::Fault zone;
            zone.zones = {{left.x - 40, left.y - 40, 80, 80}};
            device().setFault("touch", zone);
        }
        ui::Tester tester(window);
        if (c.together) {
            const uint64_t a = tester.touchDown(left);
            const uint64_t b = tester.touchDown(right);
            tester.wait(0.2);
            tester.touchUp(b);
            tester.touchUp(a);
        } else {
            tester.tapAt(left);
            tester.wait(0.2);
            tester.tapAt(right);
        }
        runFor(c.expected == std::string("passed") ? 0.2 : 10.5);
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].kind, c.expected);
        screen->view()->removeFromSuperview();
    }
}

// A held circle shows its ring, turning once a second; a released one hides it.
TEST_F(ScreenScreensTest, AHeldCircleShowsItsRingTurningOnceASecond) {
    loadProfile("iphone-8");
    auto screen = open<MultitouchTestViewController>(CheckTypeMultitouch);
    ASSERT_TRUE(screen);
    ui::Tester tester(window);
    const auto& ring = *screen->ring(0);
    const auto turn = [&ring] {
        const auto angle = ring.layer().presentationValue("transform.rotation.z");
        const double a = std::holds_alternative<double>(angle) ? std::get<double>(angle) : 0;
        const double twoPi = 2 * 3.14159265358979323846;
        return std::fmod(std::fmod(a, twoPi) + twoPi, twoPi) / twoPi;  // share of a full turn
    };
    EXPECT_FALSE(tester.isVisible(ring));
    const uint64_t finger = tester.touchDown(
        screen->button(0)->convertPoint(screen->button(0)->bounds().center(), nullptr));
    EXPECT_TRUE(tester.isVisible(ring));
    EXPECT_FALSE(tester.isVisible(*screen->ring(1)));
    const double start = turn();
    for (const double later : {0.25, 0.25, 0.25, 0.25}) {
        const double before = turn();
        runFor(later);
        EXPECT_NEAR(std::fmod(turn() - before + 1, 1.0), 0.25, 0.02);
    }
    const double round = std::fmod(turn() - start + 1, 1.0);  // once round in a second
    EXPECT_LT(std::min(round, 1 - round), 0.02);
    tester.touchUp(finger);
    EXPECT_FALSE(tester.isVisible(ring));
    screen->closePressed();
}

// The countdown's digits stand whole above the two circles on a short phone, a tall one and a
// tablet: across the circles' band nothing but the page shows beside them (the digits behind the
// circles used to show there in slivers), and the digits stay large.
TEST_F(ScreenScreensTest, TheCountdownStandsClearAboveTheCircles) {
    for (const char* profile : {"iphone-15-pro", "iphone-8", "ipad-air-wifi"}) {
        SCOPED_TRACE(profile);
        loadProfile(profile);
        auto screen = open<MultitouchTestViewController>(CheckTypeMultitouch);
        ASSERT_TRUE(screen);
        runFor(2.1);  // "8": a digit whose strokes reach both sides and the bottom
        const auto& countdown = *screen->countdownLabel();
        ASSERT_EQ(countdown.text(), "8");
        const gfx::Rect digits =
            countdown.convertRect(countdown.textRectForBounds(countdown.bounds()), nullptr);
        const gfx::Rect left = screen->ring(0)->convertRect(screen->ring(0)->bounds(), nullptr);
        const gfx::Rect right = screen->ring(1)->convertRect(screen->ring(1)->bounds(), nullptr);
        EXPECT_LE(digits.maxY() + 8, left.minY()) << "the countdown reaches the circles";
        EXPECT_GE(countdown.font().pointSize() * countdown.fontScaleForBounds(),
                  0.2 * screen->view()->bounds().height())
            << "the digits stay large";

        // Only the page colour in the circles' band, outside the circles.
        constexpr double kScale = 1;
        const gfx::Image shot = window->snapshot(kScale);
        const gfx::Color page = shot.pixel(2, static_cast<int>(left.midY()));
        int stray = 0;
        for (double y = left.minY() - 8; y < left.maxY(); y += 1)
            for (double x = 0; x < screen->view()->bounds().width(); x += 1) {
                if (left.insetBy(-2, -2).contains({x, y}) || right.insetBy(-2, -2).contains({x, y}))
                    continue;
                const gfx::Color seen = shot.pixel(static_cast<int>(x), static_cast<int>(y));
                if (std::abs(seen.r - page.r) + std::abs(seen.g - page.g) +
                        std::abs(seen.b - page.b) >
                    0.02)
                    ++stray;
            }
        EXPECT_EQ(stray, 0) << "pixels of something else than the page beside the circles";
        if (std::string(profile) == "iphone-15-pro") {
            EXPECT_TRUE(shot.writePNG(shotPath("screen_multitouch_countdown_iphone-15-pro.png")));
        }
        screen->closePressed();
        screen->view()->removeFromSuperview();
        settle();
    }
}

TEST_F(ScreenScreensTest, ClosingTheMultitouchScreenReportsNothing) {
    loadProfile("iphone-8");
    auto screen = presentAlone(CheckTypeMultitouch);
    runFor(1);
    screen->closePressed();
    ui::Tester tester(window);
    runFor(12);
    EXPECT_TRUE(flow->reports.empty());
}

TEST_F(ScreenScreensTest, PicturesMidTestOnAPhoneAndATablet) {
    for (const char* profile : {"iphone-8-worn", "ipad-air-wifi"}) {
        loadProfile(profile);
        for (CheckType type : {CheckTypeDeadPixel, CheckTypeMultitouch}) {
            auto screen = open(type);
            ASSERT_TRUE(screen);
            ui::Tester tester(window);
            auto multitouch = std::dynamic_pointer_cast<MultitouchTestViewController>(screen);
            if (type == CheckTypeDeadPixel) {
                tester.tapAt({250, 450});
            } else {
                tester.touchDown(multitouch->button(0)->convertPoint({40, 40}, nullptr));
            }
            runFor(0.6);
            if (multitouch) {
                // Both circles, the ring of the one held, and what to do.
                EXPECT_TRUE(kvtest::seenWhole(tester, *multitouch->button(0), "the left circle"));
                EXPECT_TRUE(kvtest::seenWhole(tester, *multitouch->button(1), "the right circle"));
                EXPECT_TRUE(kvtest::seenWhole(tester, *multitouch->ring(0), "the held ring"));
                EXPECT_TRUE(kvtest::seenWhole(tester, *screen->titleLabel(), "the title"));
            } else {
                // The mark the tap left, ringing the place.
                auto dead = std::dynamic_pointer_cast<DeadPixelViewController>(screen);
                ASSERT_EQ(dead->markCount(), 1u);
                const auto& mark = dead->defectView()->subviews().back();
                EXPECT_TRUE(kvtest::seenWhole(tester, *mark, "the mark"));
                EXPECT_TRUE(mark->convertRect(mark->bounds(), nullptr).contains({250, 450}));
            }
            EXPECT_TRUE(tester.writeScreenshot(
                shotPath(std::string("screen_") + profile + "_" + std::to_string(type) + ".png")));
            screen->closePressed();
            screen->view()->removeFromSuperview();
            settle();
        }
    }
}

}  // namespace
