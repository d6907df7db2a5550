#pragma once
// The spinning activity indicator. Its spin follows the run loop's clock; nothing is scheduled,
// so an indicator left spinning never keeps the loop busy.
#include "ui/View.h"

namespace ui {

class ActivityIndicatorView : public View {
  public:
    enum class Style { Medium, Large, White, WhiteLarge, Gray };

    explicit ActivityIndicatorView(Style style = Style::Medium);

    Style style() const { return style_; }
    void setStyle(Style s);
    Color color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool h);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override { return sizeThatFits({}); }
    void draw(gfx::Context& context) override;

  private:
    Style style_;
    Color color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
    double start_ = 0;
};

}  // namespace ui
