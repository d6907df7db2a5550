#pragma once
// Draws what a camera sees: a room lit to the view's brightness (a brighter ceiling, a darker
// floor, so the mean luma is the brightness) with a face where the scene has one, as 32-bit BGRA;
// and the depth map of the same view.
#include <memory>

#include "camera/CameraSystem.h"
#include "camera/CaptureDevice.h"
#include "camera/PixelBuffer.h"
#include "gfx/Image.h"

namespace camera {

struct RenderedFrame {
    std::shared_ptr<const PixelBuffer> pixels;
    gfx::Image image;
};

RenderedFrame renderScene(const SceneView& view, int width, int height);

// `holes`: share of points without depth (NaN); `format` gives the size and the kind (depth or
// disparity, 16- or 32-bit floats).
std::shared_ptr<const PixelBuffer> renderDepth(const SceneView& view, double holes,
                                               const Format& format, double faceDepth,
                                               double backgroundDepth);

}  // namespace camera
