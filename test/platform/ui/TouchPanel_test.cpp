// The touch panel and the display as the device's faults leave them: force, dead zones, every
// finger in each event, pinch and rotation, and bad pixels in window snapshots.
#include "ui/TouchPanel.h"

#include <cmath>
#include <numbers>

#include "UITest.h"
#include "hw/Device.h"
#include "tester/Tester.h"
#include "ui/Button.h"
#include "ui/DeviceScreen.h"
#include "ui/TransformGestureRecognizers.h"

using namespace ui;

namespace {

// Records what reaches it: phase, where, how hard, and how many fingers the event lists.
class Pad : public View {
  public:
    using View::View;
    struct Seen {
        TouchPhase phase;
        Point location;
        double force, maximum;
        size_t fingers;
    };
    std::vector<Seen> seen;
    // All three phases end in `add`. Cancelled touches are not recorded, so a touch taken over by
    // a recogniser leaves no final entry here.
    void touchesBegan(const Touches& t, const Event& e) override { add(t, e); }
    void touchesMoved(const Touches& t, const Event& e) override { add(t, e); }
    void touchesEnded(const Touches& t, const Event& e) override { add(t, e); }

  private:
    void add(const Touches& ts, const Event& e) {
        // One entry per touch that changed, while `fingers` counts the touches in the whole event:
        // two fingers down and one moving give one entry with `fingers` 2.
        for (auto& t : ts)
            seen.push_back(
                {t.phase, t.locationInWindow, t.force, t.maximumPossibleForce, e.touches.size()});
    }
};

class TouchPanelTest : public UITest {
  protected:
    // Has to run before a test uses `window` or `pad`, which are null until then. The profile is
    // loaded before the window is made, so that the window is built for that device's screen. A
    // second call replaces both, and the pad fills the new window.
    void use(const char* profile) {
        followDeviceScreen();
        hw::Device::current().load(profile);
        window = makeWindow();
        pad = std::make_shared<Pad>(window->bounds());
        window->addSubview(pad);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Pad> pad;
};

// ---- force --------------------------------------------------------------------------------------

struct ForceCase {
    const char* what;
    const char* profile;
    double forceGainDb;  // the "forceTouch" fault
    double pressed;
    double reported, maximum;
};

class TouchForce : public TouchPanelTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(TouchForce, OnlyAPressureSensitivePanelReportsForce) {
    const ForceCase& c = GetParam();
    use(c.profile);
    // Zero stands for no fault, so those cases leave the device as its profile made it.
    if (c.forceGainDb != 0) {
        hw::Fault weak;
        weak.gainDb = c.forceGainDb;
        hw::Device::current().setFault("forceTouch", weak);
    }
    Tester t(window);
    // Goes down at half the pressure and reaches the full value in the move, so entry 1 is the one
    // to compare.
    uint64_t id = t.touchDown({100, 100}, c.pressed / 2);
    t.touchMove(id, {100, 110}, c.pressed);
    t.touchUp(id);
    ASSERT_EQ(pad->seen.size(), 3u) << c.what;
    EXPECT_NEAR(pad->seen[1].force, c.reported, 1e-6) << c.what;
    EXPECT_DOUBLE_EQ(pad->seen[1].maximum, c.maximum) << c.what;
    EXPECT_EQ(pad->seen[2].force, 0) << "lifted";
    // A touch the app makes itself knows the panel's maximum too.
    EXPECT_DOUBLE_EQ(Touch{}.maximumPossibleForce, c.maximum) << c.what;
}

// -6.0206 dB is a factor of 10^(-6.0206 / 20), about 0.5, so a press of 4 reads as 2; the factor
// is not exactly a half, so the force is compared within 1e-6. A press of 9 is cut to the panel's
// maximum. Panels without pressure sensing report 0 for both force and maximum.
INSTANTIATE_TEST_SUITE_P(
    Panels, TouchForce,
    ::testing::Values(ForceCase{"pressure panel", "iphone-8", 0, 3, 3, TouchPanel::kMaximumForce},
                      ForceCase{"pressed past the maximum", "iphone-8", 0, 9,
                                TouchPanel::kMaximumForce, TouchPanel::kMaximumForce},
                      ForceCase{"weak pressure sensing", "iphone-8", -6.0206, 4, 2,
                                TouchPanel::kMaximumForce},
                      ForceCase{"no pressure sensing", "iphone-15-pro", 0, 3, 0, 0},
                      ForceCase{"tablet", "ipad-air-wifi", 0, 3, 0, 0}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "weak
        // pressure sensing" becomes "weak_pressure_sensing".
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

// ---- dead zones ---------------------------------------------------------------------------------

TEST_F(TouchPanelTest, ATapInADeadZoneIsNotFelt) {
    // The healthy device is the control: the same tap must count there, or the zero on the worn
    // one would prove nothing.
    for (const char* profile : {"iphone-8", "iphone-8-worn"}) {
        use(profile);
        const bool worn = std::string(profile) == "iphone-8-worn";
        // Covers x 10-70 and y 597-657, wholly within the dead zone of x 0-80 and y 587-667, so
        // the worn panel misses the tap wherever on the button it lands.
        auto button = std::make_shared<Button>(Rect{10, 597, 60, 60});  // the worn dead corner
        int taps = 0;
        button->addAction([&](Control&, const Event*) { ++taps; }, ControlEvent::TouchUpInside);
        window->addSubview(button);
        Tester t(window);
        t.tap(*button);
        EXPECT_EQ(taps, worn ? 0 : 1) << profile;
        pad->seen.clear();
        t.tapAt({200, 300});  // elsewhere the panel works
        // A tap makes two entries, down and up.
        EXPECT_EQ(pad->seen.size(), 2u) << profile;
    }
}

TEST_F(TouchPanelTest, AStrokeIsFeltFromWhereItLeavesADeadZone) {
    use("iphone-8-worn");  // dead zone: x 0-80, y 587-667
    Tester t(window);
    t.drawStroke({{40, 620}, {60, 600}, {100, 560}, {140, 520}, {60, 620}, {150, 500}});
    // The first two points are in the zone and give nothing. (100, 560) begins the touch, (140,
    // 520) moves it, (60, 620) is back in the zone and lost, (150, 500) moves it again, and the
    // lift makes the fourth entry.
    ASSERT_EQ(pad->seen.size(), 4u);
    EXPECT_EQ(pad->seen[0].phase, TouchPhase::Began);
    EXPECT_EQ(pad->seen[0].location, (Point{100, 560})) << "down where it was first felt";
    EXPECT_EQ(pad->seen[1].location, (Point{140, 520}));
    EXPECT_EQ(pad->seen[2].location, (Point{150, 500})) << "the move inside the zone was lost";
    EXPECT_EQ(pad->seen[3].phase, TouchPhase::Ended);
    EXPECT_EQ(pad->seen[3].location, (Point{150, 500}));
    pad->seen.clear();
    t.drawStroke({{10, 600}, {70, 650}});  // never leaves the zone
    EXPECT_TRUE(pad->seen.empty());
    // No touch was begun, so none may be left hanging in the window.
    EXPECT_EQ(window->activeTouchCount(), 0u);
}

TEST_F(TouchPanelTest, ADeadPanelFeelsNothing) {
    use("iphone-8");
    hw::Fault dead;
    dead.dead = true;
    hw::Device::current().setFault("touch", dead);
    Tester t(window);
    t.tapAt({200, 300});
    t.drawStroke({{100, 100}, {200, 200}});
    EXPECT_TRUE(pad->seen.empty());
}

TEST_F(TouchPanelTest, EachEventListsEveryFingerDown) {
    use("iphone-8");
    Tester t(window);
    uint64_t a = t.touchDown({100, 100});
    uint64_t b = t.touchDown({200, 100});
    t.touchMove(b, {210, 110});
    t.touchUp(a);
    t.touchUp(b);
    // Each of the five calls changes one finger, so each adds one entry; a resting finger shows
    // only in the count.
    ASSERT_EQ(pad->seen.size(), 5u);
    EXPECT_EQ(pad->seen[0].fingers, 1u);
    EXPECT_EQ(pad->seen[1].fingers, 2u) << "the first finger is still down";
    EXPECT_EQ(pad->seen[2].fingers, 2u);
    EXPECT_EQ(pad->seen[2].location, (Point{210, 110})) << "only the finger that moved";
    EXPECT_EQ(pad->seen[3].fingers, 2u) << "the lifting finger and the one still down";
    EXPECT_EQ(pad->seen[4].fingers, 1u);
}

// ---- pinch and rotation -------------------------------------------------------------------------

struct TransformCase {
    const char* what;
    bool pinch;
    double from, to;  // pinch: distances; rotation: radius, radians
    // The last scale, which is the end distance over the start distance, or the angle turned,
    // positive for clockwise. Not looked at when `recognised` is false.
    double expected;
    bool recognised;
};

class TransformGestures : public TouchPanelTest,
                          public ::testing::WithParamInterface<TransformCase> {};

TEST_P(TransformGestures, MeasureTheTwoFingers) {
    const TransformCase& c = GetParam();
    use("iphone-8");
    std::vector<GestureRecognizer::State> states;
    // NaN is near no number, so the check below fails if the action never runs.
    double last = std::nan("");
    std::shared_ptr<GestureRecognizer> recognizer;
    if (c.pinch) {
        recognizer = std::make_shared<PinchGestureRecognizer>([&](GestureRecognizer& g) {
            states.push_back(g.state());
            last = static_cast<PinchGestureRecognizer&>(g).scale();
        });
    } else {
        recognizer = std::make_shared<RotationGestureRecognizer>([&](GestureRecognizer& g) {
            states.push_back(g.state());
            last = static_cast<RotationGestureRecognizer&>(g).rotation();
        });
    }
    pad->addGestureRecognizer(recognizer);
    Tester t(window);
    if (c.pinch)
        t.pinch({187, 300}, c.from, c.to);
    else
        t.rotate({187, 300}, c.from, c.to);
    if (!c.recognised) {
        EXPECT_TRUE(states.empty()) << c.what;
        return;
    }
    ASSERT_GE(states.size(), 2u) << c.what;
    EXPECT_EQ(states.front(), GestureRecognizer::State::Began);
    EXPECT_EQ(states.back(), GestureRecognizer::State::Ended);
    EXPECT_NEAR(last, c.expected, 1e-9) << c.what;
    for (const auto& seen : pad->seen)
        EXPECT_NE(seen.phase, TouchPhase::Ended) << "the recogniser took the touches";
}

// Spreading from 100 to 250 gives 250 / 100 = 2.5, and closing from 200 to 50 gives 0.25. The
// refused cases are small movements: 5 points of distance, and 0.03 radians at radius 80, an arc
// of 2.4 points.
INSTANTIATE_TEST_SUITE_P(
    Gestures, TransformGestures,
    ::testing::Values(TransformCase{"spread", true, 100, 250, 2.5, true},
                      TransformCase{"pinch", true, 200, 50, 0.25, true},
                      TransformCase{"too little", true, 100, 105, 0, false},
                      TransformCase{"clockwise", false, 80, std::numbers::pi / 2,
                                    std::numbers::pi / 2, true},
                      TransformCase{"anticlockwise", false, 80, -0.5, -0.5, true},
                      TransformCase{"a tremble", false, 80, 0.03, 0, false}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

TEST_F(TouchPanelTest, OneFingerNeverPinches) {
    use("iphone-8");
    int actions = 0;
    auto pinch = std::make_shared<PinchGestureRecognizer>([&](GestureRecognizer&) { ++actions; });
    pad->addGestureRecognizer(pinch);
    Tester t(window);
    // A long way, about 360 points, so it is the missing second finger and not a lack of movement
    // that keeps the recogniser quiet.
    t.drag({100, 100}, {300, 400});
    EXPECT_EQ(actions, 0);
    EXPECT_DOUBLE_EQ(pinch->scale(), 1);
}

// ---- the display's bad pixels -------------------------------------------------------------------

TEST_F(TouchPanelTest, SnapshotsShowTheDisplaysBadPixels) {
    for (const char* profile : {"iphone-8", "iphone-8-worn"}) {
        use(profile);
        const bool worn = std::string(profile) == "iphone-8-worn";
        // The pad sets no background of its own, so the window's white is what a good pixel shows.
        Image shot = Tester(window).screenshot();
        ASSERT_EQ(shot.pixelWidth(), 750);
        // The worn display: black at (200, 400) and (201, 400), stuck red at (500, 900).
        EXPECT_EQ(shot.pixel(200, 400), worn ? gfx::Color::black() : gfx::Color::white())
            << profile;
        EXPECT_EQ(shot.pixel(201, 400), worn ? gfx::Color::black() : gfx::Color::white())
            << profile;
        EXPECT_EQ(shot.pixel(500, 900), worn ? gfx::Color(1, 0, 0) : gfx::Color::white())
            << profile;
        EXPECT_EQ(shot.pixel(202, 400), gfx::Color::white()) << "its neighbour is fine";
        EXPECT_EQ(shot.pixel(200, 401), gfx::Color::white());
        // At half the scale the two black pixels darken the top half of one pixel.
        Image half = Tester(window).screenshot(1);
        // This pixel covers x 200-201 and y 400-401 of the full picture: two black and two white
        // average (0 + 0 + 1 + 1) / 4 = 0.5. The next one covers x 202-203 and stays white.
        EXPECT_NEAR(half.pixel(100, 200).r, worn ? 0.5 : 1.0, 0.1) << profile;
        EXPECT_EQ(half.pixel(101, 200), gfx::Color::white());
    }
}

TEST_F(TouchPanelTest, ADeadDisplayShowsBlack) {
    use("iphone-8");
    hw::Fault dead;
    dead.dead = true;
    hw::Device::current().setFault("display", dead);
    Image shot = Tester(window).screenshot();
    // The middle of the 750-pixel-wide picture, where the window would otherwise be white.
    EXPECT_EQ(shot.pixel(375, 667), gfx::Color::black());
    EXPECT_EQ(shot.pixel(10, 10), gfx::Color::black()) << "the status bar too";
}

}  // namespace
