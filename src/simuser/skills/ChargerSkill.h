#pragma once
#include "simuser/Skill.h"

namespace simuser {

// Plugs in the charger's cable when a screen asks for it, lays the phone on the wireless charger
// when one asks for that (taking the cable out first, as the screen says) and picks it up again
// once that screen has gone, and completes a charging report once read (once it has come in
// whole). A report that shows
// before they saw the check ask for the charger or measure is an earlier run's: they test again.
class ChargerSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;
    // Its screen gone, the phone comes off the pad before the next test opens.
    void testEnded(SimulatedUser& person) override;

  private:
    void liftOffPad(SimulatedUser& person);
    bool cableAsked_ = false;
    bool padAsked_ = false;
    bool laidOnPad_ = false;
    bool reportRead_ = false;
    bool sawRun_ = false;  // the report to come is of a run they saw
    static constexpr double kReadingSeconds = 3;
};

}  // namespace simuser
