/*
 * Places a presented view for its style and moves it between an offstage and a settled state.
 * install reads the controller's wishes and adds its view, prepareEntrance puts it where a
 * transition starts, and settle brings it to contentFrame. offstage_ tells layoutSubviews to keep
 * its hands off in between.
 */
#include "ui/Presentation.h"

#include <algorithm>

#include "ui/Screen.h"

namespace ui {

PresentationContainerView::PresentationContainerView(const Rect& frame,
                                                     ModalPresentationStyle style)
    : View(frame), style_(style) {
    setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    // The dim view is added at construction, so it lies beneath the content that install adds
    // later.
    if (style == ModalPresentationStyle::PageSheet || style == ModalPresentationStyle::FormSheet) {
        dim_ = std::make_shared<View>(bounds());
        dim_->setBackgroundColor(Color(0, 0, 0, 0.4));
        dim_->setUserInteractionEnabled(false);
        dim_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        addSubview(dim_);
    }
}

// Preferred size and popover anchor are read once here; later changes to them don't move the
// content. The anchor is in window coordinates but is compared with bounds(), so the container
// must share the window's origin.
void PresentationContainerView::install(ViewController& controller, Window* window) {
    controller_ = controller.weak_from_this();
    preferred_ = controller.preferredContentSize();
    if (auto* popover = controller.popoverPresentationController()) {
        if (auto source = popover->sourceView.lock()) {
            Rect r = popover->hasSourceRect ? popover->sourceRect : source->bounds();
            anchor_ = source->convertRect(r, window);
            hasAnchor_ = true;
        }
    }
    content_ = controller.view();
    if (style_ == ModalPresentationStyle::Popover || style_ == ModalPresentationStyle::PageSheet ||
        style_ == ModalPresentationStyle::FormSheet) {
        content_->setClipsToBounds(true);
        content_->layer().setCornerRadius(style_ == ModalPresentationStyle::Popover ? 13 : 10);
    }
    content_->setFrame(contentFrame());
    addSubview(content_);
}

Rect PresentationContainerView::contentFrame() const {
    Rect b = bounds();
    switch (style_) {
        case ModalPresentationStyle::FullScreen:
        case ModalPresentationStyle::OverFullScreen:
        case ModalPresentationStyle::Automatic:
            return b;
        case ModalPresentationStyle::PageSheet: {
            // With a 47 point status bar the sheet starts at 57, leaving 787 points of an 844
            // point container.
            double top = Screen::main().statusBarHeight() + 10;
            return {b.x(), b.y() + top, b.width(), std::max(0.0, b.height() - top)};
        }
        case ModalPresentationStyle::FormSheet: {
            // In a 390 x 844 container with no preferred size this gives 350 x 620 at (20, 112). A
            // preferred size skips the margins but is still cut to the bounds.
            double w = preferred_.width > 0 ? preferred_.width : std::min(540.0, b.width() - 40);
            double h =
                preferred_.height > 0 ? preferred_.height : std::min(620.0, b.height() - 100);
            w = std::min(w, b.width());
            h = std::min(h, b.height());
            return {b.midX() - w / 2, b.midY() - h / 2, w, h};
        }
        case ModalPresentationStyle::Popover: {
            // Taking 20 off the width and 40 off the height keeps the lower limit of both clamps
            // below at or under the upper one, as std::clamp requires.
            double w = std::min(preferred_.width > 0 ? preferred_.width : 320.0, b.width() - 20);
            double h = std::min(preferred_.height > 0 ? preferred_.height : 480.0, b.height() - 40);
            if (!hasAnchor_) return {b.midX() - w / 2, b.midY() - h / 2, w, h};
            double x = std::clamp(anchor_.midX() - w / 2, b.minX() + 10, b.maxX() - 10 - w);
            // Below the anchor when it fits, else above it, else wherever it fits best.
            double y = anchor_.maxY() + 8;
            // For a 480 high popover in 844 points: an anchor from 600 to 640 puts it above, at
            // 112. An anchor from 400 to 440 has room on neither side, so it is clamped to 354 and
            // overlaps the anchor.
            if (y + h > b.maxY() - 10) y = anchor_.minY() - 8 - h;
            if (y < b.minY() + 10)
                y = std::clamp(anchor_.maxY() + 8, b.minY() + 10, b.maxY() - 10 - h);
            return {x, y, w, h};
        }
    }
    return b;
}

void PresentationContainerView::layoutSubviews() {
    if (dim_) dim_->setFrame(bounds());
    // Offstage content is left where the transition put it, and content that has moved to another
    // superview is not touched.
    if (content_ && content_->superview() == this && !offstage_) content_->setFrame(contentFrame());
}

void PresentationContainerView::prepareEntrance(ModalTransitionStyle transition) {
    if (!content_) return;
    offstage_ = true;
    if (dim_) dim_->setAlpha(0);
    // Popovers fade whatever transition was asked for.
    if (style_ == ModalPresentationStyle::Popover) {
        content_->setAlpha(0);
        return;
    }
    switch (transition) {
        case ModalTransitionStyle::CoverVertical: {
            Rect f = contentFrame();
            // Moves the top edge to the container's bottom: a sheet at 57 in 844 points shifts by
            // 787.
            content_->setFrame(f.offsetBy(0, bounds().height() - f.minY()));
            break;
        }
        case ModalTransitionStyle::CrossDissolve:
            content_->setAlpha(0);
            break;
        case ModalTransitionStyle::FlipHorizontal:
            // A scale of exactly 0 would make the transform impossible to invert.
            content_->setTransform(AffineTransform::scale(0.001, 1));
            break;
    }
}

// Resets alpha, transform and frame together, so it need not know which transition prepared the
// view.
void PresentationContainerView::settle() {
    if (!content_) return;
    offstage_ = false;
    if (dim_) dim_->setAlpha(1);
    content_->setAlpha(1);
    content_->setTransform(AffineTransform::identity());
    content_->setFrame(contentFrame());
}

void PresentationContainerView::touchesBegan(const Touches& touches, const Event&) {
    // For other styles the flag stays false, so their touches end here without effect.
    touchStartedOutside_ = style_ == ModalPresentationStyle::Popover && !touches.empty();
}

void PresentationContainerView::touchesEnded(const Touches& touches, const Event&) {
    if (!touchStartedOutside_ || touches.empty()) return;
    touchStartedOutside_ = false;
    // A tap while the controller is still coming in or already leaving is ignored, so it can't
    // start a second dismissal.
    if (auto c = controller_.lock(); c && !c->isBeingPresented() && !c->isBeingDismissed())
        c->dismissViewControllerAnimated(true);
}

}  // namespace ui
