// The touch dead-zone screens: blocks wiped off the whole screen (check type 2) and the edge ring
// traced in one stroke (502), by hand and by the person; a panel that feels nothing in places can
// never wipe the blocks there, and the countdown fails the test.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../framework/FrameworkTest.h"
#include "core/CheckTypes.h"
#include "flows/CheckFlowHooks.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hwtests/deadzone/DeadZoneTestScreens.h"
#include "hwtests/deadzone/DeadZoneTestViewController.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "simuser/SimulatedUser.h"
#include "simuser/skills/DeadZoneSkill.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

class DeadZoneScreenTest : public FrameworkTest {
  public:
    void SetUp() override {
        FrameworkTest::SetUp();
        registerDeadZoneTestScreens();
        os::Locale::current().setPreferredLanguages({"en"});
    }
    void loadProfile(const std::string& profile) {
        loadDevice(profile);
        os::Locale::current().setPreferredLanguages({"en"});
        ui::followDeviceScreen();
        makeWindow();
    }
    // The screen as a one-tap run places it (over the whole window), or as the single-test list
    // presents it.
    std::shared_ptr<DeadZoneTestViewController> open(CheckType type, bool single = false,
                                                     bool settled = true) {
        auto screen = std::dynamic_pointer_cast<DeadZoneTestViewController>(
            CheckFlowHooks::shared().makeScreen(type));
        EXPECT_TRUE(screen) << type;
        if (!screen) return nullptr;
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        if (single) {
            screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
            flow->presentViewController(screen, true);
            if (settled) runFor(0.6);
            return screen;
        }
        EXPECT_EQ(CheckFlowHooks::shared().oneTapStageOf(type)->placement,
                  OneTapStage::Placement::FullScreen);
        screen->setIsOneTap(true);
        screen->setIsFullScreen(true);
        screen->view()->setFrame(ui::Screen::main().bounds());
        window->addSubview(screen->view());
        settle();
        return screen;
    }
    // The person does what the screen asks, a look every quarter second, until it reports.
    void personFollows(double limit) {
        ui::Tester tester(window);
        simuser::SimulatedUser person(tester, *simuser::Vocabulary::forLanguage("en"));
        simuser::DeadZoneSkill skill;
        for (double t = 0; t < limit && flow->reports.empty(); t += 0.25) {
            skill.answer(person);
            runFor(0.25);
        }
        journal = person.journal();
    }
    std::string outcome() const { return flow->reports.empty() ? "" : flow->reports.back().kind; }
    static gfx::Point centreOf(const DeadZoneTestViewController& s, int column, int row) {
        return s.blockFrame(row * s.blocksPerRow() + column).center();
    }
    // A finger down at `from` and along `to` in small steps; lifted when asked.
    static uint64_t trace(ui::Tester& tester, const std::vector<gfx::Point>& points, bool lift) {
        const uint64_t id = tester.touchDown(points.front());
        for (size_t i = 1; i < points.size(); ++i)
            for (int s = 1; s <= 10; ++s) {
                tester.wait(0.005);
                tester.touchMove(id, points[i - 1] + (points[i] - points[i - 1]) * (s / 10.0));
            }
        if (lift) tester.touchUp(id);
        return id;
    }
    // The clockwise ring from the top-right block, every block centre in turn.
    static std::vector<gfx::Point> ring(const DeadZoneTestViewController& s, size_t count) {
        const int last = s.blocksPerRow() - 1, bottom = s.blocksPerColumn() - 1;
        std::vector<gfx::Point> points;
        for (int r = 0; r <= bottom; ++r) points.push_back(centreOf(s, last, r));
        for (int c = last - 1; c >= 0; --c) points.push_back(centreOf(s, c, bottom));
        for (int r = bottom - 1; r >= 0; --r) points.push_back(centreOf(s, 0, r));
        for (int c = 1; c < last; ++c) points.push_back(centreOf(s, c, 0));
        points.resize(std::min(count, points.size()));
        return points;
    }
    // A finger through `corners` in 6-point steps, as a hand glides: no block is jumped over.
    static void glide(ui::Tester& tester, const std::vector<gfx::Point>& corners) {
        const uint64_t id = tester.touchDown(corners.front());
        for (size_t i = 1; i < corners.size(); ++i) {
            const gfx::Point from = corners[i - 1], to = corners[i];
            const int steps =
                std::max(1, static_cast<int>(std::hypot(to.x - from.x, to.y - from.y) / 6) + 1);
            for (int s = 1; s <= steps; ++s) {
                tester.wait(0.004);
                tester.touchMove(id, from + (to - from) * (static_cast<double>(s) / steps));
            }
        }
        tester.touchUp(id);
    }
    static int untouchedAtStart(const DeadZoneTestViewController& s) {
        return (s.blocksPerRow() - 2) * (s.blocksPerColumn() - 2);
    }
    static void shoot(ui::Tester& tester, const std::string& name) {
        const auto dir = kvtest::Environment::outputDir() / "hwtests";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(tester.writeScreenshot(dir / (name + ".png")));
    }

    std::vector<std::string> journal;
};

TEST_F(DeadZoneScreenTest, A390By844ViewHasSevenByFifteenBlocksFortyOnTheRing) {
    loadProfile("iphone-15-pro");
    auto screen = DeadZoneTestViewController::initWithStage(1);
    screen->setTestId(CheckTypeDeadZonePro);
    screen->setTestViewControllerDelegate(flow);
    screen->setIsOneTap(true);
    screen->view()->setFrame({0, 0, 390, 844});
    window->addSubview(screen->view());
    settle();
    EXPECT_EQ(screen->blocksPerRow(), 7);
    EXPECT_EQ(screen->blocksPerColumn(), 15);
    EXPECT_NEAR(screen->blockSize(), 55.71, 0.01);
    EXPECT_NEAR(screen->blockSizeHeight(), 56.27, 0.01);
    EXPECT_EQ(screen->ringBlockCount(), 40);
    EXPECT_EQ(screen->touchCnt(), 105 - 40);
    EXPECT_EQ(screen->preferredScreenEdgesDeferringSystemGestures(), 5u);
    // Only the ring's blocks are on screen, under the guide picture; the close button has moved
    // off the corner block.
    int shown = 0;
    for (const auto& block : screen->blockArray()) shown += block->superview() ? 1 : 0;
    EXPECT_EQ(shown, 40);
    EXPECT_FALSE(screen->closeBtn()->frame().intersects(screen->blockFrame(6)));
    screen->stopTest();
}

TEST_F(DeadZoneScreenTest, WholeScreenPassesWhenEveryBlockIsWipedAndFailsByItsCountdown) {
    struct Case {
        const char* name;
        const char* profile;
        std::vector<hw::FaultZone> deadZones;
        std::function<void(DeadZoneScreenTest&)> act;
        const char* expected;
    };
    const Case cases[] = {
        {"the person wipes a healthy phone",
         "iphone-15-pro",
         {},
         [](DeadZoneScreenTest& t) { t.personFollows(30); },
         "passed"},
        {"the person wipes a healthy tablet",
         "ipad-air-wifi",
         {},
         [](DeadZoneScreenTest& t) { t.personFollows(40); },
         "passed"},
        // A strip over a whole row of blocks: the blocks there never go.
        {"a cracked strip",
         "iphone-15-pro",
         {{0, 620, 393, 66}},
         [](DeadZoneScreenTest& t) { t.personFollows(60); },
         "failed"},
        // Dead patches off the grid, each over at least one whole block: that block never goes.
        {"a dead patch off the tablet's grid",
         "ipad-air-wifi",
         {{340, 520, 140, 140}},
         [](DeadZoneScreenTest& t) { t.personFollows(60); },
         "failed"},
        {"a dead patch off the small phone's grid",
         "ipod-touch-7",
         {{100, 220, 80, 80}},
         [](DeadZoneScreenTest& t) { t.personFollows(60); },
         "failed"},
        // 80-point patches across block edges: every block keeps a part the panel feels, and a
        // finger there wipes it, as it would on a phone with a small crack.
        {"a small patch across the tablet's block edges",
         "ipad-air-wifi",
         {{370, 550, 80, 80}},
         [](DeadZoneScreenTest& t) { t.personFollows(40); },
         "passed"},
        {"a small patch across the small phone's block edges",
         "ipod-touch-7",
         {{120, 244, 80, 80}},
         [](DeadZoneScreenTest& t) { t.personFollows(40); },
         "passed"},
        {"the person wipes a healthy small phone",
         "ipod-touch-7",
         {},
         [](DeadZoneScreenTest& t) { t.personFollows(30); },
         "passed"},
        {"the worn phone's dead corner",
         "iphone-8-worn",
         {},
         [](DeadZoneScreenTest& t) { t.personFollows(60); },
         "failed"},
        {"nobody",
         "iphone-15-pro",
         {},
         [](DeadZoneScreenTest& t) {
             t.runFor(9.5);
             EXPECT_EQ(t.outcome(), "");
             t.runFor(1);
         },
         "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadProfile(c.profile);
        if (!c.deadZones.empty()) {
            hw::Fault touch;
            touch.zones = c.deadZones;
            device().setFault("touch", touch);
        }
        flow->reports.clear();
        journal.clear();
        auto screen = open(CheckTypeDeadZone);
        ASSERT_TRUE(screen);
        EXPECT_TRUE(screen->useTraditionalUI());
        c.act(*this);
        runFor(1);
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(outcome(), c.expected);
        if (c.expected == std::string("failed") && !journal.empty()) {
            EXPECT_EQ(journal.back(), "some blocks stayed however often they were wiped; gave up");
        }
        EXPECT_FALSE(screen->view()->superview()) << "the screen leaves the window";
    }
}

// What the test finds, on every base model, over a block in the middle of the screen and over one
// near a corner: a dead patch over a whole block fails it; one that leaves 4 pt or more of live
// panel on each side lets the person's finger wipe it. A thinner margin goes either way, as the
// finger happens to be felt on it or not (every 6 pt along a stroke, rubs 2 pt short of the edges).
TEST_F(DeadZoneScreenTest, APatchOverAWholeBlockFailsItAndAMarginOfFourPointsIsWiped) {
    struct Case {
        double inset;  // live panel left on each side of the block
        const char* expected;
    };
    const Case cases[] = {{0, "failed"}, {4, "passed"}, {8, "passed"}};
    for (const char* profile : {"iphone-8", "iphone-15-pro", "ipad-air-wifi", "ipod-touch-7"}) {
        for (const bool corner : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(os::format("%@ %@ inset %.1f", std::string(profile),
                                        std::string(corner ? "corner" : "middle"), c.inset));
                loadProfile(profile);
                flow->reports.clear();
                auto screen = open(CheckTypeDeadZone);
                ASSERT_TRUE(screen);
                const int column = corner ? 1 : screen->blocksPerRow() / 2;
                const int row =
                    corner ? screen->blocksPerColumn() - 2 : screen->blocksPerColumn() / 2;
                const gfx::Rect block = screen->view()->convertRect(
                    screen->blockFrame(row * screen->blocksPerRow() + column), nullptr);
                hw::Fault touch;
                touch.zones = {{block.minX() + c.inset, block.minY() + c.inset,
                                block.width() - 2 * c.inset, block.height() - 2 * c.inset}};
                device().setFault("touch", touch);
                personFollows(60);
                runFor(1);
                ASSERT_EQ(flow->reports.size(), 1u);
                EXPECT_EQ(outcome(), c.expected);
            }
        }
    }
}

// Once the last block goes the run moves on, and the next screen may show something of the
// blocks' colour (a bubble sliding in): the person must not rub it, a rub there being a tap on
// another test.
TEST_F(DeadZoneScreenTest, OnceItsScreenHasGoneThePersonTouchesNothingThere) {
    loadProfile("iphone-8");
    auto screen = open(CheckTypeDeadZone);
    ASSERT_TRUE(screen);
    ui::Tester tester(window);
    simuser::SimulatedUser person(tester, *simuser::Vocabulary::forLanguage("en"));
    simuser::DeadZoneSkill skill;
    for (double t = 0; t < 30 && flow->reports.empty(); t += 0.25) {
        skill.answer(person);
        runFor(0.25);
    }
    ASSERT_EQ(outcome(), "passed");
    ASSERT_FALSE(screen->view()->superview());

    auto next = std::make_shared<ui::View>(window->bounds());
    next->setBackgroundColor(gfx::Color(1, 1, 1));
    auto strip = std::make_shared<ui::View>(gfx::Rect{4, 97, 180, 7});
    strip->setBackgroundColor(gfx::Color(0.788, 0.855, 0.914));
    next->addSubview(strip);
    int taps = 0;
    next->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([&taps](ui::GestureRecognizer&) { ++taps; }));
    window->addSubview(next);
    for (int look = 0; look < 12; ++look) {
        skill.answer(person);
        runFor(0.25);
    }
    EXPECT_EQ(taps, 0);
}

TEST_F(DeadZoneScreenTest, SeveralFingersWipeAtOnceAndEachNewBlockGivesTenSecondsMore) {
    loadProfile("iphone-15-pro");
    auto screen = open(CheckTypeDeadZone);
    ASSERT_TRUE(screen);
    ui::Tester tester(window);
    runFor(1);
    const int last = screen->blocksPerRow() - 1;
    tester.multiDrag({centreOf(*screen, 0, 3), centreOf(*screen, 0, 6)},
                     {centreOf(*screen, last, 3), centreOf(*screen, last, 6)}, 0.3, 30);
    EXPECT_EQ(screen->touchCnt(), 2 * screen->blocksPerRow());
    runFor(9.5);
    EXPECT_EQ(outcome(), "");
    tester.tapAt(centreOf(*screen, 2, 10));
    EXPECT_EQ(screen->touchCnt(), 2 * screen->blocksPerRow() + 1);
    runFor(9.5);
    EXPECT_EQ(outcome(), "");
    tester.tapAt(centreOf(*screen, 2, 10));  // wiped already: no more time
    runFor(1);
    EXPECT_EQ(outcome(), "failed");
}

TEST_F(DeadZoneScreenTest, AloneTheFailureGivesItsReasonAndAConfirmedCloseReportsNothing) {
    // The person starts while the screen still slides in, and rubs the block by the close button
    // without pressing it.
    loadProfile("iphone-15-pro");
    {
        auto screen = open(CheckTypeDeadZone, true, false);
        ASSERT_TRUE(screen);
        personFollows(40);
        runFor(1);
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].score, CheckScorePassed);
        EXPECT_EQ(journal, std::vector<std::string>{"wiped the blocks off the screen row by row"});
    }
    flow->reports.clear();
    loadProfile("iphone-15-pro-cracked");
    {
        auto screen = open(CheckTypeDeadZone, true);
        ASSERT_TRUE(screen);
        personFollows(40);
        ASSERT_TRUE(screen->failedView());
        ui::Tester tester(window);
        EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_DEADZONE_FAILED")));
        EXPECT_TRUE(flow->reports.empty()) << "reported when the failure page is closed";
        screen->closePressed();
        runFor(1);
        ASSERT_EQ(flow->reports.size(), 1u);
        EXPECT_EQ(flow->reports[0].score, CheckScoreFailed);
    }
    flow->reports.clear();
    for (CheckType type : {CheckTypeDeadZone, CheckTypeDeadZonePro}) {
        SCOPED_TRACE(type);
        auto screen = open(type, true);
        ASSERT_TRUE(screen);
        ui::Tester tester(window);
        runFor(2);
        tester.tap(*screen->closeBtn());
        runFor(0.5);
        EXPECT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_YES")));
        runFor(15);
        EXPECT_TRUE(flow->reports.empty());
        EXPECT_EQ(screen->stage(), -1);
        EXPECT_TRUE(screen->blockArray().empty());
    }
}

TEST_F(DeadZoneScreenTest, TheEdgeRingIsOneClockwiseStrokeFromTheTopRightBlock) {
    struct Case {
        const char* name;
        // Acts on the ring; true when the stroke was broken and the ring shows again.
        std::function<bool(ui::Tester&, DeadZoneTestViewController&)> act;
    };
    const Case cases[] = {
        {"a correct ring",
         [](ui::Tester& t, DeadZoneTestViewController& s) {
             trace(t, ring(s, 100), true);
             return false;
         }},
        {"starting at the bottom-left block",
         [](ui::Tester& t, DeadZoneTestViewController& s) {
             trace(t, {centreOf(s, 0, s.blocksPerColumn() - 1), centreOf(s, 0, 5)}, true);
             return true;
         }},
        {"lifting halfway",
         [](ui::Tester& t, DeadZoneTestViewController& s) {
             trace(t, ring(s, 20), true);
             return true;
         }},
        {"a second finger",
         [](ui::Tester& t, DeadZoneTestViewController& s) {
             const uint64_t first = trace(t, ring(s, 8), false);
             t.touchDown(centreOf(s, 3, 5));
             t.touchMove(first, centreOf(s, s.blocksPerRow() - 1, 8));
             return true;
         }},
        {"a jump over a block",
         [](ui::Tester& t, DeadZoneTestViewController& s) {
             const uint64_t finger = trace(t, ring(s, 6), false);
             t.touchMove(finger, centreOf(s, s.blocksPerRow() - 1, 7));
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadProfile("iphone-15-pro");
        flow->reports.clear();
        auto screen = open(CheckTypeDeadZonePro);
        ASSERT_TRUE(screen);
        EXPECT_FALSE(screen->useTraditionalUI());
        ui::Tester tester(window);
        runFor(3);
        const bool broken = c.act(tester, *screen);
        runFor(0.6);
        if (!broken) {
            EXPECT_EQ(outcome(), "passed");
            continue;
        }
        EXPECT_EQ(outcome(), "");
        // The ring shows again, whole, with a fresh count and a fresh countdown.
        EXPECT_EQ(screen->touchCnt(), untouchedAtStart(*screen));
        for (const auto& block : screen->blockArray())
            if (block->superview()) {
                EXPECT_EQ(block->alpha(), 1);
            }
        runFor(8.5);
        EXPECT_EQ(outcome(), "");
        runFor(2);
        EXPECT_EQ(outcome(), "failed");
    }
}

// Fingers rarely pass through the middles of the blocks: a stroke anywhere on a block wipes it. A
// healthy panel passes each stroke below; a dead patch over whole blocks keeps them whatever the
// stroke.
TEST_F(DeadZoneScreenTest, StrokesOffTheBlockMiddlesWipeEveryBlockThePanelFeels) {
    using Stroke = std::function<std::vector<gfx::Point>(DeadZoneTestViewController&)>;
    // Back and forth along every row, `below` points under its top.
    const auto rows = [](double below) -> Stroke {
        return [below](DeadZoneTestViewController& s) {
            const double w = s.view()->bounds().width();
            std::vector<gfx::Point> path;
            for (int r = 0; r < s.blocksPerColumn(); ++r) {
                const double y = r * s.blockSizeHeight() + below;
                path.push_back({r % 2 ? w - 2 : 2, y});
                path.push_back({r % 2 ? 2 : w - 2, y});
            }
            return path;
        };
    };
    // Up and down every column, `right` points right of its left edge.
    const auto columns = [](double right) -> Stroke {
        return [right](DeadZoneTestViewController& s) {
            const double h = s.view()->bounds().height();
            std::vector<gfx::Point> path;
            for (int c = 0; c < s.blocksPerRow(); ++c) {
                const double x = c * s.blockSize() + right;
                path.push_back({x, c % 2 ? h - 2 : 2});
                path.push_back({x, c % 2 ? 2 : h - 2});
            }
            return path;
        };
    };
    // The ring clockwise from the top-right corner, `inset` points in from the screen's edges,
    // ending on the block before the corner.
    const auto ring = [](double inset) -> Stroke {
        return [inset](DeadZoneTestViewController& s) {
            const gfx::Rect b = s.view()->bounds();
            return std::vector<gfx::Point>{{b.maxX() - inset, inset},
                                           {b.maxX() - inset, b.maxY() - inset},
                                           {inset, b.maxY() - inset},
                                           {inset, inset},
                                           {b.maxX() - s.blockSize() - inset, inset}};
        };
    };
    struct Case {
        const char* name;
        CheckType type;
        Stroke stroke;
    };
    const Case cases[] = {
        {"rows wiped 12 points below their tops", CheckTypeDeadZone, rows(12)},
        {"rows wiped 4 points above their bottoms", CheckTypeDeadZone, rows(53)},
        {"columns wiped 5 points from their left edges", CheckTypeDeadZone, columns(5)},
        {"the ring traced 8 points from the edge", CheckTypeDeadZonePro, ring(8)},
        {"the ring traced 15 points from the edge", CheckTypeDeadZonePro, ring(15)},
    };
    // The bottom-left block of a 393 x 852 view, and a little more.
    const std::vector<hw::FaultZone> deadCorner = {{0, 790, 60, 62}};
    for (const bool dead : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (dead ? ", dead corner" : ", healthy"));
            loadProfile("iphone-15-pro");
            if (dead) {
                hw::Fault touch;
                touch.zones = deadCorner;
                device().setFault("touch", touch);
            }
            flow->reports.clear();
            auto screen = open(c.type);
            ASSERT_TRUE(screen);
            ui::Tester tester(window);
            runFor(1);
            glide(tester, c.stroke(*screen));
            runFor(1);
            if (!dead) {
                EXPECT_EQ(outcome(), "passed");
                continue;
            }
            EXPECT_EQ(outcome(), "");
            EXPECT_FALSE(
                screen->isTouched((screen->blocksPerColumn() - 1) * screen->blocksPerRow()));
            runFor(10);
            EXPECT_EQ(outcome(), "failed");
        }
}

TEST_F(DeadZoneScreenTest, ThePersonTracesTheRingAndADeadCornerBreaksIt) {
    struct Case {
        const char* profile;
        const char* expected;
    };
    for (const Case& c :
         {Case{"iphone-15-pro", "passed"}, Case{"ipad-air-wifi", "passed"},
          Case{"iphone-8-worn", "failed"}, Case{"iphone-15-pro-cracked", "failed"}}) {
        SCOPED_TRACE(c.profile);
        loadProfile(c.profile);
        flow->reports.clear();
        auto screen = open(CheckTypeDeadZonePro);
        ASSERT_TRUE(screen);
        personFollows(60);
        runFor(1);
        EXPECT_EQ(outcome(), c.expected);
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.front(), "traced the blocks along the edges clockwise in one stroke");
        if (c.expected == std::string("failed")) {
            EXPECT_EQ(journal.back(),
                      "traced the edges again and again, but the blocks came back; gave up");
        }
    }
}

TEST_F(DeadZoneScreenTest, PicturesOfEachStageMidTestOnAPhoneAndATablet) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        loadProfile(profile);
        {
            auto screen = open(CheckTypeDeadZone);
            ASSERT_TRUE(screen);
            ui::Tester tester(window);
            runFor(1.2);  // the hint has faded in
            const int last = screen->blocksPerRow() - 1;
            trace(tester,
                  {centreOf(*screen, 0, 0), centreOf(*screen, last, 0), centreOf(*screen, last, 1),
                   centreOf(*screen, 0, 1), centreOf(*screen, 0, 2), centreOf(*screen, 3, 2)},
                  false);
            runFor(0.1);
            shoot(tester, std::string("deadzone_whole_") + profile);
            screen->stopTest();
        }
        {
            auto screen = open(CheckTypeDeadZonePro);
            ASSERT_TRUE(screen);
            ui::Tester tester(window);
            runFor(1.2);
            trace(tester, ring(*screen, static_cast<size_t>(screen->blocksPerColumn() + 3)), false);
            runFor(0.1);
            shoot(tester, std::string("deadzone_edge_") + profile);
            screen->stopTest();
        }
        settle();
    }
}

}  // namespace
