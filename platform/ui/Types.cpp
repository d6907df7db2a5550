/*
 * Works out the rectangle an image takes against given bounds, by stretching it, scaling it
 * evenly, or pinning it at natural size to an edge, a corner or the centre. The result may reach
 * past the bounds, since nothing is clipped here.
 */
#include "ui/Types.h"

#include <algorithm>

namespace ui {

Rect contentRect(ContentMode mode, Size img, const Rect& b) {
    // An empty image would make the ratios below divide by zero.
    if (img.width <= 0 || img.height <= 0) return b;
    double w = img.width, h = img.height;
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return b;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            double sx = b.width() / w, sy = b.height() / h;
            // Fit takes the smaller ratio and Fill the larger: a 200x100 image in 100x100 bounds
            // has ratios 0.5 and 1, giving 100x50 or 200x100.
            double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            return {b.midX() - w * s / 2, b.midY() - h * s / 2, w * s, h * s};
        }
        case ContentMode::Center:
            return {b.midX() - w / 2, b.midY() - h / 2, w, h};
        case ContentMode::Top:
            return {b.midX() - w / 2, b.minY(), w, h};
        case ContentMode::Bottom:
            return {b.midX() - w / 2, b.maxY() - h, w, h};
        case ContentMode::Left:
            return {b.minX(), b.midY() - h / 2, w, h};
        case ContentMode::Right:
            return {b.maxX() - w, b.midY() - h / 2, w, h};
        case ContentMode::TopLeft:
            return {b.minX(), b.minY(), w, h};
        case ContentMode::TopRight:
            return {b.maxX() - w, b.minY(), w, h};
        case ContentMode::BottomLeft:
            return {b.minX(), b.maxY() - h, w, h};
        case ContentMode::BottomRight:
            return {b.maxX() - w, b.maxY() - h, w, h};
    }
    return b;
}

}  // namespace ui
