#pragma once
#include "simuser/Skill.h"

namespace simuser {

// On a screen that plays test tones to itself: presses Start once the screen lets them, waits
// while the tones play, and presses Done when it shows.
class ToneTestSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;
};

}  // namespace simuser
