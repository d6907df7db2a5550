/*
 * Draws paths, gradients, images, shadows and blurs onto a Cairo image surface and hands the
 * result out as an Image. Drawing state is split: Cairo holds the matrix, clip, line settings and
 * operator, while Impl's state holds colours, alpha, blend mode and image smoothing, so save() and
 * restore() move both stacks together. Shape calls build a Cairo path, set the source from that
 * state and then fill or stroke. Transparency layers use the same stack, so they must nest
 * properly with saves. Shadows and backdrop blurs work on raw pixels, flushing Cairo before
 * reading them and marking the surface dirty after writing.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/CairoSupport.h"

namespace gfx {

// Returns null for an empty or oversized bitmap and when Cairo cannot create the surface, so
// callers must check the result.
std::shared_ptr<Bitmap> makeBitmap(int width, int height) {
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through the status of the surface it returns, not through a null
    // pointer, and even an error surface is released with destroy.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return std::make_shared<Bitmap>(s);
}

// Copies through a paint, so the result is ARGB32 whatever format the source image surface has. A
// surface that is not an image reports width 0 and so yields null.
std::shared_ptr<Bitmap> copyBitmap(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    auto bitmap = makeBitmap(w, h);
    if (!bitmap) return nullptr;
    CairoPtr cr(cairo_create(bitmap->surface));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), surface, 0, 0);
    cairo_paint(cr.get());
    cairo_surface_flush(bitmap->surface);
    return bitmap;
}

cairo_operator_t toCairo(BlendMode mode) {
    switch (mode) {
        case BlendMode::Normal:
            return CAIRO_OPERATOR_OVER;
        case BlendMode::Clear:
            return CAIRO_OPERATOR_CLEAR;
        case BlendMode::Copy:
            return CAIRO_OPERATOR_SOURCE;
        case BlendMode::SourceIn:
            return CAIRO_OPERATOR_IN;
        case BlendMode::SourceOut:
            return CAIRO_OPERATOR_OUT;
        case BlendMode::SourceAtop:
            return CAIRO_OPERATOR_ATOP;
        case BlendMode::DestinationOver:
            return CAIRO_OPERATOR_DEST_OVER;
        case BlendMode::DestinationIn:
            return CAIRO_OPERATOR_DEST_IN;
        case BlendMode::DestinationOut:
            return CAIRO_OPERATOR_DEST_OUT;
        case BlendMode::DestinationAtop:
            return CAIRO_OPERATOR_DEST_ATOP;
        case BlendMode::XOR:
            return CAIRO_OPERATOR_XOR;
        case BlendMode::PlusLighter:
            return CAIRO_OPERATOR_ADD;
        case BlendMode::Multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::Screen:
            return CAIRO_OPERATOR_SCREEN;
        case BlendMode::Overlay:
            return CAIRO_OPERATOR_OVERLAY;
        case BlendMode::Darken:
            return CAIRO_OPERATOR_DARKEN;
        case BlendMode::Lighten:
            return CAIRO_OPERATOR_LIGHTEN;
    }
    // Reached only by a value outside the cases above, which then draws like Normal.
    return CAIRO_OPERATOR_OVER;
}

// With Cairo's IN, OUT, DEST_IN and DEST_ATOP operators, a fill also erases what lies outside the
// shape, up to the clip. Callers use this test to confine such modes themselves.
bool isUnbounded(BlendMode mode) {
    return mode == BlendMode::SourceIn || mode == BlendMode::SourceOut ||
           mode == BlendMode::DestinationIn || mode == BlendMode::DestinationAtop ||
           mode == BlendMode::Copy;
}

// Adds to whatever path Cairo already holds, so callers start with cairo_new_path. Coordinates go
// through the matrix in force at the time of the call.
void appendPath(cairo_t* cr, const Path& path) {
    for (const auto& e : path.elements()) {
        switch (e.op) {
            case Path::Op::Move:
                cairo_move_to(cr, e.pts[0].x, e.pts[0].y);
                break;
            case Path::Op::Line:
                cairo_line_to(cr, e.pts[0].x, e.pts[0].y);
                break;
            case Path::Op::Curve:
                cairo_curve_to(cr, e.pts[0].x, e.pts[0].y, e.pts[1].x, e.pts[1].y, e.pts[2].x,
                               e.pts[2].y);
                break;
            case Path::Op::Close:
                cairo_close_path(cr);
                break;
        }
    }
}

// Expects the path, fill rule and source to be set already. The path is used up in both branches.
void Context::Impl::fillCurrentPath() {
    cairo_t* c = cr.get();
    if (isUnbounded(state.blend)) {
        // Only inside the shape, as a drawing operation should.
        cairo_save(c);
        // The clip takes the shape's place: it uses the same fill rule, and painting through it
        // cannot touch pixels outside. The save and restore around it keep the narrowed clip from
        // outliving the call.
        cairo_clip(c);
        cairo_paint(c);
        cairo_restore(c);
    } else {
        cairo_fill(c);
    }
}

Gradient Gradient::make(const std::vector<Color>& colors, const std::vector<double>& locations) {
    Gradient g;
    for (size_t i = 0; i < colors.size(); ++i) {
        // A colour without a location of its own falls back to even spacing by index: three
        // colours with locations {0.2} land at 0.2, 0.5 and 1. A lone colour goes to 0, which
        // avoids dividing by zero, and surplus locations are ignored.
        double loc = i < locations.size() ? locations[i]
                     : colors.size() > 1  ? double(i) / double(colors.size() - 1)
                                          : 0;
        g.stops.push_back({loc, colors[i]});
    }
    return g;
}

namespace {

// The surface behind `image` when it alone holds it: no other copy of the image, no pattern or
// image made from its memory.
SurfacePtr takeSurface(Image image, int width, int height) {
    // The image is taken by value, so the caller has to move it in: a copy kept outside raises the
    // use count to 2 and rules out reuse.
    const std::shared_ptr<const Bitmap>& bitmap = image.bitmap();
    if (image.isAnimated() || !bitmap || bitmap.use_count() != 1 || bitmap->memory) return {};
    cairo_surface_t* s = bitmap->surface;
    // A Cairo context or pattern still using the surface would hold a reference of its own, and
    // clearing the pixels for a new drawing would change what it shows.
    if (cairo_surface_get_reference_count(s) != 1 ||
        cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_width(s) != width || cairo_image_surface_get_height(s) != height)
        return {};
    // The extra reference keeps the surface alive when `image`, and the bitmap with it, goes away
    // at the end of this function.
    return SurfacePtr(cairo_surface_reference(s));
}

}  // namespace

Context::Context(Size size, double scale, bool opaque) : Context(size, scale, opaque, Image()) {}

Context::Context(Size size, double scale, bool opaque, Image spent)
    : impl_(std::make_unique<Impl>()) {
    impl_->size = size;
    impl_->scale = scale > 0 ? scale : 1;
    // The pixel size rounds up so that a partial pixel is covered, while the small subtraction
    // absorbs floating-point noise: 100.5 gives 101, but 100.0000001 gives 100.
    int w = std::max(1, static_cast<int>(std::ceil(size.width * impl_->scale - 1e-6)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * impl_->scale - 1e-6)));
    // An empty or oversized request still gets a 1 x 1 surface to draw on. size() goes on
    // reporting what was asked for, while pixelWidth() and pixelHeight() report 1.
    if (size.width <= 0 || size.height <= 0 || w > 32768 || h > 32768) w = h = 1;
    impl_->surface = takeSurface(std::move(spent), w, h);
    const bool reused = impl_->surface != nullptr;
    if (!reused) impl_->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    impl_->cr.reset(cairo_create(impl_->surface.get()));
    if (opaque || reused) {
        // Black, or transparent as a new surface starts.
        cairo_set_operator(impl_->cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(impl_->cr.get(), 0, 0, 0, opaque ? 1 : 0);
        cairo_paint(impl_->cr.get());
        cairo_set_operator(impl_->cr.get(), CAIRO_OPERATOR_OVER);
    }
    // This base scale lets callers draw in points. It comes after the background paint and stays
    // beneath every later transform; transform() divides it out again.
    cairo_scale(impl_->cr.get(), impl_->scale, impl_->scale);
}

// Defaulted here, where Impl is a complete type, as destroying the pointer to it requires. A
// moved-from Context has no Impl, so it may only be assigned to or destroyed.
Context::~Context() = default;
Context::Context(Context&&) noexcept = default;
Context& Context::operator=(Context&&) noexcept = default;

Size Context::size() const {
    return impl_->size;
}
double Context::scale() const {
    return impl_->scale;
}
int Context::pixelWidth() const {
    return cairo_image_surface_get_width(impl_->surface.get());
}
int Context::pixelHeight() const {
    return cairo_image_surface_get_height(impl_->surface.get());
}

// Pushes both halves of the state, Cairo's and Impl's, so the two stacks keep the same depth.
void Context::save() {
    cairo_save(impl_->cr.get());
    impl_->saved.push_back(impl_->state);
}

void Context::restore() {
    // An unmatched cairo_restore would put the Cairo context into a lasting error state in which
    // later drawing does nothing, so an extra call is ignored before it reaches Cairo.
    if (impl_->saved.empty()) return;
    cairo_restore(impl_->cr.get());
    impl_->state = impl_->saved.back();
    impl_->saved.pop_back();
}

void Context::translate(double dx, double dy) {
    cairo_translate(impl_->cr.get(), dx, dy);
}
void Context::scaleBy(double sx, double sy) {
    if (sx == 0 || sy == 0) {
        // A degenerate transform draws nothing; keep Cairo's matrix invertible.
        cairo_scale(impl_->cr.get(), sx == 0 ? 1e-9 : sx, sy == 0 ? 1e-9 : sy);
        return;
    }
    // Negative factors pass through and mirror the drawing.
    cairo_scale(impl_->cr.get(), sx, sy);
}
void Context::rotate(double radians) {
    cairo_rotate(impl_->cr.get(), radians);
}

void Context::concat(const AffineTransform& t) {
    AffineTransform m = t;
    if (std::abs(m.determinant()) < 1e-12) m.d = m.a = 1e-9;  // see scaleBy
    cairo_matrix_t cm;
    // Cairo's argument order is xx, yx, xy, yy, x0, y0, so x' = a*x + c*y + tx and y' = b*x + d*y
    // + ty. transform() reads the fields back in the same order.
    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
    // The new transform applies to coordinates before the ones already in force, as with
    // translate() and rotate().
    cairo_transform(impl_->cr.get(), &cm);
}

AffineTransform Context::transform() const {
    cairo_matrix_t m;
    cairo_get_matrix(impl_->cr.get(), &m);
    double s = impl_->scale;
    // Dividing by the base scale gives the matrix in points: at scale 2 after translate(10, 0),
    // Cairo holds xx = 2 and x0 = 20, and the result has a = 1 and tx = 10.
    return {m.xx / s, m.yx / s, m.xy / s, m.yy / s, m.x0 / s, m.y0 / s};
}

void Context::setFillColor(const Color& c) {
    // Colours wait in the state until a drawing call passes them to setSource, since fill and
    // stroke share Cairo's single source.
    impl_->state.fill = c;
}
void Context::setStrokeColor(const Color& c) {
    impl_->state.stroke = c;
}
Color Context::fillColor() const {
    return impl_->state.fill;
}
Color Context::strokeColor() const {
    return impl_->state.stroke;
}
void Context::setLineWidth(double w) {
    // Negative widths become 0, and stroke() draws nothing at that width.
    cairo_set_line_width(impl_->cr.get(), std::max(0.0, w));
}

void Context::setLineCap(LineCap cap) {
    cairo_set_line_cap(impl_->cr.get(), cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                        : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                 : CAIRO_LINE_CAP_BUTT);
}

void Context::setLineJoin(LineJoin join) {
    cairo_set_line_join(impl_->cr.get(), join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                         : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                   : CAIRO_LINE_JOIN_MITER);
}

void Context::setMiterLimit(double limit) {
    cairo_set_miter_limit(impl_->cr.get(), limit);
}

void Context::setLineDash(double phase, const std::vector<double>& lengths) {
    // Cairo treats a negative length, or a pattern of zeros only, as an error that disables the
    // context for good. Such lists, like an empty one, select a solid line instead.
    bool valid = !lengths.empty() &&
                 std::all_of(lengths.begin(), lengths.end(), [](double v) { return v >= 0; }) &&
                 std::any_of(lengths.begin(), lengths.end(), [](double v) { return v > 0; });
    if (!valid) {
        cairo_set_dash(impl_->cr.get(), nullptr, 0, 0);
        return;
    }
    cairo_set_dash(impl_->cr.get(), lengths.data(), static_cast<int>(lengths.size()), phase);
}

void Context::setAlpha(double alpha) {
    impl_->state.alpha = std::clamp(alpha, 0.0, 1.0);
}
double Context::alpha() const {
    return impl_->state.alpha;
}

void Context::setBlendMode(BlendMode mode) {
    // The mode is kept twice: Cairo's operator does the compositing, while the copy in the state
    // tells fill() and stroke() whether the operation has to be confined. Both must change
    // together.
    impl_->state.blend = mode;
    cairo_set_operator(impl_->cr.get(), toCairo(mode));
}

void Context::setSmoothImages(bool smooth) {
    impl_->state.smooth = smooth;
}

void Context::fill(const Path& path, FillRule rule) {
    cairo_t* cr = impl_->cr.get();
    // Starting from an empty path keeps points left by an earlier call out of this shape.
    cairo_new_path(cr);
    appendPath(cr, path);
    // Set before fillCurrentPath because both of its branches, the clip and the plain fill, read
    // the rule from Cairo.
    cairo_set_fill_rule(
        cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    impl_->setSource(impl_->state.fill);
    impl_->fillCurrentPath();
    cairo_new_path(cr);
}

void Context::stroke(const Path& path) {
    cairo_t* cr = impl_->cr.get();
    // A zero width is dropped here, before any operator could affect the surface.
    if (cairo_get_line_width(cr) <= 0) return;
    cairo_new_path(cr);
    appendPath(cr, path);
    impl_->setSource(impl_->state.stroke);
    if (isUnbounded(impl_->state.blend)) {
        // Keep the operator near the stroke: limit it to the stroke's extents.
        double x0, y0, x1, y1;
        // The extents include the line width, caps and joins: a flat-capped line of width 2 from
        // (0, 5) to (10, 5) gives the box (0, 4) to (10, 6), and only that box can change.
        cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
        cairo_save(cr);
        // cairo_save does not cover the path, and clipping to the box uses up the current one, so
        // the stroke's path is copied first and put back afterwards.
        cairo_path_t* p = cairo_copy_path(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_clip(cr);
        cairo_append_path(cr, p);
        cairo_path_destroy(p);
        cairo_stroke(cr);
        cairo_restore(cr);
    } else {
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
}

void Context::fillRect(const Rect& r) {
    fill(Path::rect(r));
}
void Context::strokeRect(const Rect& r) {
    stroke(Path::rect(r));
}
void Context::fillEllipse(const Rect& r) {
    fill(Path::ellipse(r));
}
void Context::strokeEllipse(const Rect& r) {
    stroke(Path::ellipse(r));
}
void Context::strokeLine(Point from, Point to) {
    stroke(Path::line(from, to));
}

void Context::clearRect(const Rect& r) {
    cairo_t* cr = impl_->cr.get();
    cairo_save(cr);
    // Changes only Cairo's operator, inside the save and restore, so the blend mode in the state
    // still matches afterwards. Fill colour, alpha and blend mode play no part in clearing, but
    // the clip does.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(cr);
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    cairo_fill(cr);
    cairo_restore(cr);
}

void Context::fillAll() {
    impl_->setSource(impl_->state.fill);
    // Covers the whole current clip whatever the matrix, using the current blend mode. An
    // unbounded mode needs no extra confinement here because there is no shape to stay within.
    cairo_paint(impl_->cr.get());
}

void Context::clip(const Path& path, FillRule rule) {
    cairo_t* cr = impl_->cr.get();
    cairo_new_path(cr);
    appendPath(cr, path);
    cairo_set_fill_rule(
        cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // Intersects with the existing clip, so clips can only shrink; a restore() to an earlier save
    // is what widens them again.
    cairo_clip(cr);
}

void Context::clipToRect(const Rect& r) {
    cairo_t* cr = impl_->cr.get();
    cairo_new_path(cr);
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    // The fill rule left by earlier calls does not matter, since a single rectangle covers the
    // same area under both rules.
    cairo_clip(cr);
}

Rect Context::clipBounds() const {
    double x0, y0, x1, y1;
    // The result is in current user coordinates. For a clip that is not a rectangle, it is the
    // bounding box.
    cairo_clip_extents(impl_->cr.get(), &x0, &y0, &x1, &y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {
void addStops(cairo_pattern_t* p, const Gradient& g, double alpha) {
    // Sorting works on a copy, leaving the caller's gradient untouched. The sort is stable, so two
    // stops at one location keep their order and form a hard edge: red then blue at 0.5 switches
    // from red to blue there.
    auto stops = g.stops;
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.location < b.location; });
    for (const auto& s : stops)
        cairo_pattern_add_color_stop_rgba(p, std::clamp(s.location, 0.0, 1.0), s.color.r, s.color.g,
                                          s.color.b, s.color.a * alpha);
}

void paintGradient(Context::Impl& impl, cairo_pattern_t* p, bool extend) {
    cairo_pattern_set_extend(p, extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_set_source(impl.cr.get(), p);
    // Paints the whole clip, not a shape; callers limit a gradient by clipping first. PAD
    // continues the end colours past the ends, and NONE leaves those areas transparent.
    cairo_paint(impl.cr.get());
}
}  // namespace

void Context::drawLinearGradient(const Gradient& g, Point start, Point end, bool extendBefore,
                                 bool extendAfter) {
    if (g.stops.empty()) return;
    PatternPtr p(cairo_pattern_create_linear(start.x, start.y, end.x, end.y));
    addStops(p.get(), g, impl_->state.alpha);
    cairo_t* cr = impl_->cr.get();
    // Cairo's extend setting covers both ends at once, so a one-sided gradient is padded on both
    // sides and clipped on one.
    if (extendBefore != extendAfter) {
        // Clip away the side that must not extend: the half-plane beyond start (or end).
        cairo_save(cr);
        double dx = end.x - start.x, dy = end.y - start.y, len = std::hypot(dx, dy);
        if (len > 0) {
            // (ux, uy) runs along the gradient and (nx, ny) across it, both 1e5 units long, so the
            // clip rectangle acts as a half-plane. With start (0, 0), end (10, 0) and only
            // extendAfter set, it keeps x from 0 to 1e5 and y from -1e5 to 1e5.
            double big = 1e5, nx = -dy / len * big, ny = dx / len * big, ux = dx / len * big,
                   uy = dy / len * big;
            Point a = extendBefore ? end : start;
            double sx = extendBefore ? -ux : ux, sy = extendBefore ? -uy : uy;
            cairo_move_to(cr, a.x + nx, a.y + ny);
            cairo_line_to(cr, a.x - nx, a.y - ny);
            cairo_line_to(cr, a.x - nx + sx, a.y - ny + sy);
            cairo_line_to(cr, a.x + nx + sx, a.y + ny + sy);
            cairo_close_path(cr);
            cairo_clip(cr);
        }
        paintGradient(*impl_, p.get(), true);
        cairo_restore(cr);
        return;
    }
    // Both flags are equal here, so either one stands for both.
    paintGradient(*impl_, p.get(), extendBefore);
}

void Context::drawRadialGradient(const Gradient& g, Point startCenter, double startRadius,
                                 Point endCenter, double endRadius, bool extendBefore,
                                 bool extendAfter) {
    if (g.stops.empty()) return;
    PatternPtr p(cairo_pattern_create_radial(startCenter.x, startCenter.y,
                                             std::max(0.0, startRadius), endCenter.x, endCenter.y,
                                             std::max(0.0, endRadius)));
    addStops(p.get(), g, impl_->state.alpha);
    paintGradient(*impl_, p.get(), extendBefore || extendAfter);
}

namespace {
// Shared by plain and mask drawing. The clip to `rect` also keeps unbounded blend modes from
// reaching beyond the image.
void imageSourceSetup(Context::Impl& impl, const Image& image, const Rect& rect, bool asMask,
                      const Color& color, double alpha) {
    const auto& bitmap = image.bitmap();
    if (!bitmap || rect.isEmpty()) return;
    cairo_t* cr = impl.cr.get();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr);
    // From here on one user unit is one bitmap pixel: a 200 x 100 bitmap in a 50 x 50 rectangle is
    // scaled by 0.25 and 0.5. The clip was set earlier because `rect` is in the caller's units.
    cairo_translate(cr, rect.x(), rect.y());
    cairo_scale(cr, rect.width() / bitmap->width(), rect.height() / bitmap->height());
    PatternPtr pattern(cairo_pattern_create_for_surface(bitmap->surface));
    // Without padding, smoothing would mix the border pixels with the transparency around the
    // bitmap and soften the image's edges.
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern.get(),
                             impl.state.smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    double a = alpha * impl.state.alpha;
    if (asMask) {
        cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a * a);
        // Only the bitmap's alpha matters in this branch; every visible pixel takes its colour
        // from `color`.
        cairo_mask(cr, pattern.get());
    } else {
        cairo_set_source(cr, pattern.get());
        cairo_paint_with_alpha(cr, a);
    }
    cairo_restore(cr);
}
}  // namespace

void Context::drawImage(const Image& image, const Rect& rect, double alpha) {
    // A template image acts as a stencil for the current fill colour, and its own colours are not
    // used.
    if (image.isTemplate())
        imageSourceSetup(*impl_, image, rect, true, impl_->state.fill, alpha);
    else
        imageSourceSetup(*impl_, image, rect, false, {}, alpha);
}

void Context::drawImageMask(const Image& image, const Rect& rect, const Color& color) {
    imageSourceSetup(*impl_, image, rect, true, color, 1);
}

void Context::beginTransparencyLayer(double alpha) {
    // Saved before the group is pushed, so endTransparencyLayer() has to pop the group first and
    // restore second.
    save();
    cairo_push_group(impl_->cr.get());
    // The alpha in force moves to the layer as a whole, and drawing inside starts again at 1;
    // otherwise it would count twice. A layer of 0.5 begun at alpha 0.5 is composited at 0.25.
    impl_->layerAlphas.push_back(std::clamp(alpha, 0.0, 1.0) * impl_->state.alpha);
    impl_->state.alpha = 1;
    impl_->state.blend = BlendMode::Normal;
    cairo_set_operator(impl_->cr.get(), CAIRO_OPERATOR_OVER);
}

void Context::endTransparencyLayer() {
    // A call without an open layer does nothing, which keeps the group and state stacks from being
    // popped too far.
    if (impl_->layerAlphas.empty()) return;
    double alpha = impl_->layerAlphas.back();
    impl_->layerAlphas.pop_back();
    cairo_t* cr = impl_->cr.get();
    PatternPtr group(cairo_pop_group(cr));
    restore();
    // The restored state's operator applies; the source is the layer itself.
    cairo_save(cr);
    cairo_set_source(cr, group.get());
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

namespace {
// Three box-blur passes each way approximate a Gaussian of the given radius.
void boxBlurA8(std::vector<uint8_t>& px, int w, int h, int stride, int radius) {
    if (radius <= 0) return;
    std::vector<uint8_t> tmp(px.size());
    // Each pass reads px and writes tmp, then swaps them. The two lambdas refer to the vectors
    // themselves, so the next pass reads the latest result.
    auto pass = [&](bool horizontal) {
        int outer = horizontal ? h : w, inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> uint8_t& {
                return horizontal ? px[size_t(o) * stride + i] : px[size_t(i) * stride + o];
            };
            auto out = [&](int i) -> uint8_t& {
                return horizontal ? tmp[size_t(o) * stride + i] : tmp[size_t(i) * stride + o];
            };
            int sum = 0, win = 2 * radius + 1;
            // Positions outside the mask count as 0 but still count in the divisor, so coverage
            // fades towards the border. The caller has to leave a margin for the blur to spread
            // into.
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < inner) ? at(i) : 0;
            for (int i = 0; i < inner; ++i) {
                out(i) = static_cast<uint8_t>(sum / win);
                // The window slides by one addition and one subtraction, so the cost does not
                // depend on the radius. With radius 1, the row 0, 90, 0 becomes 30, 30, 30.
                int add = i + radius + 1, sub = i - radius;
                sum += (add < inner ? at(add) : 0) - (sub >= 0 ? at(sub) : 0);
            }
        }
        px.swap(tmp);
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}
}  // namespace

void Context::drawShadow(const Path& path, Size offset, double blurRadius, const Color& color) {
    if (path.isEmpty() || color.a <= 0) return;
    cairo_t* cr = impl_->cr.get();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The square root of the determinant's size is the mean scale of the matrix and is unaffected
    // by rotation: scaling by 2 and 8 gives 4.
    double unit = std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
    // Half the blur radius in device pixels serves as the box radius: a blur of 10 at unit 2 gives
    // 10.
    int blur = static_cast<int>(std::ceil(std::max(0.0, blurRadius) * unit / 2));
    AffineTransform toDevice{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    Path device = path.transformed(toDevice);
    // Subtracting the mapped origin removes the translation, so the offset is scaled and rotated
    // like the path but not moved.
    Point off = toDevice.apply(Point{offset.width, offset.height}) - toDevice.apply(Point{0, 0});
    // Each of the three blur passes spreads coverage by `blur` pixels, hence the margin of three
    // times that plus 2: a blur of 4 grows the box by 14 on each side.
    Rect box =
        device.bounds().offsetBy(off.x, off.y).insetBy(-3.0 * blur - 2, -3.0 * blur - 2).integral();
    Rect target{0, 0, double(cairo_image_surface_get_width(impl_->surface.get())),
                double(cairo_image_surface_get_height(impl_->surface.get()))};
    // Coverage farther than 3 * blur outside the surface cannot reach a visible pixel, so cutting
    // it off bounds the mask even for a huge path.
    Rect area = box.intersection(target.insetBy(-3.0 * blur, -3.0 * blur)).integral();
    if (area.isEmpty()) return;
    int w = static_cast<int>(area.width()), h = static_cast<int>(area.height());
    SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    {
        CairoPtr mc(cairo_create(mask.get()));
        // The path is already in device pixels, so the mask needs only a shift: by the shadow's
        // offset, less the corner of the area it covers.
        cairo_translate(mc.get(), off.x - area.x(), off.y - area.y());
        appendPath(mc.get(), device);
        cairo_set_source_rgba(mc.get(), 0, 0, 0, 1);
        cairo_fill(mc.get());
    }
    cairo_surface_flush(mask.get());
    int stride = cairo_image_surface_get_stride(mask.get());
    unsigned char* data = cairo_image_surface_get_data(mask.get());
    std::vector<uint8_t> px(data, data + size_t(stride) * h);
    boxBlurA8(px, w, h, stride, blur);
    std::memcpy(data, px.data(), px.size());
    cairo_surface_mark_dirty(mask.get());
    cairo_save(cr);
    // The area is measured in device pixels, and the matrix was already applied to the path;
    // leaving it in place would apply it twice.
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a * impl_->state.alpha);
    cairo_mask_surface(cr, mask.get(), area.x(), area.y());
    cairo_restore(cr);
}

namespace {
// A window's four channel sums in 16-bit lanes of one word: with at most 255 pixels in the
// window no lane carries, even with the incoming pixel added before the outgoing one leaves.
constexpr int kMaxLaneWindow = 255;

// The lane kernels below see every pixel of every backdrop six times: the sanitizers' per-access
// checks made them most of a screenshot's time, so these few loops over indices their caller
// has bounded are left out of them (and call nothing, which would not be inlined).
__attribute__((no_sanitize("address", "undefined"))) inline uint64_t spreadLanes(uint32_t p) {
    // Moves each byte to the bottom of its own 16-bit lane: 0x80402010 becomes 0x0080004000200010.
    return (p & 0xffull) | (uint64_t(p & 0xff00u) << 8) | (uint64_t(p & 0xff0000u) << 16) |
           (uint64_t(p & 0xff000000u) << 24);
}

// `means[s]` is s / window for every s up to 255 x window.
__attribute__((no_sanitize("address", "undefined"))) inline uint32_t laneMeans(
    uint64_t sums, const uint8_t* means) {
    return uint32_t(means[sums & 0xffff]) | uint32_t(means[(sums >> 16) & 0xffff]) << 8 |
           uint32_t(means[(sums >> 32) & 0xffff]) << 16 | uint32_t(means[sums >> 48]) << 24;
}

// One row of `w` pixels blurred through `line` (w pixels too), the border pixel repeated.
__attribute__((no_sanitize("address", "undefined"))) void blurRowLanes(uint32_t* row,
                                                                       uint32_t* line, int w,
                                                                       int radius,
                                                                       const uint8_t* means) {
    uint64_t sums = 0;
    // Starts with the window centred on pixel 0, so the border pixel counts radius + 1 times: with
    // radius 2 in a wide enough row, the indices are 0, 0, 0, 1, 2.
    for (int i = -radius; i <= radius; ++i) sums += spreadLanes(row[i < 0 ? 0 : i < w ? i : w - 1]);
    for (int x = 0; x < w; ++x) {
        line[x] = laneMeans(sums, means);
        const int in = x + radius + 1 < w ? x + radius + 1 : w - 1;
        const int out = x - radius > 0 ? x - radius : 0;
        // Adding before subtracting keeps every lane from going below zero, which would borrow
        // from its neighbour.
        sums = sums + spreadLanes(row[in]) - spreadLanes(row[out]);
    }
    // The row is replaced only once it is finished, because its old pixels are still needed when
    // they leave the window.
    for (int x = 0; x < w; ++x) row[x] = line[x];
}

// Adds a row of `w` pixels to the column sums.
__attribute__((no_sanitize("address", "undefined"))) void addRowLanes(uint64_t* sums,
                                                                      const uint32_t* row, int w) {
    for (int x = 0; x < w; ++x) sums[x] += spreadLanes(row[x]);
}

// A row of the column pass from the column sums, which then move down a row.
__attribute__((no_sanitize("address", "undefined"))) void columnStepLanes(
    uint32_t* target, uint64_t* sums, const uint32_t* in, const uint32_t* out, int w,
    const uint8_t* means) {
    for (int x = 0; x < w; ++x) {
        target[x] = laneMeans(sums[x], means);
        sums[x] = sums[x] + spreadLanes(in[x]) - spreadLanes(out[x]);
    }
}

// A window too wide for the lanes: a channel to an int.
struct ChannelSums {
    int c[4] = {0, 0, 0, 0};
    static int channel(uint32_t p, int i) { return int((p >> (8 * i)) & 0xff); }
    void add(uint32_t p) {
        for (int i = 0; i < 4; ++i) c[i] += channel(p, i);
    }
    void slide(uint32_t in, uint32_t out) {
        for (int i = 0; i < 4; ++i) c[i] += channel(in, i) - channel(out, i);
    }
    uint32_t mean(int window) const {
        uint32_t p = 0;
        // Each sum holds `window` bytes, so the mean is at most 255 and fits its 8 bits without
        // masking.
        for (int i = 0; i < 4; ++i) p |= uint32_t(c[i] / window) << (8 * i);
        return p;
    }
};

// Box blur of premultiplied 32-bit pixels, each channel on its own, three times over the rows and
// the columns; each pixel becomes its window's mean, rounded down. Edges repeat the border pixel,
// so that a backdrop does not darken at its rim. The columns are blurred a row at a time, keeping
// every column's sums, so memory is read in order; a row is overwritten once read for the last
// time as an incoming one, and its old pixels wait in a ring of radius + 1 rows until they leave
// the window.
void boxBlurARGB(uint32_t* px, int w, int h, int stride32, int radius) {
    if (radius <= 0 || w <= 0 || h <= 0) return;
    const int win = 2 * radius + 1;
    // True up to radius 127, where the window is 255; radius 128 gives 257 and uses the int sums.
    const bool lanes = win <= kMaxLaneWindow;
    // The window means looked up rather than divided, four to a pixel on every pass.
    std::vector<uint8_t> means(lanes ? size_t(255) * win + 1 : 0);
    for (size_t s = 0; s < means.size(); ++s) means[s] = static_cast<uint8_t>(s / size_t(win));
    std::vector<uint32_t> line(static_cast<size_t>(w));
    // A ring of radius + 1 rows holds rows y - radius to y, just enough for the outgoing row. In
    // an image with fewer rows than that, it holds them all.
    const int kept = std::min(radius + 1, h);
    std::vector<uint32_t> ring(static_cast<size_t>(w) * static_cast<size_t>(kept));
    std::vector<uint64_t> laneSums(lanes ? static_cast<size_t>(w) : 0);
    std::vector<ChannelSums> wideSums(lanes ? 0 : static_cast<size_t>(w));
    // Valid only for rows the column pass has not yet overwritten; rows already passed must come
    // from the ring.
    auto unwritten = [&](int y) { return px + size_t(std::clamp(y, 0, h - 1)) * stride32; };
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            uint32_t* row = px + size_t(y) * stride32;
            if (lanes) {
                blurRowLanes(row, line.data(), w, radius, means.data());
                continue;
            }
            ChannelSums sum;
            for (int i = -radius; i <= radius; ++i) sum.add(row[std::clamp(i, 0, w - 1)]);
            for (int x = 0; x < w; ++x) {
                line[x] = sum.mean(win);
                sum.slide(row[std::min(x + radius + 1, w - 1)], row[std::max(x - radius, 0)]);
            }
            std::copy(line.begin(), line.end(), row);
        }
        std::fill(laneSums.begin(), laneSums.end(), 0);
        std::fill(wideSums.begin(), wideSums.end(), ChannelSums{});
        // Seeds the sums for row 0 in the same way as a row's start, with the top row standing in
        // for those above it.
        for (int i = -radius; i <= radius; ++i) {
            const uint32_t* row = unwritten(i);
            if (lanes)
                addRowLanes(laneSums.data(), row, w);
            else
                for (int x = 0; x < w; ++x) wideSums[x].add(row[x]);
        }
        for (int y = 0; y < h; ++y) {
            uint32_t* target = px + size_t(y) * stride32;
            uint32_t* saved = ring.data() + size_t(y % kept) * w;
            // The old pixels are saved before the target is written, because they have to be
            // subtracted again later, unblurred.
            std::copy_n(target, w, saved);
            const int inRow = std::min(y + radius + 1, h - 1);
            // At the last row the incoming row clamps to y itself, which is being overwritten in
            // the same step, so its saved copy is read instead.
            const uint32_t* in = inRow == y ? saved : unwritten(inRow);
            const uint32_t* out = ring.data() + size_t(std::max(y - radius, 0) % kept) * w;
            if (lanes) {
                columnStepLanes(target, laneSums.data(), in, out, w, means.data());
                continue;
            }
            for (int x = 0; x < w; ++x) {
                target[x] = wideSums[x].mean(win);
                wideSums[x].slide(in[x], out[x]);
            }
        }
    }
}

// Whether the current clip is exactly the w x h pixel box at (x, y) in device space.
bool clipIsBox(cairo_t* cr, double x, double y, int w, int h) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    // A clip that cannot be expressed as rectangles comes back with an error status and counts as
    // no match. The list is in user space, so the caller must have set the identity matrix.
    const bool box = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1 &&
                     list->rectangles[0].x == x && list->rectangles[0].y == y &&
                     list->rectangles[0].width == w && list->rectangles[0].height == h;
    cairo_rectangle_list_destroy(list);
    return box;
}
}  // namespace

void Context::blurBackdrop(const Rect& rect, double radius) {
    cairo_t* cr = impl_->cr.get();
    // Inside a transparency layer this is the layer's own surface, so only what has been drawn in
    // that layer gets blurred.
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return;
    // The rectangle's box in the target's pixels.
    double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
    // All four corners are mapped, since under a rotation any of them can be the outermost; the
    // box is what bounds them.
    double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    double dx0 = 1e18, dy0 = 1e18, dx1 = -1e18, dy1 = -1e18;
    for (int i = 0; i < 4; ++i) {
        double x = xs[i], y = ys[i];
        cairo_user_to_device(cr, &x, &y);
        dx0 = std::min(dx0, x), dy0 = std::min(dy0, y), dx1 = std::max(dx1, x),
        dy1 = std::max(dy1, y);
    }
    // A layer's surface may cover only part of the device, and this offset turns device
    // coordinates into its pixel coordinates. It is subtracted again wherever the box goes back to
    // Cairo.
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    // Rounding outwards takes in partly covered pixels, and clamping keeps the raw pixel access
    // below inside the surface.
    int px0 = std::clamp(static_cast<int>(std::floor(dx0 + ox)), 0, tw);
    int py0 = std::clamp(static_cast<int>(std::floor(dy0 + oy)), 0, th);
    int px1 = std::clamp(static_cast<int>(std::ceil(dx1 + ox)), 0, tw);
    int py1 = std::clamp(static_cast<int>(std::ceil(dy1 + oy)), 0, th);
    int w = px1 - px0, h = py1 - py0;
    if (w <= 0 || h <= 0) return;
    cairo_surface_flush(target);
    // The box radius follows the context's base scale and not the current matrix: a radius of 20
    // at scale 2 gives 20 pixels.
    const int blur =
        static_cast<int>(std::ceil(radius * std::sqrt(std::abs(impl_->scale * impl_->scale)) / 2));
    const int sstride = cairo_image_surface_get_stride(target);
    unsigned char* src = cairo_image_surface_get_data(target);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr);
    cairo_identity_matrix(cr);
    if (clipIsBox(cr, px0 - ox, py0 - oy, w, h)) {
        // Painting the blurred box back through a clip of exactly its pixels would copy it
        // unchanged: it is blurred where it is.
        boxBlurARGB(reinterpret_cast<uint32_t*>(src + size_t(py0) * sstride + size_t(px0) * 4), w,
                    h, sstride / 4, blur);
        cairo_surface_mark_dirty(target);
        cairo_restore(cr);
        return;
    }
    // With any other clip, the blur runs on a copy of the box, so that Cairo can apply the clip's
    // shape and soft edges when painting it back.
    SurfacePtr copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    const int dstride = cairo_image_surface_get_stride(copy.get());
    unsigned char* dst = cairo_image_surface_get_data(copy.get());
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + size_t(y) * dstride, src + size_t(py0 + y) * sstride + size_t(px0) * 4,
                    size_t(w) * 4);
    boxBlurARGB(reinterpret_cast<uint32_t*>(dst), w, h, dstride / 4, blur);
    cairo_surface_mark_dirty(copy.get());
    // SOURCE replaces the sharp pixels; OVER would let them show through wherever the blurred ones
    // are translucent.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, copy.get(), px0 - ox, py0 - oy);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Hands over the pixels without copying. The context loses its saved states, matrix, clip and open
// layers, since it is replaced as a whole.
Image Context::takeImage() {
    cairo_surface_flush(impl_->surface.get());
    // The bitmap gets its own reference, so the surface survives when the context drops its own
    // below. The image can then be the sole holder, which is what takeSurface requires for reuse.
    auto bitmap = std::make_shared<Bitmap>(cairo_surface_reference(impl_->surface.get()));
    Image image(std::move(bitmap), impl_->scale);
    // The image keeps the pixels; the context goes on with a blank one-point surface.
    *this = Context({1, 1}, impl_->scale);
    return image;
}

// Copies the pixels, so later drawing does not alter the image and the context stays usable. If
// the copy cannot be made, the result is an empty Image.
Image Context::makeImage() const {
    auto bitmap = copyBitmap(impl_->surface.get());
    if (!bitmap) return {};
    return Image(std::move(bitmap), impl_->scale);
}

}  // namespace gfx
