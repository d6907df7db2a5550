#pragma once
// A radio button: a tap checks it and unchecks the buttons related to it, so a group of related
// buttons allows one choice. Relations are held weakly: a group does not keep its members alive.
#include <map>
#include <mutex>
#include <vector>

#include "shell/MCSelectableButton.h"

class MCRadioButton : public MCSelectableButton {
  public:
    using Buttons = std::vector<std::shared_ptr<MCRadioButton>>;

    static std::shared_ptr<MCRadioButton> radioButtonWithFrame_imageSize_imageAlignment(
        const gfx::Rect& frame, double imageSize, uint64_t alignment);
    MCRadioButton(const gfx::Rect& frame, double imageSize, uint64_t alignment);

    // Relates every given button, and every button already related to one of them, to all the
    // others: groups that share a member merge.
    static void addRelationshipBetweenButtons(const Buttons& buttons);
    // The buttons related to `button` forget it; its own relations stay.
    static void removeRelationshipForButton(const std::shared_ptr<MCRadioButton>& button);

    // Adds the buttons to this one's relations (never itself).
    void addRelatedButtons(const Buttons& buttons);
    void removeRelatedButton(const std::shared_ptr<MCRadioButton>& button);
    void removeAllRelatedButtons();
    // The related buttons still alive, in no particular order.
    Buttons relatedButtons() const;

    // Checks this button and unchecks its related ones (the button's own touch-up-inside action).
    void buttonPressed() override;

  private:
    // Keyed by address; the weak pointer tells whether the button is still there.
    mutable std::mutex relatedMutex_;
    std::map<const MCRadioButton*, std::weak_ptr<MCRadioButton>> relatedButtons_;
};
