#pragma once
// One series of a two-dimensional chart: (x, y) points drawn as a line with a circle at every
// point, in the layer of the view it is attached to (the chart's diagram). New points animate in.
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/Color.h"
#include "gfx/Geometry.h"
#include "gfx/Path.h"
#include "shell/MCChartData.h"

namespace ui {
class Layer;
class View;
}  // namespace ui

class MCChart2DData : public MCChartData {
  public:
    // Legend marker styles.
    static constexpr uint64_t PointStyleNone = 0;
    static constexpr uint64_t PointStyleOutlined = 1;
    static constexpr uint64_t PointStyleFilled = 2;

    MCChart2DData();
    static std::shared_ptr<MCChart2DData> dataWithName(const std::string& name);
    static std::shared_ptr<MCChart2DData> dataWithPoints_name(const std::vector<gfx::Point>& points,
                                                              const std::string& name);

    // Adds points, animated; `colors[i]` fills point i where given, else pointFillColor.
    void addPoints(const std::vector<gfx::Point>& points);
    void addPoints_fillColors(const std::vector<gfx::Point>& points,
                              const std::vector<gfx::Color>& colors);
    void addPoints_fillColors_animated(const std::vector<gfx::Point>& points,
                                       const std::vector<gfx::Color>& colors, bool animated);

    // Attaches the series to `view` showing the data range `rect` (x start, y start, x span,
    // y span) and lays every point out again without animation.
    void setSuperview_coordinateRect(const std::shared_ptr<ui::View>& view, const gfx::Rect& rect);
    void setSuperview_coordinateRect_animated(const std::shared_ptr<ui::View>& view,
                                              const gfx::Rect& rect, bool animated);

    // Puts every point and the line where they belong in the attached view now (after the view
    // changed size), without animation.
    void updatePointLocations();
    void removeAllAnimations();
    void animationForPathFrom_to(const gfx::Path& from, const gfx::Path& to);
    void animationForPointLayer_from_to(ui::Layer& layer, const gfx::Path& from,
                                        const gfx::Path& to);

    // Where a data point lies in the attached view (y grows upward).
    gfx::Point locationOfPoint(gfx::Point point) const;
    gfx::Point locationOfPointValue(gfx::Point point) const { return locationOfPoint(point); }

    gfx::Image legendItemImage() const override;

    const std::vector<gfx::Point>& points() const { return points_; }
    gfx::Color pointFillColor() const { return pointFillColor_; }
    void setPointFillColor(const gfx::Color& c) { pointFillColor_ = c; }
    gfx::Color lineColor() const { return lineColor_; }
    void setLineColor(const gfx::Color& c);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w);
    double pointRadius() const { return pointRadius_; }
    void setPointRadius(double r) { pointRadius_ = r; }
    uint64_t pointStyle() const { return pointStyle_; }
    void setPointStyle(uint64_t s) { pointStyle_ = s; }
    uint64_t lineStyle() const { return lineStyle_; }
    void setLineStyle(uint64_t s) { lineStyle_ = s; }

    std::shared_ptr<ui::View> superView() const { return superView_.lock(); }
    gfx::Rect coodinateRect() const { return coodinateRect_; }
    const std::shared_ptr<ui::ShapeLayer>& lineLayer() const { return lineLayer_; }
    const gfx::Path& linePath() const { return linePath_; }
    const std::vector<std::shared_ptr<ui::ShapeLayer>>& pointLayers() const { return pointLayers_; }

  private:
    gfx::Path circleAt(gfx::Point location, double radius) const;

    std::weak_ptr<ui::View> superView_;  // the chart owns it (and the series)
    gfx::Rect coodinateRect_;
    std::shared_ptr<ui::ShapeLayer> lineLayer_;
    gfx::Path linePath_;
    std::vector<std::shared_ptr<ui::ShapeLayer>> pointLayers_;
    std::vector<gfx::Point> points_;
    gfx::Color pointFillColor_ = gfx::Color::white();
    gfx::Color lineColor_ = gfx::Color::blue();
    double lineWidth_ = 1;
    double pointRadius_ = 3;
    uint64_t pointStyle_ = PointStyleNone;
    uint64_t lineStyle_ = 1;
};
