#include "simuser/Skill.h"
#include "simuser/skills/HeadphoneSkill.h"
#include "simuser/skills/NetworkTestSkill.h"

namespace simuser {

std::vector<std::unique_ptr<Skill>> everySkill() {
    std::vector<std::unique_ptr<Skill>> skills;
    // One line per skill.
    skills.push_back(std::make_unique<HeadphoneSkill>());
    skills.push_back(std::make_unique<NetworkTestSkill>());
    return skills;
}

}  // namespace simuser
