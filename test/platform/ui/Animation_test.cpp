/*
 * Checks how view and layer animations progress and finish as the main run loop is advanced.
 * Setting a property inside an animation block changes the model value immediately, while the
 * layer's presentation value moves over time and completions arrive from the run loop. The tests
 * therefore start an animation, run the loop for a chosen span and compare both sides. Times are
 * compared to within a millionth of a second, which relies on the clock advancing with the loop
 * and not with real time.
 */
#include "ui/Animation.h"

#include <memory>

#include "UITest.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "ui/View.h"
#include "ui/Window.h"

using namespace ui;

namespace {
class AnimationTest : public UITest {
  protected:
    os::RunLoop& loop() { return os::RunLoop::main(); }
    double now() { return os::Clock::shared().now(); }
};
}  // namespace

// Starts three overlapping animations and checks that completions follow the end times, not the
// order of starting. The ends are 0.1 for "fast", 0.15 + 0.1 = 0.25 for "delayed" and 0.3 for
// "slow".
TEST_F(AnimationTest, ModelValuesChangeAtOnceAndCompletionsComeInOrderOfTheirEnds) {
    auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
    std::vector<std::pair<std::string, double>> done;
    double start = now();
    auto record = [&](const char* name) {
        // Name and start are copied because this callback outlives the call that builds it; the
        // list is shared by reference.
        return [&done, name, start, this](bool finished) {
            EXPECT_TRUE(finished) << name;
            done.emplace_back(name, now() - start);
        };
    };
    struct Case {
        const char* name;
        std::shared_ptr<View> view;
        double duration, delay;
    };
    const Case cases[] = {
        {"slow", a, 0.3, 0},
        {"fast", b, 0.1, 0},
        {"delayed", c, 0.1, 0.15},
    };
    for (const auto& k : cases) {
        View::animate(
            k.duration, k.delay, AnimationOptions::None, [&] { k.view->setAlpha(0.25); },
            record(k.name));
        EXPECT_EQ(k.view->alpha(), 0.25) << k.name;  // the model is already final
    }
    // No completion may run during the calls that start the animations.
    EXPECT_TRUE(done.empty());
    loop().runUntilIdle(5);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[0].first, "fast");
    EXPECT_EQ(done[1].first, "delayed");
    EXPECT_EQ(done[2].first, "slow");
    EXPECT_NEAR(done[0].second, 0.1, 1e-6);
    EXPECT_NEAR(done[1].second, 0.25, 1e-6);
    EXPECT_NEAR(done[2].second, 0.3, 1e-6);
}

// Moves opacity from 1 to 0 and the centre from x = 5 to x = 105, linearly over one second.
TEST_F(AnimationTest, PresentationMovesWhileTheModelStaysFinal) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    View::animate(1.0, 0, AnimationOptions::CurveLinear, [&] {
        v->setAlpha(0);
        v->setCenter({105, 5});
    });
    loop().runFor(0.25);
    // A quarter of the way through, opacity is 1 - 0.25 = 0.75 and x has covered 25 of its 100
    // points.
    EXPECT_NEAR(v->layer().presentationOpacity(), 0.75, 1e-6);
    EXPECT_NEAR(v->layer().presentationPosition().x, 5 + 25, 1e-6);
    EXPECT_EQ(v->alpha(), 0);
    // Brings the total to 1.25 seconds, past the end, where the layer must have dropped the
    // finished animation.
    loop().runFor(1);
    EXPECT_EQ(v->layer().presentationOpacity(), 0);
    EXPECT_TRUE(v->layer().animationKeys().empty());
}

// Interrupts a one-second fade after 0.1 seconds in several ways. Removing or replacing the
// animation reports unfinished; changing the model without animation does not interrupt it.
TEST_F(AnimationTest, CancellingReportsUnfinishedAndOnlyOnce) {
    auto v = std::make_shared<View>();
    struct Case {
        const char* name;
        std::function<void(View&)> cancel;
        bool expectFinished;
    };
    const Case cases[] = {
        {"removed", [](View& view) { view.layer().removeAllAnimations(); }, false},
        {"replaced by a new animation of the key",
         [](View& view) { View::animate(0.2, [&] { view.setAlpha(1); }); }, false},
        {"set without animation",
         [](View& view) { View::performWithoutAnimation([&] { view.setAlpha(0.5); }); }, true},
        {"left alone", [](View&) {}, true},
    };
    for (const auto& c : cases) {
        // The view is shared by all cases, so each one starts again from full opacity; otherwise
        // the fade to 0 might have nothing to change.
        v->setAlpha(1);
        std::vector<bool> results;
        double start = now();
        // A negative start value marks that no completion has been seen yet.
        double at = -1;
        View::animate(
            1.0, [&] { v->setAlpha(0); },
            [&](bool finished) {
                results.push_back(finished);
                at = now() - start;
            });
        loop().runFor(0.1);
        c.cancel(*v);
        loop().runUntilIdle(5);
        // Running until idle goes past the planned end, so a second report at that point would
        // show up here as a size of 2.
        ASSERT_EQ(results.size(), 1u) << c.name;
        EXPECT_EQ(results[0], c.expectFinished) << c.name;
        if (!c.expectFinished) {
            EXPECT_LT(at, 0.2) << c.name;  // reported when cut short, not at the planned end
        }
    }
}

// An empty block still takes its full duration, so code that uses an animation as a timer gets its
// completion at 0.4 seconds and not at once.
TEST_F(AnimationTest, BlockWithoutChangesStillCompletesAtItsEnd) {
    double start = now(), at = -1;
    View::animate(
        0.4, [] {},
        [&](bool finished) {
            EXPECT_TRUE(finished);
            at = now() - start;
        });
    loop().runUntilIdle(5);
    EXPECT_NEAR(at, 0.4, 1e-6);
}

// In instant mode even a five-second animation ends without the clock moving, yet its completion
// still waits for the loop.
TEST_F(AnimationTest, InstantModeFinishesAtOnceOnTheRunLoop) {
    Animator::shared().setInstant(true);
    auto v = std::make_shared<View>();
    bool finished = false;
    double start = now();
    View::animate(
        5, [&] { v->setAlpha(0); }, [&](bool f) { finished = f; });
    EXPECT_FALSE(finished);  // completions never run inside the call
    EXPECT_EQ(v->layer().presentationOpacity(), 0);
    loop().runUntilIdle(1);
    EXPECT_TRUE(finished);
    EXPECT_LT(now() - start, 1e-9);

    // Explicit layer animations obey the same switch and are removed from the layer once done.
    auto shape = ShapeLayer::make();
    auto anim = BasicAnimation::make("strokeEnd", 0.0, 1.0, 3);
    bool layerDone = false;
    anim->completion = [&](bool f) { layerDone = f; };
    shape->addAnimation(anim, "grow");
    loop().runUntilIdle(1);
    EXPECT_TRUE(layerDone);
    EXPECT_TRUE(shape->animationKeys().empty());
}

// Stretches the end point of a line from (10, 0) to (10, 10) and keeps the final shape on show
// after the end.
TEST_F(AnimationTest, LayerAnimationKeptForwardsShowsItsEndValue) {
    auto shape = ShapeLayer::make();
    gfx::Path from = gfx::Path::line({0, 0}, {10, 0}), to = gfx::Path::line({0, 0}, {10, 10});
    shape->setPath(from);
    auto anim = BasicAnimation::make("path", from, to, 0.25);
    anim->timing = TimingFunction::Linear;
    // Forwards fill keeps the end value visible, and the next setting keeps the animation on the
    // layer so that it can go on supplying that value.
    anim->fillMode = FillMode::Forwards;
    anim->removedOnCompletion = false;
    shape->addAnimation(anim);
    loop().runFor(0.125);
    // Half of 0.25 seconds has passed, so the end point is at (10, 5) and the bounds are 10 by 5.
    EXPECT_EQ(std::get<gfx::Path>(shape->presentationValue("path")).bounds(), (Rect{0, 0, 10, 5}));
    loop().runUntilIdle(5);
    EXPECT_EQ(shape->path(), from);  // the model is left as it was
    EXPECT_EQ(std::get<gfx::Path>(shape->presentationValue("path")), to);
    EXPECT_EQ(shape->animationKeys().size(), 1u);
}

// Checks animations of a single part of a transform: an endless rotation by its angle, and a scale
// that drives both axes.
TEST_F(AnimationTest, SubKeysAndRepeatsOfLayerAnimations) {
    auto layer = Layer::make();
    auto spin = BasicAnimation::make("transform.rotation.z", 0.0, 2 * 3.141592653589793, 1);
    spin->timing = TimingFunction::Linear;
    spin->repeatCount = kRepeatForever;
    layer->addAnimation(spin, "spin");
    // An endless animation schedules nothing: the loop is idle at once.
    EXPECT_TRUE(loop().runUntilIdle(0.001));
    auto scale = BasicAnimation::make("transform.scale", 1.0, 2.0, 1);
    scale->timing = TimingFunction::Linear;
    auto other = Layer::make();
    other->addAnimation(scale);
    // Half a second is half a turn for the spin and a factor of 1.5 for the scale. The idle check
    // above must not have moved the clock, or the angle would miss its tolerance.
    loop().runFor(0.5);
    AffineTransform t = other->presentationTransform();
    EXPECT_NEAR(t.a, 1.5, 1e-6);
    EXPECT_NEAR(t.d, 1.5, 1e-6);
    AffineTransform r = layer->presentationTransform();
    EXPECT_NEAR(std::atan2(r.b, r.a), 3.141592653589793, 1e-6);
    // Ten further turns must not end or remove the repeating animation.
    loop().runFor(10);
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"spin"}));
}

// Samples the scale during a spring animation, since the overshoot is only visible on the way and
// is gone by the end.
TEST_F(AnimationTest, SpringOvershootsAndSettles) {
    auto v = std::make_shared<View>();
    v->setTransform(AffineTransform::identity());
    bool done = false;
    View::animateWithSpring(
        0.3, 0, 0.6, 0.5, AnimationOptions::None,
        [&] { v->setTransform(AffineTransform::scale(1.15, 1.15)); }, [&](bool) { done = true; });
    double peak = 0;
    // Thirty steps of 0.01 seconds cover the whole 0.3-second duration.
    for (int i = 0; i < 30; ++i) {
        loop().runFor(0.01);
        peak = std::max(peak, v->layer().presentationTransform().a);
    }
    EXPECT_GT(peak, 1.15);
    loop().runUntilIdle(5);
    EXPECT_TRUE(done);
    EXPECT_NEAR(v->layer().presentationTransform().a, 1.15, 1e-9);
}

// The completion belongs to the animation and not to the view, so it still arrives after the
// view's last owner here lets go.
TEST_F(AnimationTest, ViewGoneMidAnimationStillCompletes) {
    auto v = std::make_shared<View>();
    bool finished = false;
    View::animate(
        0.5, [&] { v->setAlpha(0); }, [&](bool f) { finished = f; });
    // The block above refers to this pointer by reference, which works because it has already run
    // inside the call.
    v.reset();
    loop().runUntilIdle(5);
    EXPECT_TRUE(finished);
}

// When a launch ends its windows are emptied and its run loop reset: an animation then pending
// never ends, and one whose completion holds its own view must not keep that view alive.
TEST_F(AnimationTest, AViewEmptiedFromItsWindowLetsGoOfItsPendingAnimations) {
    auto window = makeWindow();
    auto view = std::make_shared<View>(Rect{0, 0, 10, 10});
    auto child = std::make_shared<View>(Rect{0, 0, 5, 5});
    view->addSubview(child);
    window->addSubview(view);
    // Each completion owns a copy of its view's pointer, so a pending animation kept by the view
    // would keep the view alive in turn.
    for (const auto& v : {view, child})
        View::animate(
            1.0, [v] { v->setAlpha(0); }, [v](bool) { v->setHidden(true); });
    const std::weak_ptr<View> viewKept = view, childKept = child;
    // The window itself stays alive in this test, so the views can only go if this call takes them
    // out of it and their pending completions are released.
    Window::emptyAll();
    loop().reset();
    view.reset();
    child.reset();
    EXPECT_TRUE(viewKept.expired());
    EXPECT_TRUE(childKept.expired());
}
