#pragma once
// Styled text: attributed strings, measuring with width and line limits, and drawing into a
// Context. Ranges are byte offsets into the UTF-8 text.
#include <optional>
#include <string>
#include <vector>

#include "gfx/Color.h"
#include "gfx/Font.h"
#include "gfx/Geometry.h"

namespace gfx {

class Context;

enum class TextAlignment { Left, Center, Right, Justified, Natural };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };
enum class UnderlineStyle { None, Single, Double, Thick };

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    double lineSpacing = 0;  // extra points between lines
    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// Unset members fall back to what lies beneath (earlier ranges, then the drawing defaults).
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> backgroundColor;
    std::optional<UnderlineStyle> underline;
    std::optional<UnderlineStyle> strikethrough;
    std::optional<double> kern;            // extra points after each character
    std::optional<double> baselineOffset;  // points upward
    std::optional<ParagraphStyle> paragraphStyle;

    // `over` wins where it is set.
    static TextAttributes merged(const TextAttributes& under, const TextAttributes& over);
    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

class AttributedString {
  public:
    struct Range {
        size_t start = 0, length = 0;
        TextAttributes attributes;
        friend bool operator==(const Range&, const Range&) = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, TextAttributes attributes = {});
    friend bool operator==(const AttributedString&, const AttributedString&) = default;

    const std::string& string() const { return text_; }
    size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }

    // Adds attributes over [start, start + length), clamped to the text.
    void addAttributes(const TextAttributes& attributes, size_t start, size_t length);
    void addAttributes(const TextAttributes& attributes) { addAttributes(attributes, 0, length()); }
    void append(const AttributedString& other);
    void append(const std::string& text, const TextAttributes& attributes = {});
    // What applies at a byte (all ranges covering it, later ones winning).
    TextAttributes attributesAt(size_t index) const;
    const std::vector<Range>& ranges() const { return ranges_; }
    // The first occurrence of `needle` at or after `from`, as a byte offset.
    std::optional<size_t> find(const std::string& needle, size_t from = 0) const;

  private:
    std::string text_;
    std::vector<Range> ranges_;
};

struct TextLayoutOptions {
    Font font;                     // where the text sets none
    Color color = Color::black();  // where the text sets none
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    int numberOfLines = 1;  // 0: no limit
    // When set, the text's own paragraph style (first character) wins over alignment and breaking.
    bool useParagraphStyle = true;
};

struct TextMetrics {
    Size size;                 // of the lines shown, in points
    int lineCount = 0;         // lines shown
    int totalLineCount = 0;    // lines the text would need without a limit
    bool truncated = false;    // lines or characters were left out
    bool brokeWord = false;    // a line begins inside a word, where the language allows no break
    double firstBaseline = 0;  // from the top
};

// Lays out for `maxWidth` (0 or less: no width limit).
TextMetrics measureText(const AttributedString& text, double maxWidth,
                        const TextLayoutOptions& options);
TextMetrics measureText(const std::string& text, double maxWidth, const TextLayoutOptions& options);

// Draws from the top of `rect`, laid out for its width; lines that do not fit its height are
// left out (truncating modes end the last shown line with an ellipsis).
void drawText(Context& context, const AttributedString& text, const Rect& rect,
              const TextLayoutOptions& options);
void drawText(Context& context, const std::string& text, const Rect& rect,
              const TextLayoutOptions& options);

}  // namespace gfx
