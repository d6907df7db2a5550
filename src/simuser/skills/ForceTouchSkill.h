#pragma once
// What a person does when the screen asks them to press its circles harder and harder: they find
// the red circles on the screen and press each in turn, rising smoothly over about a second to a
// firm press, hold it a moment and lift. When the circle does not grow with the press, they see
// the screen does not feel it and wait for the test to end.
#include "simuser/Skill.h"

namespace simuser {

class ForceTouchSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;
    // The next screen's circles are new ones, however many presses the last screen took.
    void testEnded(SimulatedUser&) override { engaged_ = false; }

  private:
    bool engaged_ = false;  // pressing the circles of the screen on show
    bool gaveUp_ = false;
    bool noted_ = false;
    int presses_ = 0;
};

}  // namespace simuser
