#pragma once
// What a person does for the display and touch screens: looks at each colour the dead-pixel test
// shows and taps the dots that look wrong before going on with two fingers (a screen that shows
// nothing at all gets a mark of its own); holds the two circles of the multi-touch test at once.
#include <optional>

#include "gfx/Color.h"
#include "simuser/Skill.h"
#include "simuser/skills/ScreenLook.h"
#include "simuser/skills/TwoFingerTap.h"

namespace simuser {

class DeadPixelSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    ColourWatch watch_;
    bool judged_ = false;    // the colour showing has been looked at closely
    bool toldDark_ = false;  // the person has marked a screen that shows nothing as broken
    TwoFingerHabit twoFingers_;
};

class MultitouchSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    bool held_ = false;
};

}  // namespace simuser
