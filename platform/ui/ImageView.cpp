/*
 * Shows a still image, an animated image or a timed list of images. One method picks the picture
 * for the present moment from the clock, and sizing and drawing both go through it, so no frame
 * counter is stored.
 */
#include "ui/ImageView.h"

#include <cmath>

#include "gfx/Context.h"
#include "os/Clock.h"

namespace ui {

ImageView::ImageView() {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(Image image) : ImageView() {
    image_ = std::move(image);
    setFrame({{0, 0}, image_.size()});
}

ImageView::ImageView(const Rect& frame) : ImageView() {
    setFrame(frame);
}

void ImageView::setImage(Image image) {
    image_ = std::move(image);
}

void ImageView::startAnimating() {
    if (animationImages_.empty() && !image_.isAnimated()) return;
    animating_ = true;
    animationStart_ = os::Clock::shared().now();
}

void ImageView::stopAnimating() {
    animating_ = false;
}

bool ImageView::isAnimating() const {
    if (!animating_) return false;
    // A repeat count of zero plays without end.
    if (repeatCount_ == 0) return true;
    size_t n = animationImages_.size();
    // Without a set duration the list runs at 30 images a second, so 15 images take half a second.
    double duration = animationDuration_ > 0 ? animationDuration_ : double(n) / 30.0;
    return os::Clock::shared().now() - animationStart_ < duration * repeatCount_;
}

Image ImageView::currentImage() const {
    if (isAnimating() && !animationImages_.empty()) {
        size_t n = animationImages_.size();
        double duration = animationDuration_ > 0 ? animationDuration_ : double(n) / 30.0;
        double t = std::fmod(os::Clock::shared().now() - animationStart_, duration);
        // Four images over 2 s last 0.5 s each, so 1.2 s in shows index 2. The min guards against
        // rounding past the last image.
        size_t i = std::min(n - 1, static_cast<size_t>(t / (duration / double(n))));
        return animationImages_[i];
    }
    const Image& base = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (base.isAnimated()) return base.frameAt(os::Clock::shared().now() - animationStart_);
    return base;
}

Size ImageView::sizeThatFits(Size) const {
    Image img = currentImage();
    return img ? img.size() : Size{0, 0};
}

Size ImageView::intrinsicContentSize() const {
    Image img = currentImage();
    // Negative sizes set a missing image apart from one of zero size.
    return img ? img.size() : Size{-1, -1};
}

void ImageView::draw(gfx::Context& ctx) {
    Image img = currentImage();
    if (!img) return;
    Rect r = contentRect(contentMode(), img.size(), bounds());
    // A template image supplies only the shape; the tint supplies the colour.
    if (img.isTemplate()) {
        ctx.drawImageMask(img, r, tintColor());
    } else {
        ctx.drawImage(img, r);
    }
}

}  // namespace ui
