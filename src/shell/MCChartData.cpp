/*
 * Draws the legend image shared by series without one of their own, and prepares shape layers for
 * stroking.
 */
#include "shell/MCChartData.h"

#include "gfx/Context.h"
#include "ui/Layer.h"
#include "ui/Screen.h"

gfx::Image MCChartData::defaultLegendItemImage() {
    gfx::Context ctx({kLegendImageWidth, kLegendImageHeight}, ui::Screen::main().scale());
    ctx.setFillColor(gfx::Color::black());
    // Leaves 1 point free around it: 1 + 30 + 1 = 32, 1 + 14 + 1 = 16.
    ctx.fillEllipse({1, 1, 30, 14});
    return ctx.makeImage();
}

gfx::Image MCChartData::legendItemImage() const {
    return defaultLegendItemImage();
}

std::shared_ptr<ui::ShapeLayer> MCChartData::basicLayer() {
    auto layer = ui::ShapeLayer::make();
    layer->setLineCap(gfx::LineCap::Round);
    layer->setLineJoin(gfx::LineJoin::Round);
    layer->setStrokeStart(0);
    layer->setStrokeEnd(1);
    return layer;
}
