#pragma once
// An RGBA colour with components from 0 to 1 (not premultiplied).
#include <cstdint>
#include <string>

namespace gfx {

struct Color {
    double r = 0, g = 0, b = 0, a = 0;

    constexpr Color() = default;
    constexpr Color(double red, double green, double blue, double alpha = 1)
        : r(red), g(green), b(blue), a(alpha) {}
    friend bool operator==(const Color&, const Color&) = default;

    static constexpr Color white(double level, double alpha = 1) {
        return {level, level, level, alpha};
    }
    static constexpr Color rgb255(int r, int g, int b, double alpha = 1) {
        return {r / 255.0, g / 255.0, b / 255.0, alpha};
    }
    // "#RRGGBB" or "#RRGGBBAA"; anything else gives black.
    static Color fromHex(const std::string& hex);

    // The platform's named colours.
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static constexpr Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static constexpr Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 1, 0, 1}; }
    static constexpr Color orange() { return {1, 0.5, 0, 1}; }
    static constexpr Color systemBlue() { return {0, 122 / 255.0, 1, 1}; }

    constexpr Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    // Each component moved the fraction `f` (clamped to 0..1) of the way toward `to`.
    Color blended(const Color& to, double f) const;
    bool isClear() const { return a <= 0; }

    // 8-bit components, rounded.
    uint32_t rgba8() const;
    std::string toString() const;
};

}  // namespace gfx
