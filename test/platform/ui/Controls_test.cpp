/*
 * Checks how single controls draw, lay themselves out and report events, against numbers worked
 * out by hand. Tests that look at pixels take a snapshot at scale 1, so that one point is one
 * pixel and a view coordinate can serve as a pixel index. Tests that depend on time move the main
 * run loop on by a stated number of seconds. The switch and page control sit in a window and are
 * tapped through a Tester. The page control's appearance is shared state, so the test that changes
 * it resets the application before it ends.
 */
#include "UITest.h"
#include "os/RunLoop.h"
#include "tester/Tester.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Application.h"
#include "ui/BlurView.h"
#include "ui/ImageView.h"
#include "ui/PageControl.h"
#include "ui/StackView.h"
#include "ui/Switch.h"

using namespace ui;

namespace {
class ControlsTest : public UITest {};
}  // namespace

TEST_F(ControlsTest, TemplateImageTakesTheTintAndKeepsItsAlpha) {
    // 2 x 2: opaque red, half green, quarter blue, clear.
    const uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 64, 0, 0, 0, 0};
    Image src = Image::fromRGBA(2, 2, rgba, 1);
    auto view =
        std::make_shared<ImageView>(src.withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    view->setTintColor(Color::rgb255(200, 100, 0));
    Image shot = view->snapshot(1);
    ASSERT_EQ(shot.pixelWidth(), 2);
    // Indexed as [y][x], because the bytes above run along the first row and then along the
    // second.
    const int alphas[2][2] = {{255, 128}, {64, 0}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            Px p = pixelAt(shot, x, y);
            EXPECT_NEAR(p.a, alphas[y][x], 1) << x << "," << y;
            // 64 is the lowest alpha in the picture above zero, so this leaves out the clear
            // pixel, which has no colour to compare.
            if (p.a >= 64) {
                EXPECT_NEAR(p.r, 200, 4) << x << "," << y;
                EXPECT_NEAR(p.g, 100, 4) << x << "," << y;
                EXPECT_NEAR(p.b, 0, 4) << x << "," << y;
            }
        }
    }
    // The same image drawn as it is keeps its colours.
    view->setImage(src);
    // The tint is still set on the view, so pure red here shows that the template mode belongs to
    // the image given to the view and that src was not changed by withRenderingMode.
    EXPECT_EQ(pixelAt(view->snapshot(1), 0, 0), (Px{255, 0, 0, 255}));
}

TEST_F(ControlsTest, ContentModesPlaceTheImage) {
    Image img = Image::withColor(Color::red(), {20, 10});
    Rect bounds{0, 0, 100, 100};
    struct Case {
        ContentMode mode;
        Rect expected;
    };
    // The image is twice as wide as high. Fit takes the smaller of the scales 100/20 = 5 and
    // 100/10 = 10, giving 100 x 50 with (100 - 50) / 2 = 25 above it. Fill takes the larger,
    // giving 200 x 100, and centring that makes x = (100 - 200) / 2 = -50. The last three modes
    // keep 20 x 10 and only move it, as in 100 - 20 = 80 for the right edge.
    for (const Case& c :
         {Case{ContentMode::ScaleToFill, {0, 0, 100, 100}},
          Case{ContentMode::ScaleAspectFit, {0, 25, 100, 50}},
          Case{ContentMode::ScaleAspectFill, {-50, 0, 200, 100}},
          Case{ContentMode::Center, {40, 45, 20, 10}}, Case{ContentMode::TopLeft, {0, 0, 20, 10}},
          Case{ContentMode::BottomRight, {80, 90, 20, 10}}}) {
        EXPECT_EQ(contentRect(c.mode, img.size(), bounds), c.expected) << int(c.mode);
    }
}

TEST_F(ControlsTest, AnimationImagesFollowTheClock) {
    auto view = std::make_shared<ImageView>();
    std::vector<Image> frames = {Image::withColor(Color::red()), Image::withColor(Color::green()),
                                 Image::withColor(Color::blue())};
    view->setAnimationImages(frames);
    // The duration covers the whole pass and not one frame: three frames in 0.3 s show for 0.1 s
    // each.
    view->setAnimationDuration(0.3);
    view->setAnimationRepeatCount(1);
    view->startAnimating();
    EXPECT_TRUE(view->currentImage().sameAs(frames[0]));
    // 0.15 s is the middle of the second frame's turn, 0.1 to 0.2 s, so small differences in
    // timing cannot change the result.
    os::RunLoop::main().runFor(0.15);
    EXPECT_TRUE(view->currentImage().sameAs(frames[1]));
    // Brings the total to 0.35 s, past the end of the single pass at 0.3 s.
    os::RunLoop::main().runFor(0.2);
    EXPECT_FALSE(view->isAnimating());  // one pass only
}

TEST_F(ControlsTest, StackViewDistributions) {
    // Makes a view whose natural size is fixed, as the stack works out its arrangement from the
    // intrinsic sizes of its views.
    auto fixed = [](double w, double h) {
        struct Sized : View {
            Size s;
            Size intrinsicContentSize() const override { return s; }
        };
        auto v = std::make_shared<Sized>();
        v->s = {w, h};
        return v;
    };
    struct Case {
        const char* name;
        StackView::Distribution distribution;
        StackView::Alignment alignment;
        std::vector<Rect> expected;
    };
    // Two gaps of 10 leave 180 of the 200 points for views that want 20, 30 and 10. Fill gives the
    // last one 180 - 20 - 30 = 130, equal filling gives 60 each, and proportional filling
    // multiplies each by 180 / 60 = 3. Equal spacing keeps the widths and shares the remaining 140
    // between two gaps, so the gap becomes 70 in place of 10. Across the axis, Center puts a
    // height of 10 at (40 - 10) / 2 = 15, while Leading keeps it at 0.
    const Case cases[] = {
        {"fill gives the rest to the last",
         StackView::Distribution::Fill,
         StackView::Alignment::Fill,
         {{0, 0, 20, 40}, {30, 0, 30, 40}, {70, 0, 130, 40}}},
        {"fill equally",
         StackView::Distribution::FillEqually,
         StackView::Alignment::Fill,
         {{0, 0, 60, 40}, {70, 0, 60, 40}, {140, 0, 60, 40}}},
        {"equal spacing",
         StackView::Distribution::EqualSpacing,
         StackView::Alignment::Center,
         {{0, 15, 20, 10}, {90, 10, 30, 20}, {190, 0, 10, 40}}},
        {"fill proportionally",
         StackView::Distribution::FillProportionally,
         StackView::Alignment::Leading,
         {{0, 0, 60, 10}, {70, 0, 90, 20}, {170, 0, 30, 40}}},
    };
    for (const auto& c : cases) {
        auto stack = std::make_shared<StackView>(
            std::vector<std::shared_ptr<View>>{fixed(20, 10), fixed(30, 20), fixed(10, 40)});
        stack->setFrame({0, 0, 200, 40});
        stack->setSpacing(10);
        stack->setDistribution(c.distribution);
        stack->setAlignment(c.alignment);
        // The frames are read straight afterwards, so the pending layout has to be done here and
        // not on a later turn of the run loop.
        stack->layoutIfNeeded();
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(stack->arrangedSubviews()[i]->frame(), c.expected[i]) << c.name << " #" << i;
    }
    auto stack = std::make_shared<StackView>(
        std::vector<std::shared_ptr<View>>{fixed(20, 10), fixed(30, 20)});
    stack->setAxis(StackView::Axis::Vertical);
    stack->setSpacing(5);
    // Along the axis the heights and the gap add up, 10 + 5 + 20 = 35; across it the widest view
    // counts, 30.
    EXPECT_EQ(stack->intrinsicContentSize(), (Size{30, 35}));
    // A hidden view gives up its gap as well as its height, so 35 drops to 20 and not to 25.
    stack->arrangedSubviews()[0]->setHidden(true);
    EXPECT_EQ(stack->intrinsicContentSize(), (Size{30, 20}));
}

TEST_F(ControlsTest, SwitchAndPageControlReportValueChanges) {
    auto w = makeWindow();
    // The size is given as zero because the switch sets its own, checked below as 51 x 31.
    auto sw = std::make_shared<Switch>(Rect{20, 100, 0, 0});
    auto pages = std::make_shared<PageControl>(Rect{100, 200, 200, 26});
    pages->setNumberOfPages(3);
    w->addSubview(sw);
    w->addSubview(pages);
    int switchChanges = 0, pageChanges = 0;
    sw->addAction([&](Control&, const Event*) { ++switchChanges; }, ControlEvent::ValueChanged);
    pages->addAction([&](Control&, const Event*) { ++pageChanges; }, ControlEvent::ValueChanged);
    Tester t(w);
    EXPECT_EQ(sw->frame().size, (Size{51, 31}));
    t.tap(*sw);
    EXPECT_TRUE(sw->isOn());
    t.tap(*sw);
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(switchChanges, 2);

    // A tap moves one page towards its side and does not jump to the dot under the finger: x = 190
    // lies near the right end of the 200 points, yet the page goes from 0 to 1.
    t.tapAt(pages->convertPoint({190, 13}, nullptr));  // right of the current dot
    EXPECT_EQ(pages->currentPage(), 1);
    t.tapAt(pages->convertPoint({190, 13}, nullptr));
    t.tapAt(pages->convertPoint({190, 13}, nullptr));  // already last: no change
    EXPECT_EQ(pages->currentPage(), 2);
    t.tapAt(pages->convertPoint({5, 13}, nullptr));
    EXPECT_EQ(pages->currentPage(), 1);
    // Five taps would be needed for more: the four made here go 0 to 1, 1 to 2, stay at 2, and
    // return to 1, and the one that stays reports nothing.
    EXPECT_EQ(pageChanges, 3);
}

TEST_F(ControlsTest, PageControlsMadeAfterTheAppearanceIsSetTakeItsColours) {
    const Rect frame{0, 0, 100, 26};
    // Has to be made before the appearance is touched: a control takes the shared colours when it
    // is constructed, and this one must keep none.
    auto before = std::make_shared<PageControl>(frame);
    auto& look = PageControl::appearance();
    look.pageIndicatorTintColor = Color::red();
    look.currentPageIndicatorTintColor = Color::blue();
    look.backgroundColor = Color::green();
    auto after = std::make_shared<PageControl>(frame);
    EXPECT_EQ(after->pageIndicatorTintColor(), Color::red());
    EXPECT_EQ(after->currentPageIndicatorTintColor(), Color::blue());
    EXPECT_EQ(after->backgroundColor(), Color::green());
    EXPECT_EQ(before->pageIndicatorTintColor(), std::nullopt);
    EXPECT_EQ(before->currentPageIndicatorTintColor(), std::nullopt);
    EXPECT_EQ(before->backgroundColor(), std::nullopt);

    struct Case {
        const char* name;
        std::shared_ptr<PageControl> control;
        Px current, other, corner;
    };
    // Colours that were never set read as nullopt but still draw: the current dot in white, the
    // others in white at 89 of 255, about 0.35. With no background the corner stays clear.
    const Case cases[] = {
        {"after", after, {0, 0, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}},
        {"before", before, {255, 255, 255, 255}, {255, 255, 255, 89}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.control->setNumberOfPages(3);
        c.control->setCurrentPage(1);
        Image shot = c.control->snapshot(1);
        // Page 1 is current, so dot 1 shows the current colour and dot 2 stands for the others.
        const Point current = c.control->dotCenter(1), other = c.control->dotCenter(2);
        EXPECT_TRUE(near(pixelAt(shot, current.x, current.y), c.current))
            << pixelAt(shot, current.x, current.y);
        EXPECT_TRUE(near(pixelAt(shot, other.x, other.y), c.other))
            << pixelAt(shot, other.x, other.y);
        EXPECT_EQ(pixelAt(shot, 1, 1), c.corner);
    }

    // The application's reset gives the next test (or launch) the plain look again.
    Application::shared().reset();
    // A new control is needed to see the reset, since those made earlier hold the colours they
    // were built with.
    auto plain = std::make_shared<PageControl>();
    EXPECT_EQ(plain->pageIndicatorTintColor(), std::nullopt);
    EXPECT_EQ(plain->backgroundColor(), std::nullopt);
}

TEST_F(ControlsTest, ActivityIndicatorSpinsWithoutKeepingTheLoopBusy) {
    auto spinner =
        std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::WhiteLarge);
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_EQ(spinner->frame().size, (Size{37, 37}));
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    // The spinner is turning at this point, and the loop must still count as idle within this very
    // short limit. If each step of the spin were pending work, every test that settles with a
    // spinner on screen would run into its time limit.
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle(0.001));
    Image a = spinner->snapshot(1);
    os::RunLoop::main().runFor(0.125);
    Image b = spinner->snapshot(1);
    EXPECT_NE(a.rgba(), b.rgba());  // the spokes moved on
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
}

TEST_F(ControlsTest, BlurViewFrostsWhatIsBehindIt) {
    auto root = std::make_shared<View>(Rect{0, 0, 100, 40});
    auto stripes = std::make_shared<View>(Rect{0, 0, 100, 40});
    root->addSubview(stripes);
    // Black stripes 5 wide at every tenth point, with clear gaps between: x = 2 and 72 fall on a
    // stripe, x = 7 and 77 in a gap.
    for (int i = 0; i < 10; ++i) {
        auto s = std::make_shared<View>(Rect{i * 10.0, 0, 5, 40});
        s->setBackgroundColor(Color::black());
        stripes->addSubview(s);
    }
    auto blur = std::make_shared<BlurView>(BlurView::Style::Light);
    blur->setFrame({50, 0, 50, 40});
    // Added after the stripes so that it lies above them, over x = 50 to 100. The snapshot is
    // taken of the root because the blur needs the stripes behind it in the same picture.
    root->addSubview(blur);
    Image img = root->snapshot(1);
    // Left half: hard stripes; right half: smoothed and lightened.
    EXPECT_EQ(pixelAt(img, 2, 20).a, 255);
    EXPECT_EQ(pixelAt(img, 7, 20).a, 0);
    Px p1 = pixelAt(img, 72, 20), p2 = pixelAt(img, 77, 20);
    // Without the blur these two alphas would be 255 and 0. The stripes are black, so the red
    // checked next can only come from the light style.
    EXPECT_LT(std::abs(p1.a - p2.a), 60);
    EXPECT_GT(p1.r, 100);
}
