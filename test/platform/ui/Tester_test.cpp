/*
 * Checks that the Tester sees and touches a window as a person would: it finds what is drawn and
 * uncovered, and its taps go through hit testing to whichever view is on top. The earlier tests
 * share one fixed screen from the fixture, while the later ones build a Scene and put its button
 * in many situations. Presentations, pushes and fades move on only as the run loop runs, so a case
 * that stops short of running it catches a transition part way. A Glance lets several questions
 * share one look at the window until something the Tester can notice has changed it.
 */
#include "tester/Tester.h"

#include <functional>
#include <memory>

#include "UITest.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "ui/AlertController.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"

using namespace ui;

namespace {
// One window with a view for each situation the tests ask about: plain labels, a button with a
// tag, a hidden label, and a label that lies wholly outside its clipping parent. Tests change
// these views in place, and each test gets its own set from SetUp.
class TesterTest : public UITest {
  protected:
    void SetUp() override {
        window = makeWindow();
        title = std::make_shared<Label>(Rect{20, 100, 200, 30});
        title->setText("Battery");
        right = std::make_shared<Label>(Rect{250, 101, 100, 30});
        right->setText("98%");
        button = std::make_shared<Button>(Rect{20, 300, 150, 44});
        button->setTitle("Start");
        button->setTag(7);
        hidden = std::make_shared<Label>(Rect{20, 400, 200, 30});
        hidden->setText("Secret");
        hidden->setHidden(true);
        clipped = std::make_shared<View>(Rect{0, 500, 50, 50});
        clipped->setClipsToBounds(true);
        auto away = std::make_shared<Label>(Rect{100, 0, 100, 30});  // outside its clipping parent
        away->setText("Clipped away");
        clipped->addSubview(away);
        for (auto& v : std::vector<std::shared_ptr<View>>{title, right, button, hidden, clipped})
            window->addSubview(v);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Label> title, right, hidden;
    std::shared_ptr<Button> button;
    std::shared_ptr<View> clipped;
};
}  // namespace

TEST_F(TesterTest, FindsOnlyWhatAPersonCouldSee) {
    Tester t(window);
    struct Case {
        const char* text;
        bool exact;
        bool found;
    };
    // "Secret" and "Clipped away" match their labels' text in full, so only their not being
    // visible can keep them from being found.
    for (const Case& c : {Case{"Battery", true, true}, Case{"Batt", true, false},
                          Case{"Batt", false, true}, Case{"Start", true, true},
                          Case{"Secret", true, false}, Case{"Clipped away", true, false}}) {
        EXPECT_EQ(t.findByText(c.text, c.exact) != nullptr, c.found) << c.text;
    }
    EXPECT_EQ(t.findByTag(7), button);
    EXPECT_EQ(t.find<Button>(), button);
    // Of the five labels in the window the hidden one and the clipped one are left out.
    EXPECT_EQ(t.findAll<Label>().size(), 3u);  // title, right and the button's title label
    EXPECT_EQ(t.find<Label>([](const Label& l) { return l.text() == "98%"; }), right);
}

TEST_F(TesterTest, ReadsTheScreenInReadingOrder) {
    Tester t(window);
    // "Start" comes twice because the button and the title label inside it both carry the text.
    // Views are read from the top down, so the button at y 300 follows the labels near y 100.
    EXPECT_EQ(t.visibleTexts(), (std::vector<std::string>{"Battery", "98%", "Start", "Start"}));
    right->setAlpha(0);
    EXPECT_EQ(t.screenText(), "Battery\nStart\nStart");
}

TEST_F(TesterTest, TapsAndHoldsThroughHitTesting) {
    Tester t(window);
    int taps = 0;
    double downAt = 0, upAt = 0;
    button->addAction([&](Control&, const Event*) { ++taps; }, ControlEvent::TouchUpInside);
    button->addAction([&](Control&, const Event* e) { downAt = e->timestamp; },
                      ControlEvent::TouchDown);
    button->addAction([&](Control&, const Event* e) { upAt = e->timestamp; },
                      ControlEvent::TouchUpInside);
    // The text may be matched on the title label, but what comes back is the view that took the
    // touch.
    EXPECT_EQ(t.tap("Start"), button);  // the label inside does not take touches
    EXPECT_EQ(taps, 1);
    // With no match there is nothing to aim at: the answer is null and no touch is sent.
    EXPECT_EQ(t.tap("Nothing like this"), nullptr);
    EXPECT_EQ(taps, 1);
    // The hold is measured by the events' own timestamps, from touch down to touch up. Letting go
    // inside the button still counts as a tap, hence the 2.
    t.pressAndHold(*button, 1.5);
    EXPECT_EQ(taps, 2);
    EXPECT_NEAR(upAt - downAt, 1.5, 1e-6);

    // A view on top gets the tap instead.
    auto cover = std::make_shared<View>(Rect{0, 290, 390, 60});
    window->addSubview(cover);
    // The cover has no background, so the button still shows and can be aimed at. It spans y 290
    // to 350 and lies on top, so it takes the touch, and the count stays at 2.
    EXPECT_EQ(t.tap(*button), cover);
    EXPECT_EQ(taps, 2);
}

TEST_F(TesterTest, AGlanceSeesWhatTheAppChangesThroughTheLoopOrATap) {
    Tester t(window);
    button->addAction([&](Control&, const Event*) { title->setText("Tapped"); },
                      ControlEvent::TouchUpInside);
    // From here to the end of the test the Tester answers from one look, taken anew only after a
    // change it knows of.
    const Tester::Glance glance(t);
    EXPECT_TRUE(t.isShowing("Battery"));
    // Work the loop runs, a tap the Tester makes and a step of the clock each make a new look.
    os::RunLoop::main().post([&] { right->setText("97%"); });
    // The posted work has not run yet, so the label still reads "98%".
    EXPECT_FALSE(t.isShowing("97%"));
    t.settle();
    EXPECT_TRUE(t.isShowing("97%"));
    EXPECT_FALSE(t.isShowing("98%"));
    t.tap("Start");
    EXPECT_TRUE(t.isShowing("Tapped"));
    EXPECT_FALSE(t.isShowing("Battery"));
    right->setHidden(true);  // behind the Tester's back: the glance keeps its look
    EXPECT_TRUE(t.isShowing("97%"));
    // A step of the clock drops the old look, and the next one finds the label hidden.
    t.wait(0.1);
    EXPECT_FALSE(t.isShowing("97%"));
}

TEST_F(TesterTest, WithoutAGlanceEveryQuestionLooksAgain) {
    Tester t(window);
    EXPECT_TRUE(t.isShowing("Battery"));
    title->setText("Charging");
    EXPECT_TRUE(t.isShowing("Charging"));
    {
        // The glance ends with this block. If it lived on, the title hidden just below would still
        // be reported as showing.
        const Tester::Glance glance(t);
        EXPECT_TRUE(t.isShowing("Charging"));
    }
    title->setHidden(true);
    EXPECT_FALSE(t.isShowing("Charging"));
}

namespace {

// A button on a screen, put where a case says, with the taps it has felt.
struct Scene {
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<Button> button;
    // Button actions add to this through a reference to the Scene, so the Scene has to outlive
    // whatever can still fire them.
    int taps = 0;
};

// The button on a screen of its own, presented over the root (not waited for).
std::shared_ptr<ViewController> presentButton(Scene& s, ModalTransitionStyle transition) {
    auto screen = std::make_shared<ViewController>();
    screen->view()->setBackgroundColor(Color::white());
    screen->view()->addSubview(s.button);
    screen->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    screen->setModalTransitionStyle(transition);
    // Only starts the transition. The caller decides how far it gets by running the loop or
    // leaving it alone.
    s.root->presentViewController(screen, true);
    return screen;
}

// An opaque view laid over `area` of the root's view.
void cover(Scene& s, const Rect& area) {
    auto over = std::make_shared<View>(area);
    over->setBackgroundColor(Color::black());
    // Lets touches through to the button below. Hit testing alone would still reach it, so a case
    // that expects no tap really tests that the Tester notices the cover.
    over->setUserInteractionEnabled(false);
    s.root->view()->addSubview(over);
}

}  // namespace

// What a person is offered: a view drawn, inside the window, on a screen that has appeared and
// not covered; then it is found and a tap reaches it. Anything else is neither found nor touched.
TEST_F(TesterTest, OffersOnlyWhatIsOnShow) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> arrange;
        bool offered;
    };
    // The button's frame in every case at the start. A negative inset enlarges it: insetBy(-5, -5)
    // gives {15, 295, 160, 54}, which hides the button with a margin to spare.
    const Rect place{20, 300, 150, 44};
    const Case cases[] = {
        {"on its screen", [](Scene&) {}, true},
        {"hidden", [](Scene& s) { s.button->setHidden(true); }, false},
        {"transparent", [](Scene& s) { s.button->setAlpha(0); }, false},
        {"its screen hidden", [](Scene& s) { s.root->view()->setHidden(true); }, false},
        {"off the window",
         [](Scene& s) {
             s.button->setFrame({500, 300, 150, 44});
         },
         false},
        {"under an opaque view", [&](Scene& s) { cover(s, place.insetBy(-5, -5)); }, false},
        // A person aims where it still shows.
        {"half under an opaque view",
         [&](Scene& s) {
             // Covers x 0 to 100 while the button spans 20 to 170. The button's centre, x 95, is
             // under the cover, so a tap has to be aimed at the strip from 100 to 170.
             cover(s, {0, 290, 100, 100});
         },
         true},
        {"under a clear control that takes its touches",
         [&](Scene& s) {
             // Same frame as the button and nothing to draw, so the button stays in plain sight
             // while this one takes the touch. It adds to the same count, which is why the case
             // still expects one tap.
             auto clear = std::make_shared<Button>(place);
             s.root->view()->addSubview(clear);
             clear->addAction([&s](Control&, const Event*) { ++s.taps; },
                              ControlEvent::TouchUpInside);
         },
         true},
        {"under a presented alert",
         [](Scene& s) {
             auto alert = AlertController::alertControllerWithTitle_message_preferredStyle(
                 "Notice", "Something to read", AlertControllerStyle::Alert);
             alert->addAction(AlertAction::actionWithTitle_style_handler(
                 "OK", AlertActionStyle::Default, nullptr));
             s.root->presentViewController(alert, true);
             Tester t(s.window);
             // A failed assertion here leaves only this lambda. The loop below asks
             // HasFatalFailure to stop the test itself.
             ASSERT_TRUE(t.waitUntil([&] { return t.isAlertShowing(); }));
         },
         false},
        {"fading in, its fade not begun",
         [](Scene& s) {
             s.button->setAlpha(0);
             auto button = s.button;
             // The fade waits half a second before it starts and the loop is not run, so nothing
             // of the button is drawn yet, although its alpha is on the way to 1. The block holds
             // its own pointer to the button and does not rely on the Scene.
             View::animate(
                 0.5, 0.5, AnimationOptions::None, [button] { button->setAlpha(1); }, nullptr);
         },
         false},
        {"on a screen mid-presentation, sliding in",
         [](Scene& s) {
             s.button->removeFromSuperview();
             presentButton(s, ModalTransitionStyle::CoverVertical);
         },
         false},
        {"on a screen mid-presentation, fading in",
         [](Scene& s) {
             s.button->removeFromSuperview();
             presentButton(s, ModalTransitionStyle::CrossDissolve);
         },
         false},
        {"on a screen whose presentation has ended",
         [](Scene& s) {
             s.button->removeFromSuperview();
             auto screen = presentButton(s, ModalTransitionStyle::CrossDissolve);
             // The same presentation as in the case before, but run until the screen has appeared,
             // for 2 seconds at most. Only the finished transition makes the difference between
             // the two answers.
             os::RunLoop::main().runUntil(
                 [&] { return screen->appearance() == ViewController::Appearance::Appeared; }, 2);
         },
         true},
        {"on a screen mid-push",
         [](Scene& s) {
             s.button->removeFromSuperview();
             auto first = std::make_shared<ViewController>();
             auto navigation = NavigationController::make(first);
             s.window->setRootViewController(navigation);
             // Gives the navigation controller's first screen time to come up, so that the push is
             // the only transition under way when the case is judged.
             os::RunLoop::main().runFor(0.01);
             auto second = std::make_shared<ViewController>();
             second->view()->addSubview(s.button);
             navigation->pushViewController(second, true);
         },
         false},
        {"on the screen a presentation covers",
         [](Scene& s) { presentButton(s, ModalTransitionStyle::CoverVertical); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.window = makeWindow();
        s.root = std::make_shared<ViewController>();
        s.window->setRootViewController(s.root);
        s.button = std::make_shared<Button>(place);
        s.button->setTitle("Go on");
        s.button->addAction([&s](Control&, const Event*) { ++s.taps; },
                            ControlEvent::TouchUpInside);
        s.root->view()->addSubview(s.button);
        // The root has to have appeared first, otherwise even the plain case would count as a
        // screen still on its way.
        os::RunLoop::main().runFor(0.01);
        c.arrange(s);
        if (HasFatalFailure()) return;
        Tester t(s.window);
        EXPECT_EQ(t.isVisible(*s.button), c.offered);
        EXPECT_EQ(t.findByText("Go on") != nullptr, c.offered);
        EXPECT_EQ(t.tap(*s.button) != nullptr, c.offered);
        // Checked between the two taps, because the tap by text below adds another one when the
        // button is offered.
        EXPECT_EQ(s.taps, c.offered ? 1 : 0);
        EXPECT_EQ(t.tap("Go on") != nullptr, c.offered);
        // Lets unfinished presentations and fades run out while the Scene still exists, so that
        // none of them carries over into the next case.
        os::RunLoop::main().runUntilIdle(5);
    }
}

// Code that has just presented a screen waits for it, as a person does: the wait ends once the
// screen's transition has, not at its limit.
TEST_F(TesterTest, APersonWaitsForTheScreenTheyMean) {
    Scene s;
    s.window = makeWindow();
    s.root = std::make_shared<ViewController>();
    s.window->setRootViewController(s.root);
    s.button = std::make_shared<Button>(Rect{20, 300, 150, 44});
    s.button->setTitle("Go on");
    os::RunLoop::main().runFor(0.01);
    auto screen = presentButton(s, ModalTransitionStyle::CrossDissolve);
    Tester t(s.window);
    const double start = os::Clock::shared().now();
    // The screen is still fading in, so its text is not offered yet.
    EXPECT_FALSE(t.findByText("Go on"));
    const auto shown = t.waitForText("Go on");
    ASSERT_TRUE(shown);
    // The match may be the title label inside the button, so descent is checked rather than
    // identity.
    EXPECT_TRUE(shown->isDescendantOf(s.button.get()));
    EXPECT_EQ(screen->appearance(), ViewController::Appearance::Appeared);
    EXPECT_LT(os::Clock::shared().now() - start, 1);
    // Text that never comes ends the wait at its limit of 2 with nothing found. It stands after
    // the time check because waiting moves the clock on.
    EXPECT_FALSE(t.waitForText("Nothing like this", true, 2));
}
