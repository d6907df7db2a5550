#pragma once
// A vector path of lines and cubic curves (arcs, ellipses and rounded corners become cubics), with
// the measuring, trimming and interpolation that shape layers and their animations need.
#include <vector>

#include "gfx/Geometry.h"

namespace gfx {

enum class FillRule { NonZero, EvenOdd };

class Path {
  public:
    enum class Op { Move, Line, Curve, Close };
    struct Element {
        Op op;
        Point pts[3];  // Move/Line: pts[0]; Curve: two control points then the end point
        friend bool operator==(const Element& a, const Element& b);
    };

    Path() = default;
    friend bool operator==(const Path&, const Path&) = default;

    static Path rect(const Rect& r);
    static Path roundedRect(const Rect& r, double radius);
    static Path ellipse(const Rect& r);
    static Path circle(Point center, double radius);
    static Path line(Point from, Point to);
    static Path polygon(const std::vector<Point>& points);
    static Path arc(Point center, double radius, double startAngle, double endAngle,
                    bool clockwise);

    void moveTo(Point p);
    void lineTo(Point p);
    void quadTo(Point control, Point end);
    void curveTo(Point c1, Point c2, Point end);
    // Angles in radians from the +x axis toward +y; `clockwise` is clockwise on screen (y down).
    // Draws a line from the current point to the arc's start when a subpath is open.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void close();
    void addRect(const Rect& r);
    void addRoundedRect(const Rect& r, double radius);
    void addEllipse(const Rect& r);
    void addPolygon(const std::vector<Point>& points);  // closed
    void append(const Path& other);

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }
    bool hasCurrentPoint() const { return !elements_.empty(); }
    Point currentPoint() const { return current_; }
    // Bounding box of all points, control points included.
    Rect bounds() const;
    Path transformed(const AffineTransform& t) const;

    // Polylines approximating the path; `closed` marks subpaths that end with Close.
    struct Polyline {
        std::vector<Point> points;
        bool closed = false;
    };
    std::vector<Polyline> flattened(double tolerance = 0.1) const;
    double length() const;
    // The part between the fractions `start` and `end` (0..1) of the total length, as a stroke
    // would draw it; trimmed(0, 1) is the path itself.
    Path trimmed(double start, double end) const;
    bool contains(Point p, FillRule rule = FillRule::NonZero) const;

    // Same sequence of operations: then interpolate() moves every point.
    bool isCompatible(const Path& other) const;
    // `from` at t = 0 to `to` at t = 1; incompatible paths switch at t = 1.
    static Path interpolate(const Path& from, const Path& to, double t);

  private:
    std::vector<Element> elements_;
    Point current_, subpathStart_;
    bool open_ = false;  // a subpath has been started and not closed
};

}  // namespace gfx
