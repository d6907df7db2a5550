#include "simuser/Skill.h"
#include "simuser/skills/ChargerSkill.h"
#include "simuser/skills/HeadphoneSkill.h"
#include "simuser/skills/SystemTestSkill.h"
#include "simuser/skills/ToneTestSkill.h"

namespace simuser {

std::vector<std::unique_ptr<Skill>> everySkill() {
    std::vector<std::unique_ptr<Skill>> skills;
    // One line per skill.
    skills.push_back(std::make_unique<HeadphoneSkill>());
    skills.push_back(std::make_unique<SystemTestSkill>());
    skills.push_back(std::make_unique<ChargerSkill>());
    skills.push_back(std::make_unique<ToneTestSkill>());
    return skills;
}

}  // namespace simuser
