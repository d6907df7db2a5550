#pragma once
// A one-shot touch recogniser: a touch going down or up recognises it, any move fails it.
#include "ui/GestureRecognizer.h"

class TouchGestureRecognizer : public ui::GestureRecognizer {
  public:
    explicit TouchGestureRecognizer(Action action = {});
    void touchesBegan(const ui::Touches& touches, const ui::Event& event) override;
    void touchesMoved(const ui::Touches& touches, const ui::Event& event) override;
    void touchesEnded(const ui::Touches& touches, const ui::Event& event) override;
};
