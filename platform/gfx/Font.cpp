/*
 * Turns a requested font name and size into a Font value, and that value into the family string
 * and metrics used for text. A name is normalised, split into a family and a style tail, and
 * looked up in two fixed tables; a miss in either gives no value. The family found is kept for
 * display, while engineFamilies() picks the installed fonts from the kind, weight and slant alone.
 * The metric methods ask the text engine on each call, so a Font stores no measurements.
 */
#include "gfx/Font.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "gfx/TextEngine.h"

namespace gfx {

namespace {

// Drops spaces as well as case, so "Helvetica Neue" and "helveticaneue" give the same key; dashes
// stay, because named() splits on them. The cast to unsigned char is needed because std::tolower
// is undefined for negative values, which bytes of non-ASCII names can be.
std::string lower(std::string s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The weight and slant read from the tail of a font name.
struct Style {
    FontWeight weight;
    bool italic;
};

// Peels suffixes off the lowercased tail until a plain weight word is left: "bolditalic" loses
// "italic" and leaves "bold". A bare "italic" leaves the empty string, which the table maps to
// Regular. A word the table lacks gives no value, and named() then rejects the whole font name.
std::optional<Style> styleNamed(std::string s) {
    if (s.size() > 2 && s.ends_with("mt")) s.resize(s.size() - 2);  // "BoldMT"
    if (s.size() > 4 && s.ends_with("psmt")) s.resize(s.size() - 4);
    bool italic = false;
    for (const char* suffix : {"italic", "oblique"}) {
        std::string sf = suffix;
        if (s.size() >= sf.size() && s.ends_with(sf)) {
            italic = true;
            s.resize(s.size() - sf.size());
        }
    }
    static const std::map<std::string, FontWeight> weights = {
        {"", FontWeight::Regular},
        {"regular", FontWeight::Regular},
        {"roman", FontWeight::Regular},
        {"book", FontWeight::Regular},
        {"ultralight", FontWeight::UltraLight},
        {"extralight", FontWeight::UltraLight},
        {"thin", FontWeight::Thin},
        {"light", FontWeight::Light},
        {"medium", FontWeight::Medium},
        {"semibold", FontWeight::Semibold},
        {"demibold", FontWeight::Semibold},
        {"bold", FontWeight::Bold},
        {"heavy", FontWeight::Heavy},
        {"black", FontWeight::Black},
        {"condensedbold", FontWeight::Bold},
        {"condensedblack", FontWeight::Black},
    };
    auto it = weights.find(s);
    if (it == weights.end()) return std::nullopt;
    return Style{it->second, italic};
}

// The words begin with a space so that engineFamilies() can append them straight to the family
// list; Regular adds nothing.
const char* weightWord(FontWeight w) {
    switch (w) {
        case FontWeight::UltraLight:
            return " Ultra-Light";
        case FontWeight::Thin:
            return " Thin";
        case FontWeight::Light:
            return " Light";
        case FontWeight::Regular:
            return "";
        case FontWeight::Medium:
            return " Medium";
        case FontWeight::Semibold:
            return " Semi-Bold";
        case FontWeight::Bold:
            return " Bold";
        case FontWeight::Heavy:
            return " Heavy";
        case FontWeight::Black:
            return " Ultra-Heavy";
    }
    return "";
}

}  // namespace

Font Font::systemFont(double size, FontWeight weight) {
    return Font(".SFUI", "System", Kind::Sans, weight, false, size);
}
Font Font::boldSystemFont(double size) {
    return systemFont(size, FontWeight::Bold);
}
Font Font::italicSystemFont(double size) {
    return Font(".SFUI-Italic", "System", Kind::Sans, FontWeight::Regular, true, size);
}
Font Font::monospacedSystemFont(double size, FontWeight weight) {
    return Font(".SFMono", "System Mono", Kind::Mono, weight, false, size);
}

std::optional<Font> Font::named(const std::string& name, double size) {
    struct Family {
        const char* display;
        Kind kind;
    };
    // Keys must be lowercase and free of spaces and dashes, as they are compared with the output
    // of lower() cut at the first dash.
    static const std::map<std::string, Family> families = {
        {"helvetica", {"Helvetica", Kind::Sans}},
        {"helveticaneue", {"Helvetica Neue", Kind::Sans}},
        {"arial", {"Arial", Kind::Sans}},
        {"arialmt", {"Arial", Kind::Sans}},
        {"verdana", {"Verdana", Kind::Sans}},
        {"avenir", {"Avenir", Kind::Sans}},
        {"avenirnext", {"Avenir Next", Kind::Sans}},
        {"futura", {"Futura", Kind::Sans}},
        {"gillsans", {"Gill Sans", Kind::Sans}},
        {"trebuchetms", {"Trebuchet MS", Kind::Sans}},
        {"menlo", {"Menlo", Kind::Mono}},
        {"courier", {"Courier", Kind::Mono}},
        {"couriernew", {"Courier New", Kind::Mono}},
        {"couriernewpsmt", {"Courier New", Kind::Mono}},
        {"times", {"Times", Kind::Serif}},
        {"timesnewroman", {"Times New Roman", Kind::Serif}},
        {"timesnewromanpsmt", {"Times New Roman", Kind::Serif}},
        {"georgia", {"Georgia", Kind::Serif}},
        {"pingfangtc", {"PingFang TC", Kind::CJK}},
        {"pingfangsc", {"PingFang SC", Kind::CJK}},
        {"pingfanghk", {"PingFang HK", Kind::CJK}},
        {"hiraginosans", {"Hiragino Sans", Kind::CJK}},
        {"applesdgothicneo", {"Apple SD Gothic Neo", Kind::CJK}},
        {"dejavusans", {"DejaVu Sans", Kind::Sans}},
        {"dejavusansmono", {"DejaVu Sans Mono", Kind::Mono}},
        {"dejavuserif", {"DejaVu Serif", Kind::Serif}},
    };
    std::string key = lower(name);
    std::string base = key, style;
    // Splits at the first dash: "Helvetica-BoldOblique" becomes base "helvetica" and style
    // "boldoblique".
    if (auto dash = key.find('-'); dash != std::string::npos) {
        base = key.substr(0, dash);
        style = key.substr(dash + 1);
    }
    auto fam = families.find(base);
    // Reached when no style text followed a dash. For "helveticaneuebold" both "helvetica" (9
    // letters) and "helveticaneue" (13) are prefixes; the longer must win, or the style would be
    // read as "neuebold" and refused.
    if (fam == families.end() && style.empty()) {
        // "ArialMT", "Helvetica Bold" without a dash: try the longest known family prefix.
        for (const auto& [k, f] : families)
            if (key.starts_with(k) && k.size() > (fam == families.end() ? 0 : fam->first.size()))
                fam = families.find(k);
        if (fam != families.end()) style = key.substr(fam->first.size());
    }
    if (fam == families.end()) return std::nullopt;
    auto st = styleNamed(style);
    if (!st) return std::nullopt;
    // The name is stored as the caller wrote it, not as the normalised key, so name() gives back
    // the request while familyName() gives the table's spelling.
    return Font(name, fam->second.display, fam->second.kind, st->weight, st->italic, size);
}

// Copies all but the size, so a font made by named() is resized without a second lookup that could
// fail.
Font Font::withSize(double size) const {
    Font f = *this;
    f.size_ = size;
    return f;
}

// The order is families, weight, slant: a semibold italic serif font gives "DejaVu Serif,WenQuanYi
// Micro Hei Semi-Bold Italic". The display family plays no part, so Helvetica and Arial of one
// style give the same string. CJK fonts list the Chinese family ahead of the Latin one.
std::string Font::engineFamilies() const {
    std::string families;
    switch (kind_) {
        case Kind::Sans:
            families = "DejaVu Sans,WenQuanYi Micro Hei";
            break;
        case Kind::Serif:
            families = "DejaVu Serif,WenQuanYi Micro Hei";
            break;
        case Kind::Mono:
            families = "DejaVu Sans Mono,WenQuanYi Micro Hei Mono";
            break;
        case Kind::CJK:
            families = "WenQuanYi Micro Hei,DejaVu Sans";
            break;
    }
    families += weightWord(weight_);
    if (italic_) families += " Italic";
    return families;
}

double Font::ascender() const {
    return text::metrics(*this).ascent;
}
// The engine's descent is a distance counted downward; the sign is flipped to give the negative
// descender that callers expect.
double Font::descender() const {
    return -text::metrics(*this).descent;
}
// The sum of both distances with no extra leading: an ascent of 12 and a descent of 4 give 16, the
// same as ascender() minus descender().
double Font::lineHeight() const {
    auto m = text::metrics(*this);
    return m.ascent + m.descent;
}
double Font::capHeight() const {
    return text::metrics(*this).capHeight;
}
double Font::xHeight() const {
    return text::metrics(*this).xHeight;
}

}  // namespace gfx
