/*
 * Formats geometry values as brace-delimited text, with a rectangle nesting its origin and size.
 */
#include "gfx/Geometry.h"

#include <cstdio>

namespace gfx {

namespace {
// Two-value formats leave c and d unused, which snprintf permits; "%g" keeps six significant
// digits.
std::string fmt(const char* f, double a, double b, double c = 0, double d = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}
}  // namespace

std::string toString(Point p) {
    return fmt("{%g, %g}", p.x, p.y);
}
std::string toString(Size s) {
    return fmt("{%g, %g}", s.width, s.height);
}
std::string toString(const Rect& r) {
    return fmt("{{%g, %g}, {%g, %g}}", r.origin.x, r.origin.y, r.size.width, r.size.height);
}
std::string toString(const EdgeInsets& e) {
    return fmt("{%g, %g, %g, %g}", e.top, e.left, e.bottom, e.right);
}

}  // namespace gfx
