/*
 * Draws small pictures through Context and checks single pixels of the resulting Image, so a
 * change in rasterising, blending or pixel ownership shows up as a wrong number. Drawing calls
 * take points while the helper px() reads device pixels, and the two differ whenever the context
 * scale isn't 1. makeImage() gives a picture to inspect, whereas takeImage() hands the context's
 * pixels over, and a later context may be given such a picture to draw in. Expected values are
 * worked out by hand, except for the backdrop blur, which is compared with a slow reference blur
 * written here.
 */
#include "gfx/Context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TestEnvironment.h"

using namespace gfx;

namespace {

// Pixel colour in 8-bit steps, for readable comparisons.
struct Px {
    int r, g, b, a;
    friend bool operator==(const Px&, const Px&) = default;
};
std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}
// x and y count pixels, not points: at scale 2, pixel 2 is where point 1 begins. Rounding is to
// the nearest step with halves going up, so an alpha of 0.5 (127.5) reads as 128.
Px px(const Image& img, int x, int y) {
    Color c = img.pixel(x, y);
    auto q = [](double v) { return static_cast<int>(std::lround(v * 255)); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}
// The tolerance applies to each channel on its own, leaving room for the rounding that blending at
// partial alpha brings.
bool near(const Px& a, const Px& b, int tol = 2) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

class ContextTest : public kvtest::EnvironmentTest {};

}  // namespace

TEST_F(ContextTest, FillsInPointsAtTheContextScale) {
    Context ctx({4, 4}, 2);
    EXPECT_EQ(ctx.pixelWidth(), 8);
    ctx.setFillColor(Color::red());
    // Points 1 to 3 become pixels 2 to 5 at scale 2, so the samples at 1 and 6 sit just outside
    // the square and those at 2 and 5 just inside.
    ctx.fillRect({1, 1, 2, 2});
    Image img = ctx.makeImage();
    EXPECT_EQ(img.size(), (Size{4, 4}));
    EXPECT_EQ(img.scale(), 2);
    EXPECT_EQ(px(img, 1, 1), (Px{0, 0, 0, 0}));
    EXPECT_EQ(px(img, 2, 2), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(img, 5, 5), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(img, 6, 6), (Px{0, 0, 0, 0}));
}

TEST_F(ContextTest, BlendModesOverAHalfTransparentBlueDestination) {
    struct Case {
        BlendMode mode;
        Px inside, outside;  // where the red square is drawn, and next to it
    };
    const Px blue{0, 0, 255, 128};
    // Red is opaque, so Normal hides the blue completely, as Copy does. SourceIn and SourceAtop
    // scale red by the destination's alpha, 255 * 128 / 255 = 128. No mode may touch pixels beside
    // the drawn square, not even Clear or Copy.
    const Case cases[] = {
        {BlendMode::Normal, {255, 0, 0, 255}, blue},     {BlendMode::Clear, {0, 0, 0, 0}, blue},
        {BlendMode::SourceIn, {255, 0, 0, 128}, blue},  // keeps the destination's alpha
        {BlendMode::SourceAtop, {255, 0, 0, 128}, blue}, {BlendMode::Copy, {255, 0, 0, 255}, blue},
    };
    for (const auto& c : cases) {
        // A fresh context for each case, since both the blend mode and the blended pixels would
        // carry over to the next one.
        Context ctx({10, 10});
        ctx.setFillColor(Color::blue().withAlpha(128 / 255.0));
        ctx.fillRect({0, 0, 10, 10});
        // Set only after the blue is down, so the destination is painted the same way in every
        // case.
        ctx.setBlendMode(c.mode);
        ctx.setFillColor(Color::red());
        ctx.fillRect({0, 0, 5, 10});
        Image img = ctx.makeImage();
        EXPECT_TRUE(near(px(img, 2, 5), c.inside)) << int(c.mode) << " inside " << px(img, 2, 5);
        EXPECT_TRUE(near(px(img, 8, 5), c.outside)) << int(c.mode) << " outside " << px(img, 8, 5);
    }
}

TEST_F(ContextTest, StrokesWithWidthCapsAndDashes) {
    Context ctx({40, 10});
    ctx.setStrokeColor(Color::black());
    ctx.setLineWidth(4);
    ctx.setLineCap(LineCap::Butt);
    // Starting at phase 0, the line is drawn over x 0 to 10, skipped to 20 and drawn again to 30;
    // the samples sit in the middle of each stretch.
    ctx.setLineDash(0, {10, 10});
    // Half of the width lies on either side of y 5, covering y 3 to 7: pixel row 3 is fully inside
    // and row 2 fully outside.
    ctx.strokeLine({0, 5}, {40, 5});
    Image img = ctx.makeImage();
    EXPECT_EQ(px(img, 5, 5).a, 255);   // first dash
    EXPECT_EQ(px(img, 15, 5).a, 0);    // gap
    EXPECT_EQ(px(img, 25, 5).a, 255);  // second dash
    EXPECT_EQ(px(img, 5, 2).a, 0);     // outside the 4-point width
    EXPECT_EQ(px(img, 5, 3).a, 255);

    Context round({20, 10});
    round.setLineWidth(4);
    round.setLineCap(LineCap::Round);
    round.strokeLine({5, 5}, {15, 5});
    // The cap has radius 2 and reaches back to x 3. The far corner of pixel (4, 5) is about 1.4
    // from the end point, so the pixel is covered; with a butt cap it would stay empty.
    EXPECT_GT(px(round.makeImage(), 4, 5).a, 200);  // the cap reaches past the end point
}

TEST_F(ContextTest, ClippingTransformsAndStateRestore) {
    Context ctx({20, 20});
    {
        // Restores the state when the block ends, so the clip and the translation last only until
        // the closing brace.
        Context::Saved saved(ctx);
        ctx.clipToRect({0, 0, 10, 20});
        // Comes after the clip, which therefore stays at x 0 to 10; in the other order the clip
        // would move to 5 to 15 as well.
        ctx.translate(5, 0);
        ctx.setFillColor(Color::green());
        ctx.fillRect({0, 0, 10, 10});  // lands on x 5..15, clipped to 5..10
    }
    ctx.setFillColor(Color::blue());
    ctx.fillRect({0, 15, 20, 5});  // transform and clip are gone again
    Image img = ctx.makeImage();
    EXPECT_EQ(px(img, 7, 5), (Px{0, 255, 0, 255}));
    EXPECT_EQ(px(img, 12, 5).a, 0);
    EXPECT_EQ(px(img, 2, 5).a, 0);
    // x 18 lies beyond the old clip, so a clip left in force would keep it empty. A leftover
    // translation would still cover it, which is why the transform is checked separately.
    EXPECT_EQ(px(img, 18, 17), (Px{0, 0, 255, 255}));
    EXPECT_TRUE(ctx.transform().isIdentity());
}

TEST_F(ContextTest, ShapesFillTheirInsideOnly) {
    Context ctx({20, 20});
    ctx.setFillColor(Color::black());
    // A radius of half the side leaves no straight edges. The inner corner of pixel (0, 0) is
    // about 12.7 from the centre, beyond the radius of 10, so even antialiasing must leave it at
    // 0.
    ctx.fill(Path::roundedRect({0, 0, 20, 20}, 10));  // a circle
    Image img = ctx.makeImage();
    EXPECT_EQ(px(img, 10, 10).a, 255);
    EXPECT_EQ(px(img, 0, 0).a, 0);
    EXPECT_EQ(px(img, 19, 19).a, 0);
}

TEST_F(ContextTest, LinearGradientRunsBetweenItsPoints) {
    Context ctx({100, 2});
    ctx.drawLinearGradient(Gradient::make({Color::black(), Color::white()}), {0, 0}, {100, 0});
    Image img = ctx.makeImage();
    EXPECT_LT(px(img, 0, 0).r, 5);
    // The centre of pixel 50 lies at 50.5 of 100, which gives about 129; the tolerance allows for
    // sampling at the pixel's edge instead.
    EXPECT_NEAR(px(img, 50, 0).r, 128, 4);
    EXPECT_GT(px(img, 99, 0).r, 250);
}

TEST_F(ContextTest, ImagesDrawScaledWithAlphaAndAsTemplates) {
    // One pixel in size, so both draws below stretch it a long way and any filtering at its border
    // would show.
    Image red = Image::withColor(Color::red());
    Context ctx({10, 10});
    ctx.drawImage(red, {0, 0, 10, 5}, 0.5);
    ctx.setFillColor(Color::green());
    // A template contributes only its alpha; the colour comes from the current fill, so the red
    // source has to appear green.
    ctx.drawImage(red.withRenderingMode(RenderingMode::AlwaysTemplate), {0, 5, 10, 5});
    Image img = ctx.makeImage();
    EXPECT_TRUE(near(px(img, 5, 2), {255, 0, 0, 128})) << px(img, 5, 2);
    EXPECT_EQ(px(img, 9, 0).a, px(img, 5, 2).a);  // no fading at the edge of a stretched pixel
    EXPECT_EQ(px(img, 5, 7), (Px{0, 255, 0, 255}));
}

TEST_F(ContextTest, TransparencyLayerAppliesItsAlphaOnceToOverlappingShapes) {
    Context ctx({10, 10});
    // Two opaque fills make 255 inside the layer, halved once to 128. Applying 0.5 to each shape
    // would give 1 - 0.5 * 0.5 = 0.75 instead, or about 191.
    ctx.beginTransparencyLayer(0.5);
    ctx.setFillColor(Color::black());
    ctx.fillRect({0, 0, 10, 10});
    ctx.fillRect({0, 0, 10, 10});
    ctx.endTransparencyLayer();
    EXPECT_NEAR(px(ctx.makeImage(), 5, 5).a, 128, 1);
}

TEST_F(ContextTest, ShadowIsBlurredAndOffset) {
    Context ctx({60, 60});
    // The offset moves the shadow to y 25 to 45. Its full strength is 0.8 * 255 = 204, and at the
    // straight bottom edge the blur leaves about half of that.
    ctx.drawShadow(Path::rect({20, 20, 20, 20}), {0, 5}, 6, Color::black().withAlpha(0.8));
    Image img = ctx.makeImage();
    EXPECT_NEAR(px(img, 30, 32).a, 204, 3);  // inside, far from the edges
    int edge = px(img, 30, 45).a;            // the offset bottom edge is soft
    EXPECT_GT(edge, 40);
    EXPECT_LT(edge, 180);
    EXPECT_EQ(px(img, 30, 5).a, 0);
}

TEST_F(ContextTest, TakingTheImageHandsOverThePixels) {
    Context ctx({10, 10}, 2);
    ctx.setFillColor(Color::red());
    ctx.fillRect({0, 0, 10, 10});
    // Made before the take, since afterwards the context no longer has this picture to compare
    // with.
    Image copy = ctx.makeImage();
    Image taken = ctx.takeImage();
    EXPECT_EQ(taken.rgba(), copy.rgba());
    EXPECT_EQ(taken.size(), (Size{10, 10}));
    // Drawing afterwards cannot change the image that was handed over.
    ctx.setFillColor(Color::blue());
    ctx.fillAll();
    EXPECT_EQ(px(taken, 5, 5), (Px{255, 0, 0, 255}));
    // The 20 pixel columns have gone with the image; what remains is 2 wide, one point at scale 2.
    EXPECT_EQ(ctx.pixelWidth(), 2);
}

TEST_F(ContextTest, SpentPixelsAreDrawnOverOnlyWhenNothingElseShowsThem) {
    const auto redPicture = [] {
        Context ctx({10, 10}, 2);
        ctx.setFillColor(Color::red());
        ctx.fillRect({0, 0, 10, 10});
        return ctx.takeImage();
    };
    // Blue covers only pixels 0 and 1 each way, so pixel (5, 5) still shows what the new context
    // started with.
    const auto bluePixelOver = [](Image spent, bool opaque, Size size = {10, 10}) {
        // The move matters: a copy left in the parameter would be another holder of the pixels,
        // and the case of a picture let go would no longer be tested.
        Context ctx(size, 2, opaque, std::move(spent));
        ctx.setFillColor(Color::blue());
        ctx.fillRect({0, 0, 1, 1});
        return ctx.takeImage();
    };
    // Let go: the next picture starts as a new one would, transparent or black.
    for (const bool opaque : {false, true}) {
        Image next = bluePixelOver(redPicture(), opaque);
        EXPECT_EQ(px(next, 0, 0), (Px{0, 0, 255, 255}));
        // Red here would mean the spent picture was drawn over without being cleared first.
        EXPECT_EQ(px(next, 5, 5), opaque ? (Px{0, 0, 0, 255}) : (Px{0, 0, 0, 0}));
    }
    {
        // Still held elsewhere: those pixels stay as they were.
        Image spent = redPicture();
        Image held = spent;
        Image next = bluePixelOver(std::move(spent), false);
        // Drawing into shared pixels would turn (0, 0) blue, and clearing them would empty (5, 5),
        // so both are checked.
        EXPECT_EQ(px(held, 0, 0), (Px{255, 0, 0, 255}));
        EXPECT_EQ(px(held, 5, 5), (Px{255, 0, 0, 255}));
        EXPECT_EQ(px(next, 5, 5), (Px{0, 0, 0, 0}));
    }
    // Of another size: new pixels of the size asked for.
    Image larger = bluePixelOver(redPicture(), false, {20, 20});
    EXPECT_EQ(larger.pixelWidth(), 40);
    EXPECT_EQ(px(larger, 5, 5), (Px{0, 0, 0, 0}));
    // Pixel (5, 5) lies within the 20 x 20 pixels of the old picture and (30, 30) beyond them;
    // neither may hold red or leftovers.
    EXPECT_EQ(px(larger, 30, 30), (Px{0, 0, 0, 0}));
}

namespace {

// Three box blurs over the rows, then the columns, each output the plain mean (rounded down) of
// the window, the border pixel standing in for those beyond it.
std::vector<int> boxBlurredThrice(std::vector<int> v, int w, int h, int r) {
    auto at = [&](const std::vector<int>& from, int x, int y) {
        return from[size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
    };
    for (int pass = 0; pass < 3; ++pass) {
        for (const bool across : {true, false}) {
            // A separate buffer, since later windows still need the unblurred values of pixels
            // already done.
            std::vector<int> next(v.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int sum = 0;
                    for (int i = -r; i <= r; ++i) sum += across ? at(v, x + i, y) : at(v, x, y + i);
                    next[size_t(y) * w + x] = sum / (2 * r + 1);
                }
            v = std::move(next);
        }
    }
    return v;
}

}  // namespace

TEST_F(ContextTest, BackdropBlurIsThreeBoxBlursWithTheBorderRepeated) {
    // Radii below, near and beyond the height, where the kept rows cover the whole picture, and
    // one whose window is too wide for the sums packed in one word.
    for (const double radius : {2.0, 6.0, 8.0, 30.0, 260.0}) {
        constexpr int kW = 13, kH = 9;
        Context ctx({kW, kH}, 1, true);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Neighbours differ by 37 across and 91 down, wrapping at 256, so a window that is
                // shifted or one pixel too wide changes the result.
                ctx.setFillColor(Color::white(((x * 37 + y * 91) % 256) / 255.0));
                ctx.fillRect({double(x), double(y), 1, 1});
            }
        const Image before = ctx.makeImage();
        std::vector<int> grey(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) grey[size_t(y) * kW + x] = px(before, x, y).g;
        ctx.blurBackdrop({0, 0, kW, kH}, radius);
        const Image after = ctx.makeImage();
        // The box radius is half the blur radius, rounded up: 1, 3, 4, 15 and 130, for windows of
        // 3, 7, 9, 31 and 261 pixels. The widest can sum to 261 * 255 = 66555, more than 16 bits
        // hold.
        const std::vector<int> expected =
            boxBlurredThrice(grey, kW, kH, static_cast<int>(std::ceil(radius / 2)));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int v = expected[size_t(y) * kW + x];
                // An exact match is required, and the first wrong pixel ends the test instead of
                // reporting hundreds.
                ASSERT_EQ(px(after, x, y), (Px{v, v, v, 255}))
                    << "radius " << radius << " at " << x << "," << y;
            }
    }
}

TEST_F(ContextTest, BackdropBlurSoftensWhatIsAlreadyDrawn) {
    Context ctx({40, 10});
    ctx.setFillColor(Color::black());
    // Bars two wide with gaps of two: half of any stretch is covered, so a good blur tends to 128.
    for (int x = 0; x < 40; x += 4) ctx.fillRect({double(x), 0, 2, 10});
    ctx.blurBackdrop({20, 0, 20, 10}, 6);
    Image img = ctx.makeImage();
    EXPECT_EQ(px(img, 0, 5).a, 255);  // outside the rectangle: untouched
    EXPECT_EQ(px(img, 2, 5).a, 0);
    // Column 28 was opaque and column 30 clear, both well inside the blurred rectangle; afterwards
    // they must look nearly alike.
    int a = px(img, 28, 5).a, b = px(img, 30, 5).a;
    EXPECT_NEAR(a, 128, 30);
    EXPECT_NEAR(b, 128, 30);
}
