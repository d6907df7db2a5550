#pragma once
// What the check box and the radio button share: a button with an image in a square at its left
// edge (top, centre or bottom), a multi-line text beside it, and the checked state as the
// button's selected state. The subclasses name their images and decide what a press does.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/Button.h"

namespace ui {
class Label;
}

class MCSelectableButton : public ui::Button {
  public:
    // Image alignments.
    static constexpr uint64_t ImageTop = 0;
    static constexpr uint64_t ImageCenter = 1;
    static constexpr uint64_t ImageBottom = 2;

    // Records the alignment and sets the image's square of `imageSize` from the current frame.
    void setImageAlignment_imageSize(uint64_t alignment, double imageSize);
    // The text beside the image (the label is made on first use); a null font keeps the label's.
    void setText_alignment_font(const std::string& text, gfx::TextAlignment alignment,
                                const std::optional<gfx::Font>& font);
    // The same keeping the label's alignment (left for a new label).
    void setText_font(const std::string& text, const std::optional<gfx::Font>& font);
    // Draws both images as templates in `color` from now on.
    void setTintColor(const gfx::Color& color);
    // Makes the button as tall as its text or its image, whichever is taller.
    void setHeightToFit();
    // Registers a caller's action; the button's own action, registered first, has run by then.
    void addTarget_action_forControlEvents(ui::Control::Action action, uint32_t events);

    const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
    uint64_t imageVerticalAlignment() const { return imageVerticalAlignment_; }

  protected:
    // `imageSize` is cut to the frame's smaller side (and to 0 at least).
    MCSelectableButton(const gfx::Rect& frame, double imageSize, uint64_t alignment,
                       std::string uncheckedImage, std::string checkedImage);
    virtual void buttonPressed() = 0;
    // The text label, made on first use.
    ui::Label& ensureTextLabel();
    // The width of the image's square as laid out now.
    double imageViewWidth();

  private:
    void loadImages(bool asTemplates);
    void applyImageInsets(uint64_t alignment, double size);

    std::shared_ptr<ui::Label> textLabel_;
    uint64_t imageVerticalAlignment_ = ImageTop;
    std::string uncheckedImage_, checkedImage_;
};
