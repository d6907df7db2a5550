/*
 * Places a list of views one after another along a main axis and sizes them across it. Insertion,
 * removal and the setters change the list or a setting and then request layout; frames are set in
 * layoutSubviews. That pass takes the visible views, gives each a size and a following gap
 * according to the distribution, then walks along the axis placing them. The intrinsic size is
 * built from the same natural sizes, spacing and margins.
 */
#include "ui/StackView.h"

#include <algorithm>
#include <numeric>

namespace ui {

StackView::StackView(std::vector<std::shared_ptr<View>> arranged) {
    for (auto& v : arranged) addArrangedSubview(std::move(v));
}

void StackView::addArrangedSubview(std::shared_ptr<View> view) {
    insertArrangedSubview(std::move(view), arranged_.size());
}

void StackView::insertArrangedSubview(std::shared_ptr<View> view, size_t index) {
    if (!view) return;
    // Erasing first makes a second insertion a move, not a duplicate. The index is clamped
    // afterwards, so it counts positions in the list without the view: inserting A at 2 into A, B,
    // C gives B, C, A.
    std::erase(arranged_, view);
    index = std::min(index, arranged_.size());
    arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(index), view);
    if (view->superview() != this) addSubview(view);
    setNeedsLayout();
}

void StackView::removeArrangedSubview(const View* view) {
    std::erase_if(arranged_, [&](const auto& v) { return v.get() == view; });
    setNeedsLayout();
}

// Keeps the arranged list from holding a view that is leaving the subviews, whichever way it is
// removed.
void StackView::willRemoveSubview(View* subview) {
    std::erase_if(arranged_, [&](const auto& v) { return v.get() == subview; });
    setNeedsLayout();
}

void StackView::setAxis(Axis a) {
    axis_ = a;
    setNeedsLayout();
}
void StackView::setDistribution(Distribution d) {
    distribution_ = d;
    setNeedsLayout();
}
void StackView::setAlignment(Alignment a) {
    alignment_ = a;
    setNeedsLayout();
}
void StackView::setSpacing(double s) {
    spacing_ = s;
    setNeedsLayout();
}
void StackView::setLayoutMarginsRelativeArrangement(bool m) {
    marginsRelative_ = m;
    setNeedsLayout();
}

// A negative intrinsic dimension means the view has none, so its current size stands in. Width and
// height are decided separately.
Size StackView::naturalSize(const View& v) const {
    Size intrinsic = v.intrinsicContentSize();
    Size current = v.bounds().size;
    return {intrinsic.width >= 0 ? intrinsic.width : current.width,
            intrinsic.height >= 0 ? intrinsic.height : current.height};
}

std::vector<std::shared_ptr<View>> StackView::visible() const {
    std::vector<std::shared_ptr<View>> out;
    for (const auto& v : arranged_)
        if (!v->isHidden()) out.push_back(v);
    return out;
}

Size StackView::intrinsicContentSize() const {
    auto views = visible();
    double along = 0, across = 0;
    bool horizontal = axis_ == Axis::Horizontal;
    for (const auto& v : views) {
        Size s = naturalSize(*v);
        along += horizontal ? s.width : s.height;
        across = std::max(across, horizontal ? s.height : s.width);
    }
    // The check for an empty list matters because size() - 1 is unsigned and would wrap to a huge
    // count.
    if (!views.empty()) along += spacing_ * double(views.size() - 1);
    EdgeInsets m = marginsRelative_ ? layoutMargins() : EdgeInsets{};
    return horizontal ? Size{along + m.left + m.right, across + m.top + m.bottom}
                      : Size{across + m.left + m.right, along + m.top + m.bottom};
}

void StackView::layoutSubviews() {
    auto views = visible();
    if (views.empty()) return;
    Rect area = marginsRelative_ ? bounds().inset(layoutMargins()) : bounds();
    bool horizontal = axis_ == Axis::Horizontal;
    double length = horizontal ? area.width() : area.height();
    double thickness = horizontal ? area.height() : area.width();
    size_t n = views.size();
    std::vector<double> sizes(n), across(n);
    for (size_t i = 0; i < n; ++i) {
        Size s = naturalSize(*views[i]);
        sizes[i] = horizontal ? s.width : s.height;
        across[i] = horizontal ? s.height : s.width;
    }
    double gaps = spacing_ * double(n - 1);
    double natural = std::accumulate(sizes.begin(), sizes.end(), 0.0);
    std::vector<double> spacingAfter(n, spacing_);
    switch (distribution_) {
        case Distribution::FillEqually:
            // With a length of 320, spacing 10 and three views, each gets (320 - 20) / 3 = 100.
            std::fill(sizes.begin(), sizes.end(), std::max(0.0, (length - gaps) / double(n)));
            break;
        case Distribution::FillProportionally:
            // Natural sizes 50 and 100 in a length of 310 with spacing 10 become 100 and 200. If
            // all are zero there is no proportion to keep, and the division is skipped.
            if (natural > 0)
                for (auto& s : sizes) s = s / natural * std::max(0.0, length - gaps);
            break;
        case Distribution::Fill: {
            double extra = length - gaps - natural;
            if (extra >= 0) {
                // The first view without a natural size stretches; else the last one.
                size_t stretch = n - 1;
                for (size_t i = 0; i < n; ++i) {
                    Size in = views[i]->intrinsicContentSize();
                    if ((horizontal ? in.width : in.height) < 0) {
                        stretch = i;
                        break;
                    }
                }
                sizes[stretch] += extra;
            } else {
                // Too little room: the last views give way first.
                double over = -extra;
                // Sizes 100, 80 and 60 that are 90 too long become 100, 50 and 0: the last gives
                // up all its 60 and the one before it the other 30.
                for (size_t i = n; i-- > 0 && over > 0;) {
                    double take = std::min(sizes[i], over);
                    sizes[i] -= take;
                    over -= take;
                }
            }
            break;
        }
        case Distribution::EqualSpacing:
            // The set spacing is a minimum here, so views that are too long run past the end of
            // the area instead of shrinking. A single view has no gap, and n - 1 would be zero.
            if (n > 1)
                std::fill(spacingAfter.begin(), spacingAfter.end(),
                          std::max(spacing_, (length - natural) / double(n - 1)));
            break;
        case Distribution::EqualCentering:
            if (n > 1) {
                // The pitch is the distance between neighbouring centres. For sizes 40, 60 and 80
                // in a length of 300 it is (300 - 20 - 40) / 2 = 120, which leaves gaps of 70 and
                // 50 and fills the length exactly.
                double pitch =
                    std::max(0.0, (length - sizes.front() / 2 - sizes.back() / 2) / double(n - 1));
                for (size_t i = 0; i + 1 < n; ++i)
                    spacingAfter[i] = std::max(spacing_, pitch - sizes[i] / 2 - sizes[i + 1] / 2);
            }
            break;
    }
    double pos = horizontal ? area.minX() : area.minY();
    for (size_t i = 0; i < n; ++i) {
        double size = sizes[i];
        // Unless the alignment is Fill, a view keeps its natural cross size but is never larger
        // than the area.
        double cross = alignment_ == Alignment::Fill ? thickness : std::min(across[i], thickness);
        double start = horizontal ? area.minY() : area.minX();
        double offset = alignment_ == Alignment::Center     ? (thickness - cross) / 2
                        : alignment_ == Alignment::Trailing ? thickness - cross
                                                            : 0;
        Rect f = horizontal ? Rect{pos, start + offset, size, cross}
                            : Rect{start + offset, pos, cross, size};
        views[i]->setFrame(f);
        pos += size + spacingAfter[i];
    }
}

}  // namespace ui
