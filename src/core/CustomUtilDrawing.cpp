// Colour, pixel and scale helpers of CustomUtil.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/CustomUtil.h"
#include "gfx/QRCode.h"
#include "ui/Screen.h"

gfx::Color CustomUtil::getColorBetween_andColor_adjust(const gfx::Color& from, const gfx::Color& to,
                                                       float adjust) {
    // Clamped to at most 1, then to at least 0 (a NaN ends up 0).
    double f = std::min(static_cast<double>(adjust), 1.0);
    f = f >= 0 ? f : 0;
    return {from.r + (to.r - from.r) * f, from.g + (to.g - from.g) * f,
            from.b + (to.b - from.b) * f, from.a + (to.a - from.a) * f};
}

gfx::Color CustomUtil::pixelColorOfImage_x_y(const gfx::Image& image, int32_t x, int32_t y) {
    // Four bytes per pixel, rows of the image's width in points without padding: the pixel at
    // that place in the unpadded pixel rows, read on its own rather than from a copy of them all.
    const auto width = static_cast<int64_t>(image.size().width);
    const int64_t pixelWidth = image.pixelWidth();
    const int64_t bytes = 4 * pixelWidth * image.pixelHeight();
    const int64_t offset = 4 * (width * y + x);
    if (x < 0 || y < 0 || offset < 0 || offset + 4 > bytes) return gfx::Color::clear();
    const int64_t at = offset / 4;
    const auto pixel =
        image.rgbaAt(static_cast<int>(at % pixelWidth), static_cast<int>(at / pixelWidth));
    return {pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0, pixel[3] / 255.0};
}

double CustomUtil::getFontSize(float size) {
    return static_cast<double>(size) * ui::Screen::main().scale();
}

double CustomUtil::getScale() {
    // Our screens always offer a native scale.
    return ui::Screen::main().nativeScale();
}

gfx::Image CustomUtil::qrCodeWithString_width(const std::string& text, double /*width*/) {
    // The generator's own extent, one point per module, whatever width is asked for.
    return gfx::QRCode::image(text);
}

gfx::Image CustomUtil::createNonInterpolatedImageFromCIImage_withSize(const gfx::Image& image,
                                                                      double size) {
    const gfx::Size extent = image.size();
    if (image.isNull() || extent.isEmpty()) return {};
    const double factor = std::min(size / extent.width, size / extent.height);
    const gfx::Size scaled{std::floor(extent.width * factor), std::floor(extent.height * factor)};
    if (scaled.isEmpty()) return {};
    return image.resized(scaled, ui::Screen::main().scale(), /*smooth=*/false);
}
