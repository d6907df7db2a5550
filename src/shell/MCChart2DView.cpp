/*
 * Draws the axes, ticks and labels around a clipped diagram view and keeps the series inside it
 * matched to the axis ranges. New points go to their series first, then may widen the axes; an
 * accepted range marks the axes as outdated and asks for a layout. checkLayout passes the new
 * range to the series and redraws if the chart was drawn before. draw computes the diagram's
 * geometry, which the name labels and series positions depend on, so its steps run from label
 * widths to diagram rectangle to everything placed by it.
 */
#include "shell/MCChart2DView.h"

#include <algorithm>
#include <cmath>

#include "os/Format.h"
#include "os/SystemLog.h"
#include "ui/Label.h"
#include "ui/Layer.h"

namespace {

// Geometry of the axes, in points.
constexpr double kLabelGap = 5;       // between the Y labels and the diagram, and similar gaps
constexpr double kAxisOverhang = 10;  // the axes reach past the diagram to their arrow tips
constexpr double kArrowLength = 6;
constexpr double kArrowHalfWidth = 3;
constexpr double kTickLength = 3;
constexpr double kXLabelOffset = 11;  // from the X axis to the centre of its tick labels
// Room below the diagram: the overhang above, the label height, a gap and a point.
constexpr double kDiagramHeightInset = 10 + 12 + 5 + 1;
constexpr double kTickFontSize = 12;

// The finite checks refuse NaN and infinities, and start < end keeps the divisor non-zero when
// draw turns tick values into positions.
bool validRange(double start, double end, double interval) {
    return std::isfinite(start) && std::isfinite(end) && std::isfinite(interval) && start < end &&
           interval > 0;
}

}  // namespace

std::shared_ptr<MCChart2DView> MCChart2DView::initWithFrame(const gfx::Rect& frame) {
    return makeChart<MCChart2DView>(frame);
}

std::shared_ptr<MCChart2DView> MCChart2DView::init() {
    return initWithFrame({});
}

// Axis layers and name labels are not made here; draw makes them when first needed, so other
// methods test them for null.
void MCChart2DView::basicSetup() {
    axisX_ = MCChartAxis();
    axisY_ = MCChartAxis();
    axisXLabels_.clear();
    axisYLabels_.clear();
    diagramView_ = std::make_shared<ui::View>();
    // Points outside the axis range are still laid out, beyond the diagram's edges. Clipping keeps
    // them off the tick labels and the rest of the chart.
    diagramView_->setClipsToBounds(true);
    addSubview(diagramView_);
    showAxisScale_ = showAxisX_ = showAxisXLabel_ = showAxisY_ = showAxisYLabel_ = true;
    axisScaleLineWidth_ = 1;
    axisLineWidth_ = 1;
    axisXName_.reset();
    axisYName_.reset();
    axisColor_ = gfx::Color::black();
    axisScaleColor_ = gfx::Color::lightGray();
    axisLabelColor_ = gfx::Color::black();
    MCChartView::basicSetup();
}

// ---- axes ----

void MCChart2DView::setAxisXName(const std::optional<std::string>& name) {
    // The comparison must come before the new name is stored, or a change would never be seen. The
    // name goes both to axisXName_, which updateAxisNameLabels shows, and to the axis model, which
    // draw reads when it first makes the label.
    if (name != axisXName_) setNeedsUpdateLayout();
    axisXName_ = name;
    axisX_.setName(name);
    updateAxisNameLabels();
}

void MCChart2DView::setAxisYName(const std::optional<std::string>& name) {
    if (name != axisYName_) setNeedsUpdateLayout();
    axisYName_ = name;
    axisY_.setName(name);
    updateAxisNameLabels();
}

bool MCChart2DView::axisXStartAt_endAt_scaleInterval(double start, double end, double interval) {
    return setAxisRange(axisX_, start, end, interval);
}

bool MCChart2DView::axisYStartAt_endAt_scaleInterval(double start, double end, double interval) {
    return setAxisRange(axisY_, start, end, interval);
}

// Both axes' setters end here. A refused range returns before anything is touched.
bool MCChart2DView::setAxisRange(MCChartAxis& axis, double start, double end, double interval) {
    // A non-positive interval would have no ticks to step through: refused like an empty range.
    if (!validRange(start, end, interval)) return false;
    if (start != axis.numberStart() || end != axis.numberEnd() || interval != axis.scaleInterval())
        setNeedsUpdateLayout();
    axis.setNumberStart(start);
    axis.setNumberEnd(end);
    axis.setScaleInterval(interval);
    // Set before checkLayout, which reads it to decide on a redraw. Before the first draw it
    // simply stays set until draw clears it.
    needsUpdateAxis_ = true;
    checkLayout();
    return true;
}

bool MCChart2DView::checkLayout() {
    // The base class decides whether a layout is due; if not, the series keep their range and
    // nothing is drawn.
    const bool updated = MCChartView::checkLayout();
    if (!updated) return false;
    updateAxisNameLabels();
    // A copy: a draw below may not change the series, but the loop must not depend on that.
    const auto series = dataArray();
    // Series of another kind, and null entries, fail the cast and are skipped. The series get the
    // new range before draw, which then lays them out again only if the diagram's size changed.
    for (const auto& data : series)
        if (auto d = std::dynamic_pointer_cast<MCChart2DData>(data)) updateFor2DData(*d);
    if (isDrew() && needsUpdateAxis_) draw();
    return true;
}

// The rectangle carries spans, not end values: an X axis from 10 to 50 gives x 10 and width 40, so
// a point at 20 lies a quarter of the way across.
void MCChart2DView::updateFor2DData(MCChart2DData& data) {
    data.setSuperview_coordinateRect(diagramView_, {axisX_.numberStart(), axisY_.numberStart(),
                                                    axisX_.numberEnd() - axisX_.numberStart(),
                                                    axisY_.numberEnd() - axisY_.numberStart()});
}

// Places the names from the geometry of the last draw, so draw calls it after computing
// diagramRect_. Nothing happens while updatingLayout() is false or before the labels exist.
void MCChart2DView::updateAxisNameLabels() {
    if (!updatingLayout()) return;
    const double ox = diagramOrigin_.x, oy = diagramOrigin_.y;
    const double dw = diagramRect_.width(), dh = diagramRect_.height();
    if (axisXNameLabel_) {
        axisXNameLabel_->setText(axisXName_.value_or(""));
        axisXNameLabel_->sizeToFit();
        const gfx::Size s = axisXNameLabel_->frame().size;
        // The right edge lines up with the arrow tip and the bottom sits 5 points above the axis.
        // With the tip at x 300, a name 40 wide is centred at 280. Its size is read after
        // sizeToFit, since the text may have changed.
        axisXNameLabel_->setCenter(
            {ox + dw + kAxisOverhang - s.width / 2, oy - s.height / 2 - kLabelGap});
    }
    if (axisYNameLabel_) {
        axisYNameLabel_->setText(axisYName_.value_or(""));
        axisYNameLabel_->sizeToFit();
        const gfx::Size s = axisYNameLabel_->frame().size;
        // Starts 5 points right of the Y axis, with its top level with the arrow tip.
        axisYNameLabel_->setFrame({ox + kLabelGap, oy - dh - kAxisOverhang, s.width, s.height});
    }
}

// ---- visibility ----

void MCChart2DView::setShowAxisScale(bool show) {
    showAxisScale_ = show;
    applyVisibility();
}
void MCChart2DView::setShowAxisX(bool show) {
    showAxisX_ = show;
    applyVisibility();
}
void MCChart2DView::setShowAxisY(bool show) {
    showAxisY_ = show;
    applyVisibility();
}
void MCChart2DView::setShowAxisXLabel(bool show) {
    showAxisXLabel_ = show;
    applyVisibility();
}
void MCChart2DView::setShowAxisYLabel(bool show) {
    showAxisYLabel_ = show;
    applyVisibility();
}

// Tick marks disappear with their axis as well as by their own switch, while tick labels follow
// only the label switches. Before the first draw there is nothing to hide; the stored switches are
// applied at the end of draw.
void MCChart2DView::applyVisibility() {
    if (axisXLayer_) axisXLayer_->setHidden(!showAxisX_);
    if (axisYLayer_) axisYLayer_->setHidden(!showAxisY_);
    if (axisXScaleLayer_) axisXScaleLayer_->setHidden(!showAxisScale_ || !showAxisX_);
    if (axisYScaleLayer_) axisYScaleLayer_->setHidden(!showAxisScale_ || !showAxisY_);
    for (const auto& label : axisXLabels_) label->setHidden(!showAxisXLabel_);
    for (const auto& label : axisYLabels_) label->setHidden(!showAxisYLabel_);
}

// ---- series ----

std::shared_ptr<MCChart2DData> MCChart2DView::addDataWithName(const std::string& name) {
    return addDataWithPoints_name({}, name);
}

std::shared_ptr<MCChart2DData> MCChart2DView::addDataWithPoints_name(
    const std::vector<gfx::Point>& points, const std::string& name) {
    setNeedsUpdateLayout();
    auto data = MCChart2DData::dataWithPoints_name(points, name);
    // Attaching lays the series out without animation, so these first points appear at once
    // instead of growing in.
    updateFor2DData(*data);
    auto series = dataArray();
    series.push_back(data);
    // The series must be in the array before the axes adjust, because checkLayout hands a new
    // range only to the series it finds there.
    setDataArray(std::move(series));
    checkAndAdjustAxis(points);
    return data;
}

bool MCChart2DView::addPoints_toData(const std::vector<gfx::Point>& points,
                                     const std::shared_ptr<MCChart2DData>& data) {
    return addPoints_fillColors_toData(points, {}, data);
}

bool MCChart2DView::addPoints_fillColors_toData(const std::vector<gfx::Point>& points,
                                                const std::vector<gfx::Color>& colors,
                                                const std::shared_ptr<MCChart2DData>& data) {
    setNeedsUpdateLayout();
    if (!contains(data)) return false;
    data->addPoints_fillColors(points, colors);
    checkAndAdjustAxis(points);
    return true;
}

// Compares by identity, not by name: another series with the same name does not count, and null is
// refused.
bool MCChart2DView::contains(const std::shared_ptr<MCChart2DData>& data) const {
    if (!data) return false;
    const auto& series = dataArray();
    return std::any_of(series.begin(), series.end(),
                       [&](const std::shared_ptr<MCChartData>& d) { return d == data; });
}

void MCChart2DView::getXNumbers_yNumbers_fromPoints(std::vector<double>& xNumbers,
                                                    std::vector<double>& yNumbers,
                                                    const std::vector<gfx::Point>& points) {
    xNumbers.clear();
    yNumbers.clear();
    for (const auto& p : points) {
        xNumbers.push_back(p.x);
        yNumbers.push_back(p.y);
    }
}

// Both axes are adjusted inside one stopUpdatingLayout and startUpdatingLayout pair, so a path
// added here must still reach the closing call. An axis that returns no range is left alone. A
// returned range keeps the current scale interval and still passes the checks in setAxisRange.
void MCChart2DView::checkAndAdjustAxis(const std::vector<gfx::Point>& points) {
    stopUpdatingLayout();
    std::vector<double> xs, ys;
    getXNumbers_yNumbers_fromPoints(xs, ys, points);
    if (auto range = axisX_.adjustByAppendingNumbers(xs))
        axisXStartAt_endAt_scaleInterval((*range)[0], (*range)[1], axisX_.scaleInterval());
    if (auto range = axisY_.adjustByAppendingNumbers(ys))
        axisYStartAt_endAt_scaleInterval((*range)[0], (*range)[1], axisY_.scaleInterval());
    startUpdatingLayout();
}

gfx::Image MCChart2DView::legendItemImageWithIndex(uint64_t index) {
    const auto& series = dataArray();
    if (index >= series.size() || !series[index]) return {};
    return series[index]->legendItemImage();
}

// ---- drawing ----

std::shared_ptr<ui::Label> MCChart2DView::tickLabel(const std::string& text) const {
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setTextColor(axisLabelColor_);
    label->setFont(gfx::Font::systemFont(kTickFontSize));
    label->setTextAlignment(gfx::TextAlignment::Right);
    label->sizeToFit();
    return label;
}

std::shared_ptr<ui::ShapeLayer> MCChart2DView::axisLayer() const {
    auto layer = ui::ShapeLayer::make();
    layer->setStrokeColor(axisColor_);
    layer->setFillColor(std::nullopt);
    layer->setLineCap(gfx::LineCap::Round);
    layer->setLineJoin(gfx::LineJoin::Round);
    return layer;
}

void MCChart2DView::draw() {
    MCChartView::draw();
    os::SystemLog::shared().write(os::format("%s - Draw", "MCChart2DView::draw"));
    // Cleared so that a later checkLayout does not draw again without a new axis range.
    needsUpdateAxis_ = false;

    // The number of ticks can differ from the last draw, so labels and tick marks are taken away
    // and made anew. The axis lines and name labels are kept and updated in place.
    for (const auto& label : axisXLabels_) label->removeFromSuperview();
    for (const auto& label : axisYLabels_) label->removeFromSuperview();
    if (axisXScaleLayer_) axisXScaleLayer_->removeFromSuperlayer();
    if (axisYScaleLayer_) axisYScaleLayer_->removeFromSuperlayer();
    axisXLabels_.clear();
    axisYLabels_.clear();

    // No digits follow the dot, so values are rounded to whole numbers: a tick at 2.4 reads "2".
    const auto tickText = [](double v) { return os::format("%.f", v); };

    // Y tick labels first: their widest one decides where the diagram starts.
    const std::vector<double> yTicks = axisY_.tickValues();
    double w = 0;
    for (double v : yTicks) {
        axisYLabels_.push_back(tickLabel(tickText(v)));
        w = std::max(w, axisYLabels_.back()->frame().width());
    }

    const gfx::Rect c = chartRect();
    // With a 300 by 200 chart at (0, 0) and a widest label of 20, the diagram is 265 by 172 at
    // (25, 10) and its origin, the bottom left corner, is (25, 182). The arrow tips, 10 points
    // beyond the diagram, then just reach the chart's right and top edges at 300 and 0.
    diagramRect_ = {c.x() + w + kLabelGap, c.y() + kAxisOverhang,
                    c.width() - (w + kLabelGap + kAxisOverhang), c.height() - kDiagramHeightInset};
    diagramOrigin_ = {diagramRect_.x(), diagramRect_.y() + diagramRect_.height()};
    const double ox = diagramOrigin_.x, oy = diagramOrigin_.y;
    const double dw = diagramRect_.width(), dh = diagramRect_.height();
    const double dy = diagramRect_.y();

    const double ys = axisY_.numberStart(), ye = axisY_.numberEnd();
    std::vector<double> yPositions;
    for (size_t i = 0; i < yTicks.size(); ++i) {
        // The axis end maps to the top and the start to the bottom, as in the series' own layout.
        // For a range of 0 to 100 in that diagram, tick 25 lies at 10 + 0.75 * 172 = 139.
        const double y = dy + (ye - yTicks[i]) / (ye - ys) * dh;
        auto& label = axisYLabels_[i];
        // Aligns the right edges at w: with w 20, a label 8 wide is centred at 16 and spans 12 to
        // 20.
        label->setCenter({w - label->frame().width() / 2, y});
        yPositions.push_back(y);
        addSubview(label);
    }

    const double xs = axisX_.numberStart(), xe = axisX_.numberEnd();
    std::vector<double> xPositions;
    for (double u : axisX_.tickValues()) {
        // For a range of 0 to 10 in the same diagram, tick 4 lies at 25 + 0.4 * 265 = 131.
        const double x = ox + (u - xs) / (xe - xs) * dw;
        xPositions.push_back(x);
        auto label = tickLabel(tickText(u));
        label->setCenter({x, oy + kXLabelOffset});
        axisXLabels_.push_back(label);
        addSubview(label);
    }

    // Made once and given a new path at each draw, so repeated draws do not pile up layers.
    if (!axisXLayer_) {
        axisXLayer_ = axisLayer();
        layer().addSublayer(axisXLayer_);
    }
    {
        axisXLayer_->setLineWidth(axisLineWidth_);
        const gfx::Point tip{ox + dw + kAxisOverhang, oy};
        gfx::Path path = gfx::Path::line({ox, oy}, tip);
        // Each arrow stroke starts again from the tip. For a tip at (300, 182) they end at (294,
        // 179) and (294, 185).
        path.moveTo(tip);
        path.lineTo({tip.x - kArrowLength, oy - kArrowHalfWidth});
        path.moveTo(tip);
        path.lineTo({tip.x - kArrowLength, oy + kArrowHalfWidth});
        axisXLayer_->setPath(path);
        axisXLayer_->setZPosition(10);
    }
    if (!axisYLayer_) {
        axisYLayer_ = axisLayer();
        layer().addSublayer(axisYLayer_);
    }
    {
        axisYLayer_->setLineWidth(axisLineWidth_);
        const gfx::Point tip{ox, oy - dh - kAxisOverhang};
        gfx::Path path = gfx::Path::line({ox, oy}, tip);
        path.moveTo(tip);
        path.lineTo({ox - kArrowHalfWidth, tip.y + kArrowLength});
        path.moveTo(tip);
        path.lineTo({ox + kArrowHalfWidth, tip.y + kArrowLength});
        axisYLayer_->setPath(path);
        axisYLayer_->setZPosition(10);
    }

    // New layers at each draw pick up the current tick colour and width. Depth 9 keeps the marks
    // under the axis lines at 10.
    auto scaleLayer = [&]() {
        auto layer = ui::ShapeLayer::make();
        layer->setStrokeColor(axisScaleColor_);
        layer->setFillColor(std::nullopt);
        layer->setLineWidth(axisScaleLineWidth_);
        layer->setZPosition(9);
        return layer;
    };
    // Rounds the marks' coordinates to single precision, while the labels keep the full doubles.
    const auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    axisXScaleLayer_ = scaleLayer();
    {
        gfx::Path path;
        for (double x : xPositions) {
            path.moveTo({single(x), single(oy)});
            // X marks point up and Y marks point right, both into the diagram and away from the
            // tick labels.
            path.lineTo({single(x), single(oy - kTickLength)});
        }
        axisXScaleLayer_->setPath(path);
    }
    layer().addSublayer(axisXScaleLayer_);
    axisYScaleLayer_ = scaleLayer();
    {
        gfx::Path path;
        for (double y : yPositions) {
            path.moveTo({single(ox), single(y)});
            path.lineTo({single(ox + kTickLength), single(y)});
        }
        axisYScaleLayer_->setPath(path);
    }
    layer().addSublayer(axisYScaleLayer_);

    if (!axisXNameLabel_) {
        axisXNameLabel_ = tickLabel(axisX_.name().value_or(""));
        addSubview(axisXNameLabel_);
    }
    if (!axisYNameLabel_) {
        axisYNameLabel_ = tickLabel(axisY_.name().value_or(""));
        addSubview(axisYNameLabel_);
    }
    updateAxisNameLabels();

    // Read before the frame is replaced. Only the size matters: the series are placed in the
    // diagram view's own coordinates, so a diagram that merely moves carries them along.
    const gfx::Size oldSize = diagramView_->frame().size;
    diagramView_->setFrame(diagramRect_);
    // Series laid out before the diagram had its size (points added before the first draw) would
    // otherwise stay where the old size put them.
    if (diagramRect_.size != oldSize) {
        for (const auto& data : dataArray())
            if (auto d = std::dynamic_pointer_cast<MCChart2DData>(data)) d->updatePointLocations();
    }
    // Comes last because the labels and tick marks made above do not yet know the visibility
    // switches.
    applyVisibility();
}
