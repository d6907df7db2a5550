#pragma once
// Something a person knows to do when a screen asks for it: plug in the headphones, turn the
// phone, press a button. Each skill looks at the screen as the person sees it (its words, its
// buttons, its pixels) and acts through the Tester when it recognises what is asked.
#include <memory>
#include <vector>

namespace simuser {

class SimulatedUser;

class Skill {
  public:
    virtual ~Skill() = default;
    // One look at the screen; does what it asks when this skill knows how.
    virtual void answer(SimulatedUser& person) = 0;
    // An alert is up: the person reads it before tapping its button, and does first what it asks
    // when this skill knows how ("plug in the headphones", then "Got it").
    virtual void readAlert(SimulatedUser&) {}
    // The single test's screen has closed: the person puts away what it needed before they go on.
    virtual void testEnded(SimulatedUser&) {}
};

// Every skill a person has, in the order they are tried at each look.
std::vector<std::unique_ptr<Skill>> everySkill();

}  // namespace simuser
