/*
 * Splits the chart's state between two axis models, which hold the ranges, and the series, which
 * hold the points; this class keeps the geometry, labels and layers that join them. Range setters
 * and added points may lead to a redraw through checkLayout, visibility setters act on existing
 * layers and labels, and the look setters only store a value for draw to read. Labels, axis layers
 * and diagram geometry are empty or null until the first draw.
 */
#pragma once
// A line-and-point chart: numeric X and Y axes with arrowheads, tick marks, tick labels and
// names, and series of (x, y) points. New points animate in; the axes widen to take in new values
// and redraw themselves once the chart has been drawn.
#include <optional>
#include <string>
#include <vector>

#include "shell/MCChart2DData.h"
#include "shell/MCChartAxis.h"
#include "shell/MCChartView.h"

namespace ui {
class Label;
class ShapeLayer;
}  // namespace ui

class MCChart2DView : public MCChartView {
  public:
    static std::shared_ptr<MCChart2DView> initWithFrame(const gfx::Rect& frame);
    static std::shared_ptr<MCChart2DView> init();
    // Create charts through initWithFrame or init. This constructor alone leaves diagramView_
    // null, and draw and the series need it.
    explicit MCChart2DView(Key key) : MCChartView(key) {}

    // ---- axes ----
    void setAxisXName(const std::optional<std::string>& name);
    void setAxisYName(const std::optional<std::string>& name);
    const std::optional<std::string>& axisXName() const { return axisXName_; }
    const std::optional<std::string>& axisYName() const { return axisYName_; }
    // Refused (NO, nothing changed) unless start < end and the interval is a positive number.
    bool axisXStartAt_endAt_scaleInterval(double start, double end, double interval);
    // True means the range was accepted, not that it has been drawn: a chart not yet drawn keeps
    // it for its first draw.
    bool axisYStartAt_endAt_scaleInterval(double start, double end, double interval);
    double axisXStartNumber() const { return axisX_.numberStart(); }
    double axisXEndNumber() const { return axisX_.numberEnd(); }
    double axisXScaleInterval() const { return axisX_.scaleInterval(); }
    double axisYStartNumber() const { return axisY_.numberStart(); }
    double axisYEndNumber() const { return axisY_.numberEnd(); }
    double axisYScaleInterval() const { return axisY_.scaleInterval(); }
    // The axis models (their adjust modes, for instance).
    MCChartAxis& axisX() { return axisX_; }
    // A range changed through these references skips the validity check and the redraw mark of the
    // range setters above.
    MCChartAxis& axisY() { return axisY_; }

    // ---- visibility (applied at once to what has been drawn) ----
    bool showAxisScale() const { return showAxisScale_; }
    void setShowAxisScale(bool show);
    bool showAxisX() const { return showAxisX_; }
    // Hides the axis line and its tick marks; the tick labels have their own switch.
    void setShowAxisX(bool show);
    bool showAxisY() const { return showAxisY_; }
    void setShowAxisY(bool show);
    bool showAxisXLabel() const { return showAxisXLabel_; }
    void setShowAxisXLabel(bool show);
    bool showAxisYLabel() const { return showAxisYLabel_; }
    void setShowAxisYLabel(bool show);

    // ---- look (taken at the next draw; the axis lines keep the colour they were made with) ----
    double axisScaleLineWidth() const { return axisScaleLineWidth_; }
    void setAxisScaleLineWidth(double w) { axisScaleLineWidth_ = w; }
    double axisLineWidth() const { return axisLineWidth_; }
    void setAxisLineWidth(double w) { axisLineWidth_ = w; }
    gfx::Color axisColor() const { return axisColor_; }
    // Read only when the axis layers are first made, so it has to be set before the first draw to
    // show.
    void setAxisColor(const gfx::Color& c) { axisColor_ = c; }
    gfx::Color axisScaleColor() const { return axisScaleColor_; }
    void setAxisScaleColor(const gfx::Color& c) { axisScaleColor_ = c; }
    gfx::Color axisLabelColor() const { return axisLabelColor_; }
    // Tick labels are remade at each draw and follow a new colour; the name labels keep the one
    // they were made with.
    void setAxisLabelColor(const gfx::Color& c) { axisLabelColor_ = c; }

    // ---- series ----
    std::shared_ptr<MCChart2DData> addDataWithName(const std::string& name);
    // The chart holds the returned series as well, and it can be passed to addPoints_toData later.
    std::shared_ptr<MCChart2DData> addDataWithPoints_name(const std::vector<gfx::Point>& points,
                                                          const std::string& name);
    // NO for a series that is not in this chart.
    bool addPoints_toData(const std::vector<gfx::Point>& points,
                          const std::shared_ptr<MCChart2DData>& data);
    bool addPoints_fillColors_toData(const std::vector<gfx::Point>& points,
                                     const std::vector<gfx::Color>& colors,
                                     const std::shared_ptr<MCChart2DData>& data);

    // ---- what the last draw made ----
    const std::vector<std::shared_ptr<ui::Label>>& axisXLabels() const { return axisXLabels_; }
    // Draw empties and refills both label lists, so labels taken from them earlier may no longer
    // be on screen.
    const std::vector<std::shared_ptr<ui::Label>>& axisYLabels() const { return axisYLabels_; }
    const std::shared_ptr<ui::View>& diagramView() const { return diagramView_; }
    gfx::Rect diagramRect() const { return diagramRect_; }
    // The bottom left corner of the diagram, where the two axes meet, in the chart's own
    // coordinates.
    gfx::Point diagramOrigin() const { return diagramOrigin_; }
    const std::shared_ptr<ui::Label>& axisXNameLabel() const { return axisXNameLabel_; }
    const std::shared_ptr<ui::Label>& axisYNameLabel() const { return axisYNameLabel_; }
    const std::shared_ptr<ui::ShapeLayer>& axisXLayer() const { return axisXLayer_; }
    const std::shared_ptr<ui::ShapeLayer>& axisYLayer() const { return axisYLayer_; }
    const std::shared_ptr<ui::ShapeLayer>& axisXScaleLayer() const { return axisXScaleLayer_; }
    const std::shared_ptr<ui::ShapeLayer>& axisYScaleLayer() const { return axisYScaleLayer_; }
    // True from an accepted axis range until the next draw.
    bool needsUpdateAxis() const { return needsUpdateAxis_; }

    // MCChartView
    bool checkLayout() override;
    gfx::Image legendItemImageWithIndex(uint64_t index) override;
    // Can be called repeatedly: it replaces the tick labels and marks and reuses the rest.
    void draw() override;
    using MCChartView::draw;

    void updateAxisNameLabels();
    // Gives the series the diagram view and the current ranges; a series that already has both is
    // left as it is.
    void updateFor2DData(MCChart2DData& data);
    void checkAndAdjustAxis(const std::vector<gfx::Point>& points);
    static void getXNumbers_yNumbers_fromPoints(std::vector<double>& xNumbers,
                                                std::vector<double>& yNumbers,
                                                const std::vector<gfx::Point>& points);

  protected:
    // Meant to run once per chart, since each run adds another diagram view.
    void basicSetup() override;

  private:
    bool setAxisRange(MCChartAxis& axis, double start, double end, double interval);
    std::shared_ptr<ui::Label> tickLabel(const std::string& text) const;
    std::shared_ptr<ui::ShapeLayer> axisLayer() const;
    void applyVisibility();
    bool contains(const std::shared_ptr<MCChart2DData>& data) const;

    // The single source of the ranges: draw and updateFor2DData read them from here.
    MCChartAxis axisX_, axisY_;
    std::vector<std::shared_ptr<ui::Label>> axisXLabels_, axisYLabels_;
    std::shared_ptr<ui::View> diagramView_;
    // Computed in draw and kept so that a name can be placed later without drawing again.
    gfx::Rect diagramRect_;
    gfx::Point diagramOrigin_;
    std::shared_ptr<ui::Label> axisXNameLabel_, axisYNameLabel_;
    // The axis lines live on from draw to draw, while the tick mark layers below are replaced each
    // time.
    std::shared_ptr<ui::ShapeLayer> axisXLayer_, axisYLayer_;
    std::shared_ptr<ui::ShapeLayer> axisXScaleLayer_, axisYScaleLayer_;
    bool needsUpdateAxis_ = false;
    bool showAxisScale_ = true, showAxisX_ = true, showAxisXLabel_ = true;
    bool showAxisY_ = true, showAxisYLabel_ = true;
    double axisScaleLineWidth_ = 1, axisLineWidth_ = 1;
    // Copies of the names in the axis models. The setters change both together, and the name
    // labels show these.
    std::optional<std::string> axisXName_, axisYName_;
    gfx::Color axisColor_ = gfx::Color::black();
    gfx::Color axisScaleColor_ = gfx::Color::lightGray();
    gfx::Color axisLabelColor_ = gfx::Color::black();
};
