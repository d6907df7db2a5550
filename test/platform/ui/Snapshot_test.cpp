/*
 * Draws views and whole windows into images and compares single pixels with colours worked out
 * from the layout. Positions handed to pixelAt are in points, so one position serves for images of
 * different scales. The first test also sends its picture through a PNG file and reads the colours
 * from the reloaded copy. The last two change the window between snapshots, to show that a picture
 * depends on the window's state at that moment and on no earlier picture.
 */
#include "UITest.h"
#include "os/Clock.h"
#include "tester/Tester.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"

using namespace ui;

namespace {
class SnapshotTest : public UITest {};
}  // namespace

// A small screen of labels, buttons, an image and a shape layer, written where a person can
// look at it.
TEST_F(SnapshotTest, SmallScreenRendersToPng) {
    // Comes before makeWindow, since the sizes below rest on it: 320 by 240 points at scale 2 make
    // the 640 by 480 pixels expected of the screenshot.
    Screen::main().configure({320, 240}, 2, {20, 0, 0, 0}, 20);
    auto w = makeWindow();
    w->setBackgroundColor(Color::white());

    auto heading = std::make_shared<Label>(Rect{16, 28, 288, 30});
    heading->setText("Diagnosis 檢測");
    heading->setFont(*Font::named("Helvetica-Bold", 22));
    heading->setTextColor(Color::rgb255(74, 74, 74));
    w->addSubview(heading);

    auto body = std::make_shared<Label>(Rect{16, 62, 180, 60});
    body->setText("Every part of the device is checked one after the other.");
    body->setNumberOfLines(0);
    body->setFont(Font::systemFont(12));
    w->addSubview(body);

    auto start = std::make_shared<Button>(Rect{16, 180, 140, 40});
    start->setBackgroundImage(Image::withColor(Color::rgb255(60, 150, 221)), ControlState::Normal);
    start->setTitle("Start");
    start->setTitleColor(Color::white());
    start->layer().setCornerRadius(8);
    // The layer's corner radius alone would not trim the background image. Without clipping, the
    // corner pixel checked below would be blue.
    start->setClipsToBounds(true);
    w->addSubview(start);

    auto skip = std::make_shared<Button>(Rect{170, 180, 134, 40}, Button::Type::System);
    skip->setTitle("Skip");
    skip->layer().setBorderWidth(1);
    skip->layer().setBorderColor(Color::gray());
    skip->layer().setCornerRadius(8);
    w->addSubview(skip);

    // A template icon tinted green.
    const uint8_t glyph[] = {0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255};
    auto icon = std::make_shared<ImageView>(Rect{220, 70, 40, 40});
    icon->setImage(
        Image::fromRGBA(2, 2, glyph, 1).withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    icon->setTintColor(Color::rgb255(0, 166, 94));
    // Stretches 2 by 2 pixels over 40 by 40 points, so each source pixel covers about 20 points a
    // side. The samples at (225, 75) and (255, 75) fall in the top left and top right ones, away
    // from the blended middle. Template mode keeps only the image's alpha, so the colour seen is
    // the tint.
    icon->setContentMode(ContentMode::ScaleToFill);
    w->addSubview(icon);

    // A ring drawn three quarters of the way round.
    auto ring = ShapeLayer::make();
    ring->setFrame({230, 120, 50, 50});
    ring->setPath(gfx::Path::circle({25, 25}, 20));
    ring->setFillColor(std::nullopt);
    ring->setStrokeColor(Color::rgb255(249, 129, 114));
    ring->setLineWidth(6);
    ring->setLineCap(gfx::LineCap::Round);
    // The stroke starts at the right and passes the bottom and the left to stop at the top, which
    // leaves the upper right quarter empty. The sample there is 14.1 points across and up, or 20
    // times cos 45°, on the ring's middle line and far beyond the reach of the round caps.
    ring->setStrokeEnd(0.75);
    w->layer().addSublayer(ring);

    Tester t(w);
    Image shot = t.screenshot();
    EXPECT_EQ(shot.pixelWidth(), 640);
    EXPECT_EQ(shot.pixelHeight(), 480);
    auto file = kvtest::Environment::outputDir() / "ui-small-screen.png";
    ASSERT_TRUE(shot.writePNG(file));
    Image back = Image::fromFile(file, 2);
    ASSERT_TRUE(back);

    EXPECT_EQ(pixelAt(back, 300, 150), (Px{255, 255, 255, 255}));  // background
    EXPECT_TRUE(near(pixelAt(back, 20, 184), {60, 150, 221, 255}))
        << pixelAt(back, 20, 184);                                    // button fill
    // The corner's arc is centred on (24, 188) with radius 8. This point is 7.8 points off on both
    // axes, about 11 away, so it lies outside the arc.
    EXPECT_EQ(pixelAt(back, 16.2, 180.2), (Px{255, 255, 255, 255}));  // its rounded corner
    EXPECT_TRUE(near(pixelAt(back, 225, 75), {0, 166, 94, 255}));     // tinted icon, dark corner
    EXPECT_EQ(pixelAt(back, 255, 75), (Px{255, 255, 255, 255}));      // icon's clear corner
    EXPECT_TRUE(
        near(pixelAt(back, 255 + 20, 145), {249, 129, 114, 255}, 6));  // ring, right side (start)
    EXPECT_EQ(pixelAt(back, 255 + 14.1, 145 - 14.1),
              (Px{255, 255, 255, 255}));  // ring's last quarter: not drawn
    EXPECT_TRUE(
        near(pixelAt(back, 170.3, 200), {128, 128, 128, 255}, 30));  // border of the second button
    // Text is dark on white somewhere in the heading.
    int darkest = 255;
    // Runs along the middle of the heading (y from 28 to 58) in half points, which is one pixel at
    // scale 2. The text colour is 74, so a limit of 120 leaves room for smoothed edges.
    for (double x = 16; x < 200; x += 0.5) darkest = std::min(darkest, pixelAt(back, x, 43).r);
    EXPECT_LT(darkest, 120);
}

TEST_F(SnapshotTest, ViewSnapshotHonoursCornersAlphaAndBorder) {
    auto v = std::make_shared<View>(Rect{0, 0, 40, 40});
    v->setBackgroundColor(Color::red());
    // Half the side of 40, which makes the view a circle around (20, 20). The point (0.5, 0.5) is
    // about 27.6 from the centre and so clear, while (20, 0.6) is 19.4 away, within the border's
    // radii of 18 to 20.
    v->layer().setCornerRadius(20);
    v->layer().setBorderWidth(2);
    v->layer().setBorderColor(Color::blue());
    auto child = std::make_shared<View>(Rect{10, 10, 20, 20});
    child->setBackgroundColor(Color::green());
    child->setAlpha(0.5);
    v->addSubview(child);
    Image img = v->snapshot(2);
    EXPECT_EQ(img.pixelWidth(), 80);
    EXPECT_EQ(pixelAt(img, 0.5, 0.5).a, 0);                          // outside the circle
    EXPECT_TRUE(near(pixelAt(img, 20, 0.6), {0, 0, 255, 255}, 40));  // border at the top
    EXPECT_TRUE(near(pixelAt(img, 20, 20), {128, 128, 0, 255}, 2));  // half green over red
    EXPECT_TRUE(near(pixelAt(img, 20, 6), {255, 0, 0, 255}));
    EXPECT_TRUE(v->writeSnapshotPNG(kvtest::Environment::outputDir() / "ui-view-snapshot.png"));
}

TEST_F(SnapshotTest, StatusBarShowsOverTheWindow) {
    auto w = makeWindow();
    Image withBar = w->snapshot(1);
    w->statusBar().hidden = true;
    Image without = w->snapshot(1);
    bool darkInBar = false;
    // At scale 1 a point is a pixel, so this visits the whole 390 by 47 strip. One dark pixel is
    // enough, whatever the bar happens to show.
    for (int x = 0; x < 390; ++x)
        for (int y = 0; y < 47; ++y)
            if (withBar.pixel(x, y).r < 0.5) darkInBar = true;
    EXPECT_TRUE(darkInBar);
    EXPECT_EQ(pixelAt(without, 40, 25), (Px{255, 255, 255, 255}));
    EXPECT_EQ(w->statusBarHeight(), 0);
}

TEST_F(SnapshotTest, EachSnapshotShowsTheWindowAsItWasThen) {
    auto w = makeWindow();
    w->setBackgroundColor(Color::white());
    w->statusBar().hidden = true;
    auto patch = std::make_shared<View>(Rect{10, 10, 20, 20});
    patch->setBackgroundColor(Color::red());
    w->addSubview(patch);
    Image red = w->snapshot(2);
    Image coarse = w->snapshot(1);
    patch->setBackgroundColor(Color::green());
    Image green = w->snapshot(2);
    // Taken while the first was still held: neither shows the other.
    EXPECT_EQ(pixelAt(red, 20, 20), (Px{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(coarse, 20, 20), (Px{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(green, 20, 20), (Px{0, 255, 0, 255}));
    // Once they are let go, later pictures show nothing of them.
    red = green = coarse = Image();
    patch->removeFromSuperview();
    // Both scales come round again, so a leftover of either size would show at (20, 20), the
    // middle of the removed patch.
    for (const double scale : {2.0, 1.0, 2.0}) {
        Image later = w->snapshot(scale);
        EXPECT_EQ(pixelAt(later, 20, 20), (Px{255, 255, 255, 255})) << scale;
    }
}
