#pragma once
// A bitmap drawing context in points: paths, fills and strokes, gradients, blend modes, clipping,
// transforms, images, transparency layers and blurred shadows. The pixels are premultiplied
// 32-bit, `scale` pixels per point.
#include <memory>
#include <vector>

#include "gfx/Color.h"
#include "gfx/Geometry.h"
#include "gfx/Image.h"
#include "gfx/Path.h"

namespace gfx {

enum class BlendMode {
    Normal,
    Clear,
    Copy,
    SourceIn,
    SourceOut,
    SourceAtop,
    DestinationOver,
    DestinationIn,
    DestinationOut,
    DestinationAtop,
    XOR,
    PlusLighter,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
};

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

struct Gradient {
    struct Stop {
        double location;  // 0..1
        Color color;
    };
    std::vector<Stop> stops;
    // Colours evenly spread from 0 to 1 when `locations` is empty.
    static Gradient make(const std::vector<Color>& colors,
                         const std::vector<double>& locations = {});
};

class Context {
  public:
    // A transparent (or opaque white-less black when `opaque`) bitmap of `size` points.
    Context(Size size, double scale = 1, bool opaque = false);
    // The same, drawn into the pixels of `spent` (cleared first) when nothing else shows them
    // any more and they are of the size needed: a series of large pictures (a window's
    // snapshots) then does not allocate, fault in and clear new memory for each one.
    Context(Size size, double scale, bool opaque, Image spent);
    ~Context();
    Context(Context&&) noexcept;
    Context& operator=(Context&&) noexcept;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Size size() const;
    double scale() const;
    int pixelWidth() const;
    int pixelHeight() const;

    // Graphics state: transform, clip, colours, line style, alpha, blend mode.
    void save();
    void restore();
    class Saved {
      public:
        explicit Saved(Context& c) : c_(c) { c_.save(); }
        ~Saved() { c_.restore(); }
        Saved(const Saved&) = delete;
        Saved& operator=(const Saved&) = delete;

      private:
        Context& c_;
    };

    void translate(double dx, double dy);
    void scaleBy(double sx, double sy);
    void rotate(double radians);
    void concat(const AffineTransform& t);
    // Current user-space-to-point transform.
    AffineTransform transform() const;

    void setFillColor(const Color& c);
    void setStrokeColor(const Color& c);
    void setLineWidth(double w);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setMiterLimit(double limit);
    void setLineDash(double phase, const std::vector<double>& lengths);  // empty: solid
    void setAlpha(double alpha);  // multiplies everything drawn
    double alpha() const;
    void setBlendMode(BlendMode mode);
    void setSmoothImages(bool smooth);  // off: nearest neighbour when scaling images
    Color fillColor() const;
    Color strokeColor() const;

    void fill(const Path& path, FillRule rule = FillRule::NonZero);
    void stroke(const Path& path);
    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void fillEllipse(const Rect& r);
    void strokeEllipse(const Rect& r);
    void strokeLine(Point from, Point to);
    void clearRect(const Rect& r);
    // Fills the whole clip area.
    void fillAll();

    void clip(const Path& path, FillRule rule = FillRule::NonZero);
    void clipToRect(const Rect& r);
    // Bounding box of the clip in user space.
    Rect clipBounds() const;

    void drawLinearGradient(const Gradient& g, Point start, Point end, bool extendBefore = true,
                            bool extendAfter = true);
    void drawRadialGradient(const Gradient& g, Point startCenter, double startRadius,
                            Point endCenter, double endRadius, bool extendBefore = true,
                            bool extendAfter = true);

    // Draws `image` scaled into `rect`; a template image is drawn in the fill colour.
    void drawImage(const Image& image, const Rect& rect, double alpha = 1);
    // Uses the image's alpha as a mask for `color`.
    void drawImageMask(const Image& image, const Rect& rect, const Color& color);

    // Everything drawn until the matching end is composited at once, with `alpha`.
    void beginTransparencyLayer(double alpha = 1);
    void endTransparencyLayer();

    // A blurred shadow of `path` (filled), offset and tinted.
    void drawShadow(const Path& path, Size offset, double blurRadius, const Color& color);

    // Blurs what has been drawn so far inside `rect` (a frosted backdrop), within the clip.
    void blurBackdrop(const Rect& rect, double radius);

    // A copy of the pixels as an image at this context's scale.
    Image makeImage() const;
    // The pixels themselves as an image, without a copy; the context is left as a blank 1 x 1
    // point context.
    Image takeImage();

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace gfx
