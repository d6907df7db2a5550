#include "simuser/Skill.h"
#include "simuser/skills/CameraSkill.h"
#include "simuser/skills/HeadphoneSkill.h"
#include "simuser/skills/TestButtonSkill.h"

namespace simuser {

std::vector<std::unique_ptr<Skill>> everySkill() {
    std::vector<std::unique_ptr<Skill>> skills;
    // One line per skill.
    skills.push_back(std::make_unique<HeadphoneSkill>());
    skills.push_back(std::make_unique<CameraSkill>());
    skills.push_back(std::make_unique<FaceSkill>());
    skills.push_back(std::make_unique<TestButtonSkill>());
    return skills;
}

}  // namespace simuser
