/*
 * Plays the person's part on a tone test, one step per call. The visible header tells the strict
 * test from the speaker and earphone ones. On either kind the finishing button is tried first, and
 * Start is pressed only when that fails.
 */
#include "simuser/skills/ToneTestSkill.h"

#include <string>

#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"
#include "ui/View.h"

namespace simuser {

void ToneTestSkill::answer(SimulatedUser& person) {
    if (person.showing("LOCALIZE_FREQUENCY_PRO_HEADER")) {
        // The strict test: it measures by itself once started, then offers Complete.
        if (person.pressShown("LOCALIZE_COMMON_COMPLETE")) {
            person.note(
                person.say("LOCALIZE_REPORT_USER_HEARD_TONES", "listened to the test tones"));
            return;
        }
        // Whether Start could be pressed is not looked at: while tones play, this turn simply
        // ends.
        person.pressShown("LOCALIZE_TESTVIEW_COMMON_TEST_START");
        return;
    }
    if (!person.showing("LOCALIZE_SPEAKERTEST_HEADER") &&
        !person.showing("LOCALIZE_EARPHONETEST_HEADER"))
        return;
    if (person.pressShown("LOCALIZE_TESTVIEW_COMMON_TEST_DONE")) {
        person.note(person.say("LOCALIZE_REPORT_USER_HEARD_TONES", "listened to the test tones"));
        return;
    }
    person.pressShown("LOCALIZE_TESTVIEW_COMMON_TEST_START");
}

}  // namespace simuser
