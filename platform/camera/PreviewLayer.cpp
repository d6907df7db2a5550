/*
 * Draws the session's latest frame into the layer's bounds, scaled by the gravity and centred. The
 * session is held weakly, so a layer that outlives it draws nothing, as does one whose session has
 * no frame yet.
 */
#include "camera/PreviewLayer.h"

#include <algorithm>

#include "gfx/Context.h"

namespace camera {

std::shared_ptr<VideoPreviewLayer> VideoPreviewLayer::layerWithSession(
    std::shared_ptr<CaptureSession> session) {
    auto layer = std::make_shared<VideoPreviewLayer>();
    layer->session_ = session;
    return layer;
}

void VideoPreviewLayer::drawInContext(gfx::Context& context) const {
    auto session = session_.lock();
    if (!session) return;
    const gfx::Image image = session->latestImage();
    if (!image) return;
    const gfx::Rect b = bounds();
    const gfx::Size size = image.size();
    if (b.size.isEmpty() || size.isEmpty()) return;
    gfx::Rect target = b;
    if (gravity_ != VideoGravity::Resize) {
        const double sx = b.size.width / size.width, sy = b.size.height / size.height;
        // A 400x200 frame in 200x200 bounds has ratios 0.5 and 1: fitting gives 200x100, 50 down,
        // while filling gives 400x200 starting 100 left of the bounds.
        const double s =
            gravity_ == VideoGravity::ResizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
        const double w = size.width * s, h = size.height * s;
        target = {b.origin.x + (b.size.width - w) / 2, b.origin.y + (b.size.height - h) / 2, w, h};
    }
    context.save();
    // A filling picture reaches past the bounds, and the clip cuts off that excess.
    context.clipToRect(b);
    context.drawImage(image, target);
    context.restore();
}

}  // namespace camera
