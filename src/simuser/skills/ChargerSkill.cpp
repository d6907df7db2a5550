#include "simuser/skills/ChargerSkill.h"

#include <string>

#include "hw/Profile.h"
#include "os/Format.h"
#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"
#include "ui/View.h"

namespace simuser {

void ChargerSkill::liftOffPad(SimulatedUser& person) {
    if (!laidOnPad_) return;
    // The test has gone: a person picks the phone up to go on with it.
    person.tester().placeOnWirelessCharger(false);
    laidOnPad_ = false;
    person.note(person.say("LOCALIZE_REPORT_USER_LIFTED_OFF_PAD",
                           "took the phone off the wireless charger after the test"));
}

void ChargerSkill::testEnded(SimulatedUser& person) {
    padAsked_ = false;
    liftOffPad(person);
}

void ChargerSkill::answer(SimulatedUser& person) {
    // Each request is answered once while it shows; shown again later, it is answered again.
    const bool cableAsked = person.showing("LOCALIZE_TEST_BATTERY_CHARGE_TITLE_PLEASE_PLUG_IN");
    if (cableAsked && !cableAsked_) {
        person.tester().plugChargingCable(true);
        person.note(
            person.say("LOCALIZE_REPORT_USER_PLUGGED_CHARGER", "plugged in the charger, as asked"));
    }
    cableAsked_ = cableAsked;

    const bool padAsked = person.showing("LOCALIZE_WIRELESSCHARGE_HINT");
    if (padAsked && !padAsked_) {
        person.tester().connectCharger(hw::Charger::Wireless);
        laidOnPad_ = true;
        person.note(person.say("LOCALIZE_REPORT_USER_LAID_ON_PAD",
                               "laid the phone on the wireless charger, as asked"));
    } else if (!padAsked) {
        liftOffPad(person);
    }
    padAsked_ = padAsked;

    // The report's date line shows at once; its title fades in.
    const bool report = person.showing("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_TITLE") ||
                        person.showing("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_LAST_DATE");
    // The check asked for the charger, or measured on the one in, before any report came.
    if (!report && (cableAsked || person.showing("LOCALIZE_TEST_BATTERY_CHARGE_TITLE")))
        sawRun_ = true;
    if (report && !reportRead_) {
        // Its title and rows fade in after the date line: they read it once it is on show whole.
        person.tester().waitUntil(
            [&] {
                return person.showing("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_TITLE") &&
                       person.showing("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_RECORD");
            },
            kReadingSeconds);
        // A report that came without a run they saw is the last one kept: a technician measures
        // anew.
        const bool earlier = !sawRun_;
        const std::string button = person.words().text(earlier ? "LOCALIZE_COMMON_TEST_AGAIN"
                                                               : "LOCALIZE_COMMON_COMPLETE");
        auto view = button.empty() ? nullptr : person.tester().findByText(button);
        // The step's picture is the report they read, not the sheet on its way out after the tap.
        const std::string seen = view && person.inFront(*view) ? person.glance() : std::string();
        if (view && person.inFront(*view) && person.press(*view)) {
            reportRead_ = true;
            sawRun_ = false;
            person.note(
                os::format(earlier
                               ? person.say("LOCALIZE_REPORT_USER_READ_EARLIER_REPORT",
                                            "saw the report of an earlier test and tapped \"%@\"")
                               : person.say("LOCALIZE_REPORT_USER_READ_REPORT",
                                            "read the report and tapped \"%@\""),
                           button),
                seen);
        }
    }
    if (!report) reportRead_ = false;
}

}  // namespace simuser
