#pragma once
// What a person does when a screen asks them to move or hold the phone: turn it through a full
// circle, tilt it to roll a ball into rings, twist it sharply, keep it still, feel it vibrate,
// hold it before their face. Each starts when the instruction shows and
// goes on, as a person remembers what was asked, while the test's title stays on screen for a
// while after the instruction bubble has gone.
#include <optional>
#include <string>

#include "simuser/Skill.h"

namespace simuser {

// Remembers a task asked by an instruction text: on while the instruction shows, and for
// `memory` seconds after it was last seen while the title still shows (or, without a title, for
// `memory` seconds).
class RememberedTask {
  public:
    RememberedTask(std::string hintKey, std::string titleKey, double memory)
        : hintKey_(std::move(hintKey)), titleKey_(std::move(titleKey)), memory_(memory) {}
    bool isAsked(SimulatedUser& person);

  private:
    std::string hintKey_, titleKey_;
    double memory_;
    std::optional<double> lastSeen_;
};

// Turns the phone flat through full circles, four seconds each, while asked.
class CompassSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    RememberedTask task_{"LOCALIZE_COMPASSTEST_HINT", "LOCALIZE_COMPASSTEST_TITLE", 12};
    double busyUntil_ = -1;
    bool told_ = false;
};

// Watches the ball and the rings on the screen and tilts the phone to steer the ball to the
// nearest ring still showing.
class BallSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    RememberedTask task_{"LOCALIZE_DIRECTIONTEST_HINT", "LOCALIZE_DIRECTIONTEST_TITLE", 32};
    struct Seen {
        double x, y, at;
    };
    std::optional<Seen> lastBall_;
    bool told_ = false;
};

// Twists the phone sharply back and forth, once a second, while asked.
class TwistSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    RememberedTask task_{"LOCALIZE_GYROTEST_HINT", "LOCALIZE_GYROTEST_TITLE", 12};
    double nextTwist_ = -1;
    bool told_ = false;
};

// Holds the phone still when asked to keep it still.
class StillSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    RememberedTask task_{"LOCALIZE_BAROMETERTEST_HINT", "LOCALIZE_BAROMETERTEST_TITLE", 12};
    bool holding_ = false;
};

// On the vibration screen: taps Start, feels the phone vibrate, then taps Done.
class VibrationSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    bool started_ = false;
};

// Sweeps the back of the phone slowly across the room, left and right, while asked.
class SweepSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    RememberedTask task_{"LOCALIZE_LIDAR_HINT", "", 16};
    double busyUntil_ = -1;
    int sweeps_ = 0;
};

// Holds the phone before their face while asked, and lowers it afterwards.
class FaceSkill : public Skill {
  public:
    void answer(SimulatedUser& person) override;

  private:
    // The screen has no title: the person keeps facing it for a while after the hint.
    RememberedTask task_{"LOCALIZE_FACEID_DEPTH_CAMERA_HINT", "", 8};
    bool facing_ = false;
};

}  // namespace simuser
