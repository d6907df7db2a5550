#include "simuser/skills/NetworkTestSkill.h"

#include <utility>

#include "os/Format.h"
#include "simuser/SimulatedUser.h"
#include "simuser/Vocabulary.h"
#include "tester/Tester.h"
#include "ui/View.h"

namespace simuser {

namespace {

// The request is put to the person: in the notice over the screen, or on the waiting panel that
// offers Skip beside it. The same words on a finished test's row ask nothing.
bool networkRequestShown(SimulatedUser& person, const char* key) {
    auto& tester = person.tester();
    const std::string text = person.words().text(key);
    if (text.empty()) return false;
    if (tester.isAlertShowing()) return tester.alertMessage().find(text) != std::string::npos;
    const std::string skip = person.words().text("LOCALIZE_COMMON_SKIP");
    const auto skipButton = skip.empty() ? nullptr : tester.findByText(skip);
    if (!skipButton) return false;
    for (const auto& view : tester.findAllByText(text, false))
        if (view->superview() && skipButton->isDescendantOf(view->superview())) return true;
    return false;
}

// What a connection test says when it cannot start on the network it is on.
constexpr const char* kConnectionWarnings[] = {"LOCALIZE_WIFITEST_WARN",
                                               "LOCALIZE_CELLULARTEST_WIFI_ENABLED",
                                               "LOCALIZE_CELLULARTEST_CELLULAR_DISABLED"};

}  // namespace

bool NetworkTestSkill::switchAsAsked(SimulatedUser& person) {
    if (!switchedOff_ && (networkRequestShown(person, "LOCALIZE_WWAN_PRO_WARN_TURN_WIFI_OFF") ||
                          networkRequestShown(person, "LOCALIZE_CELLULARTEST_WIFI_ENABLED"))) {
        person.tester().switchWiFi(false);
        switchedOff_ = true;
        warningUp_ = person.tester().isAlertShowing();
        joinedForTest_ = false;
        person.note(person.say("LOCALIZE_REPORT_USER_WIFI_OFF_FOR_DATA",
                               "switched Wi-Fi off, as the mobile data test asked"));
        return true;
    }
    const bool wifiAsked = networkRequestShown(person, "LOCALIZE_WIFI_PRO_WARN_TURN_WIFI_ON") ||
                           networkRequestShown(person, "LOCALIZE_WIFITEST_WARN");
    if (!wifiAsked || joinedForTest_) return false;
    // Once per test: a phone that still does not get on Wi-Fi warns again, and they close it.
    if (switchedOff_) {
        switchWiFiBackOn(person, switchedOff_);
    } else {
        person.tester().switchWiFi(true);
        person.note(person.say("LOCALIZE_REPORT_USER_WIFI_JOINED",
                               "switched Wi-Fi on and joined the network in reach, as the Wi-Fi "
                               "test asked"));
    }
    joinedForTest_ = true;
    warningUp_ = person.tester().isAlertShowing();
    return true;
}

void NetworkTestSkill::readAlert(SimulatedUser& person) {
    // A speed test opened alone ends on its notice; with Wi-Fi as it asked, it is worth another go.
    // A connection test's notice leaves the test up, to be started again.
    const bool endsTest = person.showing("LOCALIZE_WWAN_PRO_WARN_TURN_WIFI_OFF") ||
                          person.showing("LOCALIZE_WIFI_PRO_WARN_TURN_WIFI_ON");
    if (switchAsAsked(person)) {
        if (endsTest) person.tryTestAgain();
        return;
    }
    // A connection test that could not be judged says why as it closes; that is what they report.
    const std::string silent = person.words().text("LOCALIZE_CELLULARTEST_SERVICES_SILENT");
    const std::string said = silent.substr(0, silent.find("%@"));
    if (!said.empty() && person.tester().alertMessage().rfind(said, 0) == 0) {
        person.closedTestBecause(person.tester().alertMessage());
        return;
    }
    // The notice they switched for, still up, is no new warning.
    if (warningUp_) return;
    // Warned again after switching as asked, or asked for what no switch gives: the radio will
    // not come, and the test would warn at every start.
    for (const char* key : kConnectionWarnings) {
        if (networkRequestShown(person, key)) {
            unmetWarning_ = person.tester().alertMessage();
            return;
        }
    }
}

void switchWiFiBackOn(SimulatedUser& person, bool& switchedOff) {
    if (!switchedOff) return;
    switchedOff = false;
    person.tester().switchWiFi(true);
    person.note(person.say("LOCALIZE_REPORT_USER_WIFI_ON", "switched Wi-Fi back on"));
}

void NetworkTestSkill::testEnded(SimulatedUser& person) {
    switchWiFiBackOn(person, switchedOff_);
}

void NetworkTestSkill::answer(SimulatedUser& person) {
    if (!person.tester().isAlertShowing()) warningUp_ = false;
    if (switchAsAsked(person)) return;
    // A new Wi-Fi test may ask again once this one has gone: not merely behind a question, or
    // behind one coming or going.
    const auto& tester = person.tester();
    if (joinedForTest_ && !tester.isAlertShowing() && !tester.isScreenChanging() &&
        !person.showing("LOCALIZE_WIFITEST_HEADER") &&
        !person.showing("LOCALIZE_WIFI_PRO_WARN_TURN_WIFI_ON") &&
        !person.showing("LOCALIZE_COMMON_ABOVE_DATA_ONLY_FOR_REFERENCE"))
        joinedForTest_ = false;
    // The speed page shows its reference notice only once every download has ended. A charging
    // report has the same notice under its date line: that one is read as it comes in whole.
    if (person.showing("LOCALIZE_COMMON_ABOVE_DATA_ONLY_FOR_REFERENCE") &&
        !person.showing("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_LAST_DATE") &&
        person.pressShown("LOCALIZE_COMMON_COMPLETE")) {
        person.note(person.say("LOCALIZE_REPORT_USER_READ_SPEEDS",
                               "read the download speeds and pressed Complete"));
        return;
    }
    const bool connectionTest = person.showing("LOCALIZE_WIFITEST_HEADER") ||
                                person.showing("LOCALIZE_CELLULARTEST_HEADER");
    const std::string unmet = std::exchange(unmetWarning_, {});
    if (!connectionTest) return;
    if (!unmet.empty()) {
        const auto close = person.tester().findByIdentifier("TestViewController.close");
        if (close && person.inFront(*close) && person.press(*close)) {
            person.note(os::format(
                person.say("LOCALIZE_REPORT_USER_CLOSED_CONNECTION_TEST",
                           "read \"%@\", could do nothing more about it and closed the test"),
                unmet));
            person.closedTestBecause(unmet);
            return;
        }
    }
    if (person.pressShown("LOCALIZE_TESTVIEW_COMMON_TEST_DONE")) {
        person.note(person.say("LOCALIZE_REPORT_USER_ENDED_CONNECTION_TEST",
                               "pressed Done when the connection test had finished"));
    } else if (person.pressShown("LOCALIZE_TESTVIEW_COMMON_TEST_START")) {
        person.note(person.say("LOCALIZE_REPORT_USER_STARTED_CONNECTION_TEST",
                               "started the connection test"));
    }
}

}  // namespace simuser
