/*
 * Encodes text with libqrencode into a grid of dark and light modules, and paints that grid as an
 * RGBA image. `image` builds on `modules`, and an empty grid becomes an empty image.
 */
#include "gfx/QRCode.h"

#include <qrencode.h>

#include <memory>

namespace gfx {

std::vector<std::vector<bool>> QRCode::modules(const std::string& text, Correction level) {
    QRecLevel l = level == Correction::Low        ? QR_ECLEVEL_L
                  : level == Correction::Medium   ? QR_ECLEVEL_M
                  : level == Correction::Quartile ? QR_ECLEVEL_Q
                                                  : QR_ECLEVEL_H;
    struct Free {
        void operator()(QRcode* q) const { QRcode_free(q); }
    };
    // Version 0 lets the library pick the smallest symbol that fits; a failed encoding gives null.
    std::unique_ptr<QRcode, Free> code(QRcode_encodeData(
        static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, l));
    std::vector<std::vector<bool>> rows;
    if (!code) return rows;
    int w = code->width;
    rows.assign(static_cast<size_t>(w), std::vector<bool>(static_cast<size_t>(w)));
    // The lowest bit of each byte tells dark from light; the others are flags.
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x) rows[y][x] = (code->data[y * w + x] & 1) != 0;
    return rows;
}

Image QRCode::image(const std::string& text, Correction level, int margin) {
    auto rows = modules(text, level);
    if (rows.empty()) return {};
    margin = std::max(0, margin);
    int w = static_cast<int>(rows.size()), side = w + 2 * margin;
    // Starts opaque white, so only dark modules need writing and alpha stays 255.
    std::vector<uint8_t> rgba(size_t(side) * side * 4, 255);
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[y][x]) {
                uint8_t* p = &rgba[(size_t(y + margin) * side + (x + margin)) * 4];
                p[0] = p[1] = p[2] = 0;
            }
    return Image::fromRGBA(side, side, rgba.data(), 1);
}

}  // namespace gfx
