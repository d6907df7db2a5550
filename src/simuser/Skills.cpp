#include "simuser/Skill.h"
#include "simuser/skills/ButtonSkills.h"
#include "simuser/skills/HeadphoneSkill.h"
#include "simuser/skills/ScreenSkills.h"

namespace simuser {

std::vector<std::unique_ptr<Skill>> everySkill() {
    std::vector<std::unique_ptr<Skill>> skills;
    // One line per skill.
    skills.push_back(std::make_unique<HeadphoneSkill>());
    skills.push_back(std::make_unique<PlugSkill>());
    skills.push_back(std::make_unique<ButtonPressSkill>());
    skills.push_back(std::make_unique<ProximitySkill>());
    skills.push_back(std::make_unique<DeadPixelSkill>());
    skills.push_back(std::make_unique<MultitouchSkill>());
    return skills;
}

}  // namespace simuser
