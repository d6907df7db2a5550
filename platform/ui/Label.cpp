/*
 * Measures, shrinks, places and draws the label's text. content() and options() build the string
 * and the layout settings for one font scale, and measuring and drawing both go through that pair
 * with the same scale, so they agree. draw() takes the scale from fontScaleForBounds and the place
 * from textRectForBounds, while the two sizing methods measure at full size and ignore shrinking.
 */
#include "ui/Label.h"

#include <cmath>
#include <string>
#include <vector>

#include "gfx/Context.h"

namespace ui {

namespace {
// Rounds up to whole points, with a little slack so that rounding noise does not add a point:
// 20.0000000001 gives 20, not 21.
double ceilPoint(double v) {
    return std::ceil(v - 1e-9);
}

// Ideographs and kana: a line may break between any two of them. Korean keeps its words whole.
bool breaksAnywhere(char32_t c) {
    // Hangul syllables lie outside all these ranges, and the 0x3130 to 0x318F block is cut out of
    // the first one, which is how Korean words stay whole.
    return (c >= 0x2E80 && c <= 0x9FFF && !(c >= 0x3130 && c <= 0x318F)) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000;
}

// The words that word wrapping must keep whole: runs between spaces, leaving out those with
// characters that may break anywhere.
std::vector<std::string> unbreakableWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // One character that may break anywhere disqualifies the whole run it stands in.
    bool anywhere = false;
    auto flush = [&] {
        if (!word.empty() && !anywhere) words.push_back(word);
        word.clear();
        anywhere = false;
    };
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the sequence length, and the mask below keeps its payload: 0xE3
        // means 3 bytes, and 0xFF >> 4 leaves the low 4 bits.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (c == ' ' || c == '\n' || c == '\t') {
            flush();
        } else {
            anywhere = anywhere || breaksAnywhere(c);
            word.append(text, i, length);
        }
        i += length;
    }
    // The last word has no space after it to flush it.
    flush();
    return words;
}
}  // namespace

Label::Label() {
    setUserInteractionEnabled(false);
}

Label::Label(const Rect& frame) : Label() {
    setFrame(frame);
}

std::string Label::text() const {
    return attributed_ ? attributed_->string() : text_;
}

void Label::setText(std::string text) {
    text_ = std::move(text);
    // text() and content() prefer the attributed text, so a leftover one would hide the new plain
    // text.
    attributed_.reset();
    setNeedsLayout();
}

void Label::setAttributedText(std::optional<gfx::AttributedString> text) {
    attributed_ = std::move(text);
    // Keeps the plain copy in step; passing no value empties the label and does not bring back an
    // earlier plain text.
    text_ = attributed_ ? attributed_->string() : std::string();
    setNeedsLayout();
}

void Label::setFont(const Font& f) {
    font_ = f;
    setNeedsLayout();
}

void Label::setNumberOfLines(int n) {
    lines_ = std::max(0, n);
    setNeedsLayout();
}

void Label::setLineBreakMode(LineBreakMode m) {
    breakMode_ = m;
    setNeedsLayout();
}

gfx::AttributedString Label::content(double scale) const {
    gfx::AttributedString s = attributed_ ? *attributed_ : gfx::AttributedString(text_);
    if (scale >= 1) return s;
    // Shrinking scales every font of the text, the label's own included.
    gfx::AttributedString out(s.string());
    for (const auto& r : s.ranges()) {
        auto attrs = r.attributes;
        // Ranges without a font take the label's, which options() scales by the same factor.
        if (attrs.font) attrs.font = attrs.font->withSize(attrs.font->pointSize() * scale);
        out.addAttributes(attrs, r.start, r.length);
    }
    return out;
}

gfx::TextLayoutOptions Label::options(double scale) const {
    gfx::TextLayoutOptions o;
    o.font = scale >= 1 ? font_ : font_.withSize(font_.pointSize() * scale);
    o.color = textColor_;
    if (highlighted_ && highlightedColor_) o.color = *highlightedColor_;
    // Applied after the highlight choice, so a disabled label fades whichever colour was picked:
    // alpha 1 becomes 0.44.
    if (!enabled_) o.color = o.color.withAlpha(o.color.a * 0.44);
    o.alignment = alignment_;
    o.lineBreakMode = breakMode_;
    o.numberOfLines = lines_;
    o.useParagraphStyle = attributed_.has_value();
    return o;
}

double Label::fontScaleForBounds() const {
    if (!adjusts_ || text().empty()) return 1;
    Rect b = bounds();
    auto fits = [&](double scale) {
        gfx::TextLayoutOptions o = options(scale);
        if (lines_ == 1) {
            // Laid out in the label's width, as drawn: a line a hair too wide loses its end.
            auto m = gfx::measureText(content(scale), b.width(), o);
            return !m.truncated && m.size.width <= b.width() + 1e-6;
        }
        auto m = gfx::measureText(content(scale), b.width(), o);
        if (m.truncated || m.size.height > b.height() + 1e-6) return false;
        // Word wrapping breaks a word that is wider than the label inside the word; shrinking
        // is what keeps it whole.
        if (breakMode_ != LineBreakMode::WordWrap) return true;
        gfx::TextLayoutOptions single = o;
        single.numberOfLines = 1;
        // Width 0 measures without a limit, giving the natural width of the word on one line.
        for (const auto& word : unbreakableWords(text()))
            if (gfx::measureText(word, 0, single).size.width > b.width() + 1e-6) return false;
        return true;
    };
    if (fits(1)) return 1;
    // Without a minimum set, 0.01 still gives the search an end.
    double minimum = minScale_ > 0 ? minScale_ : 0.01;
    if (lines_ == 1) {
        // Width is proportional to the font size.
        double natural = gfx::measureText(content(1), 0, options(1)).size.width;
        if (natural <= 0) return 1;
        // Only nearly: the laid-out width is rounded, and a text a hair too wide loses its end.
        double scale = std::max(minimum, b.width() / natural);
        while (scale > minimum && !fits(scale)) scale = std::max(minimum, scale * 0.995);
        return scale;
    }
    // Wrapping changes with the font size, so no ratio gives the answer; the search steps down by
    // 5%: 1, 0.95, 0.9025.
    double scale = 1;
    while (scale > minimum && !fits(scale)) scale = std::max(minimum, scale * 0.95);
    return scale;
}

Size Label::sizeThatFits(Size size) const {
    if (text().empty()) return {0, 0};
    double width = 0;
    // A single line ignores the offered width and reports its natural one, which may be larger;
    // several lines wrap at the offered width, or at the preferred one if none is offered.
    if (lines_ != 1) width = size.width > 0 ? size.width : preferredMax_;
    auto m = gfx::measureText(content(1), width, options(1));
    return {ceilPoint(m.size.width), ceilPoint(m.size.height)};
}

Size Label::intrinsicContentSize() const {
    if (text().empty()) return {0, 0};
    double width = lines_ != 1 ? (preferredMax_ > 0 ? preferredMax_ : 0) : 0;
    auto m = gfx::measureText(content(1), width, options(1));
    return {ceilPoint(m.size.width), ceilPoint(m.size.height)};
}

Rect Label::textRectForBounds(const Rect& b) const {
    double scale = fontScaleForBounds();
    auto o = options(scale);
    auto m = gfx::measureText(content(scale), b.width(), o);
    double h = std::min(m.size.height, b.height());
    if (m.size.height > b.height()) {
        // Only the lines that fit are drawn.
        gfx::TextLayoutOptions limited = o;
        double line = m.lineCount > 0 ? m.size.height / m.lineCount : m.size.height;
        // Five lines of 20 in a height of 50 give floor(2.5) = 2 lines, so h becomes 40 and the
        // text starts 5 below the top. At least one line is kept however low the box is.
        limited.numberOfLines = std::max(1, static_cast<int>(std::floor(b.height() / line + 1e-6)));
        if (lines_ > 0) limited.numberOfLines = std::min(limited.numberOfLines, lines_);
        h = gfx::measureText(content(scale), b.width(), limited).size.height;
    }
    // Text taller than the box starts at its top edge and does not move above it.
    return {b.x(), b.y() + std::max(0.0, (b.height() - h) / 2), b.width(), h};
}

void Label::draw(gfx::Context& ctx) {
    if (text().empty()) return;
    double scale = fontScaleForBounds();
    Rect r = textRectForBounds(bounds());
    gfx::drawText(ctx, content(scale), r, options(scale));
}

}  // namespace ui
