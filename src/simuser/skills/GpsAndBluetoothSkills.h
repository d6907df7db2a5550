#pragma once
#include "simuser/Skill.h"

namespace simuser {

// The basic GPS test's question: once the signal box shows a good signal the person answers
// Yes; a poor signal, or no position after a fair wait, gets No.
class GpsSkill : public Skill {
  public:
    static constexpr double kPatience = 20.0;  // seconds without a position before giving up
    void answer(SimulatedUser& person) override;

  private:
    double firstSeen_ = -1;
};

// The Bluetooth test that will not start on Wi-Fi: the person closes the notice, switches Wi-Fi
// off and, once the notice has gone from the screen, starts again; once the test has gone they
// switch Wi-Fi back on.
class BluetoothSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;
    void readAlert(SimulatedUser& person) override;
    void testEnded(SimulatedUser& person) override;

  private:
    // The notice is up: true when it is this test's, and Wi-Fi is off as it asks.
    bool followNotice(SimulatedUser& person);

    bool switchedOff_ = false;
    bool startAgain_ = false;
};

}  // namespace simuser
