#pragma once
#include "simuser/Skill.h"

namespace simuser {

// The benchmark, SIM and model-quiz screens of the check list: the person taps START, answers
// the model and storage questions from what their phone's settings say (the model name and the
// capacity), reads the facts the quiz then shows, and taps DONE when the screen offers it.
class SystemTestSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    // How long the person takes to read the quiz's facts.
    static constexpr double kReadingSeconds = 2;
    bool answeredModel_ = false;
    bool answeredStorage_ = false;
    bool readFacts_ = false;
};

}  // namespace simuser
