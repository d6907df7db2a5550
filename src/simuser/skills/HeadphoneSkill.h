#pragma once
#include "simuser/Skill.h"

namespace simuser {

// Plugs the headphones in when a screen asks for them and takes them out when it asks that.
class HeadphoneSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;
    void readAlert(SimulatedUser& person) override { answer(person); }

  private:
    bool pluggedIn_ = false;
};

}  // namespace simuser
