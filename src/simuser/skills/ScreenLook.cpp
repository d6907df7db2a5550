#include "simuser/skills/ScreenLook.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "gfx/Image.h"
#include "os/Clock.h"
#include "tester/Tester.h"

namespace simuser {

namespace {

// A patch wider and taller than this (points) is a drawn shape, not a bad dot.
constexpr double kShapeSide = 12;
// Colours whose components all lie this close look the same.
constexpr double kSameShade = 0.15;

// Which pixels of a picture look different from one colour, a row at a time: for the opaque
// pixels (all of a window's picture), a look-up of each byte rather than a colour made for each.
class UnlikeRows {
  public:
    UnlikeRows(const gfx::Image& shot, const gfx::Color& colour)
        : shot_(shot), colour_(colour), rgba_(static_cast<size_t>(shot.pixelWidth()) * 4) {
        const double channels[3] = {colour.r, colour.g, colour.b};
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                unlike_[c][v] = std::abs(v / 255.0 - channels[c]) > kSameShade;
    }
    // Row `y`: 1 for each pixel that looks different, into `out` (one byte a pixel).
    void read(int y, std::span<uint8_t> out) {
        shot_.rgbaRow(y, rgba_);
        for (size_t x = 0; x < out.size(); ++x) {
            const uint8_t* p = &rgba_[x * 4];
            out[x] = p[3] == 255 ? unlike_[0][p[0]] || unlike_[1][p[1]] || unlike_[2][p[2]]
                                 : looksDifferent(shot_.pixel(static_cast<int>(x), y), colour_);
        }
    }

  private:
    const gfx::Image& shot_;
    gfx::Color colour_;
    std::vector<uint8_t> rgba_;
    std::array<std::array<bool, 256>, 3> unlike_{};
};

}  // namespace

bool looksDifferent(const gfx::Color& a, const gfx::Color& b) {
    return std::abs(a.r - b.r) > kSameShade || std::abs(a.g - b.g) > kSameShade ||
           std::abs(a.b - b.b) > kSameShade;
}

gfx::Color mainColour(const gfx::Image& shot) {
    std::vector<std::pair<gfx::Color, int>> seen;
    for (int y = shot.pixelHeight() / 10; y < shot.pixelHeight(); y += shot.pixelHeight() / 5)
        for (int x = shot.pixelWidth() / 10; x < shot.pixelWidth(); x += shot.pixelWidth() / 5) {
            const gfx::Color c = shot.pixel(x, y);
            bool counted = false;
            for (auto& [colour, n] : seen)
                if (!looksDifferent(colour, c)) {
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

bool wholeScreenDark(const gfx::Image& shot) {
    if (shot.isNull()) return false;
    UnlikeRows rows(shot, gfx::Color::black());
    std::vector<uint8_t> lit(static_cast<size_t>(shot.pixelWidth()));
    for (int y = 0; y < shot.pixelHeight(); ++y) {
        rows.read(y, lit);
        if (std::find(lit.begin(), lit.end(), 1) != lit.end()) return false;
    }
    return true;
}

std::vector<gfx::Point> badDots(const ui::Tester& tester, const gfx::Image& shot,
                                const gfx::Color& colour) {
    std::vector<gfx::Point> places;
    ui::Window* window = tester.window();
    if (shot.isNull() || !window) return places;
    std::vector<gfx::Rect> words;
    // The status bar's clock and battery are the phone's own too.
    if (window->statusBarHeight() > 0 && !window->statusBar().hidden)
        words.push_back({0, 0, window->bounds().width(), window->statusBarHeight()});
    const double scale = static_cast<double>(shot.pixelWidth()) / window->bounds().width();
    // A dot is a small or thin patch of the wrong colour; a solid shape larger than a fingertip
    // both ways (a word, a bubble, an icon) is something the phone draws.
    const int width = shot.pixelWidth(), height = shot.pixelHeight();
    // 1 where a pixel of the wrong colour has not been taken into a patch yet.
    std::vector<uint8_t> unseen(static_cast<size_t>(width) * height);
    UnlikeRows rows(shot, colour);
    for (int y = 0; y < height; ++y)
        rows.read(y, std::span(unseen).subspan(static_cast<size_t>(y) * width, width));
    std::vector<std::pair<int, int>> patch, stack;
    std::vector<std::array<int, 4>> shapes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * width + x;
            if (!unseen[at]) continue;
            unseen[at] = 0;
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
                    if (!unseen[n]) continue;
                    unseen[n] = 0;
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
    return places;
}

CloseLook lookClosely(const ui::Tester& tester) {
    CloseLook look{tester.screenshot(), {}};
    look.colour = mainColour(look.shot);
    return look;
}

std::optional<ColourWatch::Look> ColourWatch::glance(const ui::Tester& tester, double interval) {
    const double now = os::Clock::shared().now();
    if (glanced_ && now - *glanced_ < interval) return std::nullopt;
    glanced_ = now;
    const gfx::Image coarse = tester.screenshot(1);
    if (coarse.isNull()) return std::nullopt;
    Look look{mainColour(coarse), false, since_, 0};
    if (!colour_ || looksDifferent(*colour_, look.colour)) {
        colour_ = look.colour;
        since_ = look.since = now;
        look.changed = true;
    }
    if (!wholeScreenDark(coarse) || !wholeScreenDark(tester.screenshot())) {
        darkSince_.reset();
    } else {
        if (!darkSince_) darkSince_ = now;
        look.darkFor = now - *darkSince_;
    }
    return look;
}

void ColourWatch::forget() {
    colour_.reset();
    glanced_.reset();
    darkSince_.reset();
}

}  // namespace simuser
