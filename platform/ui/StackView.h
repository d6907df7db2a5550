#pragma once
// Lays out its arranged subviews in a row or a column, by their natural sizes, with spacing,
// distribution and cross-axis alignment. Hidden arranged views take no room.
#include <vector>

#include "ui/View.h"

namespace ui {

class StackView : public View {
  public:
    enum class Axis { Horizontal, Vertical };
    enum class Distribution { Fill, FillEqually, FillProportionally, EqualSpacing, EqualCentering };
    enum class Alignment { Fill, Leading, Center, Trailing };

    StackView() = default;
    explicit StackView(std::vector<std::shared_ptr<View>> arranged);

    const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
    void addArrangedSubview(std::shared_ptr<View> view);
    void insertArrangedSubview(std::shared_ptr<View> view, size_t index);
    // Stops arranging it; it stays a subview (as the platform does).
    void removeArrangedSubview(const View* view);

    Axis axis() const { return axis_; }
    void setAxis(Axis a);
    Distribution distribution() const { return distribution_; }
    void setDistribution(Distribution d);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a);
    double spacing() const { return spacing_; }
    void setSpacing(double s);
    bool isLayoutMarginsRelativeArrangement() const { return marginsRelative_; }
    void setLayoutMarginsRelativeArrangement(bool m);

    void layoutSubviews() override;
    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override {
        (void)size;
        return intrinsicContentSize();
    }

  protected:
    void willRemoveSubview(View* subview) override;

  private:
    Size naturalSize(const View& v) const;
    std::vector<std::shared_ptr<View>> visible() const;

    std::vector<std::shared_ptr<View>> arranged_;
    Axis axis_ = Axis::Horizontal;
    Distribution distribution_ = Distribution::Fill;
    Alignment alignment_ = Alignment::Fill;
    double spacing_ = 0;
    bool marginsRelative_ = false;
};

}  // namespace ui
