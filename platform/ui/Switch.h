#pragma once
// An on/off switch: a tap flips it and reports ValueChanged.
#include "ui/Control.h"

namespace ui {

class Switch : public Control {
  public:
    Switch();
    explicit Switch(const Rect& frame);

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    std::optional<Color> onTintColor() const { return onTint_; }
    void setOnTintColor(std::optional<Color> c) { onTint_ = c; }
    std::optional<Color> thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(std::optional<Color> c) { thumbTint_ = c; }

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override { return sizeThatFits({}); }
    void draw(gfx::Context& context) override;

  protected:
    void endTracking(const Touch& touch, const Event& event) override;

  private:
    bool on_ = false;
    double flipTime_ = -1;  // when the last animated flip began
    std::optional<Color> onTint_, thumbTint_;
};

}  // namespace ui
