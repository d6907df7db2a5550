/*
 * Turns a JSON manifest into drawn images. readManifest checks the entries, adds those that
 * expandTiles makes from the shared tile parts, and returns ManifestImage records whose operations
 * are still raw JSON. outputFiles gives the file names and scales for a record, and drawImage or
 * drawFrames runs its operations through drawOps and drawOp, which call each other for nested
 * groups. Operations are therefore checked only when drawn. Errors raised by fail() start with a
 * place such as "hero.png op 2", which grows as groups nest.
 */
#include "ImageManifest.h"

#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "gfx/Context.h"
#include "gfx/Text.h"

namespace kvtools {

using nlohmann::json;

namespace {

// Being noreturn lets functions that return a value end in a call to this without a return after
// it.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// The fallback covers only an absent key: a key that is present with the wrong type fails even
// where a default exists.
double number(const json& j, const char* key, const std::string& where,
              std::optional<double> fallback = {}) {
    if (!j.contains(key)) {
        if (fallback) return *fallback;
        fail(where, std::string("missing \"") + key + "\"");
    }
    if (!j[key].is_number()) fail(where, std::string("\"") + key + "\" must be a number");
    return j[key].get<double>();
}

gfx::Point point(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        fail(where, "a point is [x, y]");
    return {v[0].get<double>(), v[1].get<double>()};
}

gfx::Rect rect(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 4) fail(where, "a rectangle is [x, y, width, height]");
    for (const auto& n : v)
        if (!n.is_number()) fail(where, "a rectangle is [x, y, width, height]");
    return {v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
}

gfx::Color color(const json& v, const std::string& where) {
    if (!v.is_string()) fail(where, "a colour is \"#RRGGBB\" or \"#RRGGBBAA\"");
    std::string s = v.get<std::string>();
    // Seven characters are the mark and six digits, nine add the alpha pair. Length and digits are
    // checked here so that a bad value is reported with its place before fromHex sees it.
    if (s.size() != 7 && s.size() != 9) fail(where, "bad colour " + s);
    for (size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) fail(where, "bad colour " + s);
    return gfx::Color::fromHex(s);
}

gfx::BlendMode blend(const json& op, const std::string& where) {
    std::string b = op.value("blend", "normal");
    if (b == "normal") return gfx::BlendMode::Normal;
    if (b == "clear") return gfx::BlendMode::Clear;
    if (b == "sourceIn") return gfx::BlendMode::SourceIn;
    if (b == "sourceAtop") return gfx::BlendMode::SourceAtop;
    if (b == "destinationOut") return gfx::BlendMode::DestinationOut;
    fail(where, "unknown blend " + b);
}

// "M x y L x y H x V y C x1 y1 x2 y2 x y Q cx cy x y Z", absolute coordinates; numbers after a
// command's own repeat it (after M, as lines).
gfx::Path parsePath(const std::string& d, const std::string& where) {
    // First the text is cut into one-letter commands and numbers, then the commands are run.
    // "M10-5L1e-3 4" becomes M, 10, -5, L, 1e-3, 4: a minus starts a new number unless it follows
    // an exponent's 'e', which is also why a small 'e' is not taken as a command.
    std::vector<std::string> tokens;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) tokens.push_back(cur);
        cur.clear();
    };
    for (char c : d) {
        if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e') {
            flush();
            tokens.emplace_back(1, c);
        } else if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            flush();
        } else if (c == '-' && !cur.empty() && cur.back() != 'e') {
            flush();
            cur += c;
        } else {
            cur += c;
        }
    }
    flush();
    gfx::Path p;
    size_t i = 0;
    // Takes the next token as a number. The index moves on only after success, so the message can
    // name the token that failed; a command letter found where a number is due ends up there too.
    auto num = [&]() {
        if (i >= tokens.size()) fail(where, "path \"" + d + "\" is short of numbers");
        try {
            size_t used = 0;
            double v = std::stod(tokens[i], &used);
            // stod stops at the first character it cannot use, so without this test "1.5.5" would
            // pass as 1.5.
            if (used != tokens[i].size()) throw std::invalid_argument("");
            ++i;
            return v;
        } catch (const std::exception&) {
            fail(where, "path \"" + d + "\" has a bad number \"" + tokens[i] + "\"");
        }
    };
    char cmd = 0;
    // Each pass either uses up at least one token or fails, which is what ends the loop. A number
    // at the head of a pass keeps the last command: "M 0 0 10 0 10 10" is a move and two lines.
    while (i < tokens.size()) {
        if (tokens[i].size() == 1 && std::isalpha(static_cast<unsigned char>(tokens[i][0])))
            cmd = tokens[i++][0];
        switch (cmd) {
            case 'M': {
                // Separate declarators are evaluated left to right, while the order of function
                // arguments is not fixed; calling num() twice as plain arguments could swap x and
                // y.
                double x = num(), y = num();
                p.moveTo({x, y});
                cmd = 'L';
                break;
            }
            case 'L': {
                double x = num(), y = num();
                p.lineTo({x, y});
                break;
            }
            case 'H':
                // Braces fix the order here: list elements are evaluated left to right.
                p.lineTo({num(), p.currentPoint().y});
                break;
            case 'V':
                p.lineTo({p.currentPoint().x, num()});
                break;
            case 'C': {
                double a = num(), b = num(), c = num(), e = num(), f = num(), g = num();
                p.curveTo({a, b}, {c, e}, {f, g});
                break;
            }
            case 'Q': {
                double a = num(), b = num(), c = num(), e = num();
                p.quadTo({a, b}, {c, e});
                break;
            }
            case 'Z':
            case 'z':
                p.close();
                // A number straight after Z has no command to repeat. Were 'Z' kept, that number
                // would never be used up and the loop would not end; with 0 it reaches the default
                // case and fails.
                cmd = 0;
                break;
            default:
                // '?' stands for numbers with no command before them. Relative commands such as
                // 'l' also end here, as only 'z' is accepted in lower case.
                fail(where,
                     std::string("path command '") + (cmd ? cmd : '?') + "' is not supported");
        }
    }
    return p;
}

// An unknown cap quietly becomes butt, and an unknown join below becomes miter, whereas an unknown
// blend is an error.
gfx::LineCap cap(const json& op) {
    std::string c = op.value("cap", "butt");
    return c == "round"    ? gfx::LineCap::Round
           : c == "square" ? gfx::LineCap::Square
                           : gfx::LineCap::Butt;
}

gfx::LineJoin join(const json& op) {
    std::string j = op.value("join", "miter");
    return j == "round"   ? gfx::LineJoin::Round
           : j == "bevel" ? gfx::LineJoin::Bevel
                          : gfx::LineJoin::Miter;
}

// Paints one path as its operation asks. The fill goes first, so the stroke's inner half lies over
// it and keeps its full width.
void paintShape(gfx::Context& ctx, const gfx::Path& path, const json& op,
                const std::string& where) {
    gfx::Context::Saved saved(ctx);
    ctx.setBlendMode(blend(op, where));
    if (op.contains("fill")) {
        ctx.setFillColor(color(op["fill"], where));
        ctx.fill(path,
                 op.value("evenOdd", false) ? gfx::FillRule::EvenOdd : gfx::FillRule::NonZero);
    }
    if (op.contains("stroke")) {
        ctx.setStrokeColor(color(op["stroke"], where));
        ctx.setLineWidth(number(op, "width", where, 1.0));
        ctx.setLineCap(cap(op));
        ctx.setLineJoin(join(op));
        if (op.contains("dash")) ctx.setLineDash(0, op["dash"].get<std::vector<double>>());
        ctx.stroke(path);
    }
    // Clearing needs no colour, so it is the one blend allowed without "fill" or "stroke"; the
    // path is then filled just to mark the area to clear.
    if (!op.contains("fill") && !op.contains("stroke")) {
        if (blend(op, where) != gfx::BlendMode::Clear)
            fail(where, "a shape needs \"fill\" or \"stroke\"");
        ctx.fill(path);
    }
}

// Declared ahead because a group in drawOp draws its own list through drawOps.
void drawOps(gfx::Context& ctx, const json& ops, const std::string& where);

// Draws one operation, chosen by its "op" string. Shapes only build a path here and leave blend,
// colours and line style to paintShape; fill, text, gradient and group do not read "blend".
void drawOp(gfx::Context& ctx, const json& op, const std::string& where) {
    if (!op.is_object() || !op.contains("op") || !op["op"].is_string())
        fail(where, "each operation needs \"op\"");
    std::string kind = op["op"].get<std::string>();
    constexpr double deg = std::numbers::pi / 180;
    if (kind == "fill") {
        gfx::Context::Saved saved(ctx);
        ctx.setFillColor(color(op.value("color", json("#000000")), where));
        ctx.fillAll();
    } else if (kind == "rect") {
        // A missing "rect" is passed on as null, which rect() refuses with its usual message.
        // Points below are handled the same way, so a missing key needs no test of its own.
        paintShape(ctx,
                   gfx::Path::roundedRect(rect(op.value("rect", json()), where),
                                          number(op, "radius", where, 0.0)),
                   op, where);
    } else if (kind == "ellipse") {
        paintShape(ctx, gfx::Path::ellipse(rect(op.value("rect", json()), where)), op, where);
    } else if (kind == "circle") {
        paintShape(ctx,
                   gfx::Path::circle(point(op.value("center", json()), where),
                                     number(op, "radius", where)),
                   op, where);
    } else if (kind == "line") {
        paintShape(ctx,
                   gfx::Path::line(point(op.value("from", json()), where),
                                   point(op.value("to", json()), where)),
                   op, where);
    } else if (kind == "polygon") {
        if (!op.contains("points") || !op["points"].is_array())
            fail(where, "polygon needs \"points\"");
        gfx::Path p;
        bool first = true;
        // The first point starts the outline and the others extend it. "closed": false leaves the
        // ends unjoined, which suits a stroked zigzag.
        for (const auto& pt : op["points"]) {
            gfx::Point q = point(pt, where);
            if (first)
                p.moveTo(q);
            else
                p.lineTo(q);
            first = false;
        }
        if (op.value("closed", true)) p.close();
        paintShape(ctx, p, op, where);
    } else if (kind == "arc") {
        // The manifest gives angles in degrees and the path takes radians: 90 becomes about 1.571.
        paintShape(ctx,
                   gfx::Path::arc(point(op.value("center", json()), where),
                                  number(op, "radius", where), number(op, "start", where) * deg,
                                  number(op, "end", where) * deg, op.value("clockwise", true)),
                   op, where);
    } else if (kind == "path") {
        if (!op.contains("d") || !op["d"].is_string()) fail(where, "path needs \"d\"");
        paintShape(ctx, parsePath(op["d"].get<std::string>(), where), op, where);
    } else if (kind == "text") {
        gfx::TextLayoutOptions o;
        std::string fontName = op.value("font", "");
        double size = number(op, "size", where, 12.0);
        // "bold" is read only for the system font; a named font carries its weight in its name.
        if (fontName.empty()) {
            o.font = gfx::Font::systemFont(
                size, op.value("bold", false) ? gfx::FontWeight::Bold : gfx::FontWeight::Regular);
        } else {
            auto f = gfx::Font::named(fontName, size);
            if (!f) fail(where, "unknown font " + fontName);
            o.font = *f;
        }
        o.color = color(op.value("color", json("#000000")), where);
        std::string align = op.value("align", "center");
        o.alignment = align == "left"    ? gfx::TextAlignment::Left
                      : align == "right" ? gfx::TextAlignment::Right
                                         : gfx::TextAlignment::Center;
        o.numberOfLines = 1;
        gfx::Rect r = rect(op.value("rect", json()), where);
        auto m = gfx::measureText(op.value("text", ""), r.width(), o);
        gfx::drawText(ctx, op.value("text", ""),
                      {r.x(), r.midY() - m.size.height / 2, r.width(), m.size.height}, o);
    } else if (kind == "gradient") {
        if (!op.contains("colors") || !op["colors"].is_array())
            fail(where, "gradient needs \"colors\"");
        std::vector<gfx::Color> colors;
        for (const auto& c : op["colors"]) colors.push_back(color(c, where));
        gfx::Rect r = rect(op.value("rect", json()), where);
        // The clip must stay inside this saved state, or later operations would be cut to the
        // gradient's rectangle.
        gfx::Context::Saved saved(ctx);
        ctx.clip(gfx::Path::roundedRect(r, number(op, "radius", where, 0.0)));
        // Without "from" and "to" the colours run straight down the rectangle's middle: [0, 0, 40,
        // 20] goes from (20, 0) to (20, 20).
        gfx::Point from =
            op.contains("from") ? point(op["from"], where) : gfx::Point{r.midX(), r.minY()};
        gfx::Point to = op.contains("to") ? point(op["to"], where) : gfx::Point{r.midX(), r.maxY()};
        ctx.drawLinearGradient(gfx::Gradient::make(colors), from, to);
    } else if (kind == "group") {
        gfx::Context::Saved saved(ctx);
        if (op.contains("translate")) {
            gfx::Point t = point(op["translate"], where);
            ctx.translate(t.x, t.y);
        }
        if (op.contains("rotate")) {
            // About "origin" (default 0, 0).
            gfx::Point o = op.contains("origin") ? point(op["origin"], where) : gfx::Point{};
            // The call made last acts on a point first. With origin (10, 10), the point (10, 10)
            // is moved to (0, 0), stays there through the turn and is moved back, so the origin
            // holds still. By the same rule a group's contents are scaled first, then rotated,
            // then translated, whatever the order of the keys.
            ctx.translate(o.x, o.y);
            ctx.rotate(number(op, "rotate", where) * deg);
            ctx.translate(-o.x, -o.y);
        }
        if (op.contains("scale")) {
            gfx::Point s = point(op["scale"], where);
            ctx.scaleBy(s.x, s.y);
        }
        // Alpha is given to the layer and not to the colours of the operations inside, which keep
        // their own.
        double alpha = number(op, "alpha", where, 1.0);
        ctx.beginTransparencyLayer(alpha);
        drawOps(ctx, op.value("ops", json::array()), where);
        ctx.endTransparencyLayer();
    } else {
        fail(where, "unknown operation \"" + kind + "\"");
    }
}

void drawOps(gfx::Context& ctx, const json& ops, const std::string& where) {
    if (!ops.is_array()) fail(where, "\"ops\" must be a list");
    // Counted from 1 and added to the place so far, so the first operation of a group that is
    // third in hero.png reports "hero.png op 3 op 1".
    for (size_t i = 0; i < ops.size(); ++i)
        drawOp(ctx, ops[i], where + " op " + std::to_string(i + 1));
}

}  // namespace

namespace {

// The test tiles share their frame and their result variants, so the manifest gives each tile's
// own drawing once and every variant is drawn from it: the frame's operations, the picture's, then
// the variant's. A variant marked "pro" is made only for pictures marked "pro".
json expandTiles(const json& tiles) {
    // Makes one entry per picture and allowed variant. Ten pictures, two of them "pro", with two
    // plain variants and one "pro" give 10 * 2 + 2 = 22 entries. The entries have the form of
    // those under "images", so readManifest can check size, scales and names for both alike.
    const std::string where = "tiles";
    if (!tiles.is_object()) fail(where, "must be an object");
    if (!tiles.contains("size")) fail(where, "needs \"size\"");
    const json frame = tiles.value("frame", json::array());
    const json variants = tiles.value("variants", json::array());
    const json pictures = tiles.value("pictures", json::array());
    if (!frame.is_array() || !variants.is_array() || !pictures.is_array())
        fail(where, "\"frame\", \"variants\" and \"pictures\" are lists");
    json out = json::array();
    for (const auto& picture : pictures) {
        if (!picture.is_object() || !picture.contains("name") || !picture["name"].is_string())
            fail(where, "a picture needs \"name\"");
        const std::string name = picture["name"].get<std::string>();
        const json ops = picture.value("ops", json::array());
        if (!ops.is_array()) fail(where + " " + name, "\"ops\" must be a list");
        for (const auto& variant : variants) {
            // A missing suffix reads as null and fails, but an empty one is allowed and gives the
            // picture's plain name.
            if (!variant.is_object() || !variant.value("suffix", json()).is_string())
                fail(where, "a variant needs \"suffix\"");
            if (variant.value("pro", false) && !picture.value("pro", false)) continue;
            const json extra = variant.value("ops", json::array());
            if (!extra.is_array()) fail(where, "a variant's \"ops\" must be a list");
            // Later operations paint over earlier ones, so this order puts the variant's marks on
            // top of the picture and the picture on top of the frame. The copy keeps the shared
            // frame unchanged for the next variant.
            json all = frame;
            all.insert(all.end(), ops.begin(), ops.end());
            all.insert(all.end(), extra.begin(), extra.end());
            json entry = {{"name", name + variant["suffix"].get<std::string>() + ".png"},
                          {"size", tiles["size"]},
                          {"ops", std::move(all)}};
            if (tiles.contains("scales")) entry["scales"] = tiles["scales"];
            out.push_back(std::move(entry));
        }
    }
    return out;
}

}  // namespace

// Checks everything except the contents of "ops" and throws at the first error, so a caller gets
// either the full list or nothing. Defaults are filled in here.
std::vector<ManifestImage> readManifest(const json& manifest) {
    if (!manifest.is_object() || !manifest.contains("images") || !manifest["images"].is_array())
        fail("manifest", "needs a list \"images\"");
    // Works on a copy so the tiles can be appended: they then pass the same checks, and a tile
    // that shares a name with a listed image is found.
    json entries = manifest["images"];
    if (manifest.contains("tiles")) {
        const json tiles = expandTiles(manifest["tiles"]);
        entries.insert(entries.end(), tiles.begin(), tiles.end());
    }
    std::vector<ManifestImage> out;
    for (const auto& entry : entries) {
        // Until the name is known, errors give the entry's position, counted from 1 with tiles
        // after the listed images.
        std::string where = "image " + std::to_string(out.size() + 1);
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string())
            fail(where, "needs \"name\"");
        ManifestImage img;
        img.name = entry["name"].get<std::string>();
        where = img.name;
        // outputFiles relies on the ending being exactly four characters long when it cuts the
        // name into stem and extension.
        if (img.name.find('/') != std::string::npos || img.name.find("..") != std::string::npos ||
            !(img.name.ends_with(".png") || img.name.ends_with(".gif")))
            fail(where, "a name is a plain file name ending in .png or .gif");
        if (img.name.ends_with(".gif")) {
            const auto frames = entry.value("frames", json());
            const auto seconds = entry.value("frameSeconds", json());
            // The type is tested first because get would throw the JSON library's own error for a
            // string or null, without the image's name.
            if (!frames.is_number_integer() || frames.get<int>() < 1 || frames.get<int>() > 120)
                fail(where, "an animation needs 1 to 120 \"frames\"");
            if (!seconds.is_number() || seconds.get<double>() <= 0 || seconds.get<double>() > 10)
                fail(where, "an animation needs \"frameSeconds\" above 0 and up to 10");
            img.frames = frames.get<int>();
            img.frameSeconds = seconds.get<double>();
        }
        // Compares with the entries already accepted, so the second of two equal names is the one
        // reported.
        for (const auto& other : out)
            if (other.name == img.name) fail(where, "appears twice");
        if (!entry.contains("size")) fail(where, "needs \"size\"");
        gfx::Point s = point(entry["size"], where);
        // The limits apply to the size before scaling.
        if (s.x <= 0 || s.y <= 0 || s.x > 2048 || s.y > 2048) fail(where, "size out of range");
        img.size = {s.x, s.y};
        for (const auto& sc : entry.value("scales", json::array({1, 3}))) {
            if (!sc.is_number() || sc.get<double>() <= 0 || sc.get<double>() > 4)
                fail(where, "scales are 1 to 4");
            img.scales.push_back(sc.get<double>());
        }
        // Only the list itself is checked here; a bad operation inside it shows up when the image
        // is drawn.
        img.ops = entry.value("ops", json::array());
        if (!img.ops.is_array()) fail(where, "\"ops\" must be a list");
        out.push_back(std::move(img));
    }
    return out;
}

std::vector<std::pair<std::string, double>> outputFiles(const ManifestImage& image) {
    std::string stem = image.name.substr(0, image.name.size() - 4);
    auto at = stem.rfind('@');
    // Matches one digit between '@' and a final 'x'. "icon@2x" has 7 characters with '@' at 4, and
    // 4 + 3 = 7, so it is written once at scale 2 and its "scales" are ignored.
    if (at != std::string::npos && stem.size() == at + 3 && stem[at + 2] == 'x' &&
        std::isdigit(static_cast<unsigned char>(stem[at + 1])))
        return {{image.name, double(stem[at + 1] - '0')}};  // the name fixes its scale
    std::vector<std::pair<std::string, double>> files;
    for (double s : image.scales) {
        if (s == 1)
            files.emplace_back(image.name, 1);
        else
            files.emplace_back(stem + "@" + std::to_string(static_cast<int>(s)) + "x" +
                                   image.name.substr(image.name.size() - 4),
                               s);
    }
    return files;
}

gfx::Image drawImage(const ManifestImage& image, double scale) {
    gfx::Context ctx(image.size, scale);
    drawOps(ctx, image.ops, image.name);
    return ctx.makeImage();
}

// Makes an animation by turning the whole drawing about its centre, one full turn over all frames.
// Eight frames stand at 0, 45 and so on up to 315 degrees; 360 is left out because it would repeat
// the first frame when the loop restarts.
std::vector<gfx::Image> drawFrames(const ManifestImage& image, double scale) {
    std::vector<gfx::Image> frames;
    for (int i = 0; i < image.frames; ++i) {
        // The turn is written as an ordinary group operation, so drawOp does the rotation and
        // nothing is added to the image's own operations. 360.0 keeps the division in floating
        // point: the second of seven frames turns by about 51.43 degrees.
        const json turned = {{"op", "group"},
                             {"rotate", 360.0 * i / image.frames},
                             {"origin", {image.size.width / 2, image.size.height / 2}},
                             {"ops", image.ops}};
        // A new context per frame keeps the earlier positions from showing under the current one.
        gfx::Context ctx(image.size, scale);
        drawOp(ctx, turned, image.name + " frame " + std::to_string(i + 1));
        frames.push_back(ctx.makeImage());
    }
    return frames;
}

}  // namespace kvtools
