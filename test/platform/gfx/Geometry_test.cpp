/*
 * Checks the value types that drawing is built on: colours, affine transforms, rectangles and
 * paths. None of it needs a context or a test environment, so each test builds its values, calls
 * one operation and compares the result with numbers worked out by hand. Results that come out
 * exactly in binary are compared with ==, while those involving trigonometry, division or curves
 * get a tolerance. The y axis points down throughout, which decides what clockwise and top mean
 * for arcs and edges.
 */
#include "gfx/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gfx/Color.h"
#include "gfx/Path.h"

using namespace gfx;

namespace {
constexpr double pi = std::numbers::pi;
}

TEST(Color, BlendClampsTheFractionAndMovesEveryComponent) {
    struct Case {
        double f;
        Color expected;
    };
    Color from{0.2, 0.4, 0.6, 0.5}, to = Color::white();
    // Fractions outside 0 to 1 give the nearer end colour. Alpha is mixed like the other
    // components and doesn't weight them: red goes from 0.2 to 0.6 halfway, where a premultiplied
    // mix would give about 0.73.
    for (const Case& c : {Case{-0.5, from}, Case{0, from}, Case{0.5, {0.6, 0.7, 0.8, 0.75}},
                          Case{1, to}, Case{1.5, to}}) {
        Color got = from.blended(to, c.f);
        EXPECT_NEAR(got.r, c.expected.r, 1e-12) << c.f;
        EXPECT_NEAR(got.g, c.expected.g, 1e-12) << c.f;
        EXPECT_NEAR(got.b, c.expected.b, 1e-12) << c.f;
        EXPECT_NEAR(got.a, c.expected.a, 1e-12) << c.f;
    }
}

TEST(Color, HexTextsAndTheirFailures) {
    // Six digits imply full alpha, while eight carry it in the last pair. The leading # is
    // optional and lower case is accepted.
    EXPECT_EQ(Color::fromHex("#FF8000").rgba8(), 0xFF8000FFu);
    EXPECT_EQ(Color::fromHex("00ff0080").rgba8(), 0x00FF0080u);
    // Five digits, or a digit that isn't hexadecimal, yield black rather than an error.
    EXPECT_EQ(Color::fromHex("#12345"), Color::black());
    EXPECT_EQ(Color::fromHex("#GG0000"), Color::black());
}

TEST(AffineTransform, ConcatenationOrderAndInverse) {
    // Scale first, then translate.
    auto t = AffineTransform::scale(2, 3).concat(AffineTransform::translation(10, 20));
    // (1, 1) scales to (2, 3) and then moves to (12, 23); translating first would give (22, 63).
    EXPECT_EQ(t.apply(Point{1, 1}), (Point{12, 23}));
    auto back = t.inverted().apply(Point{12, 23});
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
    // translated() applies the translation before the existing transform.
    EXPECT_EQ(AffineTransform::scale(2, 2).translated(5, 0).apply(Point{0, 0}), (Point{10, 0}));
    auto r = AffineTransform::rotation(pi / 2).apply(Point{1, 0});
    EXPECT_NEAR(r.x, 0, 1e-12);
    EXPECT_NEAR(r.y, 1, 1e-12);
}

TEST(Rect, IntersectionUnionAndHalfOpenContainment) {
    Rect a{0, 0, 10, 10}, b{5, 5, 10, 10};
    EXPECT_EQ(a.intersection(b), (Rect{5, 5, 5, 5}));
    EXPECT_EQ(a.united(b), (Rect{0, 0, 15, 15}));
    EXPECT_TRUE(a.contains(Point{0, 0}));
    // The left and top edges belong to the rectangle, the right and bottom ones don't, so a point
    // on a shared edge is never in both neighbours.
    EXPECT_FALSE(a.contains(Point{10, 5}));
    EXPECT_TRUE(a.intersection(Rect{20, 20, 1, 1}).isEmpty());
    // Edges are rounded outwards, not the size: 1.2 to 3.2 becomes 1 to 4, which makes the width 3
    // although it was 2.
    EXPECT_EQ((Rect{1.2, 1.7, 2, 2}).integral(), (Rect{1, 1, 3, 3}));
}

TEST(Path, LengthsOfTheBasicShapes) {
    struct Case {
        const char* name;
        Path path;
        double length;
    };
    // The rounded rectangle keeps 20 - 2 * 5 = 10 of each side, and its four corners add up to one
    // circle of radius 5. The triangle's 12 includes the closing edge of 5.
    const Case cases[] = {
        {"line", Path::line({0, 0}, {3, 4}), 5},
        {"rect", Path::rect({0, 0, 10, 20}), 60},
        {"circle", Path::circle({50, 50}, 10), 2 * pi * 10},
        {"half arc", Path::arc({0, 0}, 10, 0, pi, true), pi * 10},
        {"rounded rect", Path::roundedRect({0, 0, 20, 20}, 5), 4 * 10 + 2 * pi * 5},
        {"triangle", Path::polygon({{0, 0}, {3, 0}, {3, 4}}), 12},
    };
    // The tolerance is a thousandth of the length, since curves are measured approximately.
    for (const auto& c : cases) EXPECT_NEAR(c.path.length(), c.length, c.length * 1e-3) << c.name;
}

TEST(Path, ArcDirectionFollowsTheScreen) {
    // Clockwise on screen from 0 to pi/2 passes through the lower right quadrant (y down).
    Path cw = Path::arc({0, 0}, 10, 0, pi / 2, true);
    // The arc runs from (10, 0) to (0, 10), so y stays between 0 and 10.
    EXPECT_GT(cw.bounds().maxY(), 9);
    EXPECT_GT(cw.bounds().minY(), -1);
    // Counter-clockwise goes the long way round, through the top.
    Path ccw = Path::arc({0, 0}, 10, 0, pi / 2, false);
    // The other three quarters pass through (0, -10) and measure 1.5 * pi * 10, about 47.1.
    EXPECT_LT(ccw.bounds().minY(), -9);
    EXPECT_NEAR(ccw.length(), 1.5 * pi * 10, 0.05);
}

TEST(Path, TrimmingKeepsTheRequestedShareOfTheLength) {
    Path p = Path::rect({0, 0, 10, 10});
    struct Case {
        double start, end, length;
    };
    // Shares are of the perimeter of 40 and are clamped to 0 to 1. A start at or after the end
    // leaves nothing: 0.8 to 0.2 doesn't wrap past the starting point, which would give 16.
    for (const Case& c : {Case{0, 1, 40}, Case{0, 0.5, 20}, Case{0.25, 0.75, 20}, Case{0.1, 0.1, 0},
                          Case{0.8, 0.2, 0}, Case{-1, 2, 40}}) {
        EXPECT_NEAR(p.trimmed(c.start, c.end).length(), c.length, 1e-6) << c.start << ".." << c.end;
    }
    // The first quarter is the top edge.
    EXPECT_EQ(p.trimmed(0, 0.25).bounds(), (Rect{0, 0, 10, 0}));
}

TEST(Path, ContainsHonoursTheFillRule) {
    Path ring;
    // Both ellipses run the same way, so the centre is wound twice: inside by NonZero, outside by
    // EvenOdd. (10, 50) is 40 from the centre, between the radii 25 and 50, and is wound once.
    ring.addEllipse({0, 0, 100, 100});
    ring.addEllipse({25, 25, 50, 50});
    EXPECT_TRUE(ring.contains({50, 50}, FillRule::NonZero));
    EXPECT_FALSE(ring.contains({50, 50}, FillRule::EvenOdd));
    EXPECT_TRUE(ring.contains({10, 50}, FillRule::EvenOdd));
    // Inside the bounding box but about 69 from the centre, so testing the bounds alone would get
    // this wrong.
    EXPECT_FALSE(ring.contains({1, 1}));
}

TEST(Path, InterpolationMovesCompatiblePathsAndSwitchesOthers) {
    Path a = Path::line({0, 0}, {10, 0}), b = Path::line({0, 10}, {10, 10});
    EXPECT_EQ(Path::interpolate(a, b, 0.5).bounds(), (Rect{0, 5, 10, 0}));
    Path c = Path::rect({0, 0, 1, 1});
    EXPECT_FALSE(a.isCompatible(c));
    // A line and a rectangle have no matching points to move between, so the first path holds at
    // 0.5 and the second has taken over at 1.
    EXPECT_EQ(Path::interpolate(a, c, 0.5), a);
    EXPECT_EQ(Path::interpolate(a, c, 1), c);
}
