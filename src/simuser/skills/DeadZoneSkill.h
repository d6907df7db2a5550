#pragma once
// What a person does for the touch dead-zone screens: asked to wipe the blocks off the screen, they
// swipe across it row by row, then look for blocks still showing and rub those again a few times
// before giving up; asked to trace the edges, they put a finger on the top-right block and follow
// the ring clockwise (down the right edge first) in one stroke, and try again when the blocks come
// back, a few times.
#include <cstddef>
#include <vector>

#include "gfx/Geometry.h"
#include "simuser/Skill.h"

namespace simuser {

class DeadZoneSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    enum class Task { None, Wipe, Edge };
    // `blocks`: the blocks in sight, in window points.
    void wipe(SimulatedUser& person, const std::vector<gfx::Rect>& blocks);
    void traceEdge(SimulatedUser& person, const std::vector<gfx::Rect>& blocks);

    Task task_ = Task::None;
    int strokes_ = 0;  // strokes made for the task on display
    bool gaveUp_ = false;
    double lastStroke_ = -1;  // clock time of the last stroke
    size_t seen_ = 0;         // blocks in sight at the last look
};

}  // namespace simuser
