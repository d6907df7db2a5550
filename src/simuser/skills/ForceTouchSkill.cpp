#include "simuser/skills/ForceTouchSkill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/Image.h"
#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"
#include "ui/Window.h"

namespace simuser {

namespace {

// A firm press, in the panel's force units (a full press of a pressure-sensitive panel reads
// about 6.7).
constexpr double kFirmPress = 7.0;
constexpr double kRiseSeconds = 1.0;
constexpr double kHoldSeconds = 0.4;
constexpr double kPressStep = 0.05;
// Presses beyond one per circle the person tries before giving up on a screen.
constexpr int kSparePresses = 2;

struct RedRing {
    gfx::Point centre;
    double width = 0;  // points
};

bool redAt(const gfx::Image& shot, int x, int y) {
    const gfx::Color c = shot.pixel(x, y);
    return c.a > 0.5 && c.r > 0.8 && c.g < 0.35 && c.b < 0.35;
}

// The red circles the screen shows: thin round outlines, seen once a point across. Filled shapes,
// stray dots and circles cut off by something in front are not counted.
std::vector<RedRing> redRings(const gfx::Image& shot, double pointsWide) {
    std::vector<RedRing> rings;
    if (shot.isNull() || !(pointsWide > 0)) return rings;
    const double scale = shot.pixelWidth() / pointsWide;
    const int step = std::max(1, static_cast<int>(scale));
    const int cols = shot.pixelWidth() / step, rows = shot.pixelHeight() / step;
    std::vector<uint8_t> state(static_cast<size_t>(cols) * rows, 0);  // 1 red, 2 visited
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (redAt(shot, c * step, r * step)) state[static_cast<size_t>(r) * cols + c] = 1;
    std::vector<std::pair<int, int>> stack;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (state[static_cast<size_t>(r) * cols + c] != 1) continue;
            int minC = c, maxC = c, minR = r, maxR = r;
            stack.assign(1, {c, r});
            state[static_cast<size_t>(r) * cols + c] = 2;
            while (!stack.empty()) {
                const auto [pc, pr] = stack.back();
                stack.pop_back();
                minC = std::min(minC, pc), maxC = std::max(maxC, pc);
                minR = std::min(minR, pr), maxR = std::max(maxR, pr);
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        const int nc = pc + dc, nr = pr + dr;
                        if (nc < 0 || nr < 0 || nc >= cols || nr >= rows) continue;
                        uint8_t& s = state[static_cast<size_t>(nr) * cols + nc];
                        if (s != 1) continue;
                        s = 2;
                        stack.push_back({nc, nr});
                    }
            }
            const double w = (maxC - minC + 1) * step / scale;
            const double h = (maxR - minR + 1) * step / scale;
            if (w < 30 || h < 30 || std::abs(w - h) > 0.15 * std::max(w, h)) continue;
            const int midC = (minC + maxC) / 2, midR = (minR + maxR) / 2;
            if (redAt(shot, midC * step, midR * step)) continue;  // filled: not a ring
            rings.push_back(
                {{(minC + maxC + 1) * step / (2 * scale), (minR + maxR + 1) * step / (2 * scale)},
                 w});
        }
    // Top to bottom, then left to right, as a person goes over the screen.
    std::sort(rings.begin(), rings.end(), [](const RedRing& a, const RedRing& b) {
        if (std::abs(a.centre.y - b.centre.y) > 20) return a.centre.y < b.centre.y;
        return a.centre.x < b.centre.x;
    });
    return rings;
}

std::optional<RedRing> redRingAt(const std::vector<RedRing>& rings, gfx::Point p) {
    for (const RedRing& r : rings)
        if (std::hypot(r.centre.x - p.x, r.centre.y - p.y) < 15) return r;
    return std::nullopt;
}

double shownWidth(const ui::Tester& tester) {
    return tester.window() ? tester.window()->bounds().width() : 0;
}

// Where on a circle a person presses: its centre, then, when the circle did not answer, further
// out above, below and to either side, well inside it (shares of its width).
constexpr std::pair<double, double> kOnCircle[] = {
    {0, 0}, {0, -0.25}, {0, 0.25}, {-0.25, 0}, {0.25, 0}};

// Presses at `at` on the ring, rising smoothly to a firm press, holds and lifts. `answered` when
// the screen answered: the ring grew with the press, or went. True when the panel felt the finger.
bool pressHarder(ui::Tester& tester, const RedRing& ring, gfx::Point at, bool& answered) {
    const uint64_t finger = tester.touchDown(at, 0);
    for (double t = kPressStep; t <= kRiseSeconds + 1e-9; t += kPressStep) {
        tester.wait(kPressStep);
        const double share = (1 - std::cos(std::numbers::pi * t / kRiseSeconds)) / 2;
        tester.touchMove(finger, at, kFirmPress * share);
    }
    tester.wait(kHoldSeconds / 2);
    const auto held = redRingAt(redRings(tester.screenshot(), shownWidth(tester)), ring.centre);
    tester.wait(kHoldSeconds / 2);
    const bool felt = tester.touchedView(finger) != nullptr;
    tester.touchUp(finger);
    tester.wait(0.2);
    answered = !held || held->width > ring.width + 10;
    return felt;
}

}  // namespace

void ForceTouchSkill::answer(SimulatedUser& person) {
    ui::Tester& tester = person.tester();
    const bool asked = person.showing("LOCALIZE_3DTOUCHTEST_HINT");
    if (!asked && !engaged_) return;
    std::vector<RedRing> rings = redRings(tester.screenshot(), shownWidth(tester));
    if (rings.empty()) {
        // Gone (passed, or ended by its countdown); a bubble may still hide them while asked.
        if (!asked) engaged_ = false;
        return;
    }
    if (!engaged_) {
        engaged_ = true;
        gaveUp_ = noted_ = false;
        presses_ = 0;
    }
    if (gaveUp_) return;
    const int budget = static_cast<int>(rings.size()) + kSparePresses;
    while (!rings.empty() && presses_ < budget) {
        ++presses_;
        // The last circle pressed home ends the test and its screen goes: the step is pictured
        // as the person saw the circles before pressing.
        std::string seen = noted_ ? std::string() : person.glance();
        // Pressed again elsewhere on the circle until it answers; only while it is there.
        const RedRing ring = rings.front();
        bool answered = false;
        const auto tried = person.trySpots(
            std::size(kOnCircle),
            [&](size_t spot) {
                if (spot > 0 &&
                    !redRingAt(redRings(tester.screenshot(), shownWidth(tester)), ring.centre))
                    return false;
                const auto [x, y] = kOnCircle[spot];
                return pressHarder(tester, ring,
                                   {ring.centre.x + x * ring.width, ring.centre.y + y * ring.width},
                                   answered);
            },
            [&] { return answered; });
        if (!tried.took) {
            gaveUp_ = true;
            person.note(person.say("LOCALIZE_REPORT_USER_PRESS_NOT_FOLLOWED",
                                   "pressed hard on the screen, but the circle did not grow with "
                                   "the press"),
                        std::move(seen));
            return;
        }
        if (!noted_) {
            noted_ = true;
            person.note(person.say("LOCALIZE_REPORT_USER_PRESSED_RINGS",
                                   "pressed the circles on the screen harder and harder, as asked"),
                        std::move(seen));
        }
        if (tried.spot > 0)
            person.note(person.say("LOCALIZE_REPORT_USER_PRESSED_ELSEWHERE_ON_RING",
                                   "pressed again further out on the circle: it had not answered "
                                   "the press at its centre"));
        rings = redRings(tester.screenshot(), shownWidth(tester));
    }
}

}  // namespace simuser
