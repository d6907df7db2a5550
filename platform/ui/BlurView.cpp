/*
 * Draws a blurred and tinted backdrop and keeps a content view stretched over it. The style alone
 * determines the radius and the tint, and both are looked up again on each draw, so a new style
 * shows at the next one.
 */
#include "ui/BlurView.h"

#include "gfx/Context.h"

namespace ui {

BlurView::BlurView(Style style) : style_(style), content_(std::make_shared<View>()) {
    // Both flexible flags make the content view follow this view's size.
    content_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    addSubview(content_);
}

double BlurView::blurRadius() const {
    switch (style_) {
        case Style::SystemUltraThinMaterial:
            return 12;
        case Style::SystemThinMaterial:
            return 16;
        case Style::ExtraLight:
        case Style::Light:
        case Style::Dark:
            return 20;
        // Regular, Prominent and the remaining system materials share this radius.
        default:
            return 24;
    }
}

// For the light system materials the second value falls with thickness: 0.85 thick, 0.7 normal,
// 0.5 thin, 0.35 ultra-thin.
Color BlurView::tint() const {
    switch (style_) {
        case Style::ExtraLight:
            return Color::white(0.97, 0.82);
        case Style::Light:
            return Color::white(0.97, 0.6);
        case Style::Dark:
            return Color::white(0.11, 0.73);
        case Style::Regular:
        case Style::SystemMaterial:
            return Color::white(0.98, 0.7);
        case Style::Prominent:
        case Style::SystemThickMaterial:
            return Color::white(0.98, 0.85);
        case Style::SystemUltraThinMaterial:
            return Color::white(0.98, 0.35);
        case Style::SystemThinMaterial:
            return Color::white(0.98, 0.5);
        case Style::SystemChromeMaterial:
            return Color::white(0.97, 0.78);
        case Style::SystemMaterialDark:
            return Color::white(0.15, 0.75);
    }
    // Reached just for a value outside the enumeration, as the cases above cover each style.
    return Color::white(1, 0.7);
}

void BlurView::draw(gfx::Context& ctx) {
    Rect b = bounds();
    // Matches the content view to the bounds before drawing, and skips the call when nothing
    // changed.
    if (content_->frame() != b) content_->setFrame(b);
    // Must come before the fill: the blur works on what is already drawn, so a tint laid first
    // would be blurred along with it.
    ctx.blurBackdrop(b, blurRadius());
    ctx.setFillColor(tint());
    ctx.fillRect(b);
}

}  // namespace ui
