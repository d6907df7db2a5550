/*
 * Keeps simulated headphones in step with what the screen and its notices ask for. A notice goes
 * to readAlert, which counts repeated requests made while the plug is in and passes the rest to
 * answer. Both share pluggedIn_, the count and givingUp_, which readAlert sets and answer acts on
 * in a later call, once no alert is showing. testEnded clears this state for the next test.
 */
#include "simuser/skills/HeadphoneSkill.h"

#include <string>

#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"
#include "ui/View.h"

namespace simuser {

namespace {

// Notices asking for headphones that are already in, before they stop trying: one they answer by
// pushing the plug in again, the next one they give up on.
constexpr int kAsksBeforeGivingUp = 2;

}  // namespace

void HeadphoneSkill::readAlert(SimulatedUser& person) {
    const std::string plugText = person.words().text("LOCALIZE_COMMON_TEST_PLUG_EARPHONE");
    // An empty text would be found in every message, so it must not count as a request.
    const bool plugAsked =
        !plugText.empty() && person.tester().alertMessage().find(plugText) != std::string::npos;
    if (plugAsked && pluggedIn_ && !givingUp_) {
        // The first such notice makes the count 1, below 2, and leads to a replug; the second
        // makes it 2 and only sets givingUp_.
        if (++asksWhilePlugged_ >= kAsksBeforeGivingUp) {
            givingUp_ = true;
            return;
        }
        // pluggedIn_ stays true through the pull and push, so the next request still counts as a
        // repeat.
        person.tester().plugHeadphones(false);
        person.tester().plugHeadphones(true);
        person.note(person.say("LOCALIZE_REPORT_USER_REPLUGGED",
                               "was asked for the headphones that were in; pulled the plug out "
                               "and pushed it in again"));
        return;
    }
    answer(person);
}

void HeadphoneSkill::testEnded(SimulatedUser& person) {
    // Cleared before the early return, so the next test starts from zero even with the headphones
    // already out.
    asksWhilePlugged_ = 0;
    givingUp_ = false;
    if (!pluggedIn_) return;
    person.tester().plugHeadphones(false);
    pluggedIn_ = false;
    person.note(person.say("LOCALIZE_REPORT_USER_UNPLUGGED_AFTER",
                           "took the headphones out again after the test"));
}

void HeadphoneSkill::answer(SimulatedUser& person) {
    if (givingUp_ && !person.tester().isAlertShowing()) {
        const auto close = person.tester().findByIdentifier("TestViewController.close");
        // State changes only once the press succeeds; otherwise givingUp_ stays set and the next
        // call tries again.
        if (close && person.inFront(*close) && person.press(*close)) {
            givingUp_ = false;
            asksWhilePlugged_ = 0;
            person.tester().plugHeadphones(false);
            pluggedIn_ = false;
            person.note(person.say("LOCALIZE_REPORT_USER_GAVE_UP_ON_JACK",
                                   "was still asked for the headphones that were in; took them "
                                   "out and closed the test"));
            person.closedTestBecause(person.say("LOCALIZE_REPORT_REASON_JACK_SENSES_NO_PLUG",
                                                "The headphones were plugged in, but the "
                                                "headphone jack did not sense them."),
                                     true);
        }
        return;
    }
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
        asksWhilePlugged_ = 0;
        person.note(
            person.say("LOCALIZE_REPORT_USER_UNPLUGGED", "unplugged the headphones, as asked"));
    }
}

}  // namespace simuser
