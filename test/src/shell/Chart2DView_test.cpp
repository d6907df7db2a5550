// The two-dimensional chart: axes and ticks, diagram geometry, series paths, widening axes,
// animations of new points, the legend images and a snapshot of a finished chart.
#include <gtest/gtest.h>

#include <algorithm>

#include "ShellTest.h"
#include "os/SystemLog.h"
#include "shell/MCChart2DView.h"
#include "ui/Label.h"
#include "ui/Layer.h"

namespace {

// Label sizes depend on the font, so the tests measure them and derive the expected geometry
// instead of fixing it. Positions inside the diagram are relative to its own top left corner, with
// y growing downwards.
class Chart2DViewTest : public ShellTest {
  protected:
    // The frequency-response set-up: X 0..105 by 10, Y 20..120 by 20.
    static std::shared_ptr<MCChart2DView> chart(gfx::Rect frame = {0, 0, 320, 240}) {
        auto c = MCChart2DView::initWithFrame(frame);
        // Without a legend the whole frame is left to the plot. The chart is returned undrawn, so
        // tests that need ticks or a diagram rectangle must call draw() first.
        c->setShowLegend(false);
        EXPECT_TRUE(c->axisXStartAt_endAt_scaleInterval(0, 105, 10));
        EXPECT_TRUE(c->axisYStartAt_endAt_scaleInterval(20, 120, 20));
        return c;
    }
    static std::vector<std::string> texts(const std::vector<std::shared_ptr<ui::Label>>& labels) {
        std::vector<std::string> out;
        for (const auto& l : labels) out.push_back(l->text());
        return out;
    }
    static double widest(const std::vector<std::shared_ptr<ui::Label>>& labels) {
        double w = 0;
        for (const auto& l : labels) w = std::max(w, l->frame().width());
        return w;
    }
    // The end points of the path's moves and lines, in order.
    static std::vector<gfx::Point> points(const gfx::Path& path) {
        std::vector<gfx::Point> out;
        // Other path elements are skipped. A separate stroke therefore gives two points, its start
        // and its end.
        for (const auto& e : path.elements())
            if (e.op == gfx::Path::Op::Move || e.op == gfx::Path::Op::Line) out.push_back(e.pts[0]);
        return out;
    }
    static gfx::Point centre(const gfx::Path& circle) {
        const gfx::Rect b = circle.bounds();
        return {b.midX(), b.midY()};
    }
    static void expectPoints(const std::vector<gfx::Point>& got,
                             const std::vector<gfx::Point>& want) {
        // The assertion leaves just this helper, which is enough to stop the loop from reading
        // past the shorter list. The calling test goes on.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(got[i].x, want[i].x, 1e-9);
            EXPECT_NEAR(got[i].y, want[i].y, 1e-9);
        }
    }
};

TEST_F(Chart2DViewTest, Defaults) {
    // Made directly and not through chart(), which would already have changed the axes and the
    // legend.
    auto c = MCChart2DView::initWithFrame({0, 0, 320, 240});
    EXPECT_EQ(c->axisXStartNumber(), 0);
    EXPECT_EQ(c->axisXEndNumber(), 10);
    EXPECT_EQ(c->axisXScaleInterval(), 1);
    EXPECT_EQ(c->axisYEndNumber(), 10);
    EXPECT_TRUE(c->showAxisScale() && c->showAxisX() && c->showAxisY() && c->showAxisXLabel() &&
                c->showAxisYLabel());
    EXPECT_EQ(c->axisLineWidth(), 1);
    EXPECT_EQ(c->axisScaleLineWidth(), 1);
    EXPECT_EQ(c->axisColor(), gfx::Color::black());
    EXPECT_EQ(c->axisScaleColor(), gfx::Color::lightGray());
    EXPECT_EQ(c->axisLabelColor(), gfx::Color::black());
    EXPECT_EQ(c->axisXName(), std::nullopt);
    ASSERT_NE(c->diagramView(), nullptr);
    EXPECT_TRUE(c->diagramView()->clipsToBounds());
    EXPECT_EQ(c->diagramView()->superview(), c.get());

    auto d = MCChart2DData::dataWithName("Left");
    EXPECT_EQ(d->name(), "Left");
    EXPECT_EQ(d->pointFillColor(), gfx::Color::white());
    EXPECT_EQ(d->lineColor(), gfx::Color::blue());
    EXPECT_EQ(d->lineWidth(), 1);
    EXPECT_EQ(d->pointRadius(), 3);
    EXPECT_EQ(d->pointStyle(), 0u);
    EXPECT_EQ(d->lineStyle(), 1u);
    EXPECT_EQ(d->lineLayer()->strokeColor(), gfx::Color::blue());
    // A series line is an open path, and a fill colour would paint the area beneath it.
    EXPECT_EQ(d->lineLayer()->fillColor(), std::nullopt);
    EXPECT_EQ(d->lineLayer()->lineCap(), gfx::LineCap::Round);
    EXPECT_EQ(MCChartData().name(), "Unknown");
}

TEST_F(Chart2DViewTest, DrawLaysOutTicksDiagramAndAxes) {
    auto c = chart();
    c->setAxisXName("Hz");
    c->setAxisYName("dB");
    c->draw();
    EXPECT_TRUE(os::SystemLog::shared().captured().back() == "MCChart2DView::draw - Draw");
    // The axis ends at 105, but ticks sit on multiples of 10, so the last label is 100 and there
    // are 11 of them. The Y range ends on a multiple of 20, so 120 gets a label.
    EXPECT_EQ(texts(c->axisXLabels()), (std::vector<std::string>{"0", "10", "20", "30", "40", "50",
                                                                 "60", "70", "80", "90", "100"}));
    EXPECT_EQ(texts(c->axisYLabels()),
              (std::vector<std::string>{"20", "40", "60", "80", "100", "120"}));

    const double w = widest(c->axisYLabels());
    // The diagram begins 5 points right of the widest Y label and stops 10 short of the frame's
    // right edge, which together take w + 15 from the width. Above it are 10 points and below it
    // 18, so a height of 240 leaves 212.
    const gfx::Rect d{w + 5, 10, 320 - (w + 15), 240 - 28};
    EXPECT_EQ(c->diagramRect(), d);
    EXPECT_EQ(c->diagramOrigin(), (gfx::Point{d.x(), d.maxY()}));
    EXPECT_EQ(c->diagramView()->frame(), d);

    // Y labels end at the widest one's right edge, at their values' heights.
    for (size_t i = 0; i < c->axisYLabels().size(); ++i) {
        const auto& l = c->axisYLabels()[i];
        const double v = 20 + 20.0 * static_cast<double>(i);
        EXPECT_NEAR(l->frame().maxX(), w, 1e-9);
        // Values grow upwards while y grows downwards, so the distance is measured from the top
        // value: 120 gives 0, the top edge, and 20 gives 100 / 100, the bottom edge.
        EXPECT_NEAR(l->center().y, d.y() + (120 - v) / 100 * d.height(), 1e-9);
    }
    // X labels centred under their ticks, 11 points below the axis.
    const auto& hundred = c->axisXLabels().back();
    // The position follows the axis range and not the last tick, so 100 sits at 100 / 105 of the
    // width.
    EXPECT_NEAR(hundred->center().x, d.x() + 100.0 / 105 * d.width(), 1e-9);
    EXPECT_NEAR(hundred->center().y, d.maxY() + 11, 1e-9);

    // The X axis reaches the chart's right edge; both have two arrowhead strokes.
    expectPoints(points(c->axisXLayer()->path()), {{d.x(), d.maxY()},
                                                   {320, d.maxY()},
                                                   {320, d.maxY()},
                                                   {314, d.maxY() - 3},
                                                   {320, d.maxY()},
                                                   {314, d.maxY() + 3}});
    // The axis runs past the top of the diagram to y 0. The six points are three strokes of two:
    // the axis itself, then two arrowhead strokes from the tip to 3 points aside and 6 down.
    expectPoints(
        points(c->axisYLayer()->path()),
        {{d.x(), d.maxY()}, {d.x(), 0}, {d.x(), 0}, {d.x() - 3, 6}, {d.x(), 0}, {d.x() + 3, 6}});
    // The axis line ranks above its tick marks, so the marks do not show over it.
    EXPECT_EQ(c->axisXLayer()->zPosition(), 10);
    EXPECT_EQ(c->axisXScaleLayer()->zPosition(), 9);
    EXPECT_EQ(c->axisXScaleLayer()->strokeColor(), gfx::Color::lightGray());
    // A tick mark is one stroke with a start and an end, so 11 ticks give 22 points and the 6 on
    // the Y axis give 12.
    EXPECT_EQ(points(c->axisXScaleLayer()->path()).size(), 2 * 11u);
    EXPECT_EQ(points(c->axisYScaleLayer()->path()).size(), 2 * 6u);

    // Axis names: X right-aligned with the arrow tip above the axis, Y beside the Y tip.
    EXPECT_EQ(c->axisXNameLabel()->text(), "Hz");
    EXPECT_NEAR(c->axisXNameLabel()->frame().maxX(), 320, 1e-9);
    EXPECT_NEAR(c->axisXNameLabel()->frame().maxY(), d.maxY() - 5, 1e-9);
    EXPECT_EQ(c->axisYNameLabel()->text(), "dB");
    EXPECT_EQ(c->axisYNameLabel()->frame().origin, (gfx::Point{d.x() + 5, 0}));
}

TEST_F(Chart2DViewTest, TickLabelsForIntervals) {
    struct Case {
        const char* what;
        double start, end, interval;
        bool accepted;
        std::vector<std::string> ticks;
    };
    // Ticks are multiples of the interval and do not count from the start: from -25 by 10 the
    // first is -20, and from -5 it is 0. Labels have no decimals, so 0, 0.25, 0.5, 0.75 and 1 read
    // 0, 0, 0, 1, 1. A refused call has no ticks to compare.
    const Case cases[] = {
        {"whole steps",
         0,
         105,
         10,
         true,
         {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}},
        {"negative start", -25, 5, 10, true, {"-20", "-10", "0"}},
        {"start just below zero", -5, 15, 10, true, {"0", "10"}},
        {"fractions rounded", 0, 1, 0.25, true, {"0", "0", "0", "1", "1"}},
        {"zero interval refused", 0, 105, 0, false, {}},
        {"negative interval refused", 0, 105, -10, false, {}},
        {"empty range refused", 5, 5, 1, false, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = MCChart2DView::initWithFrame({0, 0, 320, 240});
        c->setShowLegend(false);
        EXPECT_EQ(c->axisXStartAt_endAt_scaleInterval(k.start, k.end, k.interval), k.accepted);
        if (!k.accepted) {
            // These are the defaults of a new chart. In the empty-range case the refused start is
            // 5, so a start stored before the check would be seen here.
            EXPECT_EQ(c->axisXStartNumber(), 0);  // nothing changed
            EXPECT_EQ(c->axisXScaleInterval(), 1);
            continue;
        }
        c->draw();
        EXPECT_EQ(texts(c->axisXLabels()), k.ticks);
    }
}

TEST_F(Chart2DViewTest, AnAxisModelWithoutAPositiveIntervalDrawsNoTicks) {
    for (double interval : {0.0, -10.0}) {
        SCOPED_TRACE(interval);
        auto c = chart();
        // The model is set directly because the chart's own range method refuses such intervals. A
        // loop that steps by 0 would never end, and one that steps by -10 would move away from the
        // end.
        c->axisX().setScaleInterval(interval);
        c->axisY().setScaleInterval(interval);
        c->draw();  // must come back
        EXPECT_TRUE(c->axisXLabels().empty());
        EXPECT_TRUE(c->axisYLabels().empty());
        // With no labels the widest one counts as 0, which leaves the fixed gap of 5.
        EXPECT_EQ(c->diagramRect().x(), 5);  // no Y labels take room
        // New values do not move an axis that has no multiples to round to.
        auto s = c->addDataWithPoints_name({{500, 500}}, "Far");
        // The value 500 lies far outside both ranges, yet the ends stay at 105 and 120.
        EXPECT_EQ(c->axisXEndNumber(), 105);
        EXPECT_EQ(c->axisYEndNumber(), 120);
    }
}

TEST_F(Chart2DViewTest, SeriesPathsFollowTheDiagram) {
    auto c = chart({0, 0, 320, 240});
    c->draw();
    const gfx::Rect d = c->diagramRect();
    auto s = c->addDataWithName("Speaker");
    // The values are the two ends and the middle of both ranges: 52.5 is half of 105, and 70 is
    // halfway from 20 to 120. The expected places are therefore two corners and the centre of the
    // diagram.
    ASSERT_TRUE(c->addPoints_toData({{0, 20}, {52.5, 70}, {105, 120}}, s));
    EXPECT_EQ(s->superView(), c->diagramView());
    // The rectangle holds the starts and the lengths of the ranges, not their ends, so the height
    // is 120 - 20 = 100.
    EXPECT_EQ(s->coodinateRect(), (gfx::Rect{0, 20, 105, 100}));
    EXPECT_EQ(s->lineLayer()->superlayer(), &c->diagramView()->layer());
    const std::vector<gfx::Point> want{
        {0, d.height()}, {d.width() / 2, d.height() / 2}, {d.width(), 0}};
    expectPoints(points(s->linePath()), want);
    // A point has its own layer, while the line shares a single one.
    ASSERT_EQ(s->pointLayers().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& layer = s->pointLayers()[i];
        EXPECT_EQ(layer->superlayer(), &c->diagramView()->layer());
        EXPECT_EQ(layer->zPosition(), 1);
        EXPECT_EQ(layer->fillColor(), gfx::Color::white());
        EXPECT_EQ(layer->strokeColor(), gfx::Color::blue());
        // Growing in: the layer's own path waits while a kept animation shows the circle.
        EXPECT_TRUE(layer->path().isEmpty());
        ASSERT_EQ(layer->animationKeys().size(), 1u);
        // The clock moves on by 0.3 seconds in each pass, so the later points have had more time
        // to grow when they are checked. Their animation must still be present by then, because it
        // alone shows the circle.
        runFor(0.3);
        const auto shown = std::get<gfx::Path>(layer->presentationValue("path"));
        EXPECT_NEAR(centre(shown).x, want[i].x, 1e-9);
        EXPECT_NEAR(centre(shown).y, want[i].y, 1e-9);
        // Twice the default radius of 3, so the circle has reached its full size.
        EXPECT_NEAR(shown.bounds().width(), 6, 1e-6);
    }
    EXPECT_EQ(s->locationOfPoint({105, 20}), (gfx::Point{d.width(), d.height()}));
}

TEST_F(Chart2DViewTest, PointsAddedBeforeTheFirstDrawAreLaidOutByIt) {
    auto c = chart();
    // No diagram rectangle has been laid out at this stage. The points are stored and placed by
    // the draw below.
    auto s = c->addDataWithPoints_name({{0, 20}, {105, 120}}, "Early");
    c->draw();
    const gfx::Rect d = c->diagramRect();
    expectPoints(points(s->lineLayer()->path()), {{0, d.height()}, {d.width(), 0}});
    EXPECT_EQ(centre(s->pointLayers()[1]->path()), (gfx::Point{d.width(), 0}));
    // Points laid out by draw() get their final path directly, unlike points added to a chart that
    // is already drawn.
    EXPECT_TRUE(s->pointLayers()[1]->animationKeys().empty());
}

TEST_F(Chart2DViewTest, AppendingInsideTheRangesAnimatesOnlyTheNewPoints) {
    auto c = chart();
    auto a = c->addDataWithName("Speaker");
    auto b = c->addDataWithPoints_name({{10, 40}}, "Receiver");
    c->draw();
    // Lets anything started by the drawing finish, so that the animations counted later come from
    // the new points.
    runFor(1);
    // A copy of the label pointers. Comparing it later tests for the same label objects, which a
    // redraw with equal texts could not be told from otherwise.
    const auto xLabels = c->axisXLabels();
    const auto bPath = b->lineLayer()->path();

    // There is one colour for two points. The first takes it, and the second falls back to the
    // series' own fill colour, white.
    ASSERT_TRUE(c->addPoints_fillColors_toData({{10, 40}, {20, 60}}, {gfx::Color::red()}, a));
    EXPECT_EQ(c->axisXLabels(), xLabels);  // the axes are not redrawn
    EXPECT_EQ(a->points().size(), 2u);
    EXPECT_EQ(a->pointLayers()[0]->fillColor(), gfx::Color::red());
    EXPECT_EQ(a->pointLayers()[1]->fillColor(), gfx::Color::white());
    EXPECT_EQ(a->lineLayer()->animationKeys().size(), 1u);
    EXPECT_EQ(a->pointLayers()[1]->animationKeys().size(), 1u);
    // The other series is left alone.
    EXPECT_EQ(b->lineLayer()->path(), bPath);
    EXPECT_TRUE(b->lineLayer()->animationKeys().empty());

    // A later addition continues the line from the last point.
    ASSERT_TRUE(c->addPoints_toData({{30, 80}}, a));
    const auto linePoints = points(a->linePath());
    // The first two points give a move and a line. The added point brings another move, back to
    // {20, 60}, and a line to {30, 80}, which makes four.
    ASSERT_EQ(linePoints.size(), 4u);
    EXPECT_EQ(linePoints[2], a->locationOfPoint({20, 60}));
    EXPECT_EQ(linePoints[3], a->locationOfPoint({30, 80}));

    // A series that this chart did not create is refused, and so is a null one. The caller learns
    // it from the result.
    EXPECT_FALSE(c->addPoints_toData({{1, 1}}, MCChart2DData::dataWithName("Stranger")));
    EXPECT_FALSE(c->addPoints_toData({{1, 1}}, nullptr));
}

TEST_F(Chart2DViewTest, AppendingBeyondTheRangeWidensAndRedraws) {
    auto c = chart();
    auto a = c->addDataWithPoints_name({{50, 60}}, "Speaker");
    auto b = c->addDataWithPoints_name({{10, 40}}, "Receiver");
    c->draw();
    const double before = c->diagramView()->frame().width();

    // The value 110 lies past the end at 105, so the end moves to a multiple of 10, here 110
    // itself. The Y value 50 is inside its range and changes nothing there.
    ASSERT_TRUE(c->addPoints_toData({{110, 50}}, a));
    EXPECT_EQ(c->axisXEndNumber(), 110);
    EXPECT_EQ(c->axisXStartNumber(), 0);
    EXPECT_EQ(c->axisYEndNumber(), 120);
    // The redraw has already happened inside the call, so no update is left pending.
    EXPECT_FALSE(c->needsUpdateAxis());
    EXPECT_EQ(c->axisXLabels().back()->text(), "110");
    // The multiples from 0 to 110 by 10 make 12 labels, one more than before.
    EXPECT_EQ(c->axisXLabels().size(), 12u);
    // The room to the left depends on the Y labels, and these did not change.
    EXPECT_EQ(c->diagramView()->frame().width(), before);
    // Every series is laid out again at once, the new point without its grow-in.
    for (const auto& s : {a, b}) {
        // Series b got no new point, but its places depend on the X range too, so it has to be
        // laid out again with the new length of 110.
        EXPECT_EQ(s->coodinateRect(), (gfx::Rect{0, 20, 110, 100}));
        EXPECT_TRUE(s->lineLayer()->animationKeys().empty());
        for (const auto& layer : s->pointLayers()) EXPECT_TRUE(layer->animationKeys().empty());
    }
    EXPECT_EQ(centre(a->pointLayers()[1]->path()), a->locationOfPoint({110, 50}));
    EXPECT_EQ(centre(b->pointLayers()[0]->path()), b->locationOfPoint({10, 40}));

    // Below the start widens the start to a multiple of the interval.
    ASSERT_TRUE(c->addPoints_toData({{-3, 5}}, b));
    // The start is rounded down and not towards zero: -3 becomes -10 with an interval of 10, and 5
    // becomes 0 with an interval of 20.
    EXPECT_EQ(c->axisXStartNumber(), -10);
    EXPECT_EQ(c->axisYStartNumber(), 0);
    EXPECT_EQ(c->axisYLabels().front()->text(), "0");
}

TEST_F(Chart2DViewTest, AxisNamesMarkTheLayoutOnlyWhenTheyChange) {
    auto c = chart();
    for (bool x : {true, false}) {
        SCOPED_TRACE(x ? "X" : "Y");
        auto set = [&](const std::string& n) { x ? c->setAxisXName(n) : c->setAxisYName(n); };
        // Layout updates are held back so that the flag can be read after the name is set. It is
        // cleared by hand before both calls, so each check sees the effect of one call.
        c->stopUpdatingLayout();
        c->setNeedUpdatingLayout(false);
        set("Level");
        EXPECT_TRUE(c->needUpdatingLayout());
        c->setNeedUpdatingLayout(false);
        set("Level");
        // Setting an equal name must leave the flag alone, which spares the chart a needless
        // layout.
        EXPECT_FALSE(c->needUpdatingLayout());
        c->startUpdatingLayout();
    }
    EXPECT_EQ(c->axisX().name(), "Level");
    EXPECT_EQ(c->axisY().name(), "Level");
}

TEST_F(Chart2DViewTest, VisibilityAppliesAtOnce) {
    auto c = chart();
    c->draw();
    c->setShowAxisX(false);
    EXPECT_TRUE(c->axisXLayer()->isHidden());
    // Hiding an axis takes its tick marks along but leaves those of the other axis.
    EXPECT_TRUE(c->axisXScaleLayer()->isHidden());
    EXPECT_FALSE(c->axisYScaleLayer()->isHidden());
    c->setShowAxisX(true);
    EXPECT_FALSE(c->axisXLayer()->isHidden());
    c->setShowAxisScale(false);
    EXPECT_TRUE(c->axisXScaleLayer()->isHidden() && c->axisYScaleLayer()->isHidden());
    // The scale switch covers the tick marks of both axes and does not touch the axis lines.
    EXPECT_FALSE(c->axisXLayer()->isHidden() || c->axisYLayer()->isHidden());
    c->setShowAxisYLabel(false);
    for (const auto& l : c->axisYLabels()) EXPECT_TRUE(l->isHidden());
    for (const auto& l : c->axisXLabels()) EXPECT_FALSE(l->isHidden());
    // A redraw keeps the flags.
    c->axisXStartAt_endAt_scaleInterval(0, 200, 50);
    EXPECT_TRUE(c->axisYScaleLayer()->isHidden());
    for (const auto& l : c->axisYLabels()) EXPECT_TRUE(l->isHidden());
}

TEST_F(Chart2DViewTest, LegendImagesFollowTheStyles) {
    auto c = MCChart2DView::initWithFrame({0, 0, 320, 240});
    auto line = c->addDataWithName("Line");
    line->setLineColor(gfx::Color::red());
    auto dot = c->addDataWithName("Dot");
    dot->setLineColor(gfx::Color::blue());
    dot->setPointFillColor(gfx::Color::green());
    // Style 2 with line style 0 gives a series of dots without a line, the opposite of the first
    // series, which keeps the default styles.
    dot->setPointStyle(2);
    dot->setLineStyle(0);

    const gfx::Image l = c->legendItemImageWithIndex(0);
    EXPECT_EQ(l.size(), (gfx::Size{32, 16}));
    // The sample lies near the middle of the 16-point height, where the line runs. A thin line is
    // blended with its surroundings at the edges, hence the wide tolerance.
    EXPECT_TRUE(nearPx(pixelAt(l, 3, 8.1), {255, 0, 0, 255}, 100));
    EXPECT_EQ(pixelAt(l, 16, 3).a, 0);

    const gfx::Image d = c->legendItemImageWithIndex(1);
    // The dot is centred in the 32 by 16 image. With a radius of 3 its left edge is at 16 - 3 =
    // 13, so the outline is sampled at 13.1.
    EXPECT_EQ(pixelAt(d, 16, 8), (Px{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(d, 3, 8).a, 0);       // no line
    EXPECT_GT(pixelAt(d, 13.1, 8).b, 100);  // the outline

    // There are two series, so index 2 is past the end and gives a null image, not a failure.
    EXPECT_TRUE(c->legendItemImageWithIndex(2).isNull());
}

TEST_F(Chart2DViewTest, SnapshotOfTwoSeriesWithALegend) {
    auto c = MCChart2DView::initWithFrame({0, 0, 340, 260});
    c->setBackgroundColor(gfx::Color::white());
    c->axisXStartAt_endAt_scaleInterval(0, 105, 10);
    c->axisYStartAt_endAt_scaleInterval(20, 120, 20);
    c->setAxisXName("Hz");
    c->setAxisYName("dB");
    auto left = c->addDataWithName("Left speaker");
    left->setLineColor(gfx::Color::rgb255(60, 150, 221));
    left->setPointStyle(2);
    auto right = c->addDataWithName("Right speaker");
    right->setLineColor(gfx::Color::rgb255(233, 72, 59));
    right->setPointFillColor(gfx::Color::rgb255(233, 72, 59));
    right->setPointStyle(2);
    right->setLineStyle(0);
    // The legend's height depends on its entries, so it is asked for after both series exist. It
    // is added to the frame so that the plot keeps its 200 points; the legend rectangle checked
    // below is 26 high.
    c->setFrame({0, 0, 340, 200 + c->legendSize().height});
    c->draw();
    // Added after the draw, so these points grow in. A snapshot taken at once would catch them
    // unfinished.
    c->addPoints_toData({{5, 40}, {25, 75}, {45, 90}, {65, 85}, {85, 100}, {100, 95}}, left);
    // The single white entry applies to the first point, at {10, 30}. The other four use the
    // series' red fill.
    c->addPoints_fillColors_toData({{10, 30}, {30, 55}, {50, 70}, {70, 65}, {90, 80}},
                                   {gfx::Color::white()}, right);
    runFor(1);  // the points have grown in

    EXPECT_EQ(c->legendRect(), (gfx::Rect{0, 200, 340, 26}));
    const gfx::Image img = c->snapshot(2);
    const auto path = kvtest::Environment::outputDir() / "shell_chart2d_two_series.png";
    ASSERT_TRUE(img.writePNG(path));
    // The axes are black where they meet, the series' colours show at their points.
    const gfx::Point o = c->diagramOrigin();
    // The axis line is thin and its edge pixels are blended, so a dark grey has to pass as black.
    EXPECT_TRUE(nearPx(pixelAt(img, o.x, o.y), {0, 0, 0, 255}, 60));
    const gfx::Point p = left->locationOfPoint({45, 90});
    const gfx::Rect d = c->diagramRect();
    // Series places are relative to the diagram, so its origin is added. The left series has white
    // dots with a blue outline, which is why the sample is moved 3 points, one radius, to the
    // right.
    EXPECT_TRUE(nearPx(pixelAt(img, d.x() + p.x + 3, d.y() + p.y), {60, 150, 221, 255}, 60));
    const gfx::Point q = right->locationOfPoint({50, 70});
    // This dot is filled with the series' colour, so its centre can be sampled directly and with a
    // tighter tolerance.
    EXPECT_TRUE(nearPx(pixelAt(img, d.x() + q.x, d.y() + q.y), {233, 72, 59, 255}, 30));
}

}  // namespace
