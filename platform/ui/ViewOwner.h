#pragma once
// What a view controller offers the view tree: its view, and the calls it needs when that view
// enters or leaves a window (appearance) or lays out. The view controller (defined elsewhere)
// derives from ViewOwner; a view holds its owner weakly and makes it its next responder.
#include <memory>

#include "ui/Responder.h"

namespace ui {

class View;
class Window;

class ViewOwner : public Responder {
  public:
    // The owned view, loaded when needed.
    virtual std::shared_ptr<View> ownedView() = 0;
    // Around the view entering (`window` set) or leaving (`window` null) a window.
    virtual void ownedViewWillMoveToWindow(Window* window) { (void)window; }
    virtual void ownedViewDidMoveToWindow(Window* window) { (void)window; }
    virtual void ownedViewWillLayoutSubviews() {}
    virtual void ownedViewDidLayoutSubviews() {}
};

}  // namespace ui
