#pragma once
// What a person does for the display's own tests: on each colour of the display test, looks for
// places where the picture is wrong, paints over them with one finger and goes on with two; on the
// brightness steps, answers Yes when they saw the screen's light change and No when they did not.
#include <optional>
#include <string>

#include "gfx/Color.h"
#include "simuser/Skill.h"
#include "simuser/skills/ScreenLook.h"
#include "simuser/skills/TwoFingerTap.h"

namespace simuser {

class ScreenDisplaySkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    ColourWatch watch_;
    std::optional<double> wentOn_;  // when the person tapped with two fingers on this colour
    int tries_ = 0;                 // two-finger taps on this colour
    bool toldDark_ = false;         // the person has marked a screen that shows nothing as broken
    TwoFingerHabit twoFingers_;
};

class BrightnessSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    std::optional<double> lastLight_;  // how bright the screen looked at the last look or answer
    std::string answered_;             // what the screen said when the person last answered
};

}  // namespace simuser
