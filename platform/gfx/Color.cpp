/*
 * Converts colours to and from other forms: hex text comes in, packed 32-bit integers and
 * printable text go out, and two colours can be mixed.
 */
#include "gfx/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gfx {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
uint8_t to8(double v) {
    // Clamping comes before rounding, so out-of-range components saturate: 1.2 gives 255, -0.1
    // gives 0 and 0.5 gives 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}
}  // namespace

Color Color::fromHex(const std::string& hex) {
    std::string h = hex.starts_with("#") ? hex.substr(1) : hex;
    if (h.size() != 6 && h.size() != 8) return black();
    // Alpha starts at 255, so a six-digit string gives an opaque colour: "#FF8000" becomes 255,
    // 128, 0, 255.
    int v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < h.size() / 2; ++i) {
        int hi = hexDigit(h[2 * i]), lo = hexDigit(h[2 * i + 1]);
        if (hi < 0 || lo < 0) return black();
        v[i] = hi * 16 + lo;
    }
    return {v[0] / 255.0, v[1] / 255.0, v[2] / 255.0, v[3] / 255.0};
}

Color Color::blended(const Color& to, double f) const {
    f = std::clamp(f, 0.0, 1.0);
    return {r + (to.r - r) * f, g + (to.g - g) * f, b + (to.b - b) * f, a + (to.a - a) * f};
}

uint32_t Color::rgba8() const {
    return (uint32_t(to8(r)) << 24) | (uint32_t(to8(g)) << 16) | (uint32_t(to8(b)) << 8) | to8(a);
}

std::string Color::toString() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "rgba(%.4g, %.4g, %.4g, %.4g)", r, g, b, a);
    return buf;
}

}  // namespace gfx
