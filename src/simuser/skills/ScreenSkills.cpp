#include "simuser/skills/ScreenSkills.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Image.h"
#include "os/Clock.h"
#include "simuser/SimulatedUser.h"
#include "simuser/skills/ScreenLook.h"
#include "simuser/skills/TwoFingerTap.h"
#include "tester/Tester.h"
#include "ui/Window.h"

namespace simuser {

namespace {

// How long the person waits at a new colour before looking closely (the hint bubble goes).
constexpr double kLookCloselyAfter = 5.0;
// A glance at the colour a second is enough to see it change.
constexpr double kGlanceInterval = 1.0;
// A screen that has shown nothing at all for this long (not the colour, nor the hint that comes
// back every few seconds) is broken, whatever colour it was asked to show.
constexpr double kDarkTooLong = 8.0;
// Whether the grey ring the screen draws round a felt tap shows round `p`, looked at in eight
// places along it (a bad dot or a passing bubble may hide a few).
bool ringAround(const gfx::Image& shot, gfx::Point p, double scale) {
    constexpr double kRingRadius = 37.5;
    const gfx::Color grey(0.5, 0.5, 0.5);
    int seen = 0, looked = 0;
    for (int i = 0; i < 8; ++i) {
        const double a = i * std::numbers::pi / 4;
        const int x = static_cast<int>((p.x + kRingRadius * std::cos(a)) * scale);
        const int y = static_cast<int>((p.y + kRingRadius * std::sin(a)) * scale);
        if (x < 0 || y < 0 || x >= shot.pixelWidth() || y >= shot.pixelHeight()) continue;
        ++looked;  // part of a ring at the edge lies off the screen
        if (!looksDifferent(shot.pixel(x, y), grey)) ++seen;
    }
    return seen >= 2 && 2 * seen >= looked;
}

// On the dead-pixel test a touch with one finger draws a ring round it.
bool ringShows(const gfx::Image& shot, const gfx::Color&, gfx::Point p, double scale) {
    return ringAround(shot, p, scale);
}

}  // namespace

void DeadPixelSkill::answer(SimulatedUser& person) {
    ui::Tester& tester = person.tester();
    auto canvas = tester.findByIdentifier("DeadPixelTest.canvas");
    if (!canvas) {
        watch_.forget();
        judged_ = false;
        toldDark_ = false;
        twoFingers_ = {};
        return;
    }
    if (person.stuckAt()) return;
    const auto look = watch_.glance(tester, kGlanceInterval);
    if (!look) return;
    if (look->darkFor >= kDarkTooLong) {
        if (toldDark_) return;
        toldDark_ = true;
        // The whole screen is wrong: one mark in its middle, then on with two fingers.
        const gfx::Rect area = canvas->convertRect(canvas->bounds(), nullptr);
        tester.tapAt({area.midX(), area.midY()});
        tester.wait(0.5);
        person.note(person.say("LOCALIZE_REPORT_USER_SCREEN_STAYED_DARK",
                               "the screen stayed dark whatever it was asked to show; marked it "
                               "as broken and went on"));
        // They cannot see whether the next colour came: one tap with two fingers, and on.
        tester.tapWithFingers({area.midX(), area.midY() + area.height() / 4}, 2);
        tester.wait(0.5);
        return;
    }
    if (look->changed) {
        judged_ = false;
        return;
    }
    if (judged_ || os::Clock::shared().now() - look->since < kLookCloselyAfter) return;
    judged_ = true;
    const auto [shot, colour] = lookClosely(tester);

    const double scale = static_cast<double>(shot.pixelWidth()) / tester.window()->bounds().width();
    const std::vector<gfx::Point> places = badDots(tester, shot, colour);
    // Where a tap draws no circle (a cracked panel that no longer feels there), the person taps
    // again just beside the dot, close enough that the circle still rings it, and away from the
    // circles already drawn (a tap on one takes it away).
    constexpr double kBeside = 30;
    const gfx::Point tries[] = {{0, 0}, {0, kBeside}, {0, -kBeside}, {kBeside, 0}, {-kBeside, 0}};
    std::vector<gfx::Point> marks;
    // The test may judge the colour (its countdown) while the dots are being marked: once its
    // canvas has gone the person stops, rather than tapping on whatever screen came next.
    const auto stillMarking = [&] { return person.showingView("DeadPixelTest.canvas"); };
    for (const auto& p : places) {
        if (!stillMarking()) break;
        // Each spot tried as any of their taps is: judged by the circle it draws.
        gfx::Point at;
        person.trySpots(
            std::size(tries),
            [&](size_t spot) {
                if (!stillMarking()) return false;
                at = {p.x + tries[spot].x, p.y + tries[spot].y};
                for (const auto& m : marks)
                    if (std::hypot(at.x - m.x, at.y - m.y) < kSamePlace) return false;
                const bool felt = tester.tapAt(at) != nullptr;
                tester.wait(0.5);
                return felt;
            },
            [&] {
                if (!ringAround(tester.screenshot(), at, scale)) return false;
                marks.push_back(at);
                return true;
            });
    }
    // What they did on the colour, and whether they took it on to the next.
    const std::optional<ColourDeed> marked =
        places.empty() ? std::nullopt
                       : std::optional<ColourDeed>{{"LOCALIZE_REPORT_USER_MARKED_PIXELS",
                                                    "marked the dots that looked wrong and went on",
                                                    "LOCALIZE_REPORT_USER_MARKED_PIXELS_STAYED",
                                                    "marked the dots that looked wrong"}};
    const gfx::Rect area = canvas->convertRect(canvas->bounds(), nullptr);
    // The test's screen went while they marked: that took the colour on.
    if (!stillMarking()) {
        noteColourDone(person, marked, TwoFingerTaps::WentOn, area, twoFingers_);
        return;
    }
    // Two fingers where nothing was marked: the next colour.
    gfx::Point free{area.midX(), area.midY()};
    for (double dy = 0; dy < area.height() / 2; dy += 60) {
        bool clear = true;
        for (const auto& q : places)
            clear = clear && std::hypot(free.x - q.x, area.midY() + dy - q.y) > 100;
        for (const auto& q : marks)
            clear = clear && std::hypot(free.x - q.x, area.midY() + dy - q.y) > 100;
        if (clear) {
            free.y = area.midY() + dy;
            break;
        }
    }
    const std::string seen = person.glance();
    const TwoFingerTaps taps =
        goOnWithTwoFingers(tester, "DeadPixelTest.canvas", area, free, ringShows, twoFingers_);
    noteColourDone(person, marked, taps, area, twoFingers_, seen);
}

void MultitouchSkill::answer(SimulatedUser& person) {
    ui::Tester& tester = person.tester();
    auto left = tester.findByIdentifier("MultitouchTest.left");
    auto right = tester.findByIdentifier("MultitouchTest.right");
    if (!left || !right) {
        held_ = false;
        return;
    }
    if (held_) return;
    held_ = true;
    const gfx::Point a = left->convertPoint(left->bounds().center(), nullptr);
    const gfx::Point b = right->convertPoint(right->bounds().center(), nullptr);
    const uint64_t first = tester.touchDown(a);
    // Pictured as the second finger comes down: with both held the test ends and its screen goes.
    const std::string seen = person.glance();
    const uint64_t second = tester.touchDown(b);
    tester.wait(0.3);
    tester.touchUp(second);
    tester.touchUp(first);
    person.note(person.say("LOCALIZE_REPORT_USER_HELD_TWO", "held both circles at once, as asked"),
                seen);
}

}  // namespace simuser
