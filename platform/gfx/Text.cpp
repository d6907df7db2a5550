#include "gfx/Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "gfx/CairoSupport.h"
#include "gfx/LibraryThreads.h"
#include "gfx/TextEngine.h"

// GCC announces AddressSanitizer with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KV_TEXT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_TEXT_LEAK_CHECKED 1
#endif
#endif

#if defined(KV_TEXT_LEAK_CHECKED)
#include <fontconfig/fontconfig.h>
#include <sanitizer/lsan_interface.h>

#include <mutex>

// Fontconfig keeps a few blocks of its configuration for the life of the process; they are not
// leaks of ours. The leak checker reads this list when the program exits.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

// The text engine's library starts its threads through GLib's failing start, which ends the process
// when the host refuses one; the program's definition is found before GLib's, and takes the refusal
// to the app (LibraryThreads).
extern "C" GThread* g_thread_new(const gchar* name, GThreadFunc func, gpointer data) {
    return static_cast<GThread*>(gfx::startLibraryThread(name, func, data));
}

namespace gfx {

// ---- engine -------------------------------------------------------------------------------------

namespace text {

namespace {
#if defined(KV_TEXT_LEAK_CHECKED)
// Matching a leak against the list above runs the symbolizer over the whole program at every exit
// (a third of a second of CPU, more than a short test's own work). Fontconfig is loaded once, here,
// with the leak checker looking away, so that the blocks it keeps are never reported; the list
// still covers any it takes later. (Releasing them at exit instead is not safe: Cairo's and
// Pango's caches may still hold fontconfig's, and it aborts.)
void loadFontconfigUnchecked() {
    static std::once_flag once;
    std::call_once(once, [] {
        __lsan_disable();
        FcInit();
        __lsan_enable();
    });
}
#endif

struct Engine {
    PangoFontMap* map = nullptr;
    PangoContext* ctx = nullptr;
    std::map<std::pair<std::string, double>, FontMetrics> metrics;

    Engine() {
#if defined(KV_TEXT_LEAK_CHECKED)
        loadFontconfigUnchecked();
#endif
        map = pango_cairo_font_map_new();
        ctx = pango_font_map_create_context(map);
        pango_cairo_context_set_resolution(ctx, 72);
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(ctx, opts);
        cairo_font_options_destroy(opts);
        pango_context_set_round_glyph_positions(ctx, FALSE);
        pango_context_set_language(ctx, pango_language_from_string("en"));
        pango_context_set_base_dir(ctx, PANGO_DIRECTION_LTR);
    }
    ~Engine() {
        g_object_unref(ctx);
        g_object_unref(map);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
};

Engine& engine() {
    thread_local Engine e;
    return e;
}
}  // namespace

PangoContext* context() {
    return engine().ctx;
}

FontDescPtr describe(const Font& font) {
    FontDescPtr d(pango_font_description_from_string(font.engineFamilies().c_str()));
    pango_font_description_set_absolute_size(d.get(),
                                             std::max(0.01, font.pointSize()) * PANGO_SCALE);
    return d;
}

FontMetrics metrics(const Font& font) {
    auto& e = engine();
    auto key = std::make_pair(font.engineFamilies(), font.pointSize());
    if (auto it = e.metrics.find(key); it != e.metrics.end()) return it->second;
    FontMetrics m;
    auto desc = describe(font);
    PangoFontMetrics* pm =
        pango_context_get_metrics(e.ctx, desc.get(), pango_language_from_string("en"));
    m.ascent = pango_font_metrics_get_ascent(pm) / double(PANGO_SCALE);
    m.descent = pango_font_metrics_get_descent(pm) / double(PANGO_SCALE);
    pango_font_metrics_unref(pm);
    auto inkHeight = [&](const char* s) {
        LayoutPtr layout(pango_layout_new(e.ctx));
        pango_layout_set_font_description(layout.get(), desc.get());
        pango_layout_set_text(layout.get(), s, -1);
        PangoRectangle ink;
        pango_layout_get_extents(layout.get(), &ink, nullptr);
        return ink.height / double(PANGO_SCALE);
    };
    m.capHeight = inkHeight("H");
    m.xHeight = inkHeight("x");
    e.metrics.emplace(key, m);
    return m;
}

}  // namespace text

// ---- attributed strings -------------------------------------------------------------------------

TextAttributes TextAttributes::merged(const TextAttributes& under, const TextAttributes& over) {
    TextAttributes r = under;
    if (over.font) r.font = over.font;
    if (over.foregroundColor) r.foregroundColor = over.foregroundColor;
    if (over.backgroundColor) r.backgroundColor = over.backgroundColor;
    if (over.underline) r.underline = over.underline;
    if (over.strikethrough) r.strikethrough = over.strikethrough;
    if (over.kern) r.kern = over.kern;
    if (over.baselineOffset) r.baselineOffset = over.baselineOffset;
    if (over.paragraphStyle) r.paragraphStyle = over.paragraphStyle;
    return r;
}

AttributedString::AttributedString(std::string text, TextAttributes attributes)
    : text_(std::move(text)) {
    if (!(attributes == TextAttributes{}))
        ranges_.push_back({0, text_.size(), std::move(attributes)});
}

void AttributedString::addAttributes(const TextAttributes& attributes, size_t start,
                                     size_t length) {
    if (start >= text_.size()) return;
    length = std::min(length, text_.size() - start);
    if (length == 0) return;
    ranges_.push_back({start, length, attributes});
}

void AttributedString::append(const AttributedString& other) {
    size_t offset = text_.size();
    text_ += other.text_;
    for (auto r : other.ranges_) {
        r.start += offset;
        ranges_.push_back(std::move(r));
    }
}

void AttributedString::append(const std::string& text, const TextAttributes& attributes) {
    append(AttributedString(text, attributes));
}

TextAttributes AttributedString::attributesAt(size_t index) const {
    TextAttributes out;
    for (const auto& r : ranges_)
        if (index >= r.start && index < r.start + r.length)
            out = TextAttributes::merged(out, r.attributes);
    return out;
}

std::optional<size_t> AttributedString::find(const std::string& needle, size_t from) const {
    auto pos = text_.find(needle, from);
    if (pos == std::string::npos) return std::nullopt;
    return pos;
}

// ---- layout -------------------------------------------------------------------------------------

namespace {

// Invalid UTF-8 bytes become '?', so that byte offsets stay where they were.
std::string validUTF8(const std::string& s) {
    std::string out = s;
    const char* end = nullptr;
    size_t from = 0;
    while (!g_utf8_validate(out.data() + from, static_cast<gssize>(out.size() - from), &end)) {
        size_t bad = static_cast<size_t>(end - out.data());
        out[bad] = '?';
        from = bad + 1;
    }
    return out;
}

// Pango's line breaking takes time quadratic in the length of a word it has to split. A run of
// more characters than this without a space gets an invisible break opportunity (U+200B).
constexpr size_t kMaxUnbrokenRun = 64;

// The text with those breaks, and where they went (byte offsets of the original, ascending), so
// that attribute ranges can follow.
struct Breakable {
    std::string text;
    std::vector<size_t> inserted;

    size_t map(size_t offset) const {
        auto before = std::lower_bound(inserted.begin(), inserted.end(), offset);
        return offset + 3 * static_cast<size_t>(before - inserted.begin());
    }
};

Breakable withBreaks(std::string s) {
    Breakable out;
    size_t run = 0, start = 0;
    gunichar previous = 0;
    for (size_t i = 0; i < s.size();) {
        const char* at = s.data() + i;
        const gunichar c = g_utf8_get_char(at);
        const size_t length = static_cast<size_t>(g_utf8_next_char(at) - at);
        if (g_unichar_isspace(c) || c == 0x200B) {
            run = 0;
        } else if (++run > kMaxUnbrokenRun && !g_unichar_ismark(c) && c != 0x200D &&
                   previous != 0x200D && !(c >= 0xFE00 && c <= 0xFE0F)) {
            // Between two whole characters, never inside a joined or marked one.
            out.text.append(s, start, i - start);
            out.text += "\u200B";
            out.inserted.push_back(i);
            start = i;
            run = 1;
        }
        previous = c;
        i += length;
    }
    if (out.inserted.empty()) {
        out.text = std::move(s);
    } else {
        out.text.append(s, start, std::string::npos);
    }
    return out;
}

guint16 c16(double v) {
    return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
}

void insertAttr(PangoAttrList* list, PangoAttribute* a, size_t start, size_t end) {
    a->start_index = static_cast<guint>(start);
    a->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, a);
}

void addAttributes(PangoAttrList* list, const TextAttributes& t, size_t start, size_t end) {
    if (t.font) {
        auto d = text::describe(*t.font);
        insertAttr(list, pango_attr_font_desc_new(d.get()), start, end);
    }
    if (t.foregroundColor) {
        const Color& c = *t.foregroundColor;
        insertAttr(list, pango_attr_foreground_new(c16(c.r), c16(c.g), c16(c.b)), start, end);
        insertAttr(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, c16(c.a))), start,
                   end);
    }
    if (t.backgroundColor && t.backgroundColor->a > 0) {
        const Color& c = *t.backgroundColor;
        insertAttr(list, pango_attr_background_new(c16(c.r), c16(c.g), c16(c.b)), start, end);
        insertAttr(list, pango_attr_background_alpha_new(c16(c.a)), start, end);
    }
    auto underline = [](UnderlineStyle s) {
        switch (s) {
            case UnderlineStyle::None:
                return PANGO_UNDERLINE_NONE;
            case UnderlineStyle::Single:
                return PANGO_UNDERLINE_SINGLE;
            case UnderlineStyle::Double:
                return PANGO_UNDERLINE_DOUBLE;
            case UnderlineStyle::Thick:
                return PANGO_UNDERLINE_SINGLE;
        }
        return PANGO_UNDERLINE_NONE;
    };
    if (t.underline)
        insertAttr(list, pango_attr_underline_new(underline(*t.underline)), start, end);
    if (t.strikethrough)
        insertAttr(list, pango_attr_strikethrough_new(*t.strikethrough != UnderlineStyle::None),
                   start, end);
    if (t.kern)
        insertAttr(list, pango_attr_letter_spacing_new(static_cast<int>(*t.kern * PANGO_SCALE)),
                   start, end);
    if (t.baselineOffset)
        insertAttr(list, pango_attr_rise_new(static_cast<int>(*t.baselineOffset * PANGO_SCALE)),
                   start, end);
}

struct Resolved {
    TextAlignment alignment;
    LineBreakMode mode;
    double lineSpacing = 0;
};

Resolved resolve(const AttributedString& s, const TextLayoutOptions& o) {
    Resolved r{o.alignment, o.lineBreakMode, 0};
    if (o.useParagraphStyle && !s.empty()) {
        if (auto ps = s.attributesAt(0).paragraphStyle) {
            r.alignment = ps->alignment;
            r.mode = ps->lineBreakMode;
            r.lineSpacing = ps->lineSpacing;
        }
    }
    return r;
}

bool truncating(LineBreakMode m) {
    return m == LineBreakMode::TruncateHead || m == LineBreakMode::TruncateTail ||
           m == LineBreakMode::TruncateMiddle;
}

PangoEllipsizeMode ellipsizeMode(LineBreakMode m) {
    return m == LineBreakMode::TruncateHead     ? PANGO_ELLIPSIZE_START
           : m == LineBreakMode::TruncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                : PANGO_ELLIPSIZE_END;
}

bool isHangul(gunichar c) {
    return (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) ||
           (c >= 0x3130 && c <= 0x318F);
}

// Korean sets spaces between its words and keeps each word whole on a line; the engine would
// break between any two syllables. Forbids breaks inside each run of Hangul; true when there was
// one.
bool keepHangulWordsWhole(PangoAttrList* list, const std::string& text) {
    bool any = false;
    size_t runStart = std::string::npos;
    for (size_t i = 0; i <= text.size();) {
        const gunichar c = i < text.size() ? g_utf8_get_char(text.data() + i) : 0;
        const bool hangul = i < text.size() && isHangul(c);
        if (hangul && runStart == std::string::npos) runStart = i;
        if (!hangul && runStart != std::string::npos) {
            insertAttr(list, pango_attr_allow_breaks_new(FALSE), runStart, i);
            runStart = std::string::npos;
            any = true;
        }
        if (i == text.size()) break;
        i = static_cast<size_t>(g_utf8_next_char(text.data() + i) - text.data());
    }
    return any;
}

// A layout for `width` (<= 0: none) without any line limit. `keepHangulWords`: Korean words stay
// whole when the text wraps.
text::LayoutPtr makeLayout(const AttributedString& s, const TextLayoutOptions& o, const Resolved& r,
                           double width, bool keepHangulWords = true,
                           bool* keptHangulWords = nullptr) {
    text::LayoutPtr layout(pango_layout_new(text::context()));
    bool wraps = o.numberOfLines != 1;
    Breakable str{validUTF8(s.string()), {}};
    if (width > 0 && wraps) str = withBreaks(std::move(str.text));
    pango_layout_set_text(layout.get(), str.text.data(), static_cast<int>(str.text.size()));
    PangoAttrList* list = pango_attr_list_new();
    TextAttributes base;
    base.font = o.font;
    base.foregroundColor = o.color;
    addAttributes(list, base, 0, str.text.size());
    for (const auto& range : s.ranges())
        addAttributes(list, range.attributes, str.map(range.start),
                      str.map(range.start + range.length));
    const bool kept = width > 0 && wraps && keepHangulWords && keepHangulWordsWhole(list, str.text);
    if (keptHangulWords) *keptHangulWords = kept;
    pango_layout_set_attributes(layout.get(), list);
    pango_attr_list_unref(list);
    auto desc = text::describe(o.font);
    pango_layout_set_font_description(layout.get(), desc.get());
    pango_layout_set_spacing(layout.get(), static_cast<int>(r.lineSpacing * PANGO_SCALE));
    if (width > 0 && (wraps || truncating(r.mode)))
        pango_layout_set_width(layout.get(), static_cast<int>(std::floor(width * PANGO_SCALE)));
    pango_layout_set_wrap(
        layout.get(), r.mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    if (!wraps && width > 0 && truncating(r.mode)) {
        // One line per paragraph, ellipsized; the line limit below drops further paragraphs.
        pango_layout_set_ellipsize(layout.get(), ellipsizeMode(r.mode));
        pango_layout_set_height(layout.get(), -1);
    }
    switch (r.alignment) {
        case TextAlignment::Center:
            pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
            break;
        case TextAlignment::Right:
            pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT);
            break;
        case TextAlignment::Justified:
            pango_layout_set_justify(layout.get(), TRUE);
            break;
        default:
            pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
            break;
    }
    return layout;
}

struct LineBox {
    double top, bottom, width, x;
};

std::vector<LineBox> lineBoxes(PangoLayout* layout) {
    std::vector<LineBox> boxes;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        boxes.push_back({logical.y / double(PANGO_SCALE),
                         (logical.y + logical.height) / double(PANGO_SCALE),
                         logical.width / double(PANGO_SCALE), logical.x / double(PANGO_SCALE)});
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return boxes;
}

// True when one of the first `lines` lines after the first begins where the text's language
// allows no line break: the engine had to split a word that did not fit the width.
bool startsInsideWord(PangoLayout* layout, int lines) {
    int attrCount = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &attrCount);
    const char* text = pango_layout_get_text(layout);
    int index = 0;
    for (GSList* l = pango_layout_get_lines_readonly(layout); l && index < lines;
         l = l->next, ++index) {
        if (index == 0) continue;
        const auto* line = static_cast<const PangoLayoutLine*>(l->data);
        const glong at = g_utf8_pointer_to_offset(text, text + line->start_index);
        if (at > 0 && at < attrCount && !attrs[at].is_line_break) return true;
    }
    return false;
}

struct Prepared {
    text::LayoutPtr layout;
    int shown = 0, total = 0;
    bool truncated = false;
    bool brokeWord = false;
    double height = 0, width = 0, left = 0;
};

// Lays out and applies the line limit (`maxLines` <= 0: none) and an optional height limit.
Prepared prepare(const AttributedString& s, const TextLayoutOptions& o, double width,
                 double maxHeight) {
    Resolved r = resolve(s, o);
    Prepared p;
    bool keptHangulWords = false;
    p.layout = makeLayout(s, o, r, width, true, &keptHangulWords);
    auto boxes = lineBoxes(p.layout.get());
    if (keptHangulWords && std::any_of(boxes.begin(), boxes.end(), [width](const LineBox& b) {
            return b.width > width + 0.01;
        })) {
        // A Korean word wider than the line: it breaks between its syllables after all.
        p.layout = makeLayout(s, o, r, width, false);
        boxes = lineBoxes(p.layout.get());
    }
    p.total = static_cast<int>(boxes.size());
    int limit = o.numberOfLines > 0 ? o.numberOfLines : p.total;
    if (maxHeight > 0) {
        int fit = 0;
        for (const auto& b : boxes)
            if (b.bottom <= maxHeight + 0.01) ++fit;
        limit = std::min(limit, std::max(1, fit));
    }
    limit = std::min(limit, p.total);
    if (limit < p.total && truncating(r.mode) && width > 0) {
        // Let the engine end the last shown line with an ellipsis.
        // Half-way into the first line left out, so that rounding cannot cost a shown line.
        double cut = (boxes[limit - 1].bottom + boxes[limit].bottom) / 2;
        int h = static_cast<int>(std::ceil(cut * PANGO_SCALE));
        pango_layout_set_ellipsize(p.layout.get(), ellipsizeMode(r.mode));
        pango_layout_set_height(p.layout.get(), h);
        boxes = lineBoxes(p.layout.get());
        limit = std::min<int>(limit, static_cast<int>(boxes.size()));
    }
    p.shown = limit;
    p.truncated = limit < p.total || pango_layout_is_ellipsized(p.layout.get());
    p.brokeWord = startsInsideWord(p.layout.get(), limit);
    double minX = 0, maxX = 0;
    for (int i = 0; i < limit; ++i) {
        if (i == 0 || boxes[i].x < minX) minX = boxes[i].x;
        if (i == 0 || boxes[i].x + boxes[i].width > maxX) maxX = boxes[i].x + boxes[i].width;
    }
    p.left = minX;
    p.width = limit > 0 ? maxX - minX : 0;
    p.height = limit > 0 ? boxes[limit - 1].bottom : 0;
    if (s.empty()) p.width = 0;
    return p;
}

}  // namespace

TextMetrics measureText(const AttributedString& text, double maxWidth,
                        const TextLayoutOptions& options) {
    TextLayoutOptions o = options;
    o.alignment = TextAlignment::Left;  // widths do not depend on alignment
    Prepared p = prepare(text, o, maxWidth, 0);
    TextMetrics m;
    m.size = {p.width, p.height};
    m.lineCount = p.shown;
    m.totalLineCount = p.total;
    m.truncated = p.truncated;
    m.brokeWord = p.brokeWord;
    m.firstBaseline = pango_layout_get_baseline(p.layout.get()) / double(PANGO_SCALE);
    return m;
}

TextMetrics measureText(const std::string& text, double maxWidth,
                        const TextLayoutOptions& options) {
    return measureText(AttributedString(text), maxWidth, options);
}

void drawText(Context& context, const AttributedString& text, const Rect& rect,
              const TextLayoutOptions& options) {
    if (text.empty() || rect.width() <= 0) return;
    Resolved r = resolve(text, options);
    Prepared p = prepare(text, options, rect.width(), rect.height());
    cairo_t* cr = context.impl().cr.get();
    double alpha = context.alpha();
    cairo_save(cr);
    cairo_new_path(cr);
    double x = rect.x();
    bool widthSet = pango_layout_get_width(p.layout.get()) > 0;
    if (!widthSet) {
        // Unwrapped text: align the block ourselves.
        double w = p.width;
        if (r.alignment == TextAlignment::Center)
            x += (rect.width() - w) / 2 - p.left;
        else if (r.alignment == TextAlignment::Right)
            x += rect.width() - w - p.left;
        else
            x -= p.left;
    }
    if (r.mode == LineBreakMode::Clip)
        cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), p.height);
    else
        cairo_rectangle(cr, rect.x() - 1e4, rect.y(), rect.width() + 2e4, p.height);
    cairo_clip(cr);
    if (alpha < 1) cairo_push_group(cr);
    cairo_move_to(cr, x, rect.y());
    pango_cairo_show_layout(cr, p.layout.get());
    if (alpha < 1) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

void drawText(Context& context, const std::string& text, const Rect& rect,
              const TextLayoutOptions& options) {
    drawText(context, AttributedString(text), rect, options);
}

}  // namespace gfx
