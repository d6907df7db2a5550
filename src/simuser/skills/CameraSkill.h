#pragma once
#include <vector>

#include "simuser/Skill.h"

namespace simuser {

// Asked whether a camera's picture is fine, the person looks at the preview until it is steady,
// waves a face in front of that camera and looks again: a black picture, or one that does not
// change, is broken (No); otherwise Yes.
class CameraSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    enum class Step { Away, Seen, Waved };
    Step step_ = Step::Away;
    bool front_ = false;
    std::vector<double> before_;  // the picture's brightness in a coarse grid, before the wave
    int settleLooks_ = 0;         // looks given to a picture that was still changing
};

// Asked to show a face to a camera, the person looks into the front camera or points the back one
// at someone, and stops once the instruction goes.
class FaceDetectionSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    bool front_ = false, back_ = false;
};

}  // namespace simuser
