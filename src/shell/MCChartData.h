#pragma once
// The base of a chart's data series: a name, the small image shown before it in the legend and
// the factory of the shape layers a series draws with.
#include <memory>
#include <string>

#include "gfx/Image.h"

namespace ui {
class ShapeLayer;
}

class MCChartData : public std::enable_shared_from_this<MCChartData> {
  public:
    MCChartData() = default;
    virtual ~MCChartData() = default;
    MCChartData(const MCChartData&) = delete;
    MCChartData& operator=(const MCChartData&) = delete;

    // A 32 x 16-point image at the screen's scale: a black filled ellipse for the base series.
    virtual gfx::Image legendItemImage() const;
    // A new shape layer with round caps and joins that strokes its whole path.
    static std::shared_ptr<ui::ShapeLayer> basicLayer();

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // The size of a legend image, in points.
    static constexpr double kLegendImageWidth = 32;
    static constexpr double kLegendImageHeight = 16;
    // The base legend image, shared with charts that draw no series image of their own.
    static gfx::Image defaultLegendItemImage();

  private:
    std::string name_ = "Unknown";
};
