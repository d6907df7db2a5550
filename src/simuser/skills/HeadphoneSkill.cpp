#include "simuser/skills/HeadphoneSkill.h"

#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"

namespace simuser {

void HeadphoneSkill::answer(SimulatedUser& person) {
    if (person.showing("LOCALIZE_COMMON_TEST_PLUG_EARPHONE") && !pluggedIn_) {
        person.tester().plugHeadphones(true);
        pluggedIn_ = true;
        person.note(
            person.say("LOCALIZE_REPORT_USER_PLUGGED", "plugged in the headphones, as asked"));
    }
    if ((person.showing("LOCALIZE_ONETAP_EARPHONE_NEED_REMOVE") ||
         person.showing("LOCALIZE_COMMON_TEST_UNPLUG_EARPHONE")) &&
        pluggedIn_) {
        person.tester().plugHeadphones(false);
        pluggedIn_ = false;
        person.note(
            person.say("LOCALIZE_REPORT_USER_UNPLUGGED", "unplugged the headphones, as asked"));
    }
}

}  // namespace simuser
