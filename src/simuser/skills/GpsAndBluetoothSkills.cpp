#include "simuser/skills/GpsAndBluetoothSkills.h"

#include "os/Clock.h"
#include "simuser/SimulatedUser.h"
#include "simuser/skills/NetworkTestSkill.h"
#include "tester/Tester.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace simuser {

namespace {

// Nothing lies over the control: a touch at its centre reaches it or the bar it is drawn on.
bool bluetoothStartInReach(const ui::Tester& tester, const ui::View& control) {
    auto* window = tester.window();
    if (!window || !tester.isVisible(control)) return false;
    const auto hit =
        window->hitTest(control.convertRect(control.bounds(), window).center(), nullptr);
    return hit && (hit.get() == &control || control.isDescendantOf(hit.get()) ||
                   hit->isDescendantOf(&control));
}

}  // namespace

void GpsSkill::answer(SimulatedUser& person) {
    auto& tester = person.tester();
    const bool asked = person.showing("LOCALIZE_GPSTEST_ITEM01");
    const auto yes = tester.findByText(person.words().text("LOCALIZE_COMMON_YES"));
    const auto no = tester.findByText(person.words().text("LOCALIZE_COMMON_NO"));
    if (!asked || !yes || !no || tester.isAlertShowing()) {
        firstSeen_ = -1;
        return;
    }
    const double now = os::Clock::shared().now();
    if (firstSeen_ < 0) firstSeen_ = now;
    const bool good = person.showing("LOCALIZE_GPSTEST_SIGNAL_GOOD");
    const bool poor = person.showing("LOCALIZE_GPSTEST_SIGNAL_NOTGOOD");
    if (!good && !poor && now - firstSeen_ < kPatience) return;
    firstSeen_ = -1;
    person.note(good ? person.say("LOCALIZE_REPORT_USER_GPS_FINE",
                                  "saw the position with a good signal and answered Yes")
                     : person.say("LOCALIZE_REPORT_USER_GPS_BROKEN",
                                  "saw no position, or only a poor signal, and answered No"));
    person.press(good ? *yes : *no);
}

bool BluetoothSkill::followNotice(SimulatedUser& person) {
    auto& tester = person.tester();
    const std::string notice = person.words().text("LOCALIZE_BLUETOOTHTEST_WIFIENABLED");
    if (notice.empty() || !tester.isAlertShowing() || tester.alertMessage() != notice) return false;
    if (!switchedOff_) {
        tester.switchWiFi(false);
        switchedOff_ = true;
        person.note(person.say("LOCALIZE_REPORT_USER_WIFI_OFF",
                               "switched Wi-Fi off, as the Bluetooth test asked"));
    }
    startAgain_ = true;
    return true;
}

void BluetoothSkill::readAlert(SimulatedUser& person) {
    // Read before its button is tapped: they switch Wi-Fi off as it asks.
    followNotice(person);
}

void BluetoothSkill::testEnded(SimulatedUser& person) {
    // Before the next test, which may need it: a Wi-Fi-only tablet signs in for a professional one.
    startAgain_ = false;
    switchWiFiBackOn(person, switchedOff_);
}

void BluetoothSkill::answer(SimulatedUser& person) {
    auto& tester = person.tester();
    // The test's notice stands over its screen: read first, as the screen is behind it.
    if (followNotice(person)) {
        person.pressAlertAction(person.words().text("LOCALIZE_COMMON_UNDERSTAND"));
        return;
    }
    const bool onScreen = person.showing("LOCALIZE_BLUETOOTHTEST_HEADER");
    // Another question over the screen, or one coming or going, hides it for a while; the test
    // goes on behind it.
    if (!onScreen && (tester.isAlertShowing() || tester.isScreenChanging())) return;
    if (!onScreen) {
        startAgain_ = false;
        switchWiFiBackOn(person, switchedOff_);
        return;
    }
    if (startAgain_ && !tester.isAlertShowing()) {
        // START is tapped once the notice has left the screen: while it goes, it still takes the
        // touch.
        const auto start =
            tester.findByText(person.words().text("LOCALIZE_TESTVIEW_COMMON_TEST_START"));
        if (!start) {
            startAgain_ = false;
            return;
        }
        if (!bluetoothStartInReach(tester, *start)) return;
        startAgain_ = false;
        person.press(*start);
        person.note(person.say("LOCALIZE_REPORT_USER_TAPPED_START", "tapped START"));
    }
}

}  // namespace simuser
