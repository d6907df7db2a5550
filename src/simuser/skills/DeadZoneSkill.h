#pragma once
// What a person does for the touch dead-zone screens: asked to wipe the blocks off the screen, they
// swipe across it row by row, then look for blocks still showing and rub those again a few times
// before giving up; asked to trace the edges, they put a finger on the top-right block and follow
// the ring clockwise (down the right edge first) in one stroke, and try again when the blocks come
// back, a few times.
#include "simuser/Skill.h"

namespace simuser {

class DeadZoneSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    enum class Task { None, Wipe, Edge };
    void wipe(SimulatedUser& person);
    void traceEdge(SimulatedUser& person);

    Task task_ = Task::None;
    int strokes_ = 0;  // strokes made for the task on display
    bool gaveUp_ = false;
    double lastStroke_ = -1;  // clock time of the last stroke
};

}  // namespace simuser
