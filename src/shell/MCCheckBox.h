#pragma once
// A check box: an image that flips between unchecked and checked on each tap, with a text beside
// it.
#include "shell/MCSelectableButton.h"

class MCCheckBox : public MCSelectableButton {
  public:
    // `imageSize` is cut to the frame's smaller side (and to 0 at least); `alignment` places the
    // image at the top (0), centre (1) or bottom (2) of the left edge.
    static std::shared_ptr<MCCheckBox> checkBoxWithFrame_imageSize_imageAlignment(
        const gfx::Rect& frame, double imageSize, uint64_t alignment);
    MCCheckBox(const gfx::Rect& frame, double imageSize, uint64_t alignment);

    void setTextColor(const gfx::Color& color);
    // Flips the checked state (the button's own touch-up-inside action).
    void buttonPressed() override;
};
