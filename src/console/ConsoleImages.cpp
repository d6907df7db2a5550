/*
 * Draws small pictograms in code on a 30 by 30 canvas at the screen's scale. The drawn() helper
 * prepares the context and marks the result as a template, so each image supplies only its line
 * widths and shapes.
 */
#include "console/ConsoleImages.h"

#include <functional>

#include "gfx/Context.h"
#include "gfx/Path.h"
#include "ui/Screen.h"

namespace {

constexpr double kSide = 30;

gfx::Image drawn(const std::function<void(gfx::Context&)>& draw) {
    gfx::Context context({kSide, kSide}, ui::Screen::main().scale());
    context.setStrokeColor(gfx::Color::black());
    context.setFillColor(gfx::Color::black());
    context.setLineCap(gfx::LineCap::Round);
    draw(context);
    return context.takeImage().withRenderingMode(gfx::RenderingMode::AlwaysTemplate);
}

}  // namespace

gfx::Image ConsoleImages::closeButtonImage() {
    return drawn([](gfx::Context& c) {
        c.setLineWidth(3);
        c.strokeLine({6, 6}, {24, 24});
        c.strokeLine({24, 6}, {6, 24});
    });
}

gfx::Image ConsoleImages::toolButtonImage() {
    gfx::Image bundled = gfx::Image::named("login_tool_button.png");
    if (bundled) return bundled.withRenderingMode(gfx::RenderingMode::AlwaysTemplate);
    return drawn([](gfx::Context& c) {
        // Three slider lines with their knobs.
        c.setLineWidth(2.5);
        const double ys[] = {7, 15, 23};
        const double knobs[] = {10, 20, 13};
        for (int i = 0; i < 3; ++i) {
            c.strokeLine({4, ys[i]}, {26, ys[i]});
            // An ellipse is placed by its box's corner, so half the 7-point size is subtracted to
            // centre the knob on its line: the first knob, centred at (10, 7), has its box at
            // (6.5, 3.5).
            c.fillEllipse({knobs[i] - 3.5, ys[i] - 3.5, 7, 7});
        }
    });
}
