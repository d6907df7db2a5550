#pragma once
#include <string>

#include "simuser/Skill.h"

namespace simuser {

// A test screen's own buttons, as a person uses them: START once it shows, DONE once the test
// offers it, and Complete once it is offered. Each is pressed once while it stays on screen.
class TestButtonSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    std::string pressed_;  // the caption pressed last, while it still shows
};

}  // namespace simuser
