#pragma once
// Internal to gfx: the Cairo objects behind images and contexts. Not for other modules.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/Context.h"
#include "gfx/Image.h"

namespace gfx {

// Owns one ARGB32 image surface (premultiplied). Never drawn into once it backs an Image.
struct Bitmap {
    cairo_surface_t* surface = nullptr;
    // The surface whose memory `surface` shows, when it is another one (kept until then).
    cairo_surface_t* memory = nullptr;
    explicit Bitmap(cairo_surface_t* s, cairo_surface_t* m = nullptr) : surface(s), memory(m) {}
    ~Bitmap() {
        if (surface) cairo_surface_destroy(surface);
        if (memory) cairo_surface_destroy(memory);
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
};

// A new transparent bitmap, or null when the size is empty or too large.
std::shared_ptr<Bitmap> makeBitmap(int width, int height);
// A copy of `surface` as an ARGB32 bitmap.
std::shared_ptr<Bitmap> copyBitmap(cairo_surface_t* surface);

// One premultiplied ARGB32 pixel (as Cairo keeps it) as unpremultiplied R, G, B, A bytes.
inline void unpremultiplied(uint32_t v, uint8_t* p) {
    const uint32_t a = v >> 24;
    if (a == 255) {  // opaque, as most pictures are: nothing to undo
        p[0] = static_cast<uint8_t>(v >> 16), p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v), p[3] = 255;
        return;
    }
    auto un = [a](uint32_t c) {
        return a ? static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a))
                 : uint8_t(0);
    };
    p[0] = un((v >> 16) & 0xff), p[1] = un((v >> 8) & 0xff), p[2] = un(v & 0xff);
    p[3] = static_cast<uint8_t>(a);
}

struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, CairoDeleter>;

cairo_operator_t toCairo(BlendMode mode);
// Operators that would touch the destination outside the drawn shape; gfx keeps them bounded.
bool isUnbounded(BlendMode mode);
void appendPath(cairo_t* cr, const Path& path);

struct Context::Impl {
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        double alpha = 1;
        BlendMode blend = BlendMode::Normal;
        bool smooth = true;
    };
    SurfacePtr surface;
    CairoPtr cr;
    Size size;
    double scale = 1;
    State state;
    std::vector<State> saved;
    std::vector<double> layerAlphas;

    void setSource(const Color& c) const {
        cairo_set_source_rgba(cr.get(), c.r, c.g, c.b, c.a * state.alpha);
    }
    // Fills the current Cairo path with the current source and blend mode.
    void fillCurrentPath();
};

}  // namespace gfx
