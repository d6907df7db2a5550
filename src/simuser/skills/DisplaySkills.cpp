#include "simuser/skills/DisplaySkills.h"

#include <cmath>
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

// The test's canvas, which holds its colour and the paint.
constexpr const char* kCanvas = "ScreenDisplayTest.canvas";

// The person looks twice a second, and settles on a new colour for a moment before looking closely.
constexpr double kDisplayGlance = 0.5;
constexpr double kColourSettle = 1.0;
// A two-finger tap that changed nothing is tried again elsewhere after this long.
constexpr double kRetryGoOn = 2.0;
// Where the panel takes no paint at the spot itself, the person paints just beside it, then
// further.
constexpr double kPaintBeside = 20;
// A screen that has stayed wholly dark this long, through colours the person went on from, is
// broken: a healthy black stage lasts only until the person has looked at it.
constexpr double kScreenDarkTooLong = 4.0;
// The screen's light must change by this much (of full) for a person to notice.
constexpr double kLightNoticed = 0.02;
// The screen paints a block with its light blue box at half strength.
constexpr gfx::Color kBoxColour{0.788, 0.855, 0.914};

bool paintColourNear(const gfx::Color& a, const gfx::Color& b) {
    constexpr double kClose = 0.03;
    return std::abs(a.r - b.r) < kClose && std::abs(a.g - b.g) < kClose &&
           std::abs(a.b - b.b) < kClose;
}

// Whether the light blue paint shows within `reach` points of `p` over the stage colour (also
// under the faint countdown digits); a bad dot, the digits alone or the bare colour do not look
// like it.
bool paintShowsAround(const gfx::Image& shot, const gfx::Color& colour, gfx::Point p, double scale,
                      int reach = 4) {
    const gfx::Color paint((colour.r + kBoxColour.r) / 2, (colour.g + kBoxColour.g) / 2,
                           (colour.b + kBoxColour.b) / 2);
    const gfx::Color dimmed(0.9 * paint.r, 0.9 * paint.g, 0.9 * paint.b);
    int painted = 0;
    for (int dy = -reach; dy <= reach; dy += 2)
        for (int dx = -reach; dx <= reach; dx += 2) {
            const int x = static_cast<int>((p.x + dx) * scale);
            const int y = static_cast<int>((p.y + dy) * scale);
            if (x < 0 || y < 0 || x >= shot.pixelWidth() || y >= shot.pixelHeight()) continue;
            const gfx::Color c = shot.pixel(x, y);
            if (paintColourNear(c, paint) || paintColourNear(c, dimmed)) ++painted;
        }
    return painted >= 8;
}

// Whether a finger at `p` left paint: it paints the whole block it lies in, of which only a
// corner may lie close round the spot.
bool fingerPaintShows(const gfx::Image& shot, const gfx::Color& colour, gfx::Point p,
                      double scale) {
    constexpr int kFingerReach = 10;
    return paintShowsAround(shot, colour, p, scale, kFingerReach);
}

// Paints over the bad dot at `dot` with a short stroke that starts on it; where the panel takes no
// paint there, just beside it. A stroke never starts on paint already there (it would wipe it).
bool paintOverDot(ui::Tester& tester, const gfx::Color& colour, gfx::Point dot) {
    ui::Window* window = tester.window();
    if (!window) return false;
    const gfx::Rect bounds = window->bounds();
    const gfx::Point offsets[] = {{0, 0},
                                  {0, -kPaintBeside},
                                  {0, kPaintBeside},
                                  {-kPaintBeside, 0},
                                  {kPaintBeside, 0},
                                  {0, -2 * kPaintBeside},
                                  {0, 2 * kPaintBeside},
                                  {-2 * kPaintBeside, 0},
                                  {2 * kPaintBeside, 0}};
    for (const gfx::Point& d : offsets) {
        const gfx::Point at{dot.x + d.x, dot.y + d.y};
        if (!bounds.contains(at)) continue;
        const gfx::Image before = tester.screenshot();
        const double scale = static_cast<double>(before.pixelWidth()) / bounds.width();
        // Painted already (by a stroke over a dot nearby): that place is marked.
        if (paintShowsAround(before, colour, at, scale)) {
            if (d.x == 0 && d.y == 0) return true;
            continue;
        }
        // A small scribble on the spot: the finger stays within a few points of it.
        tester.drawStroke(
            {at, {at.x + 3, at.y}, {at.x + 3, at.y + 3}, {at.x, at.y + 3}, {at.x, at.y}}, 0.3);
        tester.wait(0.2);
        if (paintShowsAround(tester.screenshot(), colour, at, scale)) return true;
    }
    return false;
}

}  // namespace

void ScreenDisplaySkill::answer(SimulatedUser& person) {
    ui::Tester& tester = person.tester();
    auto canvas = tester.findByIdentifier(kCanvas);
    if (!canvas) {
        watch_.forget();
        wentOn_.reset();
        tries_ = 0;
        toldDark_ = false;
        twoFingers_ = {};
        return;
    }
    if (person.stuckAt()) return;
    const auto look = watch_.glance(tester, kDisplayGlance);
    if (!look) return;
    const gfx::Rect area = canvas->convertRect(canvas->bounds(), nullptr);
    if (look->darkFor >= kScreenDarkTooLong && !toldDark_) {
        // Nothing shows whatever colour is asked: the person paints across the middle of the
        // screen (they cannot see the paint either) and goes on.
        toldDark_ = true;
        const gfx::Point mid{area.midX(), area.midY()};
        tester.drawStroke(
            {{mid.x - area.width() / 4, mid.y}, mid, {mid.x + area.width() / 4, mid.y}}, 0.5);
        tester.wait(0.2);
        person.note(person.say("LOCALIZE_REPORT_USER_SCREEN_STAYED_DARK",
                               "the screen stayed dark whatever it was asked to show; marked it "
                               "as broken and went on"));
        wentOn_ = os::Clock::shared().now();
        // They cannot see whether the next colour came: one tap with two fingers, and on.
        tester.tapWithFingers({area.midX(), area.midY() + area.height() / 4}, 2);
        tester.wait(0.5);
        return;
    }
    if (look->changed) {
        wentOn_.reset();
        tries_ = 0;
        return;
    }
    const double now = os::Clock::shared().now();
    if (wentOn_) {
        // The colour stayed: the two fingers were not felt there. Once more, elsewhere.
        if (now - *wentOn_ < kRetryGoOn || tries_ >= 4) return;
        wentOn_ = now;
        ++tries_;
        const TwoFingerTaps taps =
            goOnWithTwoFingers(tester, kCanvas, area,
                               {area.midX(), area.minY() + area.height() * (0.2 * tries_ + 0.1)},
                               fingerPaintShows, twoFingers_);
        if (taps == TwoFingerTaps::NowhereWentOn)
            person.twoFingersDidNotGoOn(area, static_cast<int>(twoFingers_.triedInVain.size()));
        return;
    }
    // The person reads the hint first, and looks closely once the colour has settled.
    if (now - look->since < kColourSettle || person.showing("LOCALIZE_SCREENDISPLAY_HINT")) return;

    const auto [shot, colour] = lookClosely(tester);
    const std::vector<gfx::Point> dots = badDots(tester, shot, colour);
    bool painted = false;
    for (const gfx::Point& dot : dots) painted = paintOverDot(tester, colour, dot) || painted;
    wentOn_ = os::Clock::shared().now();
    const std::string seen = person.glance();
    const TwoFingerTaps taps = goOnWithTwoFingers(tester, kCanvas, area, {area.midX(), area.midY()},
                                                  fingerPaintShows, twoFingers_);
    // What they did on the colour, and whether they took it on to the next.
    noteColourDone(person,
                   !dots.empty() && painted
                       ? std::optional<ColourDeed>{{"LOCALIZE_REPORT_USER_PAINTED_BLOCKS",
                                                    "painted over the places where the colour "
                                                    "looked wrong and went on",
                                                    "LOCALIZE_REPORT_USER_PAINTED_BLOCKS_STAYED",
                                                    "painted over the places where the colour "
                                                    "looked wrong"}}
                       : std::nullopt,
                   taps, area, twoFingers_, seen);
}

void BrightnessSkill::answer(SimulatedUser& person) {
    ui::Tester& tester = person.tester();
    const double light = tester.screenLight();
    const auto yes = tester.findByText(person.words().text("LOCALIZE_COMMON_YES"));
    const auto no = tester.findByText(person.words().text("LOCALIZE_COMMON_NO"));
    if (!yes || !no || !person.showing("LOCALIZE_BRIGHTNESSTEST_TITLE")) {
        lastLight_ = light;
        answered_.clear();
        return;
    }
    // A new step shows a new level; the same words mean the screen has not moved on yet.
    const std::string asked = tester.screenText();
    if (asked == answered_) return;
    // Without a look before the question the person compares with what they see first.
    if (!lastLight_) {
        lastLight_ = light;
        return;
    }
    const bool changed = std::abs(light - *lastLight_) > kLightNoticed;
    answered_ = asked;
    lastLight_ = light;
    person.note(changed ? person.say("LOCALIZE_REPORT_USER_BRIGHTNESS_CHANGED",
                                     "saw the screen's brightness change and answered Yes")
                        : person.say("LOCALIZE_REPORT_USER_BRIGHTNESS_SAME",
                                     "saw no change in the screen's brightness and answered No"));
    person.press(changed ? *yes : *no);
}

}  // namespace simuser
