#pragma once
// The geometry, colour and text types the UI toolkit shares with gfx, and its small enums.
#include <cstdint>

#include "gfx/Color.h"
#include "gfx/Context.h"
#include "gfx/Font.h"
#include "gfx/Geometry.h"
#include "gfx/Image.h"
#include "gfx/Path.h"
#include "gfx/Text.h"

namespace ui {

using gfx::AffineTransform;
using gfx::Color;
using gfx::EdgeInsets;
using gfx::Font;
using gfx::Image;
using gfx::LineBreakMode;
using gfx::Point;
using gfx::Rect;
using gfx::Size;
using gfx::TextAlignment;

// How a view or layer places its image content in its bounds.
enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Where an image of `imageSize` goes in `bounds` for `mode`.
Rect contentRect(ContentMode mode, Size imageSize, const Rect& bounds);

// Which margins and sizes of a view follow its superview's size changes.
namespace Autoresizing {
enum : uint32_t {
    None = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};
}

}  // namespace ui
