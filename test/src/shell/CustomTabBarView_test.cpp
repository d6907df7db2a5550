// The floating tab bar: its parts per system version, selection, tab switching by tap and by pan,
// the bounce at either end, haptics, the pill's layout and the dark appearance.
#include "shell/CustomTabBarView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "AppShellFixture.h"
#include "shell/ImpactFeedbackGenerator.h"
#include "shell/ShellSystem.h"
#include "ui/GestureRecognizers.h"
#include "ui/Screen.h"

namespace {

// Records the bar's reports.
class Recorder : public CustomTabBarViewDelegate {
  public:
    // Stores the bar's own selection next to the reported index at the moment of the call, so a
    // test can tell whether the bar updates itself before or after it tells its delegate.
    void tabBarView_didSelectItemAtIndex(CustomTabBarView& bar, int64_t index) override {
        indices.push_back(index);
        barIndexAtCall.push_back(bar.selectedIndex());
    }
    // Parallel lists: entry n of both comes from the same report. An empty list means the delegate
    // was not called.
    std::vector<int64_t> indices, barIndexAtCall;
};

class CustomTabBarViewTest : public AppShellTest {
  protected:
    // A bar of four tabs along the bottom of a window on the current device.
    std::shared_ptr<CustomTabBarView> makeBar(const std::string& version) {
        // The version must be set before the bar is built and before majorVersion() is read below.
        // The bar's parts depend on it, and so does the frame chosen here.
        device().setSystemVersion(version);
        makeWindow();
        std::vector<CustomTabBarView::Item> items;
        for (const char* title : {"Market", "Status", "Check", "Share"})
            items.push_back({title, gfx::Image::withColor(gfx::Color::black(), {30, 30})});
        auto bar = CustomTabBarView::initWithItems(items);
        bar->setDelegate(recorder);
        // On a screen 393 points wide the pill is 361 wide and its bottom edge is 28 above the
        // screen's. The flat bar takes the full width and touches the bottom.
        const gfx::Rect screen = ui::Screen::main().bounds();
        if (ShellSystem::majorVersion() >= 26)
            bar->setFrame({16, screen.height() - 28 - 60, screen.width() - 32, 60});
        else
            bar->setFrame({0, screen.height() - 85, screen.width(), 85});
        window->addSubview(bar);
        // Gives the buttons their frames; without this pass centreOf would have no laid-out button
        // to aim at.
        window->layoutIfNeeded();
        runFor(1);  // the first button's selection bounce
        return bar;
    }
    // The centre of a tab's button in window coordinates.
    static gfx::Point centreOf(const CustomTabBarView& bar, size_t index) {
        // Converting to a null view means window coordinates, which is what the tester's touches
        // use.
        const auto& b = bar.tabButtons()[index];
        return b->convertPoint(b->bounds().center(), nullptr);
    }
    // Reads the flag of each button, not selectedIndex(), because the two can differ:
    // setSelectedIndex leaves the buttons as they are.
    static std::vector<bool> selection(const CustomTabBarView& bar) {
        std::vector<bool> out;
        for (const auto& b : bar.tabButtons()) out.push_back(b->isSelectedTab());
        return out;
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// What one system version should produce. `pill` stands for a whole group of parts that come and
// go together: container, tint overlay, border layer and pan gesture. An empty `blur` means that
// no blur view exists at all.
struct Parts {
    std::string version;
    bool pill;
    std::optional<ui::BlurView::Style> blur;
};

// The versions lie on both sides of each change: 26.0 against 17.5.1 for the pill, 15.0 against
// 14.8 for the blur style, and 13.0 against 12.5.7 for having a blur.
TEST_F(CustomTabBarViewTest, ItsPartsFollowTheSystemVersion) {
    for (const auto& c :
         {Parts{"26.0", true, ui::BlurView::Style::SystemUltraThinMaterial},
          Parts{"17.5.1", false, ui::BlurView::Style::SystemMaterial},
          Parts{"15.0", false, ui::BlurView::Style::SystemMaterial},
          Parts{"14.8", false, ui::BlurView::Style::Light},
          Parts{"13.0", false, ui::BlurView::Style::Light}, Parts{"12.5.7", false, std::nullopt}}) {
        SCOPED_TRACE(c.version);
        auto bar = makeBar(c.version);
        ASSERT_EQ(bar->tabButtons().size(), 4u);
        // The tag carries the tab's index, so it has to match the button's place in the row.
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(bar->tabButtons()[i]->tag(), static_cast<int>(i));
        EXPECT_EQ(bar->selectedIndex(), 0);
        EXPECT_EQ(selection(*bar), (std::vector<bool>{true, false, false, false}));
        EXPECT_EQ(bar->primaryBlurView() != nullptr, c.blur.has_value());
        if (c.blur) {
            EXPECT_EQ(bar->primaryBlurView()->style(), *c.blur);
        }
        EXPECT_EQ(bar->containerView() != nullptr, c.pill);
        EXPECT_EQ(bar->glassTintOverlay() != nullptr, c.pill);
        EXPECT_EQ(bar->borderLayer() != nullptr, c.pill);
        EXPECT_EQ(bar->panGesture() != nullptr, c.pill);
        // The comparison is turned round on purpose: the top border exists just where the pill
        // does not.
        EXPECT_EQ(bar->topBorder() == nullptr, c.pill);
        if (c.pill) {
            EXPECT_EQ(bar->backgroundColor(), gfx::Color::clear());
            EXPECT_EQ(bar->primaryBlurView()->superview(), bar->containerView().get());
            EXPECT_EQ(bar->stackView()->superview(), bar->primaryBlurView()->contentView().get());
            EXPECT_EQ(bar->layer().shadowOpacity(), 0.05);
            EXPECT_EQ(bar->layer().shadowRadius(), 8);
            EXPECT_EQ(bar->layer().shadowOffset(), (gfx::Size{0, 2}));
            // A new pill draws no border line. A stroke colour appears once an interface style is
            // set, as the dark appearance test shows.
            EXPECT_FALSE(bar->borderLayer()->strokeColor().has_value());
            EXPECT_EQ(bar->borderLayer()->lineWidth(), 0);
        } else {
            EXPECT_EQ(bar->backgroundColor(), gfx::Color::white());
            EXPECT_EQ(bar->topBorder()->frame(), (gfx::Rect{0, 0, bar->bounds().width(), 0.5}));
            EXPECT_EQ(bar->topBorder()->backgroundColor(), gfx::Color::rgb255(232, 232, 232));
            // The border lies above the blur.
            if (c.blur) {
                const auto& subs = bar->subviews();
                // Subviews are ordered from back to front, so a later position means drawn on top.
                EXPECT_GT(std::find(subs.begin(), subs.end(), bar->topBorder()),
                          std::find(subs.begin(), subs.end(), bar->primaryBlurView()));
            }
        }
        window.reset();
    }
}

TEST_F(CustomTabBarViewTest, TheRowEndsAtTheSafeAreaAndThePillIsRounded) {
    // A flat bar flush with the bottom of a 34-point home indicator area.
    auto flat = makeBar("17.5.1");
    // The bar is 85 high and touches the screen's bottom, so all 34 points of the indicator area
    // are taken off the row, which leaves 51.
    EXPECT_EQ(flat->stackView()->frame(), (gfx::Rect{0, 0, 393, 85 - 34}));
    EXPECT_EQ(flat->tabButtons()[1]->frame(), (gfx::Rect{393 / 4.0, 0, 393 / 4.0, 51}));

    // The pill floats 28 points above the bottom; the last 6 of its 60 points lie in the
    // 34-point home indicator area.
    auto pill = makeBar("26.0");
    const gfx::Rect b = pill->bounds();
    EXPECT_EQ(pill->containerView()->frame(), b);
    // Only the overlap is taken off, not the whole area: 34 - 28 = 6 points, and 60 - 6 = 54.
    EXPECT_EQ(pill->stackView()->frame(), (gfx::Rect{0, 0, b.width(), 54}));
    // Half the height of 60, so both ends are full half circles. The blur needs the same radius as
    // its container.
    EXPECT_EQ(pill->containerView()->layer().cornerRadius(), 30);
    EXPECT_EQ(pill->primaryBlurView()->layer().cornerRadius(), 30);
    EXPECT_EQ(pill->glassTintOverlay()->frame(), pill->primaryBlurView()->bounds());
    // The border runs one point inside the edge on each side, while the shadow path below follows
    // the full bounds.
    EXPECT_TRUE(nearRect(pill->borderLayer()->path().bounds(), b.insetBy(1, 1)));
    ASSERT_TRUE(pill->layer().shadowPath().has_value());
    EXPECT_TRUE(nearRect(pill->layer().shadowPath()->bounds(), b));
}

TEST_F(CustomTabBarViewTest, TappingATabSelectsItAndTellsTheDelegate) {
    auto bar = makeBar("17.5.1");
    ui::Tester tester(window);
    tester.tapAt(centreOf(*bar, 2));
    EXPECT_EQ(recorder->indices, (std::vector<int64_t>{2}));
    EXPECT_EQ(recorder->barIndexAtCall, (std::vector<int64_t>{2}));  // selected before the call
    EXPECT_EQ(bar->selectedIndex(), 2);
    EXPECT_EQ(selection(*bar), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(bar->tabButtons()[2]->titleLabel()->textColor(), gfx::Color::rgb255(0, 122, 255));
    EXPECT_EQ(bar->tabButtons()[0]->titleLabel()->textColor(), gfx::Color::white(0.5));
    // Haptics belong to panning; the panning test expects one light impact for each switch.
    EXPECT_TRUE(ImpactFeedbackGenerator::recordedImpacts().empty());  // taps give no haptics

    // Tapping the selected tab neither animates nor reports.
    runFor(1);
    // The first tap's bounce is over by now, so an identity transform afterwards shows that this
    // second tap started none.
    tester.tapAt(centreOf(*bar, 2));
    EXPECT_EQ(recorder->indices.size(), 1u);
    EXPECT_TRUE(bar->tabButtons()[2]->transform().isIdentity());
}

TEST_F(CustomTabBarViewTest, SelectingFromCodeIgnoresBadIndicesAndNeverReports) {
    auto bar = makeBar("17.5.1");
    // One below the range, the first index past the four tabs, and one far beyond. Each must leave
    // both the index and the buttons alone.
    for (int64_t bad : {-1, 4, 100}) bar->selectItemAtIndex_animated(bad, true);
    EXPECT_EQ(bar->selectedIndex(), 0);
    EXPECT_EQ(selection(*bar), (std::vector<bool>{true, false, false, false}));

    bar->selectItemAtIndex_animated(3, false);
    EXPECT_EQ(selection(*bar), (std::vector<bool>{false, false, false, true}));
    runFor(1);
    // The same index again restarts the button's bounce.
    bar->selectItemAtIndex_animated(3, false);
    // Unlike a tap on the selected tab, selecting it from code bounces again, even with `animated`
    // false. The wait above ends the earlier bounce, so this scale can only come from the second
    // call.
    EXPECT_EQ(bar->tabButtons()[3]->transform(), gfx::AffineTransform::scale(1.1, 1.1));
    EXPECT_TRUE(recorder->indices.empty());

    // The plain setter moves no button.
    bar->setSelectedIndex(1);
    // Tab 3 is still marked although the index was set to 1. Code that wants the buttons to follow
    // must call selectItemAtIndex_animated.
    EXPECT_EQ(selection(*bar), (std::vector<bool>{false, false, false, true}));
}

// One drag and its outcome. A negative `dx` moves the finger left, which leads to the next higher
// index.
struct Pan {
    const char* name;
    int64_t start;     // tab selected before the pan
    double dx;         // horizontal distance of the drag
    double seconds;    // its duration
    int64_t expected;  // tab selected afterwards
    bool bounces;
};

// A pan switches when it goes beyond 50 points or when it is fast: 40 points in 0.05 s is 800 pt/s
// and switches, 40 points in 1 s does not. With no neighbour on that side the row bounces instead.
TEST_F(CustomTabBarViewTest, PanningSwitchesToTheNeighbouringTabOrBounces) {
    const Pan cases[] = {
        {"left far", 1, -120, 0.6, 2, false},  // 200 pt/s, beyond 50 points
        {"right far", 2, 120, 0.6, 1, false},
        {"left flick", 1, -40, 0.05, 2, false},  // 800 pt/s, short
        {"right flick", 1, 40, 0.05, 0, false},
        {"short and slow", 1, -40, 1.0, 1, false},  // 40 pt/s, 40 points: springs back only
        {"right on the first", 0, 150, 0.6, 0, true},
        {"left flick on the last", 3, -40, 0.05, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = makeBar("26.0");
        bar->selectItemAtIndex_animated(c.start, false);
        runFor(1);
        // All the bars of this test share one recorder, so reports of earlier cases must go before
        // the drag.
        recorder->indices.clear();
        // The impact record is static and outlives each bar, so it is emptied for each case as
        // well.
        ImpactFeedbackGenerator::resetRecord();

        ui::Tester tester(window);
        const gfx::Point from = centreOf(*bar, static_cast<size_t>(c.start));
        tester.drag(from, {from.x + c.dx, from.y}, c.seconds, 10);

        EXPECT_EQ(bar->selectedIndex(), c.expected);
        const bool switched = c.expected != c.start;
        // A bounce counts as no switch: it neither reports nor gives a haptic.
        EXPECT_EQ(recorder->indices,
                  switched ? std::vector<int64_t>{c.expected} : std::vector<int64_t>{});
        EXPECT_EQ(ImpactFeedbackGenerator::recordedImpacts(),
                  switched ? std::vector{ImpactFeedbackGenerator::Style::Light}
                           : std::vector<ImpactFeedbackGenerator::Style>{});
        if (c.bounces) {
            // Read straight after the release: the row has been set to its shrunken size, and the
            // check after the wait sees it back at full size.
            EXPECT_EQ(bar->stackView()->transform(), gfx::AffineTransform::scale(0.98, 0.98));
        } else {
            EXPECT_TRUE(bar->stackView()->transform().isIdentity());  // springing back
        }
        runFor(1);
        EXPECT_TRUE(bar->stackView()->transform().isIdentity());
        window.reset();
    }
}

TEST_F(CustomTabBarViewTest, TheRowFollowsATenthOfThePan) {
    auto bar = makeBar("26.0");
    ui::Tester tester(window);
    const gfx::Point from = centreOf(*bar, 1);
    auto id = tester.touchDown(from);
    // The finger rests between the moves, so the drag is slow and its length, not a flick, decides
    // the switch.
    tester.wait(0.1);
    tester.touchMove(id, {from.x - 20, from.y});
    tester.wait(0.1);
    tester.touchMove(id, {from.x - 80, from.y});
    // A tenth of the whole 80 points since the touch began, not of the last 60-point move.
    EXPECT_EQ(bar->stackView()->transform(), gfx::AffineTransform::translation(-8, 0));
    tester.touchUp(id);
    // The pan starts from the selected tab 0, not from the tab under the finger. Its 80 points
    // exceed the 50 needed, so it goes one tab on, to 1.
    EXPECT_EQ(bar->selectedIndex(), 1);
    // The pan took the touches: the button under the finger reports no tap.
    EXPECT_EQ(recorder->indices, (std::vector<int64_t>{1}));
}

TEST_F(CustomTabBarViewTest, BelowVersion26SwipesDoNothing) {
    // The last major version before the pill. The drag is long and fast enough, 150 points at 750
    // pt/s, to switch tabs on a pill.
    auto bar = makeBar("25.1");
    ui::Tester tester(window);
    const gfx::Point from = centreOf(*bar, 1);
    tester.drag(from, {from.x - 150, from.y}, 0.2, 8);
    EXPECT_EQ(bar->selectedIndex(), 0);
    EXPECT_TRUE(recorder->indices.empty());
    EXPECT_TRUE(bar->stackView()->transform().isIdentity());
    EXPECT_TRUE(ImpactFeedbackGenerator::recordedImpacts().empty());
}

TEST_F(CustomTabBarViewTest, DarkAppearanceRecoloursTheButtonsAndThePillsBorder) {
    auto bar = makeBar("26.0");
    EXPECT_EQ(bar->glassTintOverlay()->backgroundColor(), (gfx::Color{0.95, 0.97, 1.0, 0.08}));
    bar->setUserInterfaceStyle(hw::InterfaceStyle::Dark);
    // Each button holds its own selected colour, so the unselected ones must change too, or they
    // would turn the old blue when chosen later.
    for (const auto& b : bar->tabButtons())
        EXPECT_EQ(b->selectedColor(), gfx::Color::rgb255(10, 132, 255));
    // The label of the selected tab changes at once, without a new selection.
    EXPECT_EQ(bar->tabButtons()[0]->titleLabel()->textColor(), gfx::Color::rgb255(10, 132, 255));
    EXPECT_EQ(bar->borderLayer()->strokeColor(), gfx::Color::white(0.35, 0.15));
    EXPECT_EQ(bar->glassTintOverlay()->backgroundColor(), (gfx::Color{0.05, 0.08, 0.12, 0.05}));

    bar->setUserInterfaceStyle(hw::InterfaceStyle::Light);
    for (const auto& b : bar->tabButtons())
        EXPECT_EQ(b->selectedColor(), gfx::Color::rgb255(0, 122, 255));
    // Going back to light does not restore the initial state: the border now has a stroke colour,
    // where a new pill had none.
    EXPECT_EQ(bar->borderLayer()->strokeColor(), gfx::Color::white(1.0, 0.25));

    // A flat bar recolours its buttons too; it has no border layer.
    auto flat = makeBar("17.5.1");
    flat->setUserInterfaceStyle(hw::InterfaceStyle::Dark);
    // Tab 3 is not selected here, so this checks the stored colour, not the label's current one.
    EXPECT_EQ(flat->tabButtons()[3]->selectedColor(), gfx::Color::rgb255(10, 132, 255));
}

}  // namespace
