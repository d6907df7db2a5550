/*
 * A two-state button: the constructor gives the base class the names of the unchecked and checked
 * images, and each press inverts the selected state that the base class reports.
 */
#include "shell/MCCheckBox.h"

#include "ui/Label.h"

std::shared_ptr<MCCheckBox> MCCheckBox::checkBoxWithFrame_imageSize_imageAlignment(
    const gfx::Rect& frame, double imageSize, uint64_t alignment) {
    return std::make_shared<MCCheckBox>(frame, imageSize, alignment);
}

MCCheckBox::MCCheckBox(const gfx::Rect& frame, double imageSize, uint64_t alignment)
    : MCSelectableButton(frame, imageSize, alignment, "MCCheckBoxUnchecked", "MCCheckBoxChecked") {}

void MCCheckBox::setTextColor(const gfx::Color& color) {
    ensureTextLabel().setTextColor(color);
}

void MCCheckBox::buttonPressed() {
    setSelected(!isSelected());
}
