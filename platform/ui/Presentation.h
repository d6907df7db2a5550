#pragma once
// The view that holds a presented controller's view over the window: it places the view for the
// presentation style (full screen, sheet, form, popover), dims what lies under a sheet and moves
// the view in and out for the transition style.
#include <memory>

#include "ui/ViewController.h"

namespace ui {

class PresentationContainerView : public View {
  public:
    PresentationContainerView(const Rect& frame, ModalPresentationStyle style);

    ModalPresentationStyle style() const { return style_; }
    // Puts the controller's view in, placed for the style.
    void install(ViewController& controller, Window* window);
    // Where the transition starts (and a dismissal ends), and where it settles.
    void prepareEntrance(ModalTransitionStyle transition);
    void settle();
    const std::shared_ptr<View>& content() const { return content_; }

    void layoutSubviews() override;
    // A touch outside a popover dismisses it; the dimmed area of a sheet takes touches.
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches&, const Event&) override {}
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches&, const Event&) override {}

  private:
    Rect contentFrame() const;

    ModalPresentationStyle style_;
    std::shared_ptr<View> dim_;
    std::shared_ptr<View> content_;
    std::weak_ptr<ViewController> controller_;
    Size preferred_;
    Rect anchor_;  // popovers: the source rectangle in window coordinates
    bool hasAnchor_ = false;
    bool touchStartedOutside_ = false;
    bool offstage_ = false;  // placed where a transition starts or ends
};

}  // namespace ui
