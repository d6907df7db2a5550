#pragma once
// What a person does for the button, plug and sensor screens: plugs the headset or the charging
// cable in (or out), presses the buttons the screen shows, flips the ring/silent switch, covers
// the proximity sensor. Each acts once per request and, when nothing reacts, waits for the screen
// to end; what they plugged in or covered they undo when the screen has gone.
#include <optional>
#include <string>

#include "simuser/Skill.h"

namespace simuser {

class PlugSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;
    // Its screen gone, what was plugged in or pulled out for it is put back before the next.
    void testEnded(SimulatedUser& person) override { answer(person); }

  private:
    bool headsetScreen_ = false, headsetIn_ = false;
    bool cableScreen_ = false, cableIn_ = false, cableOut_ = false;
};

class ButtonPressSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    std::optional<double> homePressed_, screenshotPressed_;
    int homePresses_ = 0, screenshotPresses_ = 0;
    bool upAsked_ = false, downAsked_ = false, switchAsked_ = false;
    int switchMoves_ = 0;
};

class ProximitySkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;
    // Its screen gone, the hand comes away before the next test opens.
    void testEnded(SimulatedUser& person) override { answer(person); }

  private:
    std::optional<double> coveredAt_;
    bool done_ = false;
};

}  // namespace simuser
