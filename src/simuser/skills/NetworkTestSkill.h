#pragma once
#include "simuser/Skill.h"

namespace simuser {

// The network tests: switches Wi-Fi off when the mobile data speed test asks for it and back on
// when the Wi-Fi test asks; waits while the speed test downloads and presses Complete when its
// results are up; starts a connection test when its instructions show and presses Done at its end.
class NetworkTestSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    bool switchedOff_ = false;
};

}  // namespace simuser
