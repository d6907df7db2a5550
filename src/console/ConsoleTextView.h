#pragma once
// The console's information view: read-only styled text drawn from the top (the newest line is
// the first), clipped to its bounds. Text that does not fit is simply not drawn.
#include <string>

#include "gfx/Text.h"
#include "ui/View.h"

class ConsoleTextView : public ui::View {
  public:
    ConsoleTextView();

    const gfx::AttributedString& attributedText() const { return text_; }
    void setAttributedText(gfx::AttributedString text);
    const std::string& text() const { return text_.string(); }
    void setText(const std::string& text);

    bool isEditable() const { return false; }
    // The colour of the scroll indicators (there is nothing to scroll: kept for the look).
    ui::Color indicatorColor() const { return indicatorColor_; }
    void setIndicatorColor(ui::Color color) { indicatorColor_ = color; }

    void draw(gfx::Context& context) override;
    std::string displayedText() const override { return text_.string(); }

  private:
    gfx::AttributedString text_;
    ui::Color indicatorColor_ = ui::Color::white();
};
