/*
 * Builds vector paths as a list of move, line, curve and close elements, and measures, trims,
 * hit-tests and blends them. The shape builders draw through `moveTo`, `lineTo`, `curveTo` and
 * `close`, which keep the pen state (`current_`, `subpathStart_`, `open_`) in step with the list.
 * Length, trimming and hit-testing work on the polylines that `flattened` makes, while bounds,
 * transforms and interpolation work on the elements' own points.
 */
#include "gfx/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gfx {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;

double dist(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}
Point lerp(Point a, Point b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}
}  // namespace

bool operator==(const Path::Element& a, const Path::Element& b) {
    if (a.op != b.op) return false;
    // Only the points the operation uses count. `transformed` and `interpolate` also change the
    // spare slots, so comparing all three could tell apart two elements that draw the same.
    int n = a.op == Path::Op::Curve ? 3 : a.op == Path::Op::Close ? 0 : 1;
    for (int i = 0; i < n; ++i)
        if (!(a.pts[i] == b.pts[i])) return false;
    return true;
}

Path Path::rect(const Rect& r) {
    Path p;
    p.addRect(r);
    return p;
}
Path Path::roundedRect(const Rect& r, double radius) {
    Path p;
    p.addRoundedRect(r, radius);
    return p;
}
Path Path::ellipse(const Rect& r) {
    Path p;
    p.addEllipse(r);
    return p;
}
Path Path::circle(Point c, double radius) {
    return ellipse({c.x - radius, c.y - radius, 2 * radius, 2 * radius});
}
Path Path::line(Point from, Point to) {
    Path p;
    p.moveTo(from);
    p.lineTo(to);
    return p;
}
Path Path::polygon(const std::vector<Point>& points) {
    Path p;
    p.addPolygon(points);
    return p;
}
Path Path::arc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    Path p;
    p.addArc(center, radius, startAngle, endAngle, clockwise);
    return p;
}

void Path::moveTo(Point p) {
    elements_.push_back({Op::Move, {p, {}, {}}});
    current_ = subpathStart_ = p;
    open_ = true;
}

// With no subpath open, as after a `close`, a Move to the current point goes in first, so the line
// begins a subpath of its own.
void Path::lineTo(Point p) {
    if (!open_) moveTo(current_);
    elements_.push_back({Op::Line, {p, {}, {}}});
    current_ = p;
}

// Raises the quadratic to the same curve as a cubic: each control point lies two thirds of the way
// from an end to `c`. From (0,0) by (3,3) to (6,0) they are (2,2) and (4,2).
void Path::quadTo(Point c, Point end) {
    if (!open_) moveTo(current_);
    Point p0 = current_;
    curveTo(p0 + (c - p0) * (2.0 / 3), end + (c - end) * (2.0 / 3), end);
}

void Path::curveTo(Point c1, Point c2, Point end) {
    if (!open_) moveTo(current_);
    elements_.push_back({Op::Curve, {c1, c2, end}});
    current_ = end;
}

void Path::addArc(Point c, double r, double start, double end, bool clockwise) {
    double delta = end - start;
    if (clockwise) {
        // A sweep against the asked direction is wrapped to go the other way round: clockwise from
        // 0 to -pi/2 becomes 3pi/2. More than a full turn is cut to one.
        if (delta < 0) delta = std::fmod(delta, kTwoPi) + kTwoPi;
        delta = std::min(delta, kTwoPi);
    } else {
        if (delta > 0) delta = std::fmod(delta, kTwoPi) - kTwoPi;
        delta = std::max(delta, -kTwoPi);
    }
    Point first{c.x + r * std::cos(start), c.y + r * std::sin(start)};
    if (open_)
        lineTo(first);
    else
        moveTo(first);
    // One cubic per quarter turn at most. The small subtraction keeps rounding from adding a
    // segment: a sweep of pi/2 gives 1, 3pi/2 gives 3. A zero sweep still gives 1, so `step` never
    // divides by zero.
    int segments =
        std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    double step = delta / segments;
    // Length of the control arms relative to the radius. It takes the sign of `step`, so the same
    // formulas below serve both directions.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = start;
    for (int i = 0; i < segments; ++i) {
        double b = a + step;
        Point p0{c.x + r * std::cos(a), c.y + r * std::sin(a)};
        Point p3{c.x + r * std::cos(b), c.y + r * std::sin(b)};
        Point c1{p0.x - k * r * std::sin(a), p0.y + k * r * std::cos(a)};
        Point c2{p3.x + k * r * std::sin(b), p3.y - k * r * std::cos(b)};
        curveTo(c1, c2, p3);
        a = b;
    }
}

// The pen returns to the subpath's start, where a following `lineTo` begins anew. A second close
// in a row adds nothing.
void Path::close() {
    if (!open_) return;
    elements_.push_back({Op::Close, {}});
    current_ = subpathStart_;
    open_ = false;
}

void Path::addRect(const Rect& r) {
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    close();
}

void Path::addRoundedRect(const Rect& rect, double radius) {
    Rect r = rect.standardized();
    // The corners may not overlap, so the radius stops at half the shorter side: 80 on a 100 by 40
    // rect becomes 20.
    double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    // The plain rect has fewer elements than a rounded one, so the two are not compatible and
    // `interpolate` switches between them instead of blending.
    if (rad <= 0) {
        addRect(r);
        return;
    }
    constexpr double pi = std::numbers::pi;
    moveTo({r.minX() + rad, r.minY()});
    lineTo({r.maxX() - rad, r.minY()});
    addArc({r.maxX() - rad, r.minY() + rad}, rad, -pi / 2, 0, true);
    lineTo({r.maxX(), r.maxY() - rad});
    addArc({r.maxX() - rad, r.maxY() - rad}, rad, 0, pi / 2, true);
    lineTo({r.minX() + rad, r.maxY()});
    addArc({r.minX() + rad, r.maxY() - rad}, rad, pi / 2, pi, true);
    lineTo({r.minX(), r.minY() + rad});
    addArc({r.minX() + rad, r.minY() + rad}, rad, pi, 3 * pi / 2, true);
    close();
}

void Path::addEllipse(const Rect& rect) {
    Rect r = rect.standardized();
    double rx = r.width() / 2, ry = r.height() / 2, cx = r.midX(), cy = r.midY();
    // The value `addArc` reaches for a quarter turn, 4/3 * tan(pi/8).
    constexpr double k = 0.5522847498307936;
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    curveTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    curveTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    curveTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    close();
}

void Path::addPolygon(const std::vector<Point>& points) {
    if (points.empty()) return;
    moveTo(points[0]);
    for (size_t i = 1; i < points.size(); ++i) lineTo(points[i]);
    close();
}

// Replays the elements through the drawing methods, so that the pen state ends where the other
// path's last element leaves it.
void Path::append(const Path& other) {
    for (const auto& e : other.elements_) {
        switch (e.op) {
            case Op::Move:
                moveTo(e.pts[0]);
                break;
            case Op::Line:
                lineTo(e.pts[0]);
                break;
            case Op::Curve:
                curveTo(e.pts[0], e.pts[1], e.pts[2]);
                break;
            case Op::Close:
                close();
                break;
        }
    }
}

Rect Path::bounds() const {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto& e : elements_) {
        int n = e.op == Op::Curve ? 3 : e.op == Op::Close ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            const Point& p = e.pts[i];
            // The first point seeds the box; starting from the zeros would stretch it to the
            // origin.
            if (!any) {
                x0 = x1 = p.x, y0 = y1 = p.y, any = true;
            } else {
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
        }
    }
    return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

Path Path::transformed(const AffineTransform& t) const {
    Path out = *this;
    for (auto& e : out.elements_)
        for (auto& p : e.pts) p = t.apply(p);
    out.current_ = t.apply(current_);
    out.subpathStart_ = t.apply(subpathStart_);
    return out;
}

// `tolerance` must be above zero, since it divides the curve's bend below.
std::vector<Path::Polyline> Path::flattened(double tolerance) const {
    std::vector<Polyline> out;
    Point cur;
    for (const auto& e : elements_) {
        switch (e.op) {
            case Op::Move:
                out.push_back({{e.pts[0]}, false});
                cur = e.pts[0];
                break;
            case Op::Line:
                if (out.empty()) out.push_back({{cur}, false});
                out.back().points.push_back(e.pts[0]);
                cur = e.pts[0];
                break;
            case Op::Curve: {
                if (out.empty()) out.push_back({{cur}, false});
                Point p0 = cur, p1 = e.pts[0], p2 = e.pts[1], p3 = e.pts[2];
                // The larger second difference of the control points bounds how sharply the curve
                // bends. Chord error falls with the square of the step count, hence the root: m =
                // 40 at tolerance 0.1 gives sqrt(300), so 18 steps. Evenly spaced points on a
                // straight line give 1.
                double m = std::max(dist({0, 0}, p0 - p1 * 2 + p2), dist({0, 0}, p1 - p2 * 2 + p3));
                int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75 * m / tolerance))), 1,
                                   1024);
                for (int i = 1; i <= n; ++i)
                    out.back().points.push_back(cubicAt(p0, p1, p2, p3, double(i) / n));
                cur = p3;
                break;
            }
            case Op::Close:
                if (!out.empty()) {
                    out.back().closed = true;
                    cur = out.back().points.front();
                }
                break;
        }
    }
    return out;
}

double Path::length() const {
    double total = 0;
    for (const auto& pl : flattened(0.002)) {
        for (size_t i = 1; i < pl.points.size(); ++i) total += dist(pl.points[i - 1], pl.points[i]);
        if (pl.closed && pl.points.size() > 1) total += dist(pl.points.back(), pl.points.front());
    }
    return total;
}

// Walks the flattened path and keeps the stretch from `from` to `to`, so a partial result holds
// only lines and no Close. A 10 by 10 rect trimmed to 0.1..0.4 runs from 4 to 16 of 40: (4,0),
// (10,0), (10,6).
Path Path::trimmed(double start, double end) const {
    start = std::clamp(start, 0.0, 1.0);
    end = std::clamp(end, 0.0, 1.0);
    if (start <= 0 && end >= 1) return *this;
    Path out;
    if (end <= start) return out;
    double total = length();
    if (total <= 0) return out;
    double from = start * total, to = end * total, walked = 0;
    // Must use the tolerance of `length`, and count the closing edge as it does, or the distances
    // walked would not add up to `total`.
    for (auto pl : flattened(0.002)) {
        if (pl.closed && pl.points.size() > 1) pl.points.push_back(pl.points.front());
        // Reset for each subpath, so that the gap between two is not drawn.
        bool drawing = false;
        for (size_t i = 1; i < pl.points.size(); ++i) {
            Point a = pl.points[i - 1], b = pl.points[i];
            double len = dist(a, b);
            double s0 = walked, s1 = walked + len;
            walked = s1;
            // Skipping zero-length edges also keeps the divisions by `len` below valid.
            if (s1 < from || s0 > to || len == 0) {
                drawing = drawing && s0 <= to;
                continue;
            }
            Point p = s0 >= from ? a : lerp(a, b, (from - s0) / len);
            Point q = s1 <= to ? b : lerp(a, b, (to - s0) / len);
            if (!drawing) out.moveTo(p);
            out.lineTo(q);
            drawing = s1 <= to;
        }
    }
    return out;
}

// Counts the edges crossed by a ray from `p` toward +x. Inside two nested squares drawn the same
// way the winding is 2 and the crossings are 2: in for NonZero, out for EvenOdd.
bool Path::contains(Point p, FillRule rule) const {
    int winding = 0, crossings = 0;
    for (auto pl : flattened(0.1)) {
        if (pl.points.size() < 2) continue;
        pl.points.push_back(pl.points.front());  // filling closes every subpath
        for (size_t i = 1; i < pl.points.size(); ++i) {
            Point a = pl.points[i - 1], b = pl.points[i];
            // Taking `<=` at both ends counts a vertex level with `p` once, not twice, and leaves
            // out horizontal edges, which would divide by zero.
            if ((a.y <= p.y) != (b.y <= p.y)) {
                double x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
                if (x > p.x) {
                    ++crossings;
                    winding += b.y > a.y ? 1 : -1;
                }
            }
        }
    }
    return rule == FillRule::EvenOdd ? (crossings % 2) == 1 : winding != 0;
}

bool Path::isCompatible(const Path& other) const {
    if (elements_.size() != other.elements_.size()) return false;
    for (size_t i = 0; i < elements_.size(); ++i)
        if (elements_[i].op != other.elements_[i].op) return false;
    return true;
}

Path Path::interpolate(const Path& from, const Path& to, double t) {
    if (t <= 0) return from;
    // Incompatible paths hold `from` until t reaches 1.
    if (t >= 1 || !from.isCompatible(to)) return t >= 1 ? to : from;
    // The copy's operations and `open_` hold for the result too, as both paths have the same
    // sequence; only points need blending.
    Path out = from;
    for (size_t i = 0; i < out.elements_.size(); ++i)
        for (int k = 0; k < 3; ++k)
            out.elements_[i].pts[k] = lerp(from.elements_[i].pts[k], to.elements_[i].pts[k], t);
    out.current_ = lerp(from.current_, to.current_, t);
    out.subpathStart_ = lerp(from.subpathStart_, to.subpathStart_, t);
    return out;
}

}  // namespace gfx
