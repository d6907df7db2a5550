#include "simuser/skills/ChargerSkill.h"

#include <string>

#include "hw/Profile.h"
#include "os/Format.h"
#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"
#include "ui/View.h"

namespace simuser {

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
    } else if (!padAsked && laidOnPad_) {
        // The test has gone: a person picks the phone up to go on with it.
        person.tester().placeOnWirelessCharger(false);
        laidOnPad_ = false;
        person.note(person.say("LOCALIZE_REPORT_USER_LIFTED_OFF_PAD",
                               "took the phone off the wireless charger after the test"));
    }
    padAsked_ = padAsked;

    const bool report = person.showing("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_TITLE");
    if (report && !reportRead_) {
        const std::string complete = person.words().text("LOCALIZE_COMMON_COMPLETE");
        if (auto button = person.tester().findByText(complete)) {
            if (person.press(*button)) {
                reportRead_ = true;
                person.note(os::format(person.say("LOCALIZE_REPORT_USER_READ_REPORT",
                                                  "read the report and tapped \"%@\""),
                                       complete));
            }
        }
    }
    if (!report) reportRead_ = false;
}

}  // namespace simuser
