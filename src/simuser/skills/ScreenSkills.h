#pragma once
// What a person does for the display and touch screens: looks at each colour the dead-pixel test
// shows and taps the dots that look wrong before going on with two fingers; holds the two circles
// of the multi-touch test at once.
#include <optional>

#include "gfx/Color.h"
#include "simuser/Skill.h"

namespace simuser {

class DeadPixelSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    std::optional<gfx::Color> stage_;  // the colour the screen showed at the last look
    std::optional<double> stageSeen_;
    bool judged_ = false;
    std::optional<double> glanced_;  // when the person last glanced at the colour
};

class MultitouchSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    bool held_ = false;
};

}  // namespace simuser
