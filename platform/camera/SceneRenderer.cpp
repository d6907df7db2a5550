/*
 * Turns a scene view into a colour picture and into a matching depth map. Both place the face from
 * the same normalised bounds, so the two line up even when their sizes differ. Neither function
 * keeps state between calls: the same arguments give the same pixels, holes included, which lets a
 * caller reuse a result while the view stays unchanged.
 */
#include "camera/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "gfx/Context.h"

namespace camera {

namespace {

// The same hole pattern for the same point, frame after frame.
double depthNoiseAt(uint64_t index) {
    // Mixes the index so that neighbouring points get unrelated values; the unsigned arithmetic
    // wraps by design.
    uint64_t x = index + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    // The top 53 bits fill a double's precision exactly, so the result is at least 0 and always
    // below 1.
    return static_cast<double>(x >> 11) / static_cast<double>(1ull << 53);
}

}  // namespace

RenderedFrame renderScene(const SceneView& view, int width, int height) {
    const double w = width, h = height;
    gfx::Context ctx({w, h}, 1, true);
    // The three bands average to this level, since 0.25 * 1.2 + 0.5 * 1.0 + 0.25 * 0.8 = 1, as
    // long as the ceiling is not capped at white (levels up to about 0.83).
    const double level = view.dark ? 0 : std::clamp(view.brightness, 0.0, 1.0);
    // Ceiling, walls, floor: 1.2, 1.0 and 0.8 of the level over a quarter, a half and a quarter.
    ctx.setFillColor(gfx::Color::white(std::min(1.0, level * 1.2)));
    ctx.fillRect({0, 0, w, h * 0.25});
    ctx.setFillColor(gfx::Color::white(level));
    ctx.fillRect({0, h * 0.25, w, h * 0.5});
    ctx.setFillColor(gfx::Color::white(level * 0.8));
    ctx.fillRect({0, h * 0.75, w, h * 0.25});
    if (!view.dark && view.face) {
        const auto& f = *view.face;
        const gfx::Rect box{f.x * w, f.y * h, f.width * w, f.height * h};
        // A face near the lens is lit by more than the room (the screen, a lamp); a weak sensor
        // records less of that light too.
        const double light =
            std::min(1.0, 0.3 * std::clamp(view.sensitivity, 0.0, 1.0) + level * 1.4);
        // With sensitivity 1 and level 0.5 the light is 0.3 + 0.7 = 1, its cap; at level 0 the
        // face still shows at 0.3.
        ctx.setFillColor({0.87 * light, 0.70 * light, 0.58 * light});
        ctx.fillEllipse(box);
        ctx.setFillColor({0.15 * light, 0.1 * light, 0.08 * light});
        // Eyes are sized from the face's width and centred at 30% and 70% of it, hence the
        // half-eye shift to the left edge.
        const double eye = box.size.width * 0.12;
        ctx.fillEllipse({box.origin.x + box.size.width * 0.3 - eye / 2,
                         box.origin.y + box.size.height * 0.38, eye, eye * 0.6});
        ctx.fillEllipse({box.origin.x + box.size.width * 0.7 - eye / 2,
                         box.origin.y + box.size.height * 0.38, eye, eye * 0.6});
        ctx.setStrokeColor({0.5 * light, 0.2 * light, 0.2 * light});
        // The floor of 1 keeps the mouth visible on small, distant faces.
        ctx.setLineWidth(std::max(1.0, box.size.height * 0.03));
        ctx.strokeLine(
            {box.origin.x + box.size.width * 0.35, box.origin.y + box.size.height * 0.72},
            {box.origin.x + box.size.width * 0.65, box.origin.y + box.size.height * 0.72});
    }
    RenderedFrame out;
    out.image = ctx.takeImage();
    // The room fills the frame: its buffer shows the picture's own pixels.
    out.pixels = PixelBuffer::showing(out.image);
    if (out.pixels) return out;
    // Fallback for an image that cannot be shown in place: its pixels are copied out.
    std::vector<uint8_t> bgra = out.image.opaqueBGRA();
    // Pads with zeros or cuts, so the byte count always agrees with the height and row size given
    // to the buffer.
    bgra.resize(static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
    out.pixels = std::make_shared<const PixelBuffer>(
        width, height, kPixelFormat32BGRA, static_cast<size_t>(width) * 4, std::move(bgra));
    return out;
}

std::shared_ptr<const PixelBuffer> renderDepth(const SceneView& view, double holes,
                                               const Format& format, double faceDepth,
                                               double backgroundDepth) {
    // A format without a size still gives a map of one point, never an empty one.
    const int w = std::max(1, format.width), h = std::max(1, format.height);
    const uint32_t type = format.mediaSubType;
    // Any type other than the four compared here is written as 32-bit depth.
    const bool half = type == kPixelFormatDepthFloat16 || type == kPixelFormatDisparityFloat16;
    const bool disparity =
        type == kPixelFormatDisparityFloat16 || type == kPixelFormatDisparityFloat32;
    const size_t bytesPer = half ? 2 : 4;
    const size_t rowBytes = static_cast<size_t>(w) * bytesPer;
    std::vector<uint8_t> bytes(rowBytes * static_cast<size_t>(h));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The face box in map points (rows follow y, columns follow x, as the face bounds do).
    double fx0 = 0, fx1 = 0, fy0 = 0, fy1 = 0;
    if (view.face) {
        fx0 = view.face->x * w;
        fx1 = (view.face->x + view.face->width) * w;
        fy0 = view.face->y * h;
        fy1 = (view.face->y + view.face->height) * h;
    }
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const uint64_t index =
                static_cast<uint64_t>(r) * static_cast<uint64_t>(w) + static_cast<uint64_t>(c);
            float value;
            // The noise lies in [0, 1), so a share of 0 leaves no holes and a share of 1 leaves
            // nothing else. A dark view has no depth anywhere.
            if (view.dark || depthNoiseAt(index) < holes) {
                value = nan;
            } else {
                double depth = backgroundDepth;
                // A box without width or height is skipped, as the scaling below divides by its
                // half extents.
                if (view.face && fx1 > fx0 && fy1 > fy0) {
                    // Measured from the point's centre, the box runs from -1 to 1 on both axes, so
                    // a squared distance up to 1 is the ellipse inscribed in it. With a box from
                    // 10 to 30, column 24 gives (24.5 - 20) / 10 = 0.45.
                    const double nx = ((c + 0.5) - (fx0 + fx1) / 2) / ((fx1 - fx0) / 2);
                    const double ny = ((r + 0.5) - (fy0 + fy1) / 2) / ((fy1 - fy0) / 2);
                    const double d2 = nx * nx + ny * ny;
                    if (d2 <= 1) depth = faceDepth + 0.03 * d2;  // the nose is nearest
                }
                // Disparity is the reciprocal of depth: 0.5 is stored as 2.
                value = static_cast<float>(disparity ? 1.0 / depth : depth);
            }
            uint8_t* at = bytes.data() + static_cast<size_t>(r) * rowBytes +
                          static_cast<size_t>(c) * bytesPer;
            if (half) {
                // A hole stays a hole here, since the conversion maps NaN to a half NaN.
                const uint16_t v = floatToHalf(value);
                std::memcpy(at, &v, 2);
            } else {
                std::memcpy(at, &value, 4);
            }
        }
    }
    return std::make_shared<const PixelBuffer>(w, h, type, rowBytes, std::move(bytes));
}

}  // namespace camera
