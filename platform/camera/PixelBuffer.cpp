/*
 * Makes the pixel buffers the capture outputs hand out, and converts floats to and from the 16-bit
 * form depth maps use. A buffer either owns a byte vector or shows an image's memory through a
 * span, and readers get whichever is in use through the same accessors.
 */
#include "camera/PixelBuffer.h"

#include <bit>
#include <cmath>

namespace camera {

PixelBuffer::PixelBuffer(int width, int height, uint32_t format, size_t bytesPerRow,
                         std::vector<uint8_t> bytes)
    : width_(width),
      height_(height),
      format_(format),
      bytesPerRow_(bytesPerRow),
      bytes_(std::move(bytes)) {}

// Yields null when the image offers no opaque BGRA pixels, so callers need a copying path of their
// own.
std::shared_ptr<const PixelBuffer> PixelBuffer::showing(const gfx::Image& image) {
    const std::span<const uint8_t> pixels = image.opaqueBGRAPixels();
    if (pixels.empty()) return nullptr;
    const int width = image.pixelWidth();
    auto buffer =
        std::make_shared<PixelBuffer>(width, image.pixelHeight(), kPixelFormat32BGRA,
                                      static_cast<size_t>(width) * 4, std::vector<uint8_t>());
    // The span points into the image's memory, so the buffer keeps the image for as long as it
    // keeps the span.
    buffer->image_ = image;
    buffer->shown_ = pixels;
    return buffer;
}

uint16_t floatToHalf(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    if (std::isnan(value)) return static_cast<uint16_t>(sign | 0x7E00);
    const float magnitude = std::fabs(value);
    // 65504 is the largest finite half; 65520 lies midway to the next step, so from there on
    // rounding gives infinity.
    if (magnitude >= 65520.0f) return static_cast<uint16_t>(sign | 0x7C00);  // infinity
    // Below 2^-14 a half has no implicit leading bit. A value that rounds up to 1024 here gives
    // the bits 0x400, which is exactly the smallest normal half.
    if (magnitude < 6.103515625e-05f) {
        // Subnormal: a multiple of 2^-24, rounded to nearest.
        return static_cast<uint16_t>(sign |
                                     static_cast<uint16_t>(std::lround(magnitude * 16777216.0f)));
    }
    int exponent = 0;
    const float mantissa = std::frexp(magnitude, &exponent);  // [0.5, 1)
    // For 1.5, frexp gives 0.75 and exponent 1, so the fraction is 512, the biased exponent 15 and
    // the result 0x3E00.
    uint32_t fraction = static_cast<uint32_t>(std::lround((mantissa * 2.0f - 1.0f) * 1024.0f));
    int biased = exponent - 1 + 15;
    // Rounding filled the fraction, so it carries into the exponent; left at 1024 it would spill
    // into the exponent bits.
    if (fraction == 1024) {
        fraction = 0;
        ++biased;
    }
    if (biased >= 31) return static_cast<uint16_t>(sign | 0x7C00);
    return static_cast<uint16_t>(sign | (biased << 10) | fraction);
}

float halfToFloat(uint16_t half) {
    const float sign = (half & 0x8000) ? -1.0f : 1.0f;
    const int exponent = (half >> 10) & 0x1F;
    const int fraction = half & 0x3FF;
    if (exponent == 0) return sign * std::ldexp(static_cast<float>(fraction), -24);
    if (exponent == 31) return fraction ? std::nanf("") : sign * INFINITY;
    // Adding 1024 restores the implicit leading bit, and 25 is the bias of 15 plus the 10 fraction
    // bits: 0x3E00 gives 1536 * 2^-10 = 1.5.
    return sign * std::ldexp(static_cast<float>(fraction + 1024), exponent - 25);
}

}  // namespace camera
