/*
 * Lays out an image square and a wrapped text label inside a button, and routes its
 * touch-up-inside event to the subclass's buttonPressed. The image is placed purely through edge
 * insets computed from the current frame, so they must be computed again after the frame changes.
 * The label in turn starts where the laid-out image ends, so text is placed after the image.
 * setHeightToFit ties both together by resizing the button and then realigning label and image.
 */
#include "shell/MCSelectableButton.h"

#include <algorithm>

#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

// Height a fresh text label starts from before it is fitted to its text.
constexpr double kInitialLabelHeight = 10;

}  // namespace

MCSelectableButton::MCSelectableButton(const gfx::Rect& buttonFrame, double imageSize,
                                       uint64_t alignment, std::string uncheckedImage,
                                       std::string checkedImage)
    : ui::Button(buttonFrame),
      uncheckedImage_(std::move(uncheckedImage)),
      checkedImage_(std::move(checkedImage)) {
    setTitleColor(gfx::Color::black(), ui::ControlState::Normal);
    loadImages(false);
    // Registered before any caller's action, so that those read the new state.
    addAction([](ui::Control& sender,
                 const ui::Event*) { static_cast<MCSelectableButton&>(sender).buttonPressed(); },
              ui::ControlEvent::TouchUpInside);
    const double w = frame().width(), h = frame().height();
    // For a 200 by 40 frame, an image size of 50 becomes 40 and a negative one becomes 0, so no
    // inset turns negative.
    const double s = std::max(0.0, std::min({imageSize, h, w}));
    // Recorded so that setHeightToFit keeps the alignment the button was made with.
    if (alignment <= ImageBottom) imageVerticalAlignment_ = alignment;
    applyImageInsets(alignment, s);
}

// Original rendering keeps the images' own colours and ignores the tint; template rendering uses
// only their shape and fills it with the tint.
void MCSelectableButton::loadImages(bool asTemplates) {
    const auto mode =
        asTemplates ? gfx::RenderingMode::AlwaysTemplate : gfx::RenderingMode::AlwaysOriginal;
    setImage(gfx::Image::named(uncheckedImage_ + ".png").withRenderingMode(mode),
             ui::ControlState::Normal);
    setImage(gfx::Image::named(checkedImage_ + ".png").withRenderingMode(mode),
             ui::ControlState::Selected);
}

// Insets run top, left, bottom, right. In a 200 by 40 button with s of 20, centring gives 10, 0,
// 10, 180, which leaves a 20 by 20 square at the left edge.
void MCSelectableButton::applyImageInsets(uint64_t alignment, double s) {
    const double w = frame().width(), h = frame().height();
    switch (alignment) {
        case ImageTop:
            setImageEdgeInsets({0, 0, h - s, w - s});
            break;
        case ImageCenter:
            setImageEdgeInsets({(h - s) / 2, 0, (h - s) / 2, w - s});
            break;
        case ImageBottom:
            setImageEdgeInsets({h - s, 0, 0, w - s});
            break;
        default:
            break;  // an unknown alignment leaves the insets as they are
    }
}

// The size is used as given, without the constructor's limit, so callers keep it within the frame.
void MCSelectableButton::setImageAlignment_imageSize(uint64_t alignment, double imageSize) {
    imageVerticalAlignment_ = alignment;
    applyImageInsets(alignment, imageSize);
}

ui::Label& MCSelectableButton::ensureTextLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<ui::Label>();
        textLabel_->setTextAlignment(gfx::TextAlignment::Left);
        addSubview(textLabel_);
    }
    return *textLabel_;
}

double MCSelectableButton::imageViewWidth() {
    // Pending inset or frame changes reach the image view only through layout, so a width read
    // without this could be stale.
    layoutIfNeeded();
    return imageView()->frame().width();
}

void MCSelectableButton::setText_alignment_font(const std::string& text,
                                                gfx::TextAlignment alignment,
                                                const std::optional<gfx::Font>& font) {
    ensureTextLabel().setText(text);
    if (font) textLabel_->setFont(*font);
    textLabel_->setTextAlignment(alignment);
    const double iw = imageViewWidth();
    const double w = frame().width(), h = frame().height();
    // The label gets its final width before fitting, because that width decides where the text
    // wraps; zero lines means no line limit.
    textLabel_->setFrame({iw, 0, w - iw, kInitialLabelHeight});
    textLabel_->setNumberOfLines(0);
    textLabel_->sizeToFit();
    const double lh = textLabel_->frame().height();
    // Fitting may also narrow the label, so the full width is restored for centred or
    // right-aligned text. With a button 40 tall and text 24 tall, y is 8; text 60 tall gives -10
    // and sticks out equally above and below.
    textLabel_->setFrame({iw, (h - lh) / 2, w - iw, lh});
}

void MCSelectableButton::setText_font(const std::string& text,
                                      const std::optional<gfx::Font>& font) {
    const gfx::TextAlignment alignment =
        textLabel_ ? textLabel_->textAlignment() : gfx::TextAlignment::Left;
    setText_alignment_font(text, alignment, font);
}

void MCSelectableButton::setTintColor(const gfx::Color& color) {
    // The qualified name is needed: a plain call would find this method again and recurse.
    ui::View::setTintColor(color);
    loadImages(true);
}

void MCSelectableButton::setHeightToFit() {
    layoutIfNeeded();
    const double imageHeight = imageView()->frame().height();
    const double labelHeight = textLabel_ ? textLabel_->frame().height() : 0;
    const double h = std::max(labelHeight, imageHeight);
    const gfx::Rect f = frame();
    // Both heights are measured before this resize, and the insets are set after it because they
    // depend on the new height. With a label of 48 and a bottom-aligned image of 20, the button
    // becomes 48 tall, the label's centre moves to 24 and the top inset to 28.
    setFrame({f.x(), f.y(), f.width(), h});
    if (textLabel_) textLabel_->setCenter({textLabel_->center().x, h / 2});
    setImageAlignment_imageSize(imageVerticalAlignment_, imageHeight);
}

void MCSelectableButton::addTarget_action_forControlEvents(ui::Control::Action action,
                                                           uint32_t events) {
    addAction(std::move(action), events);
}
