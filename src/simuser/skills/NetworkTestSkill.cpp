#include "simuser/skills/NetworkTestSkill.h"

#include "simuser/SimulatedUser.h"
#include "simuser/Vocabulary.h"
#include "tester/Tester.h"
#include "ui/View.h"

namespace simuser {

void NetworkTestSkill::answer(SimulatedUser& person) {
    if (!switchedOff_ && person.showing("LOCALIZE_WWAN_PRO_WARN_TURN_WIFI_OFF")) {
        person.tester().switchWiFi(false);
        switchedOff_ = true;
        person.note(person.say("LOCALIZE_REPORT_USER_WIFI_OFF_FOR_DATA",
                               "switched Wi-Fi off, as the mobile data test asked"));
        return;
    }
    if (switchedOff_ && person.showing("LOCALIZE_WIFI_PRO_WARN_TURN_WIFI_ON")) {
        person.tester().switchWiFi(true);
        switchedOff_ = false;
        person.note(person.say("LOCALIZE_REPORT_USER_WIFI_ON", "switched Wi-Fi back on"));
        return;
    }
    // The speed page shows its reference notice only once every download has ended.
    if (person.showing("LOCALIZE_COMMON_ABOVE_DATA_ONLY_FOR_REFERENCE") &&
        person.pressShown("LOCALIZE_COMMON_COMPLETE")) {
        person.note(person.say("LOCALIZE_REPORT_USER_READ_SPEEDS",
                               "read the download speeds and pressed Complete"));
        return;
    }
    const bool connectionTest = person.showing("LOCALIZE_WIFITEST_HEADER") ||
                                person.showing("LOCALIZE_CELLULARTEST_HEADER");
    if (!connectionTest) return;
    if (person.pressShown("LOCALIZE_TESTVIEW_COMMON_TEST_DONE")) {
        person.note(person.say("LOCALIZE_REPORT_USER_ENDED_CONNECTION_TEST",
                               "pressed Done when the connection test had finished"));
    } else if (person.pressShown("LOCALIZE_TESTVIEW_COMMON_TEST_START")) {
        person.note(person.say("LOCALIZE_REPORT_USER_STARTED_CONNECTION_TEST",
                               "started the connection test"));
    }
}

}  // namespace simuser
