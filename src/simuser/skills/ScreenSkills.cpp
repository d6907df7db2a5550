#include "simuser/skills/ScreenSkills.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "gfx/Image.h"
#include "os/Clock.h"
#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"

namespace simuser {

namespace {

// How long the person waits at a new colour before looking closely (the hint bubble goes).
constexpr double kLookCloselyAfter = 5.0;
// A glance at the colour a second is enough to see it change.
constexpr double kGlanceInterval = 1.0;
// Dots closer than this are one place to mark.
constexpr double kSamePlace = 45;
// A patch wider and taller than this (points) is a drawn shape, not a bad dot.
constexpr double kShapeSide = 12;

bool differs(const gfx::Color& a, const gfx::Color& b) {
    return std::abs(a.r - b.r) > 0.15 || std::abs(a.g - b.g) > 0.15 || std::abs(a.b - b.b) > 0.15;
}

// The colour most of the canvas shows, sampled on a coarse grid.
gfx::Color mainColour(const gfx::Image& shot) {
    std::vector<std::pair<gfx::Color, int>> seen;
    for (int y = shot.pixelHeight() / 10; y < shot.pixelHeight(); y += shot.pixelHeight() / 5)
        for (int x = shot.pixelWidth() / 10; x < shot.pixelWidth(); x += shot.pixelWidth() / 5) {
            const gfx::Color c = shot.pixel(x, y);
            bool counted = false;
            for (auto& [colour, n] : seen)
                if (!differs(colour, c)) {
                    ++n;
                    counted = true;
                    break;
                }
            if (!counted) seen.push_back({c, 1});
        }
    std::pair<gfx::Color, int> best{gfx::Color::black(), 0};
    for (const auto& s : seen)
        if (s.second > best.second) best = s;
    return best.first;
}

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
        if (!differs(shot.pixel(x, y), grey)) ++seen;
    }
    return seen >= 2 && 2 * seen >= looked;
}

}  // namespace

void DeadPixelSkill::answer(SimulatedUser& person) {
    ui::Tester& tester = person.tester();
    auto canvas = tester.findByIdentifier("DeadPixelTest.canvas");
    if (!canvas) {
        stage_.reset();
        stageSeen_.reset();
        glanced_.reset();
        judged_ = false;
        return;
    }
    const double now = os::Clock::shared().now();
    if (glanced_ && now - *glanced_ < kGlanceInterval) return;
    glanced_ = now;
    const gfx::Image shot = tester.screenshot();
    if (shot.isNull()) return;
    const gfx::Color colour = mainColour(shot);
    if (!stage_ || differs(*stage_, colour)) {
        stage_ = colour;
        stageSeen_ = now;
        judged_ = false;
        return;
    }
    if (judged_ || now - *stageSeen_ < kLookCloselyAfter) return;
    judged_ = true;

    std::vector<gfx::Rect> words;
    // The status bar's clock and battery are the phone's own too.
    if (tester.window()->statusBarHeight() > 0 && !tester.window()->statusBar().hidden)
        words.push_back(
            {0, 0, tester.window()->bounds().width(), tester.window()->statusBarHeight()});
    const double scale = static_cast<double>(shot.pixelWidth()) / tester.window()->bounds().width();
    // A dot is a small or thin patch of the wrong colour; a solid shape larger than a fingertip
    // both ways (a word, a bubble, an icon) is something the phone draws.
    const int width = shot.pixelWidth(), height = shot.pixelHeight();
    std::vector<uint8_t> seen(static_cast<size_t>(width) * height, 0);
    std::vector<gfx::Point> places;
    std::vector<std::pair<int, int>> patch, stack;
    std::vector<std::array<int, 4>> shapes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * width + x;
            if (seen[at] || !differs(shot.pixel(x, y), colour)) continue;
            seen[at] = 1;
            patch.clear();
            stack.assign(1, {x, y});
            int minX = x, maxX = x, minY = y, maxY = y;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                patch.push_back({px, py});
                minX = std::min(minX, px), maxX = std::max(maxX, px);
                minY = std::min(minY, py), maxY = std::max(maxY, py);
                const std::pair<int, int> next[4] = {
                    {px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
                for (const auto& [nx, ny] : next) {
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    const size_t n = static_cast<size_t>(ny) * width + nx;
                    if (seen[n] || !differs(shot.pixel(nx, ny), colour)) continue;
                    seen[n] = 1;
                    stack.push_back({nx, ny});
                }
            }
            if ((maxX - minX + 1) / scale > kShapeSide && (maxY - minY + 1) / scale > kShapeSide) {
                shapes.push_back({minX, minY, maxX, maxY});
                continue;
            }
            // Holes in a drawn shape (the inside of a letter, an icon's eyes) belong to it.
            bool inShape = false;
            for (const auto& [sx0, sy0, sx1, sy1] : shapes)
                inShape = inShape || (minX >= sx0 && maxX <= sx1 && minY >= sy0 && maxY <= sy1);
            if (inShape) continue;
            for (const auto& [px, py] : patch) {
                const gfx::Point p{(px + 0.5) / scale, (py + 0.5) / scale};
                bool text = false;
                for (const auto& r : words) text = text || r.contains(p);
                if (text) continue;
                bool known = false;
                for (const auto& q : places)
                    known = known || std::hypot(p.x - q.x, p.y - q.y) < kSamePlace;
                if (!known) places.push_back(p);
            }
        }
    // Where a tap draws no circle (a cracked panel that no longer feels there), the person taps
    // again just beside the dot, close enough that the circle still rings it, and away from the
    // circles already drawn (a tap on one takes it away).
    constexpr double kBeside = 30;
    const gfx::Point tries[] = {{0, 0}, {0, kBeside}, {0, -kBeside}, {kBeside, 0}, {-kBeside, 0}};
    std::vector<gfx::Point> marks;
    for (const auto& p : places) {
        for (const auto& d : tries) {
            const gfx::Point at{p.x + d.x, p.y + d.y};
            bool nearMark = false;
            for (const auto& m : marks)
                nearMark = nearMark || std::hypot(at.x - m.x, at.y - m.y) < kSamePlace;
            if (nearMark) continue;
            tester.tapAt(at);
            tester.wait(0.5);
            if (ringAround(tester.screenshot(), at, scale)) {
                marks.push_back(at);
                break;
            }
        }
    }
    if (!places.empty())
        person.note(person.say("LOCALIZE_REPORT_USER_MARKED_PIXELS",
                               "marked the dots that looked wrong and went on"));
    else
        person.note(person.say("LOCALIZE_REPORT_USER_SCREEN_LOOKED_FINE",
                               "saw nothing wrong on the colour and went on"));
    // Two fingers where nothing was marked: the next colour.
    const gfx::Rect area = canvas->convertRect(canvas->bounds(), nullptr);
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
    tester.tapWithFingers(free, 2);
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
    const uint64_t second = tester.touchDown(b);
    tester.wait(0.3);
    tester.touchUp(second);
    tester.touchUp(first);
    person.note(person.say("LOCALIZE_REPORT_USER_HELD_TWO", "held both circles at once, as asked"));
}

}  // namespace simuser
