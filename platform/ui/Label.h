#pragma once
// A read-only text: plain or attributed, one or several lines, wrapped or truncated, optionally
// shrinking its font to fit. The text is centred vertically in the bounds.
#include <optional>
#include <string>

#include "ui/View.h"

namespace ui {

class Label : public View {
  public:
    Label();
    explicit Label(const Rect& frame);

    // The plain text; setting it drops any attributed text.
    std::string text() const;
    void setText(std::string text);
    // Attributed text: ranges without a font or colour use the label's.
    const std::optional<gfx::AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<gfx::AttributedString> text);

    Font font() const { return font_; }
    void setFont(const Font& f);
    Color textColor() const { return textColor_; }
    void setTextColor(const Color& c) { textColor_ = c; }
    std::optional<Color> highlightedTextColor() const { return highlightedColor_; }
    void setHighlightedTextColor(std::optional<Color> c) { highlightedColor_ = c; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; }
    int numberOfLines() const { return lines_; }  // 0: no limit
    void setNumberOfLines(int n);
    LineBreakMode lineBreakMode() const { return breakMode_; }
    void setLineBreakMode(LineBreakMode m);
    bool adjustsFontSizeToFitWidth() const { return adjusts_; }
    void setAdjustsFontSizeToFitWidth(bool a) { adjusts_ = a; }
    double minimumScaleFactor() const { return minScale_; }
    void setMinimumScaleFactor(double s) { minScale_ = std::clamp(s, 0.0, 1.0); }
    // Width at which a multi-line label wraps when sizing itself (0: its current width).
    double preferredMaxLayoutWidth() const { return preferredMax_; }
    void setPreferredMaxLayoutWidth(double w) { preferredMax_ = w; }

    // The scale the font is drawn at now (below 1 when shrunk to fit).
    double fontScaleForBounds() const;
    // Where the text is drawn inside `bounds`.
    Rect textRectForBounds(const Rect& bounds) const;

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void draw(gfx::Context& context) override;
    std::string displayedText() const override { return text(); }

  private:
    gfx::AttributedString content(double fontScale) const;
    gfx::TextLayoutOptions options(double fontScale) const;

    std::string text_;
    std::optional<gfx::AttributedString> attributed_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::black();
    std::optional<Color> highlightedColor_;
    bool highlighted_ = false, enabled_ = true;
    TextAlignment alignment_ = TextAlignment::Natural;
    int lines_ = 1;
    LineBreakMode breakMode_ = LineBreakMode::TruncateTail;
    bool adjusts_ = false;
    double minScale_ = 0;
    double preferredMax_ = 0;
};

}  // namespace ui
