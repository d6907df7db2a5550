#pragma once
#include "simuser/Skill.h"

namespace simuser {

// The network tests: waits while the speed test downloads and presses Complete when its results
// are up; starts a connection test when its instructions show and presses Done at its end.
class NetworkTestSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;
};

}  // namespace simuser
