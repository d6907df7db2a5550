/*
 * Builds the person's whole repertoire as new objects and hands them to the caller, who then owns
 * them. The skills remember between looks what they have already done, so one list has to serve a
 * whole run: a new one would forget, for example, that the headphones are still to be taken out.
 * Position matters because an earlier skill acts on the phone before a later one looks at it.
 */
#include "simuser/Skill.h"
#include "simuser/skills/ButtonSkills.h"
#include "simuser/skills/CameraSkill.h"
#include "simuser/skills/ChargerSkill.h"
#include "simuser/skills/DeadZoneSkill.h"
#include "simuser/skills/DisplaySkills.h"
#include "simuser/skills/ForceTouchSkill.h"
#include "simuser/skills/GpsAndBluetoothSkills.h"
#include "simuser/skills/HeadphoneSkill.h"
#include "simuser/skills/MotionSkills.h"
#include "simuser/skills/NetworkTestSkill.h"
#include "simuser/skills/ScreenSkills.h"
#include "simuser/skills/SystemTestSkill.h"
#include "simuser/skills/TestButtonSkill.h"
#include "simuser/skills/ToneTestSkill.h"

namespace simuser {

std::vector<std::unique_ptr<Skill>> everySkill() {
    std::vector<std::unique_ptr<Skill>> skills;
    // One line per skill.
    skills.push_back(std::make_unique<HeadphoneSkill>());
    skills.push_back(std::make_unique<SystemTestSkill>());
    // Shares the charging cable with PlugSkill below: this one leaves it plugged in, and PlugSkill
    // puts back only what it moved itself.
    skills.push_back(std::make_unique<ChargerSkill>());
    skills.push_back(std::make_unique<ToneTestSkill>());
    skills.push_back(std::make_unique<CompassSkill>());
    skills.push_back(std::make_unique<BallSkill>());
    skills.push_back(std::make_unique<TwistSkill>());
    skills.push_back(std::make_unique<StillSkill>());
    skills.push_back(std::make_unique<VibrationSkill>());
    skills.push_back(std::make_unique<FaceSkill>());
    skills.push_back(std::make_unique<SweepSkill>());
    skills.push_back(std::make_unique<NetworkTestSkill>());
    skills.push_back(std::make_unique<CameraSkill>());
    // Moves the face only when its hint appears or goes, so it leaves alone the face CameraSkill
    // holds up between two looks.
    skills.push_back(std::make_unique<FaceDetectionSkill>());
    skills.push_back(std::make_unique<TestButtonSkill>());
    skills.push_back(std::make_unique<GpsSkill>());
    skills.push_back(std::make_unique<BluetoothSkill>());
    skills.push_back(std::make_unique<PlugSkill>());
    skills.push_back(std::make_unique<ButtonPressSkill>());
    skills.push_back(std::make_unique<ProximitySkill>());
    skills.push_back(std::make_unique<DeadPixelSkill>());
    skills.push_back(std::make_unique<MultitouchSkill>());
    skills.push_back(std::make_unique<DeadZoneSkill>());
    skills.push_back(std::make_unique<ForceTouchSkill>());
    skills.push_back(std::make_unique<ScreenDisplaySkill>());
    skills.push_back(std::make_unique<BrightnessSkill>());
    return skills;
}

}  // namespace simuser
