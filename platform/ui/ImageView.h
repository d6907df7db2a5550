#pragma once
// Shows an image placed by the content mode; template images take the tint colour. It can also
// play a sequence of images, driven by the run loop's clock.
#include <vector>

#include "ui/View.h"

namespace ui {

class ImageView : public View {
  public:
    ImageView();
    explicit ImageView(Image image);
    explicit ImageView(const Rect& frame);

    const Image& image() const { return image_; }
    void setImage(Image image);
    const Image& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(Image image) { highlightedImage_ = std::move(image); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; }

    const std::vector<Image>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<Image> images) { animationImages_ = std::move(images); }
    // Seconds for one pass through the images (0: 1/30 s per image).
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double d) { animationDuration_ = d; }
    int animationRepeatCount() const { return repeatCount_; }  // 0: forever
    void setAnimationRepeatCount(int n) { repeatCount_ = std::max(0, n); }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;

    // The image drawn now (an animation frame while animating).
    Image currentImage() const;

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void draw(gfx::Context& context) override;

  private:
    Image image_, highlightedImage_;
    bool highlighted_ = false;
    std::vector<Image> animationImages_;
    double animationDuration_ = 0;
    int repeatCount_ = 0;
    bool animating_ = false;
    double animationStart_ = 0;
};

}  // namespace ui
