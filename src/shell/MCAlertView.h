#pragma once
// A small modal card with a message, a filled main button, a tappable secondary text and a close
// cross, each running a block given by the caller. Callers build it, show it at once and keep no
// reference: while it is on screen its covering view holds it.
#include <functional>
#include <memory>
#include <string>

#include "ui/GestureRecognizer.h"
#include "ui/View.h"

namespace ui {
class Button;
class Label;
class TapGestureRecognizer;
}  // namespace ui

class MCAlertView : public ui::View, public ui::GestureRecognizerDelegate {
  public:
    using Action = std::function<void()>;

    // A new card, not yet on screen. Either action may be empty.
    static std::shared_ptr<MCAlertView>
    alertViewWithMessage_mainButton_action_secondaryButton_action(
        const std::string& message, const std::string& mainButtonTitle, Action mainAction,
        const std::string& secondaryText, Action secondaryAction);
    MCAlertView();

    // Puts the card, fading in, over a transparent cover of the whole screen in the app's window.
    void show();
    // Fades the card out, then takes it away with its cover.
    void close();

    void mainButtonPressed();
    void secondaryButtonPressed();
    void closeButtonPressed();

    const Action& mainButtonAction() const { return mainButtonAction_; }
    void setMainButtonAction(Action action) { mainButtonAction_ = std::move(action); }
    const Action& secondaryButtonAction() const { return secondaryButtonAction_; }
    void setSecondaryButtonAction(Action action) { secondaryButtonAction_ = std::move(action); }

    // The cover's tap leaves the card's buttons and secondary text to their own handling.
    bool gestureRecognizer_shouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                              const ui::Touch& touch) override;

  private:
    void build(const std::string& message, const std::string& mainButtonTitle,
               const std::string& secondaryText);

    Action mainButtonAction_;
    Action secondaryButtonAction_;
    // The cover's recogniser, told apart from the secondary text's (both ask the card).
    std::weak_ptr<ui::GestureRecognizer> coverTap_;
    std::weak_ptr<ui::View> secondaryLabel_;
};
