#pragma once
#include "simuser/Skill.h"

namespace simuser {

// The network tests: switches Wi-Fi off when a mobile data test asks for it and back on when a
// Wi-Fi test asks; waits while the speed test downloads and presses Complete when its results are
// up; starts a connection test when its instructions show and presses Done at its end. A test that
// ended on the request (the speed test opened alone) is opened once more.
class NetworkTestSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;
    void readAlert(SimulatedUser& person) override;

  private:
    // Switches Wi-Fi as the screen asks; true when it did.
    bool switchAsAsked(SimulatedUser& person);

    bool switchedOff_ = false;
};

}  // namespace simuser
