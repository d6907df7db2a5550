/*
 * Drives gesture recognisers with touches made by a Tester and checks when they fire, in which
 * states and with what values. The fixture puts a view named pad at (20, 100) in a window;
 * recognisers are attached to it or to a view inside it, while the touch points are given in
 * window coordinates. Actions write into locals of the test, so the tests that loop over cases
 * remove each recogniser before the next pass. Small helper classes record raw touches, recognise
 * a stroke of their own and answer the delegate's questions.
 */
#include <cmath>

#include "ControllerTest.h"
#include "hw/Device.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"

using namespace ui;

namespace {
using State = GestureRecognizer::State;

class GesturesTest : public ControllerTest {
  public:
    void SetUp() override {
        ControllerTest::SetUp();
        // Must follow the base SetUp, which has just made animations instant; these tests run with
        // them at normal speed.
        ui::Animator::shared().setInstant(false);
        window = makeWindow();
        pad = std::make_shared<View>(Rect{20, 100, 350, 600});
        window->addSubview(pad);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<View> pad;
};

// Records its touches with where they were and how hard.
class TouchPad : public View {
  public:
    using View::View;
    // One touch in one phase. The location is in the pad's own coordinates, and the identifier
    // ties together the entries of one finger.
    struct Seen {
        std::string phase;
        Point location;
        double force, maximumForce;
        uint64_t id;
    };
    std::vector<Seen> seen;
    void touchesBegan(const Touches& t, const Event&) override { add("began", t); }
    void touchesMoved(const Touches& t, const Event&) override { add("moved", t); }
    void touchesEnded(const Touches& t, const Event&) override { add("ended", t); }
    void touchesCancelled(const Touches& t, const Event&) override { add("cancelled", t); }

  private:
    // Adds an entry for each touch in the set, so one event with two fingers leaves two entries.
    void add(const char* phase, const Touches& ts) {
        for (auto& t : ts)
            seen.push_back(
                {phase, t.location(this), t.force, t.maximumPossibleForce, t.identifier});
    }
};

// Recognises a tick: a stroke that goes down and then up again.
class TickRecognizer : public GestureRecognizer {
  public:
    // Setting both points here starts every stroke afresh, with nothing left over from the one
    // before.
    void touchesBegan(const Touches& t, const Event&) override {
        start_ = lowest_ = t.front().locationInWindow;
    }
    void touchesMoved(const Touches& t, const Event&) override {
        Point p = t.front().locationInWindow;
        // y grows downwards, so the lowest point of the stroke is the one with the greatest y.
        if (p.y > lowest_.y) lowest_ = p;
        // Going left of the start rules out a tick at once, without waiting for the finger to
        // lift.
        if (p.x < start_.x) setState(State::Failed);
    }
    void touchesEnded(const Touches& t, const Event&) override {
        Point end = t.front().locationInWindow;
        // The stroke must fall by more than 20, rise again by more than 40 and finish to the right
        // of its lowest point. A state is set either way, so no stroke is left undecided.
        bool tick = lowest_.y - start_.y > 20 && lowest_.y - end.y > 40 && end.x > lowest_.x;
        setState(tick ? State::Ended : State::Failed);
    }

  private:
    Point start_, lowest_;
};

// Answers for the recogniser it is set on. With its default values it lets every touch through and
// allows nothing to run alongside.
class Gate : public GestureRecognizerDelegate {
  public:
    bool simultaneous = false;
    // Any negative value turns the limit off. A touch exactly on the limit is let through.
    double ignoreAboveY = -1;  // window y
    bool gestureRecognizer_shouldReceiveTouch(GestureRecognizer&, const Touch& t) override {
        return ignoreAboveY < 0 || t.locationInWindow.y >= ignoreAboveY;
    }
    bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
        GestureRecognizer&, GestureRecognizer&) override {
        return simultaneous;
    }
};
}  // namespace

TEST_F(GesturesTest, TapRecognizerCountsTapsAndFingers) {
    struct Case {
        int tapsRequired, touchesRequired;
        int fingers, taps;
        double pause;  // seconds between taps
        bool recognised;
    };
    // The pauses bracket the time allowed between taps: 0.2 s still makes a double tap and 0.5 s
    // does not. The finger count must match exactly, so two fingers fail a one-finger tap just as
    // one finger fails a two-finger tap.
    for (const Case& c :
         {Case{1, 1, 1, 1, 0, true}, Case{2, 1, 1, 1, 0, false}, Case{2, 1, 1, 2, 0, true},
          Case{2, 1, 1, 2, 0.2, true}, Case{2, 1, 1, 2, 0.5, false}, Case{1, 2, 1, 1, 0, false},
          Case{1, 2, 2, 1, 0, true}, Case{1, 1, 2, 1, 0, false}, Case{3, 2, 2, 3, 0.1, true}}) {
        int fired = 0;
        auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
            EXPECT_EQ(g.state(), State::Ended);
            ++fired;
        });
        tap->setNumberOfTapsRequired(c.tapsRequired);
        tap->setNumberOfTouchesRequired(c.touchesRequired);
        pad->addGestureRecognizer(tap);
        Tester t(window);
        for (int i = 0; i < c.taps; ++i) {
            // The pause goes between taps only, so a case with one tap never waits here.
            if (i > 0) t.wait(c.pause);
            t.tapWithFingers({100, 300}, c.fingers, 1);
        }
        // A recogniser still hoping for another tap needs time to give up. After this wait the
        // count is final and the state is back to Possible.
        t.wait(1);
        EXPECT_EQ(fired, c.recognised ? 1 : 0)
            << c.tapsRequired << " taps / " << c.touchesRequired << " touches required, "
            << c.fingers << " fingers " << c.taps << " taps " << c.pause << " s apart";
        EXPECT_EQ(tap->state(), State::Possible);  // ready for the next gesture
        pad->removeGestureRecognizer(tap.get());
    }
}

TEST_F(GesturesTest, ATapThatMovesIsNoTapAndARecognisedTapCancelsTheButton) {
    int fired = 0, pressed = 0;
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++fired; });
    pad->addGestureRecognizer(tap);
    auto button = std::make_shared<Button>(Rect{10, 10, 100, 44});
    button->setTitle("Press");
    button->addAction([&](Control&, const Event*) { ++pressed; }, ControlEvent::TouchUpInside);
    pad->addSubview(button);
    Tester t(window);
    // Moves 40 points, too far for a tap, and stays clear of the button, which covers y = 110 to
    // 154 in the window.
    t.drag({100, 300}, {140, 300}, 0.2, 4);
    EXPECT_EQ(fired, 0);
    t.tap("Press");
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(pressed, 0);  // the recogniser took the touch
    // With this off the recogniser still fires, but the button keeps the touch too and reports its
    // press, so both counts go up.
    tap->setCancelsTouchesInView(false);
    t.tap("Press");
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(pressed, 1);
}

TEST_F(GesturesTest, PanReportsTranslationAndVelocity) {
    struct Case {
        Point from, to;
        double seconds;
        double viewScale;
    };
    for (const Case& c :
         {Case{{100, 300}, {300, 300}, 0.5, 1}, Case{{200, 500}, {200, 200}, 1.0, 1},
          Case{{100, 300}, {160, 380}, 0.25, 1}, Case{{100, 300}, {300, 300}, 0.5, 2}}) {
        // With the view at twice its size, the same finger movement covers half as many of its own
        // points: 200 in the window become 100 in pad, and the speed 400 becomes 200.
        pad->setTransform(AffineTransform::scale(c.viewScale, c.viewScale));
        std::vector<State> states;
        Point translation, velocity;
        auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
            auto& p = static_cast<PanGestureRecognizer&>(g);
            states.push_back(g.state());
            // Overwritten on each call, so after the drag these hold the values of the last one,
            // made in the Ended state.
            translation = p.translationInView(pad.get());
            velocity = p.velocityInView(pad.get());
        });
        pad->addGestureRecognizer(pan);
        Tester t(window);
        t.drag(c.from, c.to, c.seconds, 10);
        Point expected = (c.to - c.from) * (1 / c.viewScale);
        EXPECT_NEAR(translation.x, expected.x, 1e-6);
        EXPECT_NEAR(translation.y, expected.y, 1e-6);
        // The drag moves evenly, so the speed is simply distance over time, as in 200 / 0.5 = 400
        // for the first case.
        EXPECT_NEAR(velocity.x, expected.x / c.seconds, 0.01);
        EXPECT_NEAR(velocity.y, expected.y / c.seconds, 0.01);
        // Three states are the least that Began, Changed and Ended need, and the checks below
        // index the list.
        ASSERT_GE(states.size(), 3u);
        EXPECT_EQ(states.front(), State::Began);
        EXPECT_EQ(states[1], State::Changed);
        EXPECT_EQ(states.back(), State::Ended);
        EXPECT_EQ(pan->state(), State::Possible);
        pad->removeGestureRecognizer(pan.get());
        pad->setTransform(AffineTransform::identity());
    }
}

TEST_F(GesturesTest, PanBelowItsThresholdFailsAndItsTranslationCanBeReset) {
    int actions = 0;
    bool reset = false;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        auto& p = static_cast<PanGestureRecognizer&>(g);
        ++actions;
        // Resets on the first change only; doing it every time would hide the 5 points counted
        // later.
        if (g.state() == State::Changed && !reset) {
            p.setTranslation({}, nullptr);
            reset = true;
        }
    });
    pad->addGestureRecognizer(pan);
    Tester t(window);
    // Five points stay below the distance a pan needs to begin, so the action is not called even
    // once.
    t.drag({100, 300}, {105, 300}, 0.2, 4);
    EXPECT_EQ(actions, 0);

    uint64_t id = t.touchDown({100, 300});
    t.wait(0.1);
    t.touchMove(id, {130, 300});  // begins
    t.wait(0.1);
    t.touchMove(id, {150, 300});  // changes, and starts counting afresh
    // The action ran inside touchMove and has already set the translation to zero, although the
    // finger is 50 points from where it came down.
    EXPECT_EQ(pan->translationInView(nullptr), (Point{0, 0}));
    t.wait(0.1);
    t.touchMove(id, {155, 300});
    // Counted from the reset at x = 150: 155 - 150 = 5, and not 55 from the first touch.
    EXPECT_EQ(pan->translationInView(nullptr), (Point{5, 0}));
    // A finger that rests has no speed when it lifts.
    t.wait(0.5);
    EXPECT_EQ(pan->velocityInView(nullptr), (Point{0, 0}));
    t.touchUp(id);
}

TEST_F(GesturesTest, SwipeRecognisesItsDirectionsOnly) {
    using D = Tester::Direction;
    struct Case {
        uint32_t accepted;
        D direction;
        double distance, seconds;
        bool recognised;
    };
    // The accepted directions are bits and can be combined, as in Left | Right. The last two cases
    // go the right way but fail on distance, 30 points, and on speed, 200 points in 3 s.
    for (const Case& c : {Case{SwipeGestureRecognizer::Right, D::Right, 200, 0.15, true},
                          Case{SwipeGestureRecognizer::Right, D::Left, 200, 0.15, false},
                          Case{SwipeGestureRecognizer::Left | SwipeGestureRecognizer::Right,
                               D::Left, 200, 0.15, true},
                          Case{SwipeGestureRecognizer::Up, D::Up, 200, 0.15, true},
                          Case{SwipeGestureRecognizer::Down, D::Down, 120, 0.15, true},
                          Case{SwipeGestureRecognizer::Down, D::Up, 200, 0.15, false},
                          Case{SwipeGestureRecognizer::Right, D::Right, 30, 0.15, false},
                          Case{SwipeGestureRecognizer::Right, D::Right, 200, 3.0, false}}) {
        int fired = 0;
        auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { ++fired; });
        swipe->setDirection(c.accepted);
        pad->addGestureRecognizer(swipe);
        Tester t(window);
        // Starts at the centre of pad: 20 + 350 / 2 = 195 and 100 + 600 / 2 = 400.
        t.swipe(Point{195, 400}, c.direction, c.distance, c.seconds);
        EXPECT_EQ(fired, c.recognised ? 1 : 0)
            << int(c.direction) << " " << c.distance << " in " << c.seconds;
        pad->removeGestureRecognizer(swipe.get());
    }
}

TEST_F(GesturesTest, LongPressBeginsAfterItsDuration) {
    std::vector<State> states;
    auto press = std::make_shared<LongPressGestureRecognizer>(
        [&](GestureRecognizer& g) { states.push_back(g.state()); });
    press->setMinimumPressDuration(0.5);
    pad->addGestureRecognizer(press);
    Tester t(window);
    // Lifting after 0.3 s, before the 0.5 s are over, must not call the action at all, not even
    // with a failed state.
    t.pressAndHold(*pad, 0.3);
    EXPECT_TRUE(states.empty());
    t.pressAndHold(*pad, 0.8);
    // It begins while the finger is still down and ends when it lifts. The finger does not move,
    // so there is no Changed between them.
    EXPECT_EQ(states, (std::vector<State>{State::Began, State::Ended}));
}

TEST_F(GesturesTest, DelegateChoosesTouchesAndSimultaneity) {
    // Covers pad completely, so a touch that lands on it concerns the recognisers of both views.
    auto inner = std::make_shared<View>(Rect{0, 0, 350, 600});
    pad->addSubview(inner);
    int innerPans = 0, outerPans = 0;
    auto innerPan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == State::Began) ++innerPans;
    });
    auto outerPan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == State::Began) ++outerPans;
    });
    inner->addGestureRecognizer(innerPan);
    pad->addGestureRecognizer(outerPan);
    Tester t(window);
    t.drag({100, 300}, {200, 300});
    EXPECT_EQ(innerPans, 1);
    EXPECT_EQ(outerPans, 0);  // the inner one won

    auto gate = std::make_shared<Gate>();
    gate->simultaneous = true;
    // Only the outer recogniser has a delegate at this point, so a yes from one of the two is
    // enough for both to run.
    outerPan->setDelegate(gate);
    t.drag({100, 300}, {200, 300});
    EXPECT_EQ(innerPans, 2);
    EXPECT_EQ(outerPans, 1);

    // The inner one refuses touches in the upper part: the outer one gets those alone.
    auto innerGate = std::make_shared<Gate>();
    innerGate->ignoreAboveY = 400;
    innerPan->setDelegate(innerGate);
    // The drag starts at y = 300, above the limit of 400, so the inner count stays at 2 while the
    // outer one goes on to 2.
    t.drag({100, 300}, {200, 300});
    EXPECT_EQ(innerPans, 2);
    EXPECT_EQ(outerPans, 2);
}

TEST_F(GesturesTest, CustomRecogniserFollowsAStroke) {
    int ticks = 0;
    auto tick = std::make_shared<TickRecognizer>();
    // Counts every call without looking at the state, so the checks below also show that a failed
    // stroke calls no action.
    tick->addAction([&](GestureRecognizer&) { ++ticks; });
    pad->addGestureRecognizer(tick);
    Tester t(window);
    // Falls from 300 to 350, which is 50 and more than 20, then rises to 250, which is 100 and
    // more than 40, and ends at x = 220, right of the lowest point at 140.
    t.drawStroke({{100, 300}, {120, 330}, {140, 350}, {180, 300}, {220, 250}});
    EXPECT_EQ(ticks, 1);
    t.drawStroke({{220, 300}, {200, 330}, {180, 350}, {140, 300}});  // backwards
    EXPECT_EQ(ticks, 1);
    t.drawStroke({{100, 300}, {150, 300}, {200, 300}});  // flat
    EXPECT_EQ(ticks, 1);
}

TEST_F(GesturesTest, RawTouchesCarryLocationAndForce) {
    // Loaded before any touch is made, as the forces checked below depend on the panel.
    hw::Device::current().load("iphone-8");  // a panel that feels pressure
    auto touchPad = std::make_shared<TouchPad>(Rect{0, 0, 350, 600});
    pad->addSubview(touchPad);
    Tester t(window);
    uint64_t id = t.touchDown({50, 150}, 1.5);
    t.touchMove(id, {60, 170}, 4.0);
    t.touchUp(id);
    ASSERT_EQ(touchPad->seen.size(), 3u);
    EXPECT_EQ(touchPad->seen[0].phase, "began");
    // pad stands at (20, 100) and touchPad at its origin, so (50, 150) in the window is (30, 50)
    // here.
    EXPECT_EQ(touchPad->seen[0].location, (Point{30, 50}));  // in the pad's coordinates
    EXPECT_EQ(touchPad->seen[0].force, 1.5);
    EXPECT_GT(touchPad->seen[0].maximumForce, 4.0);
    EXPECT_EQ(touchPad->seen[1].location, (Point{40, 70}));
    EXPECT_EQ(touchPad->seen[1].force, 4.0);
    EXPECT_EQ(touchPad->seen[2].phase, "ended");

    // Two fingers: each touch has its own identity.
    touchPad->seen.clear();
    t.multiDrag({{50, 150}, {150, 150}}, {{50, 250}, {150, 250}}, 0.2, 2);
    std::set<uint64_t> ids;
    int began = 0;
    for (auto& s : touchPad->seen) {
        ids.insert(s.id);
        began += s.phase == "began";
    }
    // The moves and lifts are in the list as well, so finding just two identifiers shows that each
    // finger keeps its own from start to end.
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(began, 2);
    EXPECT_EQ(window->activeTouchCount(), 0u);
}

TEST_F(GesturesTest, TwoFingerPanFollowsTheCentroid) {
    Point translation;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        translation = static_cast<PanGestureRecognizer&>(g).translationInView(nullptr);
    });
    pan->setMinimumNumberOfTouches(2);
    pad->addGestureRecognizer(pan);
    Tester t(window);
    t.drag({100, 300}, {200, 300});  // one finger is not enough
    // The action never ran, so the translation still has its initial value.
    EXPECT_EQ(translation, (Point{0, 0}));
    t.multiDrag({{100, 300}, {200, 300}}, {{100, 420}, {200, 420}}, 0.3, 6);
    // The centre between the fingers goes from (150, 300) to (150, 420). Adding up the fingers'
    // movements would give 240 instead.
    EXPECT_EQ(translation, (Point{0, 120}));
}
