#pragma once
#include <memory>
#include <string>

#include "simuser/Skill.h"

namespace ui {
class View;
}

namespace simuser {

// A test screen's own buttons, as a person uses them: START once it shows, DONE once the test
// offers it, and Complete once it is offered. Each is pressed once while it stays on screen.
class TestButtonSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;
    void testEnded(SimulatedUser&) override {
        pressed_.reset();
        caption_.clear();
    }

  private:
    std::weak_ptr<const ui::View> pressed_;  // the button pressed last, while it still shows
    std::string caption_;                    // and its caption
};

}  // namespace simuser
