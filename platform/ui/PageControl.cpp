/*
 * Draws a centred row of dots, one per page, and turns a touch beside the current dot into a step
 * of one page. The setters keep the current page between 0 and the last page and send no event;
 * only a touch sends ValueChanged. Dot colours are copied from the shared appearance on
 * construction, so later changes to it do not reach existing controls.
 */
#include "ui/PageControl.h"

#include <algorithm>

#include "gfx/Context.h"
#include "os/EnvironmentSlot.h"

namespace ui {

namespace {
constexpr double kDot = 7, kPitch = 16, kBarHeight = 26;
}

PageControl::Appearance& PageControl::appearance() {
    return os::shared<Appearance>();
}

void PageControl::resetAppearance() {
    appearance() = {};
}

PageControl::PageControl() {
    applyAppearance();
}

PageControl::PageControl(const Rect& frame) : Control(frame) {
    applyAppearance();
}

void PageControl::applyAppearance() {
    const Appearance& look = appearance();
    dotColor_ = look.pageIndicatorTintColor;
    currentColor_ = look.currentPageIndicatorTintColor;
    if (look.backgroundColor) setBackgroundColor(look.backgroundColor);
}

void PageControl::setNumberOfPages(int n) {
    pages_ = std::max(0, n);
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
}

void PageControl::setCurrentPage(int p) {
    current_ = std::clamp(p, 0, std::max(0, pages_ - 1));
}

Size PageControl::sizeForNumberOfPages(int pages) {
    if (pages <= 0) return {0, kBarHeight};
    // Three pages give 16 * 2 + 7 + 20 = 59, with 10 spare at each end.
    return {kPitch * (pages - 1) + kDot + 2 * 10, kBarHeight};
}

Size PageControl::sizeThatFits(Size) const {
    return sizeForNumberOfPages(pages_);
}

Point PageControl::dotCenter(int page) const {
    Rect b = bounds();
    double width = kPitch * std::max(0, pages_ - 1);
    // Three pages in a width of 100 have centres at 34, 50 and 66.
    return {b.midX() - width / 2 + kPitch * page, b.midY()};
}

void PageControl::draw(gfx::Context& ctx) {
    if (pages_ <= 0 || (hidesForSingle_ && pages_ == 1)) return;
    Color dot = dotColor_.value_or(Color::white(1, 0.35));
    Color cur = currentColor_.value_or(Color::white());
    for (int i = 0; i < pages_; ++i) {
        Point c = dotCenter(i);
        ctx.setFillColor(i == current_ ? cur : dot);
        ctx.fillEllipse({c.x - kDot / 2, c.y - kDot / 2, kDot, kDot});
    }
}

void PageControl::endTracking(const Touch& touch, const Event&) {
    if (!isTouchInside() || pages_ <= 1) return;
    Point p = touch.location(this);
    int target = p.x < dotCenter(current_).x ? current_ - 1 : current_ + 1;
    // At either end the step is cut back to the current page, and no event is sent.
    target = std::clamp(target, 0, pages_ - 1);
    if (target == current_) return;
    current_ = target;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

}  // namespace ui
