#pragma once
#include "simuser/Skill.h"

namespace simuser {

// Plugs in the charger's cable when a screen asks for it, lays the phone on the wireless charger
// when one asks for that (taking the cable out first, as the screen says) and picks it up again
// once that screen has gone, and completes a charging report once read.
class ChargerSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    bool cableAsked_ = false;
    bool padAsked_ = false;
    bool laidOnPad_ = false;
    bool reportRead_ = false;
};

}  // namespace simuser
