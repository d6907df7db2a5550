#pragma once
#include <string>

#include "simuser/Skill.h"

namespace simuser {

class SimulatedUser;

// Wi-Fi back on, said in the journal, when `switchedOff` marks that a test had it switched off.
void switchWiFiBackOn(SimulatedUser& person, bool& switchedOff);

// The network tests: switches Wi-Fi off when a mobile data test asks for it, and on when a Wi-Fi
// test asks (back on when they had switched it off, else joining the Wi-Fi network in reach, once
// per test); waits while the speed test downloads and presses Complete when its results are up;
// starts a connection test when its instructions show and presses Done at its end. A connection
// test that still warns about its network once they have done what they can (or asks what they
// cannot do) does not start by itself: they close it, with its warning as the reason. A test that
// ended on the request (the speed test opened alone) is opened once more. Only a request put to
// them counts: the notice over the screen or the waiting panel that offers Skip, not the same
// words left on a finished test's row.
class NetworkTestSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;
    void readAlert(SimulatedUser& person) override;
    // Wi-Fi switched off for the mobile data test goes back on: a later test may need a network
    // the mobile one does not give.
    void testEnded(SimulatedUser& person) override;

  private:
    // Switches Wi-Fi as the screen asks; true when it did.
    bool switchAsAsked(SimulatedUser& person);

    bool switchedOff_ = false;
    bool joinedForTest_ = false;  // switched Wi-Fi on for the Wi-Fi test now open
    bool warningUp_ = false;      // the notice they last switched for is still up
    std::string unmetWarning_;    // the connection test to close warned this
};

}  // namespace simuser
