// The simulated person's rule for a control that does not respond: a tap that is not felt is
// tried again further along the control; a control that responds nowhere is named once, with
// where it lies, and the person goes no further; only when no tap of theirs was ever felt do they
// say the whole screen felt nothing. A list's tile under a dead strip is scrolled out from it,
// whichever way the list can still move. A test's own button is pressed once while it shows, and
// a new one of the same caption is pressed in its turn.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "simuser/SimulatedUser.h"
#include "simuser/skills/TestButtonSkill.h"
#include "tester/Tester.h"
#include "ui/Button.h"
#include "ui/DeviceScreen.h"
#include "ui/ScrollView.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace {

using simuser::SimulatedUser;

constexpr const char* kFeltNothing = "the screen did not respond to touch, wherever it was tapped";
constexpr const char* kTappedAgain = "tapped again, further along: the first tap was not felt";
constexpr const char* kFeltElsewhere =
    "tapped the screen where it offers nothing: that tap was felt";
constexpr const char* kTriedAllOver =
    "; it was tapped at its middle, near each end, near its top and its bottom, and towards its "
    "four corners";

class StuckControlTest : public kvtest::DeviceTest {
  protected:
    void SetUp() override {
        ui::followDeviceScreen();
        window = std::make_shared<ui::Window>();
        host = std::make_shared<ui::ViewController>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }

    // A button titled `title` at `frame` (window points) that counts its presses.
    std::shared_ptr<ui::Button> button(const std::string& title, const ui::Rect& frame,
                                       int& presses, ui::View* parent = nullptr) {
        auto made = std::make_shared<ui::Button>(frame);
        made->setTitle(title);
        made->addAction([&presses](ui::Control&, const ui::Event*) { ++presses; },
                        ui::ControlEvent::TouchUpInside);
        (parent ? parent : host->view().get())->addSubview(made);
        return made;
    }

    // The panel feels nothing inside `zones` (window points).
    void deadZones(const std::vector<hw::FaultZone>& zones) {
        hw::Fault touch;
        touch.zones = zones;
        device().setFault("touch", touch);
    }

    SimulatedUser person(ui::Tester& tester) {
        return SimulatedUser(tester, *simuser::Vocabulary::forLanguage("en"));
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> host;
};

// Button A lies at x 50 to 270, y 100 to 144; B at x 50 to 270, y 300 to 344. Where the panel
// is dead decides what the person does with A, then with B.
TEST_F(StuckControlTest, AControlThatRespondsNowhereIsNamedOnceWhereItLies) {
    struct Case {
        const char* name;
        std::vector<hw::FaultZone> zones;
        bool aPressed, bPressed;
        std::vector<std::string> journal;
        const char* stuck;       // the control named as not responding; none: nothing is
        bool screenFeltNothing;  // no tap of theirs was ever felt
    };
    const std::string aLine =
        "\"Start\" did not respond to touch wherever on it it was tapped; it lies at x 50 to 270, "
        "y 100 to 144 on the screen (points)" +
        std::string(kTriedAllOver);
    const std::string bLine =
        "\"Done\" did not respond to touch wherever on it it was tapped; it lies at x 50 to 270, "
        "y 300 to 344 on the screen (points)" +
        std::string(kTriedAllOver);
    const Case cases[] = {
        {"live", {}, true, true, {}, nullptr, false},
        // A's middle is dead: felt further along, and B as usual.
        {"patch-on-a", {{140, 110, 40, 24}}, true, true, {kTappedAgain}, nullptr, false},
        // Only B is dead: A's tap was felt, so the screen as a whole is not said to be dead.
        {"dead-b", {{0, 290, 375, 64}}, true, false, {bLine}, "Done", false},
        // A was felt only further along, and B is dead: still a felt tap, not a dead screen.
        {"patch-on-a-dead-b",
         {{140, 110, 40, 24}, {0, 290, 375, 64}},
         true,
         false,
         {kTappedAgain, bLine},
         "Done",
         false},
        // A is dead, and no tap of theirs was felt yet: the person taps where the screen offers
        // nothing, is felt there, and names A. They stop there: B is not tried, nor anything said
        // a second time.
        {"dead-a", {{0, 90, 375, 64}}, false, false, {kFeltElsewhere, aLine}, "Start", false},
        // The whole panel is dead: the control, then the screen.
        {"dead-screen", {{0, 0, 1400, 1400}}, false, false, {aLine, kFeltNothing}, "Start", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = host->view()->subviews();
        for (const auto& view : shown) view->removeFromSuperview();
        deadZones(c.zones);
        int aPresses = 0, bPresses = 0;
        auto a = button("Start", {50, 100, 220, 44}, aPresses);
        auto b = button("Done", {50, 300, 220, 44}, bPresses);
        ui::Tester tester(window);
        auto user = person(tester);
        EXPECT_EQ(user.press(*a), c.aPressed);
        if (c.aPressed) {
            EXPECT_EQ(user.press(*b), c.bPressed);
        } else {
            // Once stuck, nothing needed is pressed any more.
            EXPECT_FALSE(user.pressNeeded(*b));
        }
        EXPECT_EQ(aPresses, c.aPressed ? 1 : 0);
        EXPECT_EQ(bPresses, c.bPressed ? 1 : 0);
        EXPECT_EQ(user.journal(), c.journal);
        ASSERT_EQ(user.stuckAt().has_value(), c.stuck != nullptr);
        if (!c.stuck) continue;
        const auto& stuck = *user.stuckAt();
        EXPECT_EQ(stuck.name, c.stuck);
        EXPECT_EQ(stuck.screenFeltNothing, c.screenFeltNothing);
        EXPECT_EQ(stuck.said, std::string(c.stuck) == "Start" ? aLine : bLine);
        EXPECT_EQ(stuck.frame, (std::string(c.stuck) == "Start" ? a : b)->frame());
        // Tapped in vain once more, it is not said again.
        EXPECT_FALSE(user.press(std::string(c.stuck) == "Start" ? *a : *b));
        EXPECT_EQ(user.journal(), c.journal);
        EXPECT_EQ(user.stuckAt()->said, stuck.said);
        // The journal takes nothing after where they stopped, whoever writes it.
        user.note("closed the code screen");
        EXPECT_EQ(user.journal(), c.journal);
    }
}

// A tall list holds a tile under a dead strip across the window. The person scrolls the list to
// carry the tile out from under the strip and taps it there: the way it has more room first, the
// other way when the list cannot move that way (it is at its end), to where the list was seen to
// feel. A list that cannot move the tile out leaves it named.
TEST_F(StuckControlTest, ATileUnderADeadStripIsScrolledOutWhicheverWayTheListMoves) {
    struct Case {
        const char* name;
        double tileY;    // in the list's content
        double offsetY;  // where the list stands
        double contentHeight;
        bool pressed;
        // A tile whose screen never comes (each felt tap changes nothing), carried partly under a
        // bar over the list's top: there only its spots below the bar are tapped, so what is
        // named is where it lay first, tapped all over.
        bool underBar = false;
        // The panel feels only this far up from the list's foot, or down from its head
        // (points); none: a strip over the tile alone does not feel.
        double liveFoot = 0, liveHead = 0;
    };
    const Case cases[] = {
        // Below the middle at the list's top: scrolled up and out.
        {"lower-at-top", 400, 0, 1500, true},
        // Below the middle at the list's end: it cannot go up, so down and out.
        {"lower-at-end", 1255, 1000, 1500, true},
        // Above the middle at the list's top: it cannot go down, so up and out.
        {"upper-at-top", 200, 0, 1500, true},
        // Above the middle at the list's end: down and out.
        {"upper-at-end", 1100, 1000, 1500, true},
        // A list that does not scroll far enough: the tile stays under the strip.
        {"short-list", 400, 0, 505, false},
        // One that carries it only partly out: tapped on the part that now feels.
        {"partly-out", 400, 0, 520, true},
        {"carried-under-a-bar", 400, 0, 1500, false, true},
        // At the list's head, where only a short strip at its foot feels: carried down to it
        // in strokes that fit the strip.
        {"foot-strip", 1020, 1000, 1500, true, false, 46},
        {"foot-strip-too-short", 1020, 1000, 1500, false, false, 12},
        // Low in the list, where only a strip at its head feels, too short for the stroke that
        // found it: carried up in strokes that fit it.
        {"head-strip", 400, 0, 1500, true, false, 0, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = host->view()->subviews();
        for (const auto& view : shown) view->removeFromSuperview();
        auto list = std::make_shared<ui::ScrollView>(ui::Rect(0, 50, 375, 500));
        list->setContentSize({375, c.contentHeight});
        host->view()->addSubview(list);
        // The tile lies in a box of the list's content, as a table's cell holds its own.
        auto box = std::make_shared<ui::View>(ui::Rect(0, 0, 375, c.contentHeight));
        list->addSubview(box);
        int presses = 0;
        auto tile = button("Compass", {20, c.tileY, 335, 60}, presses, box.get());
        list->setContentOffset({0, c.offsetY});
        const double tileTop = 50 + c.tileY - c.offsetY;
        if (c.underBar) {
            host->view()->addSubview(std::make_shared<ui::View>(ui::Rect(0, 50, 375, 230)));
            deadZones({});
        } else if (c.liveFoot > 0) {
            deadZones({{0, 0, 375, 550 - c.liveFoot}});
        } else if (c.liveHead > 0) {
            deadZones({{0, 50 + c.liveHead, 375, 500}});
        } else {
            deadZones({{0, tileTop - 5, 375, 70}});
        }
        ui::Tester tester(window);
        tester.settle(1);
        const ui::Rect first = tile->convertRect(tile->bounds(), nullptr);
        auto user = person(tester);
        EXPECT_EQ(c.underBar ? user.pressNeeded(*tile, {}, [] { return false; })
                             : user.pressNeeded(*tile),
                  c.pressed);
        if (!c.underBar) {
            EXPECT_EQ(presses, c.pressed ? 1 : 0);
        }
        EXPECT_EQ(user.stuckAt().has_value(), !c.pressed);
        if (c.pressed) {
            ASSERT_FALSE(user.journal().empty());
            EXPECT_EQ(user.journal().back(),
                      "\"Compass\" did not respond where it lay: scrolled the list to move it and "
                      "tapped it there");
        } else {
            ASSERT_TRUE(user.stuckAt());
            EXPECT_EQ(user.stuckAt()->name, "Compass");
            EXPECT_EQ(user.stuckAt()->frame, first);
            EXPECT_NE(user.stuckAt()->said.find("wherever on it it was tapped"), std::string::npos);
        }
    }
}

// The test's own Complete is pressed once while it shows; a new Complete that shows before the
// old one has gone (the next test's) is another button, pressed in its turn.
TEST_F(StuckControlTest, ATestsButtonIsPressedOnceAndANewOneOfTheSameCaptionAgain) {
    ui::Tester tester(window);
    auto user = person(tester);
    simuser::TestButtonSkill skill;
    int first = 0, second = 0;
    auto old = button("Complete", {50, 500, 220, 44}, first);
    tester.settle(1);
    skill.answer(user);
    tester.settle(1);
    skill.answer(user);
    tester.settle(1);
    skill.answer(user);
    EXPECT_EQ(first, 1) << "pressed once while it shows";
    // Gone from the screen and back: pressed again. Greyed out: not pressed until it is offered.
    old->setHidden(true);
    skill.answer(user);
    old->setHidden(false);
    old->setEnabled(false);
    tester.settle(1);
    skill.answer(user);
    EXPECT_EQ(first, 1) << "greyed out";
    old->setEnabled(true);
    skill.answer(user);
    EXPECT_EQ(first, 2) << "shown again";
    auto next = button("Complete", {50, 560, 220, 44}, second);
    old->removeFromSuperview();
    tester.settle(1);
    skill.answer(user);
    tester.settle(1);
    skill.answer(user);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1) << "the new Complete is pressed, once";
    EXPECT_EQ(user.journal(),
              (std::vector<std::string>{"tapped Complete", "tapped Complete", "tapped Complete"}));
    // Past a control that did not respond, nothing more is pressed.
    deadZones({{0, 0, 375, 100}});
    int dead = 0;
    auto stuck = button("Agree", {50, 20, 220, 44}, dead);
    EXPECT_FALSE(user.press(*stuck));
    ASSERT_TRUE(user.stuckAt());
    int third = 0;
    next->removeFromSuperview();
    button("Complete", {50, 620, 220, 44}, third);
    tester.settle(1);
    skill.answer(user);
    EXPECT_EQ(third, 0);
}

}  // namespace
