#include "simuser/skills/NetworkTestSkill.h"

#include "simuser/SimulatedUser.h"
#include "simuser/Vocabulary.h"
#include "tester/Tester.h"
#include "ui/View.h"

namespace simuser {

bool NetworkTestSkill::switchAsAsked(SimulatedUser& person) {
    if (!switchedOff_ && (person.showing("LOCALIZE_WWAN_PRO_WARN_TURN_WIFI_OFF") ||
                          person.showing("LOCALIZE_CELLULARTEST_WIFI_ENABLED"))) {
        person.tester().switchWiFi(false);
        switchedOff_ = true;
        person.note(person.say("LOCALIZE_REPORT_USER_WIFI_OFF_FOR_DATA",
                               "switched Wi-Fi off, as the mobile data test asked"));
        return true;
    }
    if (switchedOff_ && (person.showing("LOCALIZE_WIFI_PRO_WARN_TURN_WIFI_ON") ||
                         person.showing("LOCALIZE_WIFITEST_WARN"))) {
        person.tester().switchWiFi(true);
        switchedOff_ = false;
        person.note(person.say("LOCALIZE_REPORT_USER_WIFI_ON", "switched Wi-Fi back on"));
        return true;
    }
    return false;
}

void NetworkTestSkill::readAlert(SimulatedUser& person) {
    // A speed test opened alone ends on its notice; with Wi-Fi as it asked, it is worth another go.
    // A connection test's notice leaves the test up, to be started again.
    const bool endsTest = person.showing("LOCALIZE_WWAN_PRO_WARN_TURN_WIFI_OFF") ||
                          person.showing("LOCALIZE_WIFI_PRO_WARN_TURN_WIFI_ON");
    if (switchAsAsked(person) && endsTest) person.tryTestAgain();
}

void NetworkTestSkill::answer(SimulatedUser& person) {
    if (switchAsAsked(person)) return;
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
