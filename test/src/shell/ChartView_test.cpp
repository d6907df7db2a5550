// The chart base: legend sizes and placement by location and width, batching of layout updates
// and the legend view it builds.
#include <gtest/gtest.h>

#include <algorithm>

#include "ShellTest.h"
#include "gfx/Text.h"
#include "os/SystemLog.h"
#include "shell/MCChartView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"

namespace {

// Fixture whose helpers work out expected legend geometry from measured text. Expectations built
// on itemWidth follow the font in use, while heights are fixed numbers because they depend on the
// image size and the gaps.
class ChartViewTest : public ShellTest {
  protected:
    static std::shared_ptr<MCChartData> series(const std::string& name) {
        auto d = std::make_shared<MCChartData>();
        d->setName(name);
        return d;
    }
    // A chart of `size` with the named series and the legend at `location`, laid out once.
    static std::shared_ptr<MCChartView> chart(gfx::Size size, uint64_t location,
                                              const std::vector<std::string>& names) {
        auto c = MCChartView::initWithFrame({{0, 0}, size});
        // Layout is held back while the data and the location are set, so the chart is not laid
        // out with one of them still missing.
        c->stopUpdatingLayout();
        std::vector<std::shared_ptr<MCChartData>> data;
        for (const auto& n : names) data.push_back(series(n));
        c->setDataArray(data);
        c->setLegendLocation(location);
        // Marks the chart explicitly, so the pass at the start does not depend on whether a setter
        // above saw a changed value.
        c->setNeedsUpdateLayout();
        c->startUpdatingLayout();
        return c;
    }
    // Width of an item: the 32-point image, a 3-point gap and the name.
    static double itemWidth(const std::string& name) {
        gfx::TextLayoutOptions o;
        // Measures with the chart's own legend font; another font would give widths that do not
        // match the real items.
        o.font = MCChartView::legendFont();
        return gfx::measureText(name, 0, o).size.width + 35;
    }
    // Compares whole lines, so a change in the wording of a log message makes the tests that look
    // for it fail.
    static bool logged(const std::string& line) {
        const auto lines = os::SystemLog::shared().captured();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(ChartViewTest, Defaults) {
    auto c = MCChartView::initWithFrame({10, 20, 300, 200});
    EXPECT_TRUE(c->updatingLayout());
    EXPECT_FALSE(c->needUpdatingLayout());  // the set-up laid it out once
    EXPECT_FALSE(c->isDrew());
    EXPECT_TRUE(c->showLegend());
    EXPECT_EQ(c->legendLocation(), MCChartView::LegendBottom);
    EXPECT_EQ(c->legendNameColor(), gfx::Color::darkGray());
    EXPECT_EQ(c->legendBackgroundColor(), gfx::Color::white());
    EXPECT_TRUE(c->dataArray().empty());
    // The rectangle is in the chart's own coordinates, so the frame's origin of 10, 20 does not
    // appear. With no data the legend takes no room, although showing it is on.
    EXPECT_EQ(c->chartRect(), (gfx::Rect{0, 0, 300, 200}));
    EXPECT_EQ(c->legendRect(), gfx::Rect{});
    EXPECT_EQ(MCChartView::init()->chartRect(), gfx::Rect{});
}

// Chart and legend share the view: top and bottom legends take the full width and cost height,
// left and right ones cost width. The expected column width is that of the wider item plus 5
// points on each side.
TEST_F(ChartViewTest, LegendPlacementByLocationAndWidth) {
    const std::vector<std::string> names{"Speaker", "Receiver"};
    const double a = itemWidth(names[0]), b = itemWidth(names[1]);
    // These checks guard the premises of the table. With a font of other widths the names could
    // wrap differently, and the test stops here instead of reporting wrong rectangles.
    ASSERT_LE(5 + a + 5 + b + 5, 300);  // one row at 300 points
    ASSERT_GT(5 + a + 5 + b + 5, 120);  // two rows at 120
    ASSERT_LE(5 + std::max(a, b) + 5, 120);
    const double column = 5 + std::max(a, b) + 5;
    // A column adds 18 points for every item, the last one included.
    const double columnHeight = 5 + 2 * 18 + 16 + 5;
    struct Case {
        const char* what;
        gfx::Size size;
        uint64_t location;
        gfx::Rect legend, chart;
    };
    // One row is 5 + 16 + 5 = 26 points high, which leaves 174 of 200. A second row adds 18,
    // giving 44 and leaving 156. In a height of 40 those 44 do not fit, so the size becomes zero,
    // yet the bottom placement still runs and puts the empty legend at y = 40.
    const Case cases[] = {
        {"bottom, one row", {300, 200}, 3, {0, 174, 300, 26}, {0, 0, 300, 174}},
        {"bottom, two rows", {120, 200}, 3, {0, 156, 120, 44}, {0, 0, 120, 156}},
        {"top", {300, 200}, 0, {0, 0, 300, 26}, {0, 26, 300, 174}},
        {"left", {300, 200}, 1, {0, 0, column, columnHeight}, {column, 0, 300 - column, 200}},
        {"right",
         {300, 200},
         2,
         {300 - column, 0, column, columnHeight},
         {0, 0, 300 - column, 200}},
        {"unknown location keeps both", {300, 200}, 9, {}, {0, 0, 300, 200}},
        {"two rows do not fit the height", {120, 40}, 3, {0, 40, 0, 0}, {0, 0, 120, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = chart(c.size, c.location, names);
        EXPECT_EQ(view->legendRect(), c.legend);
        EXPECT_EQ(view->chartRect(), c.chart);
    }
}

// Covers a row item wider than the chart, a column wider than the chart, and a chart without data.
// Each reports a zero legend size; the first also has no legend view, so callers of legendView
// must expect null.
TEST_F(ChartViewTest, ALegendThatCannotFitGivesTheChartTheWholeArea) {
    auto wide = chart({120, 200}, 3, {"A name far too long for a chart this narrow"});
    EXPECT_EQ(wide->legendSize(), gfx::Size{});
    EXPECT_EQ(wide->chartRect(), (gfx::Rect{0, 0, 120, 200}));
    EXPECT_TRUE(logged("MCChart - MCChartView: View is too small to fit the legend."));
    EXPECT_EQ(wide->legendView(), nullptr);

    auto column = chart({60, 200}, 1, {"Speaker"});
    EXPECT_EQ(column->legendSize(), gfx::Size{});
    EXPECT_EQ(column->chartRect(), (gfx::Rect{0, 0, 60, 200}));

    auto empty = MCChartView::initWithFrame({0, 0, 300, 200});
    EXPECT_EQ(empty->legendSize(), gfx::Size{});
    EXPECT_TRUE(logged("MCChart - MCChartView: dataArray is empty while generating legend."));
}

TEST_F(ChartViewTest, LayoutIsRecomputedOnlyWhenSomethingChanged) {
    auto c = chart({300, 200}, 3, {"Speaker", "Receiver"});
    EXPECT_EQ(c->chartRect(), (gfx::Rect{0, 0, 300, 174}));

    c->setLegendLocation(3);  // the same value marks nothing
    EXPECT_FALSE(c->needUpdatingLayout());
    c->setLegendLocation(0);  // a new one is laid out at once
    EXPECT_FALSE(c->needUpdatingLayout());
    EXPECT_EQ(c->chartRect(), (gfx::Rect{0, 26, 300, 174}));

    // Inside a batch changes are only marked; the start lays out once.
    c->stopUpdatingLayout();
    c->setShowLegend(false);
    c->setFrame({0, 0, 200, 100});
    EXPECT_TRUE(c->needUpdatingLayout());
    // Inside a batch the old rectangle stays readable, so geometry read before the start still
    // describes the 300 x 200 frame with its legend on top.
    EXPECT_EQ(c->chartRect(), (gfx::Rect{0, 26, 300, 174}));
    c->startUpdatingLayout();
    EXPECT_FALSE(c->needUpdatingLayout());
    EXPECT_EQ(c->chartRect(), (gfx::Rect{0, 0, 200, 100}));
    // Hiding the legend resets its rectangle as well, so the last placement does not linger.
    EXPECT_EQ(c->legendRect(), gfx::Rect{});
}

TEST_F(ChartViewTest, DrawBuildsTheLegendOnceWithImagesAndNames) {
    auto c = chart({300, 200}, 3, {"Speaker", "Receiver"});
    c->draw();
    EXPECT_TRUE(c->isDrew());
    ASSERT_EQ(c->subviews().size(), 1u);
    auto legend = c->subviews()[0];
    EXPECT_EQ(legend->frame(), (gfx::Rect{0, 174, 300, 26}));
    EXPECT_EQ(legend->backgroundColor(), gfx::Color::white());
    // Each item adds its image and then its name, so two items give four subviews and item i
    // starts at index 2 * i. The lookups below rely on that order.
    ASSERT_EQ(legend->subviews().size(), 4u);
    auto image = std::dynamic_pointer_cast<ui::ImageView>(legend->subviews()[0]);
    auto name = std::dynamic_pointer_cast<ui::Label>(legend->subviews()[1]);
    auto second = std::dynamic_pointer_cast<ui::ImageView>(legend->subviews()[2]);
    ASSERT_TRUE(image && name && second);
    EXPECT_EQ(image->frame(), (gfx::Rect{5, 5, 32, 16}));
    EXPECT_EQ(image->image().size(), (gfx::Size{32, 16}));
    EXPECT_EQ(name->text(), "Speaker");
    // The name starts after the 5-point margin, the 32-point image and the 3-point gap: 5 + 32 + 3
    // = 40.
    EXPECT_EQ(name->frame().x(), 40);
    EXPECT_NEAR(name->frame().midY(), 13, 1e-9);  // centred on the image
    EXPECT_EQ(name->textColor(), gfx::Color::darkGray());
    EXPECT_DOUBLE_EQ(second->frame().x(), 5 + itemWidth("Speaker") + 5);

    // The new colour reaches the label that already exists, so no further draw is needed to see
    // it.
    c->setLegendNameColor(gfx::Color::red());
    EXPECT_EQ(name->textColor(), gfx::Color::red());
    // Later draws reuse the legend.
    c->draw();
    EXPECT_EQ(c->subviews().size(), 1u);
    EXPECT_EQ(c->subviews()[0], legend);
}

// Samples the centre, which must be opaque black, and two opposite corners, which an ellipse
// leaves clear but a filled rectangle would cover. The coordinates are points within 32 x 16,
// whatever the screen scale.
TEST_F(ChartViewTest, BaseLegendImageIsABlackEllipse) {
    auto c = chart({300, 200}, 3, {"Speaker"});
    const gfx::Image img = c->legendItemImageWithIndex(0);
    EXPECT_EQ(img.size(), (gfx::Size{32, 16}));
    EXPECT_EQ(img.scale(), ui::Screen::main().scale());
    EXPECT_EQ(pixelAt(img, 16, 8), (Px{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(img, 0.2, 0.2).a, 0);
    EXPECT_EQ(pixelAt(img, 31.8, 15.8).a, 0);
}

}  // namespace
