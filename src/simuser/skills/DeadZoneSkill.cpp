#include "simuser/skills/DeadZoneSkill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gfx/Image.h"
#include "os/Clock.h"
#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"
#include "ui/Control.h"

namespace simuser {

namespace {

// The finger moves this far between two samples of the panel at most: less than a third of the
// smallest block, so no block is jumped over.
constexpr double kFingerStep = 6;
constexpr double kFingerPause = 0.004;
// Rubbing what stays, then giving up.
constexpr int kWipeRounds = 4;
constexpr double kWipePause = 0.75;
// Traces of the edge ring before giving up, and the pause before another.
constexpr int kEdgeTries = 3;
constexpr double kEdgePause = 1.0;
// A patch of block colour smaller than this (points squared) is no block.
constexpr int kSmallestBlock = 40;

// The pale blue of the blocks, channel by channel.
constexpr double kBlockRed = 0.788, kBlockGreen = 0.855, kBlockBlue = 0.914;
constexpr double kBlockTolerance = 0.05;

bool nearChannel(double value, double block) {
    return std::abs(value - block) < kBlockTolerance;
}

bool blockColour(const gfx::Color& c) {
    return nearChannel(c.r, kBlockRed) && nearChannel(c.g, kBlockGreen) &&
           nearChannel(c.b, kBlockBlue);
}

// Which byte values of an opaque pixel's channel pass that channel's test: the colour of such a
// pixel is its bytes over 255, so a screen's worth of pixels is judged without a colour each.
struct OpaqueBlockTest {
    std::array<bool, 256> red{}, green{}, blue{};
    OpaqueBlockTest() {
        for (int v = 0; v < 256; ++v) {
            const double channel = v / 255.0;
            red[static_cast<size_t>(v)] = nearChannel(channel, kBlockRed);
            green[static_cast<size_t>(v)] = nearChannel(channel, kBlockGreen);
            blue[static_cast<size_t>(v)] = nearChannel(channel, kBlockBlue);
        }
    }
    bool operator()(const uint8_t* rgba) const {
        return red[rgba[0]] && green[rgba[1]] && blue[rgba[2]];
    }
};

// Every patch of block colour on screen, in points (the window drawn one pixel a point).
std::vector<gfx::Rect> blocksInSight(const ui::Tester& tester) {
    const gfx::Image shot = tester.screenshot(1);
    std::vector<gfx::Rect> found;
    if (shot.isNull()) return found;
    const int width = shot.pixelWidth(), height = shot.pixelHeight();
    std::vector<uint8_t> state(static_cast<size_t>(width) * height, 0);  // 1 blue, 2 seen
    uint8_t* const cells = state.data();
    const OpaqueBlockTest opaqueBlock;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        shot.rgbaRow(y, row);
        const uint8_t* rgba = row.data();
        uint8_t* cell = cells + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x, rgba += 4) {
            // A pixel that is not opaque is unpremultiplied as a colour, as before.
            const bool blue = rgba[3] == 255 ? opaqueBlock(rgba) : blockColour(shot.pixel(x, y));
            if (blue) cell[x] = 1;
        }
    }
    // Each patch is filled from its first pixel; the cells waiting are kept by index.
    std::vector<size_t> stack;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t seed = static_cast<size_t>(y) * width + x;
            if (cells[seed] != 1) continue;
            cells[seed] = 2;
            stack.assign(1, seed);
            int minX = x, maxX = x, minY = y, maxY = y, area = 0;
            while (!stack.empty()) {
                const size_t at = stack.back();
                stack.pop_back();
                const int px = static_cast<int>(at % static_cast<size_t>(width));
                const int py = static_cast<int>(at / static_cast<size_t>(width));
                ++area;
                minX = std::min(minX, px), maxX = std::max(maxX, px);
                minY = std::min(minY, py), maxY = std::max(maxY, py);
                const auto visit = [&](size_t next) {
                    if (cells[next] != 1) return;
                    cells[next] = 2;
                    stack.push_back(next);
                };
                if (px + 1 < width) visit(at + 1);
                if (px > 0) visit(at - 1);
                if (py + 1 < height) visit(at + static_cast<size_t>(width));
                if (py > 0) visit(at - static_cast<size_t>(width));
            }
            if (area >= kSmallestBlock)
                found.push_back({static_cast<double>(minX), static_cast<double>(minY),
                                 static_cast<double>(maxX - minX + 1),
                                 static_cast<double>(maxY - minY + 1)});
        }
    return found;
}

// One finger down at the first point and along the others in small steps, then lifted.
void stroke(ui::Tester& tester, const std::vector<gfx::Point>& corners) {
    if (corners.empty()) return;
    const uint64_t finger = tester.touchDown(corners.front());
    for (size_t i = 1; i < corners.size(); ++i) {
        const gfx::Point from = corners[i - 1], to = corners[i];
        const int steps = std::max(
            1, static_cast<int>(std::ceil(std::hypot(to.x - from.x, to.y - from.y) / kFingerStep)));
        for (int s = 1; s <= steps; ++s) {
            tester.wait(kFingerPause);
            const double t = static_cast<double>(s) / steps;
            tester.touchMove(finger, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
    }
    tester.touchUp(finger);
}

// The dead-zone screen: once its test ends, whatever comes next may show something of the blocks'
// colour, and a rub there would be a tap on another test.
constexpr const char* kDeadZoneScreen = "DeadZoneTest.screen";

// Whether a finger coming down at `p` would press a control (a close button, a floating icon)
// rather than the screen: a person sees it there and starts beside it.
bool onControl(const ui::Tester& tester, gfx::Point p) {
    const auto hit = tester.window() ? tester.window()->hitTest(p, nullptr) : nullptr;
    for (const ui::View* v = hit.get(); v; v = v->superview())
        if (dynamic_cast<const ui::Control*>(v)) return true;
    return false;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

void DeadZoneSkill::answer(SimulatedUser& person) {
    Task asked = Task::None;
    if (person.showing("LOCALIZE_DEADZONE_HINT")) asked = Task::Wipe;
    if (person.showing("LOCALIZE_DEADZONE_HINT2")) asked = Task::Edge;
    if (asked != Task::None && asked != task_) {
        task_ = asked;
        strokes_ = 0;
        gaveUp_ = false;
        lastStroke_ = -1;
    }
    if (task_ == Task::None) return;
    if (!person.showingView(kDeadZoneScreen)) {
        task_ = Task::None;
        seen_ = 0;
        return;
    }
    const std::vector<gfx::Rect> blocks = blocksInSight(person.tester());
    if (blocks.empty()) {
        task_ = Task::None;  // done, or the screen went
        seen_ = 0;
        return;
    }
    // A screen still sliding in shows a changing picture: the person waits for it to settle.
    const bool still = blocks.size() == seen_;
    seen_ = blocks.size();
    if (!still || gaveUp_) return;
    if (task_ == Task::Wipe) wipe(person, blocks);
    if (task_ == Task::Edge) traceEdge(person, blocks);
}

void DeadZoneSkill::wipe(SimulatedUser& person, const std::vector<gfx::Rect>& blocks) {
    ui::Tester& tester = person.tester();
    // A wiped block takes a moment to fade away: the person looks again once it has.
    const double now = os::Clock::shared().now();
    if (lastStroke_ >= 0 && now - lastStroke_ < kWipePause) return;
    const gfx::Rect screen = tester.window()->bounds();
    if (strokes_ == 0) {
        // Row by row, back and forth, without lifting the finger.
        std::vector<double> heights;
        for (const auto& b : blocks) heights.push_back(b.height());
        const double height = median(heights);
        // Each row through the middle most of its blocks show (one partly hidden by a button
        // shows a shifted middle).
        std::vector<gfx::Rect> sorted = blocks;
        std::sort(sorted.begin(), sorted.end(),
                  [](const gfx::Rect& a, const gfx::Rect& b) { return a.midY() < b.midY(); });
        std::vector<std::vector<double>> middles;
        for (const auto& b : sorted)
            if (middles.empty() || b.midY() - middles.back().front() > height / 2)
                middles.push_back({b.midY()});
            else
                middles.back().push_back(b.midY());
        std::vector<double> rows;
        for (const auto& m : middles) rows.push_back(median(m));
        std::vector<gfx::Point> path;
        const double left = screen.minX() + 4, right = screen.maxX() - 4;
        for (size_t r = 0; r < rows.size(); ++r) {
            const bool rightwards = r % 2 == 0;
            path.push_back({rightwards ? left : right, rows[r]});
            path.push_back({rightwards ? right : left, rows[r]});
        }
        // The stroke may wipe the last block and end the test: the step's picture is the
        // blocks the finger went over.
        std::string seen = person.glance();
        stroke(tester, path);
        lastStroke_ = os::Clock::shared().now();
        ++strokes_;
        person.note(person.say("LOCALIZE_REPORT_USER_WIPED_BLOCKS",
                               "wiped the blocks off the screen row by row"),
                    std::move(seen));
        return;
    }
    if (strokes_ >= kWipeRounds) {
        gaveUp_ = true;
        person.note(person.say("LOCALIZE_REPORT_USER_BLOCKS_STAYED",
                               "some blocks stayed however often they were wiped; gave up"));
        return;
    }
    // Rubs each block still showing across its middle, along and then down, a little off the
    // middle each round.
    const double offsets[] = {0, -8, 8};
    const double offset = offsets[static_cast<size_t>(strokes_ - 1) % std::size(offsets)];
    for (const auto& b : blocks) {
        const double y = b.midY() + std::clamp(offset, -b.height() / 3, b.height() / 3);
        const double x = b.midX() + std::clamp(offset, -b.width() / 3, b.width() / 3);
        const std::pair<gfx::Point, gfx::Point> rubs[] = {{{b.minX() + 2, y}, {b.maxX() - 2, y}},
                                                          {{x, b.minY() + 2}, {x, b.maxY() - 2}}};
        for (auto [from, to] : rubs) {
            // The last block went: the test has ended.
            if (!person.showingView(kDeadZoneScreen)) return;
            if (onControl(tester, from)) std::swap(from, to);
            if (onControl(tester, from)) continue;
            stroke(tester, {from, to});
        }
    }
    lastStroke_ = os::Clock::shared().now();
    ++strokes_;
}

void DeadZoneSkill::traceEdge(SimulatedUser& person, const std::vector<gfx::Rect>& blocks) {
    ui::Tester& tester = person.tester();
    const double now = os::Clock::shared().now();
    if (lastStroke_ >= 0 && now - lastStroke_ < kEdgePause) return;
    if (strokes_ >= kEdgeTries) {
        gaveUp_ = true;
        person.note(
            person.say("LOCALIZE_REPORT_USER_EDGE_STAYED",
                       "traced the edges again and again, but the blocks came back; gave up"));
        return;
    }
    // The blocks along the top give the columns, those down the right edge the rows.
    const gfx::Rect screen = tester.window()->bounds();
    std::vector<const gfx::Rect*> top, rightEdge;
    for (const auto& b : blocks) {
        if (b.minY() <= screen.minY() + 3) top.push_back(&b);
        if (b.maxX() >= screen.maxX() - 3) rightEdge.push_back(&b);
    }
    if (top.size() < 3 || rightEdge.empty()) return;
    const double columnWidth = screen.width() / static_cast<double>(top.size());
    std::sort(rightEdge.begin(), rightEdge.end(),
              [](const gfx::Rect* a, const gfx::Rect* b) { return a->midY() < b->midY(); });
    std::vector<double> gaps;
    for (size_t i = 1; i < rightEdge.size(); ++i)
        gaps.push_back(rightEdge[i]->midY() - rightEdge[i - 1]->midY());
    const double rowHeight = gaps.empty() ? columnWidth : median(gaps);
    const double x0 = screen.minX() + columnWidth / 2, x1 = screen.maxX() - columnWidth / 2;
    const double y0 = screen.minY() + rowHeight / 2, y1 = screen.maxY() - rowHeight / 2;
    // From the top-right block down the right edge, along the bottom, up the left edge and along
    // the top to the block before the first.
    std::string seen = strokes_ == 0 ? person.glance() : std::string();
    stroke(tester, {{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}, {x1 - columnWidth, y0}});
    lastStroke_ = os::Clock::shared().now();
    if (strokes_ == 0)
        person.note(person.say("LOCALIZE_REPORT_USER_TRACED_EDGE",
                               "traced the blocks along the edges clockwise in one stroke"),
                    std::move(seen));
    ++strokes_;
}

}  // namespace simuser
