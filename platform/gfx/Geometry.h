/*
 * Plain value types for layout and drawing, with the arithmetic that goes with them. Rectangles
 * are stored as given, even with negative sizes, and the edge accessors sort the sides so that hit
 * tests, intersections and transforms work on the real extent. Transforms act on row vectors, so
 * the order in which they are combined matters. Operations return new values and leave their
 * operands unchanged.
 */
#pragma once
// Points, sizes, rectangles, edge insets and 2-D affine transforms in points, y growing downward.
#include <algorithm>
#include <cmath>
#include <string>

namespace gfx {

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
    Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
    Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
    Point operator*(double f) const { return {x * f, y * f}; }
};

struct Size {
    double width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// Width and height may be negative: for (10, 0, -4, 5), minX() is 6 and maxX() is 10, yet
// isEmpty() is true. Use standardized() before reading origin and size directly as the top-left
// corner and extent.
struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    friend bool operator==(const Rect&, const Rect&) = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }
    // Half-open on the far edges, as hit-testing expects.
    bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    // Unlike the point test, this includes the far edges, so a rectangle contains itself.
    bool contains(const Rect& r) const {
        return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
    }
    bool intersects(const Rect& r) const { return !intersection(r).isEmpty(); }
    // Rectangles that merely touch do not intersect: (0, 0, 10, 10) and (10, 0, 5, 5) give x0 = x1
    // = 10. The empty result sits at the origin, not at the place where they touch.
    Rect intersection(const Rect& r) const {
        double x0 = std::max(minX(), r.minX()), y0 = std::max(minY(), r.minY());
        double x1 = std::min(maxX(), r.maxX()), y1 = std::min(maxY(), r.maxY());
        if (x1 <= x0 || y1 <= y0) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // Empty operands are skipped, so a default Rect can start a running union without pulling the
    // point (0, 0) into the result.
    Rect united(const Rect& r) const {
        if (isEmpty()) return r;
        if (r.isEmpty()) return *this;
        double x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
        double x1 = std::max(maxX(), r.maxX()), y1 = std::max(maxY(), r.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // Negative amounts grow the rectangle. Nothing is clamped: insetting a width of 10 by 6 leaves
    // -2, which isEmpty() reports as empty.
    Rect insetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    Rect inset(const EdgeInsets& e) const {
        return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
                size.height - e.top - e.bottom};
    }
    Rect offsetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    // Rounds outward so that the result covers the original: x from 0.5 to 1.5 becomes 0 to 2, a
    // width of 2 rather than 1.
    Rect integral() const {
        double x0 = std::floor(minX()), y0 = std::floor(minY());
        return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
    }
};

// [a b 0; c d 0; tx ty 1]: a point maps to (a x + c y + tx, b x + d y + ty).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // With y growing downward, a positive angle turns clockwise on screen: a quarter turn takes
    // (1, 0) to (0, 1).
    static AffineTransform rotation(double radians) {
        double c = std::cos(radians), s = std::sin(radians);
        return {c, s, -s, c, 0, 0};
    }
    // Compares exactly, so a transform that should cancel out but carries rounding error, such as
    // a rotation by a full turn, does not count as identity.
    bool isIdentity() const { return *this == AffineTransform{}; }

    // This transform followed by `t`.
    AffineTransform concat(const AffineTransform& t) const {
        return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
                c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    // `t` first, then this transform (the order the "translated/scaled/rotated" helpers use).
    AffineTransform translated(double x, double y) const { return translation(x, y).concat(*this); }
    // The new step acts on points before the existing ones: scale(2, 2).translated(10, 0) takes
    // (0, 0) to (20, 0), whereas scale(2, 2).concat(translation(10, 0)) takes it to (10, 0).
    AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
    AffineTransform rotated(double r) const { return rotation(r).concat(*this); }
    double determinant() const { return a * d - b * c; }
    // A transform with zero determinant has no inverse and comes back unchanged; check
    // determinant() first where that matters. For a scale of 2 with tx = 10, the inverse has a =
    // 0.5 and tx = -5.
    AffineTransform inverted() const {
        double det = determinant();
        if (det == 0) return *this;
        return {
            d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Uses just the linear part, since a size has no position. Components can turn negative: a
    // quarter turn takes (w, h) to (-h, w).
    Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // Gives the upright bounding box of the four moved corners, because a rotated or skewed
    // rectangle is no longer a Rect. A 10 by 10 square turned by 45 degrees yields a box about
    // 14.14 wide, so applying the inverse afterwards does not restore the original.
    Rect apply(const Rect& r) const {
        Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                      apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const auto& q : p) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

std::string toString(Point p);
std::string toString(Size s);
std::string toString(const Rect& r);
std::string toString(const EdgeInsets& e);

}  // namespace gfx
