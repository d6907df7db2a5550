#pragma once
// Internal to gfx: one Pango context per thread, set up so that layouts do not depend on the
// host (72 dpi so that points are units, no hinting, fixed language) or on the drawing scale.
#include <pango/pangocairo.h>

#include <memory>

#include "gfx/Font.h"

namespace gfx::text {

PangoContext* context();

struct GObjectDeleter {
    void operator()(void* p) const { g_object_unref(p); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectDeleter>;

struct FontDescDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using FontDescPtr = std::unique_ptr<PangoFontDescription, FontDescDeleter>;

FontDescPtr describe(const Font& font);

struct FontMetrics {
    double ascent = 0, descent = 0, capHeight = 0, xHeight = 0;
};
FontMetrics metrics(const Font& font);

}  // namespace gfx::text
