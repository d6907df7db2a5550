#pragma once
#include "simuser/Skill.h"

namespace simuser {

// Plugs the headphones in when a screen asks for them and takes them out when it asks that, or
// once the single test has ended. Asked again with the headphones in, they push the plug in once
// more; asked once more after that, the jack does not feel the plug: they take the headphones out
// and close the test.
class HeadphoneSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;
    void readAlert(SimulatedUser& person) override;
    // Headphones still in once the test has gone come out before the next test opens.
    void testEnded(SimulatedUser& person) override;

  private:
    bool pluggedIn_ = false;
    int asksWhilePlugged_ = 0;  // notices asking for the headphones they had already plugged in
    bool givingUp_ = false;     // once the notice is answered, they close the test
};

}  // namespace simuser
