#pragma once
// A row of page dots; a tap left or right of the current dot moves one page and reports
// ValueChanged.
#include <optional>

#include "ui/Control.h"

namespace ui {

class PageControl : public Control {
  public:
    // The look of page controls made from now on (set once at launch); those already made keep
    // theirs. Main thread only.
    struct Appearance {
        std::optional<Color> pageIndicatorTintColor, currentPageIndicatorTintColor;
        std::optional<Color> backgroundColor;
    };
    static Appearance& appearance();
    static void resetAppearance();

    PageControl();
    explicit PageControl(const Rect& frame);

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n);
    int currentPage() const { return current_; }
    void setCurrentPage(int p);
    bool hidesForSinglePage() const { return hidesForSingle_; }
    void setHidesForSinglePage(bool h) { hidesForSingle_ = h; }
    std::optional<Color> pageIndicatorTintColor() const { return dotColor_; }
    void setPageIndicatorTintColor(std::optional<Color> c) { dotColor_ = c; }
    std::optional<Color> currentPageIndicatorTintColor() const { return currentColor_; }
    void setCurrentPageIndicatorTintColor(std::optional<Color> c) { currentColor_ = c; }

    // The size that shows `pages` dots.
    static Size sizeForNumberOfPages(int pages);
    // Centre of dot `page` in bounds coordinates.
    Point dotCenter(int page) const;

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override { return sizeForNumberOfPages(pages_); }
    void draw(gfx::Context& context) override;

  protected:
    void endTracking(const Touch& touch, const Event& event) override;

  private:
    void applyAppearance();

    int pages_ = 0;
    int current_ = 0;
    bool hidesForSingle_ = false;
    std::optional<Color> dotColor_, currentColor_;
};

}  // namespace ui
