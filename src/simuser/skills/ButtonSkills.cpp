#include "simuser/skills/ButtonSkills.h"

#include <string>
#include <utility>

#include "hw/AudioRoute.h"
#include "hw/Device.h"
#include "os/Clock.h"
#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"

namespace simuser {

namespace {

double lookTime() {
    return os::Clock::shared().now();
}

// The picture of a screen is on show (the phone with the cable, the phone and the hand, ...).
bool pictureShows(const SimulatedUser& person, const char* picture) {
    return person.tester().findByIdentifier(picture) != nullptr;
}

// A person presses again once when nothing happened, then gives up.
constexpr double kPressAgainAfter = 2.0;
constexpr int kPressesBeforeGivingUp = 2;

}  // namespace

void PlugSkill::answer(SimulatedUser& person) {
    ui::Tester& tester = person.tester();
    // The headset: in when the screen shows it, and out again once the screen has gone.
    const bool headset = pictureShows(person, "EarphoneJackTest.picture");
    if (headset && !headsetScreen_ && hw::Device::current().audio().headphonesPlugged()) {
        // Still in from an earlier test: pulling them out is the change the screen asks for.
        std::string seen = person.glance();
        tester.plugHeadphones(false);
        person.note(
            person.say("LOCALIZE_REPORT_USER_UNPLUGGED", "unplugged the headphones, as asked"),
            std::move(seen));
    } else if (headset && !headsetScreen_) {
        std::string seen = person.glance();
        tester.plugHeadphones(true);
        headsetIn_ = true;
        person.note(
            person.say("LOCALIZE_REPORT_USER_PLUGGED", "plugged in the headphones, as asked"),
            std::move(seen));
    } else if (!headset && headsetScreen_ && headsetIn_) {
        tester.plugHeadphones(false);
        headsetIn_ = false;
        person.note(person.say("LOCALIZE_REPORT_USER_UNPLUGGED_AFTER",
                               "took the headphones out again after the test"));
    }
    headsetScreen_ = headset;

    // The charging cable: plugged in or pulled out as the screen says, and put back as it was.
    const bool cable = pictureShows(person, "ConnectorTest.picture");
    if (cable && !cableIn_ && !cableOut_) {
        if (person.showing("LOCALIZE_CONNECTORTEST_HINT_PLUG")) {
            std::string seen = person.glance();
            tester.plugChargingCable(true);
            cableIn_ = true;
            person.note(person.say("LOCALIZE_REPORT_USER_PLUGGED_CABLE",
                                   "plugged in the charging cable, as asked"),
                        std::move(seen));
        } else if (person.showing("LOCALIZE_CONNECTORTEST_HINT_UNPLUG")) {
            std::string seen = person.glance();
            tester.plugChargingCable(false);
            cableOut_ = true;
            person.note(person.say("LOCALIZE_REPORT_USER_UNPLUGGED_CABLE",
                                   "pulled out the charging cable, as asked"),
                        std::move(seen));
        }
    } else if (!cable && cableScreen_) {
        if (cableIn_) {
            tester.plugChargingCable(false);
            person.note(person.say("LOCALIZE_REPORT_USER_UNPLUGGED_CABLE_AFTER",
                                   "pulled the charging cable out again after the test"));
        } else if (cableOut_) {
            tester.plugChargingCable(true);
            person.note(person.say("LOCALIZE_REPORT_USER_PLUGGED_CABLE_AFTER",
                                   "plugged the charging cable back in after the test"));
        }
        cableIn_ = cableOut_ = false;
    }
    cableScreen_ = cable;
}

void ButtonPressSkill::answer(SimulatedUser& person) {
    ui::Tester& tester = person.tester();
    const double now = lookTime();

    // Home: pressed, then back to the app; pressed once more when nothing happened.
    if (pictureShows(person, "HomeBtnTest.picture")) {
        if (homePresses_ < kPressesBeforeGivingUp &&
            (!homePressed_ || now - *homePressed_ >= kPressAgainAfter)) {
            std::string seen = person.glance();
            tester.pressHomeButton();
            tester.returnToApp();
            homePressed_ = now;
            const bool first = homePresses_++ == 0;
            person.note(first ? person.say("LOCALIZE_REPORT_USER_PRESSED_HOME",
                                           "pressed the home button and came back to the app")
                              : person.say("LOCALIZE_REPORT_USER_PRESSED_HOME_AGAIN",
                                           "pressed the home button again: nothing had happened"),
                        std::move(seen));
        }
    } else {
        homePressed_.reset();
        homePresses_ = 0;
    }

    // The screenshot pair that the picture shows.
    if (pictureShows(person, "SleepBtnTest.picture")) {
        if (screenshotPresses_ < kPressesBeforeGivingUp &&
            (!screenshotPressed_ || now - *screenshotPressed_ >= kPressAgainAfter)) {
            std::string seen = person.glance();
            tester.pressScreenshotButtons();
            screenshotPressed_ = now;
            const bool first = screenshotPresses_++ == 0;
            person.note(first ? person.say("LOCALIZE_REPORT_USER_PRESSED_SCREENSHOT",
                                           "pressed the two buttons together, as shown")
                              : person.say("LOCALIZE_REPORT_USER_PRESSED_SCREENSHOT_AGAIN",
                                           "pressed the two buttons together again: nothing had "
                                           "happened"),
                        std::move(seen));
            // The other button of the pair did nothing and the side button alone locked the
            // phone: a person unlocks it and goes on with the app.
            if (!tester.isAppInFront()) {
                tester.returnToApp();
                person.note(person.say("LOCALIZE_REPORT_USER_UNLOCKED_AFTER_SCREENSHOT",
                                       "the phone locked instead: unlocked it and came back to "
                                       "the app"));
            }
        }
    } else {
        screenshotPressed_.reset();
        screenshotPresses_ = 0;
    }

    // Volume: up when asked, then down when asked.
    const bool up = person.showing("LOCALIZE_VOLBTN_HINT_UP");
    if (up && !upAsked_) {
        std::string seen = person.glance();
        tester.pressVolumeUp();
        person.note(
            person.say("LOCALIZE_REPORT_USER_PRESSED_VOLUME_UP", "pressed volume up, as asked"),
            std::move(seen));
    }
    upAsked_ = up;
    const bool down = person.showing("LOCALIZE_VOLBTN_HINT_DOWN");
    if (down && !downAsked_) {
        std::string seen = person.glance();
        tester.pressVolumeDown();
        person.note(
            person.say("LOCALIZE_REPORT_USER_PRESSED_VOLUME_DOWN", "pressed volume down, as asked"),
            std::move(seen));
    }
    downAsked_ = down;

    // The ring/silent switch: flipped each time the screen asks, twice at most.
    const bool flip = person.showing("LOCALIZE_MUTE_STEP_SWITCH");
    if (flip && !switchAsked_ && switchMoves_ < 2) {
        std::string seen = person.glance();
        tester.toggleSilentSwitch();
        ++switchMoves_;
        person.note(person.say("LOCALIZE_REPORT_USER_FLIPPED_SWITCH",
                               "flipped the ring/silent switch, as asked"),
                    std::move(seen));
    }
    if (!flip && !person.showing("LOCALIZE_COMMON_TEST_PLEASE_WAIT")) switchMoves_ = 0;
    switchAsked_ = flip;
}

void ProximitySkill::answer(SimulatedUser& person) {
    ui::Tester& tester = person.tester();
    const bool shown = pictureShows(person, "ApproachTest.picture");
    const double now = lookTime();
    // Covering the sensor may end the test at once: the step's picture is the screen the hand
    // came down on.
    if (shown && !coveredAt_ && !done_) {
        std::string seen = person.glance();
        tester.coverProximitySensor(true);
        coveredAt_ = now;
        person.note(person.say("LOCALIZE_REPORT_USER_COVERED_SENSOR",
                               "covered the top of the phone with a hand, as shown"),
                    std::move(seen));
    } else if (coveredAt_ && (!shown || now - *coveredAt_ >= 1.0)) {
        std::string seen = person.glance();
        tester.coverProximitySensor(false);
        coveredAt_.reset();
        done_ = shown;
        person.note(person.say("LOCALIZE_REPORT_USER_UNCOVERED_SENSOR", "took the hand away"),
                    std::move(seen));
    }
    if (!shown) done_ = false;
}

}  // namespace simuser
