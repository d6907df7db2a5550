// The screens that wait for one physical event: each passes on its event, fails when the part is
// dead or stuck (the person tries and the countdown ends), fails when nobody does anything, and
// reports nothing once closed.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../framework/CountdownChecks.h"
#include "ButtonScreenTest.h"
#include "PictureChecks.h"
#include "core/CustomUtil.h"
#include "hw/Battery.h"
#include "hw/Component.h"
#include "hw/Device.h"
#include "hw/Proximity.h"
#include "hwtests/battery/BatteryTestScreens.h"
#include "hwtests/buttons/ButtonTestPictures.h"
#include "os/Clock.h"
#include "os/Locale.h"
#include "os/SystemLog.h"
#include "simuser/SimulatedUser.h"
#include "simuser/Vocabulary.h"
#include "simuser/skills/ButtonSkills.h"
#include "simuser/skills/ChargerSkill.h"
#include "tester/Tester.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

namespace {

// One row of the table that the first test runs. The test loads the profile, sets the fault, calls
// `before`, opens the screen and calls `act`, then compares the single report with `expected` and
// the screen's failure reason with `reason`. The rows are filled by position, so a new field
// belongs at the end, with a default as `reason` has; anywhere else it shifts the values of the
// existing rows.
struct EventCase {
    const char* name;
    const char* profile;
    CheckType type;
    // Part and fault set before the screen opens (none when the part is empty).
    const char* part;
    // Read only when `part` is not empty; rows that leave `part` as "" pass `{}` here as a filler.
    hw::Fault fault;
    // Runs before the reports are cleared and the screen opens, so it sets the state the screen
    // starts from. A plug put in here, for example, makes pulling it out the event the screen
    // waits for.
    std::function<void(ui::Tester&)> before;  // the device before the screen opens
    std::function<void(ui::Tester&)> act;     // what the person does once it is up
    const char* expected;                     // "passed", "failed" or "" (nothing reported)
    // Above 5 the row is treated as a countdown outcome: nothing may be reported until one second
    // before this time, and one report must exist half a second after it. At 5 or below the report
    // is looked for half a second after `act` returns, so the exact small number does not matter.
    double reportedBy;                        // seconds after the screen opened
    // A failure's reason, as the score table gives it: what the screen still waited for.
    const char* reason = "";
};

// Fills `before` when the device needs no preparation, and `act` when the person does nothing and
// only the countdown can end the test.
void nothing(ui::Tester&) {}

// Spaces two presses. `press` is a pointer to a Tester method without arguments, so the same
// helper serves the volume buttons and the silent switch. The wait happens inside `act`, so the
// test counts it in the time it measures as `acted`.
void waitThen(ui::Tester& t, double seconds, void (ui::Tester::*press)()) {
    t.wait(seconds);
    (t.*press)();
}

// A fault with only the `dead` flag set. Besides the table, the charging port and button pair
// tests below use it for their broken parts.
hw::Fault dead() {
    hw::Fault f;
    f.dead = true;
    return f;
}

// A fault with only the `stuck` flag set. The rows that use it expect the same end as for a dead
// part: the person's action brings no pass and the countdown runs out.
hw::Fault stuck() {
    hw::Fault f;
    f.stuck = true;
    return f;
}

// Hands out the table by reference. The rows are grouped by screen, and most groups hold the
// passing event, the broken part and the person who does nothing or the wrong thing, so that a
// failure's reason can be told apart from its neighbours'.
const std::vector<EventCase>& eventCases() {
    using T = ui::Tester;
    // Built once, on the first call. The lambdas capture nothing and work only on the tester they
    // are given or on the shared device and application, so a row keeps nothing from one run to
    // the next.
    static const std::vector<EventCase> cases = {
        // Headphone plug.
        {"headset in",
         "ipod-touch-7",
         CheckTypeEarphoneJack,
         "",
         {},
         nothing,
         [](T& t) { t.plugHeadphones(true); },
         "passed",
         0.3},
        {"headset out",
         "ipod-touch-7",
         CheckTypeEarphoneJack,
         "",
         {},
         [](T& t) { t.plugHeadphones(true); },
         [](T& t) { t.plugHeadphones(false); },
         "passed",
         0.3},
        {"dead jack", "ipod-touch-7", CheckTypeEarphoneJack, "headphoneJack", dead(), nothing,
         [](T& t) { t.plugHeadphones(true); }, "failed", 10.5,
         "Time ran out before the headphone jack sensed a plug going in."},
        {"no headset",
         "ipod-touch-7",
         CheckTypeEarphoneJack,
         "",
         {},
         nothing,
         nothing,
         "failed",
         10.5,
         "Time ran out before the headphone jack sensed a plug going in."},
        // Screenshot pair: side and volume up, or top/side and home.
        {"headset left in",
         "ipod-touch-7",
         CheckTypeEarphoneJack,
         "",
         {},
         [](T& t) { t.plugHeadphones(true); },
         nothing,
         "failed",
         10.5,
         "Time ran out before the headphone jack sensed the plug coming out."},
        {"side and volume up",
         "iphone-15-pro",
         CheckTypeSleepButton,
         "",
         {},
         nothing,
         [](T& t) { t.pressScreenshotButtons(); },
         "passed",
         0.1},
        {"side and home",
         "iphone-8",
         CheckTypeSleepButton,
         "",
         {},
         nothing,
         [](T& t) { t.pressScreenshotButtons(); },
         "passed",
         0.1},
        {"dead side button", "iphone-15-pro", CheckTypeSleepButton, "sleepButton", dead(), nothing,
         [](T& t) { t.pressScreenshotButtons(); }, "failed", 10.5,
         "Time ran out before the side and volume up buttons, pressed together, took a "
         "screenshot."},
        {"stuck side button", "iphone-8", CheckTypeSleepButton, "sleepButton", stuck(), nothing,
         [](T& t) { t.pressScreenshotButtons(); }, "failed", 10.5,
         "Time ran out before the side and home buttons, pressed together, took a screenshot."},
        // The pair's other button is part of the screenshot: volume up on a model without a
        // home button, home on one with it. The button of the other kind does not matter.
        {"dead volume up in the pair", "iphone-15-pro", CheckTypeSleepButton, "volumeUpButton",
         dead(), nothing, [](T& t) { t.pressScreenshotButtons(); }, "failed", 10.5,
         "Time ran out before the side and volume up buttons, pressed together, took a "
         "screenshot."},
        {"dead volume down beside the pair", "iphone-15-pro", CheckTypeSleepButton,
         "volumeDownButton", dead(), nothing, [](T& t) { t.pressScreenshotButtons(); }, "passed",
         0.1},
        {"stuck home in the pair", "iphone-8", CheckTypeSleepButton, "homeButton", stuck(), nothing,
         [](T& t) { t.pressScreenshotButtons(); }, "failed", 10.5,
         "Time ran out before the side and home buttons, pressed together, took a screenshot."},
        {"dead volume buttons beside the pair", "iphone-8", CheckTypeSleepButton, "volumeButtons",
         dead(), nothing, [](T& t) { t.pressScreenshotButtons(); }, "passed", 0.1},
        {"side button alone",
         "iphone-15-pro",
         CheckTypeSleepButton,
         "",
         {},
         nothing,
         [](T& t) { t.pressSideButton(); },
         "failed",
         10.5,
         "Time ran out before the side and volume up buttons, pressed together, took a "
         "screenshot."},
        // Home button: only the button, not the shade, a call or the lock.
        {"home",
         "iphone-8",
         CheckTypeHomeButton,
         "",
         {},
         nothing,
         [](T& t) {
             // The press sends the app to the background, so the person has to come back to it.
             // The two rows after this one leave and return by other ways and must not pass.
             t.pressHomeButton();
             t.returnToApp();
         },
         "passed",
         0.1},
        {"notification shade",
         "iphone-8",
         CheckTypeHomeButton,
         "",
         {},
         nothing,
         [](T&) {
             // Pulling down the shade only makes the app inactive and then active again, without
             // the home button. A screen that took any loss of the active state for a press would
             // pass here wrongly.
             ui::Application::shared().resignActive();
             ui::Application::shared().becomeActive();
         },
         "failed",
         10.5,
         "Time ran out before the home button was pressed."},
        {"lock",
         "iphone-8",
         CheckTypeHomeButton,
         "",
         {},
         nothing,
         [](T& t) {
             // Locking also takes the app out of the front and back, as the home button does, so
             // this row shows that leaving and returning is not enough: the screen has to tell the
             // two buttons apart.
             t.pressSideButton();
             t.returnToApp();
         },
         "failed",
         10.5,
         "Time ran out before the home button was pressed."},
        {"dead home button", "iphone-8", CheckTypeHomeButton, "homeButton", dead(), nothing,
         [](T& t) { t.pressHomeButton(); }, "failed", 10.5,
         "Time ran out before the home button was pressed."},
        // Volume: up, then down more than a second later.
        {"up then down",
         "iphone-8",
         CheckTypeVolumeButton,
         "",
         {},
         nothing,
         [](T& t) {
             t.pressVolumeUp();
             // 1.2 seconds is just over the one-second gap the screen asks for; the next row uses
             // 0.5 and fails at once for being too soon.
             waitThen(t, 1.2, &T::pressVolumeDown);
         },
         "passed",
         0.1},
        {"down too soon",
         "iphone-8",
         CheckTypeVolumeButton,
         "",
         {},
         nothing,
         [](T& t) {
             t.pressVolumeUp();
             waitThen(t, 0.5, &T::pressVolumeDown);
         },
         "failed",
         0.1,
         "Volume down came too soon after volume up: wait a second between them."},
        {"down first",
         "iphone-8",
         CheckTypeVolumeButton,
         "",
         {},
         nothing,
         [](T& t) { t.pressVolumeDown(); },
         "failed",
         0.1,
         "Volume down was pressed first: press volume up first."},
        {"up twice",
         "iphone-8",
         CheckTypeVolumeButton,
         "",
         {},
         nothing,
         [](T& t) {
             t.pressVolumeUp();
             // The gap is 1.5 seconds, well over the limit, so the failure can only come from the
             // wrong button and not from the timing.
             waitThen(t, 1.5, &T::pressVolumeUp);
         },
         "failed",
         0.1,
         "Volume up was pressed twice: press volume down after volume up."},
        {"dead volume down", "iphone-8", CheckTypeVolumeButton, "volumeDownButton", dead(), nothing,
         [](T& t) {
             // Volume up still works, as only the down button has the fault. The screen therefore
             // reaches its second step, and the reason has to name volume down rather than volume
             // up.
             t.pressVolumeUp();
             waitThen(t, 1.2, &T::pressVolumeDown);
         },
         "failed", 10.5, "Time ran out before volume down was pressed, after volume up."},
        {"no volume button pressed",
         "iphone-8",
         CheckTypeVolumeButton,
         "",
         {},
         nothing,
         nothing,
         "failed",
         10.5,
         "Time ran out before volume up was pressed."},
        {"volume already in the middle",
         "iphone-8",
         CheckTypeVolumeButton,
         "",
         {},
         [](T&) { hw::Device::current().audio().setOutputVolume(0.5f); },
         [](T& t) {
             // The output volume starts at 0.5, the same level the volume screen logs in the test
             // that shows each screen twice. The row checks that starting from that level does not
             // upset the order of up, then down.
             t.pressVolumeUp();
             waitThen(t, 1.2, &T::pressVolumeDown);
         },
         "passed",
         0.1},
        // Ring/silent switch: two changes more than a second apart.
        {"switch twice",
         "iphone-8",
         CheckTypeMuteButton,
         "",
         {},
         nothing,
         [](T& t) {
             t.toggleSilentSwitch();
             waitThen(t, 1.5, &T::toggleSilentSwitch);
         },
         "passed",
         0.1},
        {"switch too fast",
         "iphone-8",
         CheckTypeMuteButton,
         "",
         {},
         nothing,
         [](T& t) {
             t.toggleSilentSwitch();
             // 0.8 seconds falls short of the one-second gap, while the 1.5 of the row above
             // clears it; the movement of the switch is otherwise the same.
             waitThen(t, 0.8, &T::toggleSilentSwitch);
         },
         "failed",
         0.1,
         "The switch was flipped back too soon: wait a second in between."},
        {"switch once",
         "iphone-8",
         CheckTypeMuteButton,
         "",
         {},
         nothing,
         [](T& t) {
             // The late flip shows that the countdown starts over at the first step. Without a
             // restart it would end about 10 seconds after opening; the row expects the failure
             // near 5 + 10, hence 15.5.
             t.wait(5);
             t.toggleSilentSwitch();
         },
         "failed",
         15.5,
         "Time ran out before the ring/silent switch was flipped back."},
        {"dead switch", "iphone-8", CheckTypeMuteButton, "muteSwitch", dead(), nothing,
         [](T& t) {
             // These are the same two flips that pass on a sound switch. Neither is noticed here,
             // so the reason speaks of the first flip and not of flipping back.
             t.toggleSilentSwitch();
             waitThen(t, 1.5, &T::toggleSilentSwitch);
         },
         "failed", 10.5, "Time ran out before the ring/silent switch was flipped."},
        {"stuck switch", "iphone-8", CheckTypeMuteButton, "muteSwitch", stuck(), nothing,
         [](T& t) {
             t.toggleSilentSwitch();
             waitThen(t, 1.5, &T::toggleSilentSwitch);
         },
         "failed", 10.5, "Time ran out before the ring/silent switch was flipped."},
        // Connector: the cable in, or out when it was in.
        {"cable in",
         "iphone-8",
         CheckTypeConnector,
         "",
         {},
         [](T& t) { t.connectCharger(hw::Charger::None); },
         [](T& t) { t.connectCharger(hw::Charger::Cable); },
         "passed",
         0.3},
        {"cable out",
         "iphone-8",
         CheckTypeConnector,
         "",
         {},
         [](T& t) { t.connectCharger(hw::Charger::Cable); },
         [](T& t) { t.connectCharger(hw::Charger::None); },
         "passed",
         0.3},
        {"cable in after monitoring was switched off",
         "iphone-8",
         CheckTypeConnector,
         "",
         {},
         [](T& t) {
             // Another user switches battery monitoring on and off again before the screen opens.
             // The screen must then switch it on for itself; if it relied on monitoring being on
             // already, it would miss the cable.
             hw::Battery& battery = hw::Device::current().battery();
             battery.setMonitoringEnabled(true, "charge recorder");
             battery.setMonitoringEnabled(false, "charge recorder");
             // The charger is taken away before the screen opens, so that connecting the cable is
             // a change and the screen waits for it to go in, not out.
             t.connectCharger(hw::Charger::None);
         },
         [](T& t) { t.connectCharger(hw::Charger::Cable); },
         "passed",
         0.3},
        {"dead connector", "iphone-8", CheckTypeConnector, "connector", dead(),
         [](T& t) { t.connectCharger(hw::Charger::None); },
         [](T& t) { t.connectCharger(hw::Charger::Cable); }, "failed", 10.5,
         "Time ran out before the charging port sensed the cable going in: the battery did not "
         "start charging."},
        // On a wireless pad: only the cable's power is the port's.
        {"cable in on the pad",
         "iphone-8",
         CheckTypeConnector,
         "",
         {},
         [](T& t) { t.connectCharger(hw::Charger::Wireless); },
         [](T& t) { t.plugChargingCable(true); },
         "passed",
         0.3},
        {"dead connector on the pad", "iphone-8", CheckTypeConnector, "connector", dead(),
         [](T& t) { t.connectCharger(hw::Charger::Wireless); },
         [](T& t) { t.plugChargingCable(true); }, "failed", 10.5,
         "Time ran out before the charging port sensed the cable going in: the battery did not "
         "start charging."},
        {"lifted off the pad",
         "iphone-8",
         CheckTypeConnector,
         "",
         {},
         [](T& t) { t.connectCharger(hw::Charger::Wireless); },
         [](T& t) { t.placeOnWirelessCharger(false); },
         "failed",
         10.5,
         "Time ran out before the charging port sensed the cable going in: the battery did not "
         "start charging."},
        {"cable left in",
         "iphone-8",
         CheckTypeConnector,
         "",
         {},
         [](T& t) { t.connectCharger(hw::Charger::Cable); },
         nothing,
         "failed",
         10.5,
         "Time ran out before the charging port sensed the cable coming out: the battery went on "
         "charging."},
        // Proximity.
        {"covered",
         "iphone-8",
         CheckTypeApproach,
         "",
         {},
         nothing,
         [](T& t) { t.coverProximitySensor(true); },
         "passed",
         0.1},
        {"uncovered",
         "iphone-8",
         CheckTypeApproach,
         "",
         {},
         [](T& t) { t.coverProximitySensor(true); },
         [](T& t) { t.coverProximitySensor(false); },
         "passed",
         0.1},
        {"dead sensor", "iphone-8", CheckTypeApproach, "proximity", dead(), nothing,
         [](T& t) { t.coverProximitySensor(true); }, "failed", 10.5,
         "Time ran out before the proximity sensor sensed a hand over it."},
        {"stuck sensor", "iphone-15-pro", CheckTypeApproach, "proximity", stuck(), nothing,
         [](T& t) { t.coverProximitySensor(true); }, "failed", 10.5,
         "Time ran out before the proximity sensor sensed a hand over it."},
        {"hand left over the sensor",
         "iphone-8",
         CheckTypeApproach,
         "",
         {},
         [](T& t) { t.coverProximitySensor(true); },
         nothing,
         "failed",
         10.5,
         "Time ran out before the proximity sensor sensed the hand taken away."},
        {"no sensor",
         "ipad-air-wifi",
         CheckTypeApproach,
         "",
         {},
         nothing,
         [](T& t) { t.coverProximitySensor(true); },
         "failed",
         10.5,
         "The proximity sensor could not be switched on."},
    };
    return cases;
}

// Adds nothing to the shared fixture; it gives the tests of this suite their own name.
class ButtonScreensTest : public ButtonScreenTest {};

// Runs the whole table through one flow. A fatal assertion ends the test at that row, so the rows
// after it are not run; the trace carries the row's name.
TEST_F(ButtonScreensTest, EachScreenPassesOnItsEventAndFailsWhenThePartCannotGiveIt) {
    for (const EventCase& c : eventCases()) {
        SCOPED_TRACE(c.name);
        // Loaded for each row even when the profile repeats. A sound row may follow a faulty one
        // on the same model, as "up then down" follows "dead home button", and needs a device
        // without that fault and a fresh window.
        loadProfile(c.profile);
        // The reasons in the table are English sentences and are compared word for word, so the
        // language has to be set before the screen opens.
        os::Locale::current().setPreferredLanguages({"en"});
        // Tests the first character, so an empty name means no fault. The fault has to be in place
        // before `before` and `open`, because a screen may already read the part while it is being
        // set up.
        if (*c.part) device().setFault(c.part, c.fault);
        // Created after `loadProfile`, which replaces the window; a tester made earlier would hold
        // the previous one.
        ui::Tester tester(window);
        c.before(tester);
        settle();
        // Drops whatever the preparation may have caused, so that the count of one below covers
        // only this screen.
        flow->reports.clear();
        auto screen = open(c.type);
        ASSERT_TRUE(screen);
        // Taken once `open` has returned, which includes its `settle`, so the times in the table
        // count from a screen that is already up.
        const double opened = os::Clock::shared().now();
        c.act(tester);
        // How much of the time `act` used up. For "switch once", with 5 seconds spent, the first
        // run below lasts 15.5 - 5 - 1 = 9.5 seconds and ends 14.5 seconds after opening; the next
        // 1.5 seconds reach 16.
        const double acted = os::Clock::shared().now() - opened;
        if (c.reportedBy > 5) {
            // The countdown's outcome: nothing until it ends.
            runFor(c.reportedBy - acted - 1.0);
            EXPECT_EQ(outcome(), "") << "reported before the countdown ended";
            // Crosses the expected moment: from one second before `reportedBy` to half a second
            // after it. For 10.5 the report has to come between 9.5 and 11 seconds.
            runFor(1.5);
        } else {
            runFor(0.5);
        }
        // Fatal, because the lines below index the first report and an empty list would be read
        // out of bounds.
        ASSERT_EQ(flow->reports.size(), 1u) << "one outcome";
        EXPECT_EQ(flow->reports[0].kind, c.expected);
        EXPECT_EQ(flow->reports[0].type, c.type);
        // A failure names what was missing; a pass has nothing to say.
        EXPECT_EQ(screen->failureReason().value_or(""), c.reason);
        // Longer than a full 10-second countdown, so a timer left running after the outcome would
        // show up as a second report.
        runFor(12);
        EXPECT_EQ(flow->reports.size(), 1u) << "nothing after the outcome";
        screen->view()->removeFromSuperview();
        settle();
    }
}

// Closes each screen two seconds into its test and only then gives it the event that would have
// passed it. A listener or a countdown that outlived the screen would leave a report behind.
TEST_F(ButtonScreensTest, AClosedScreenReportsNothingWhateverHappensAfter) {
    struct CloseCase {
        CheckType type;
        const char* profile;
        // The same action that passes in the table above, including the gap of more than a second
        // for the two-step screens, so that silence here comes from the closing and not from a
        // wrong action.
        std::function<void(ui::Tester&)> event;
    };
    const CloseCase cases[] = {
        {CheckTypeEarphoneJack, "ipod-touch-7", [](ui::Tester& t) { t.plugHeadphones(true); }},
        {CheckTypeSleepButton, "iphone-15-pro", [](ui::Tester& t) { t.pressScreenshotButtons(); }},
        {CheckTypeHomeButton, "iphone-8", [](ui::Tester& t) { t.pressHomeButton(); }},
        {CheckTypeVolumeButton, "iphone-8",
         [](ui::Tester& t) {
             t.pressVolumeUp();
             waitThen(t, 1.2, &ui::Tester::pressVolumeDown);
         }},
        {CheckTypeMuteButton, "iphone-8",
         [](ui::Tester& t) {
             t.toggleSilentSwitch();
             waitThen(t, 1.5, &ui::Tester::toggleSilentSwitch);
         }},
        {CheckTypeConnector, "iphone-8",
         [](ui::Tester& t) { t.connectCharger(hw::Charger::Cable); }},
        {CheckTypeApproach, "iphone-8", [](ui::Tester& t) { t.coverProximitySensor(true); }},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.type);
        loadProfile(c.profile);
        flow->reports.clear();
        // Uses `presentAlone` rather than `open`, since the test also checks at the end that
        // closing has dismissed the screen from the flow.
        auto screen = presentAlone(c.type);
        ASSERT_TRUE(screen);
        runFor(2);
        screen->closePressed();
        ui::Tester tester(window);
        c.event(tester);
        // The home button, for one, leaves the app in the background. Coming back gives a closed
        // screen the chance to react to the return as well.
        tester.returnToApp();
        // 12 seconds outlast the 10-second countdown, had closing failed to stop it.
        runFor(12);
        // The message reads the first report only when the expectation fails, and then the list
        // has one, so `front()` is never called on an empty list.
        EXPECT_TRUE(flow->reports.empty()) << flow->reports.front().kind;
        EXPECT_FALSE(flow->presentedViewController());
    }
    EXPECT_TRUE(device().battery().monitoringUsers().empty()) << "the connector let go";
    // The proximity case is the last in the list, so `device()` is still the one whose sensor that
    // screen switched on. Keep it last, or this line checks a device that no proximity screen has
    // used.
    EXPECT_FALSE(device().proximity().isMonitoringEnabled());
}

// The one-tap run's person on every model with a charging port: laid on the wireless charger for
// Wireless Charging (where the model has a coil), they pick the phone up once that test has gone.
// The Charging Port test, which follows at once, fails exactly when the port is dead, and Wireless
// Charging exactly when the coil is.
TEST_F(ButtonScreensTest, ADeadPortFailsAfterThePadOnEveryModel) {
    struct PortCase {
        const char* profile;
        const char* deadPart;  // or none
    };
    // The models are listed with a sound and with a dead port; one also has a dead coil, to show
    // that this fault fails the wireless test and leaves the port test passing.
    const PortCase cases[] = {
        {"iphone-8", ""},
        {"iphone-8", "connector"},
        {"iphone-15-pro", ""},
        {"iphone-15-pro", "connector"},
        {"iphone-15-pro", "wirelessCharging"},
        {"ipad-air-wifi", ""},
        {"ipad-air-wifi", "connector"},
        {"ipod-touch-7", ""},
        {"ipod-touch-7", "connector"},
    };
    // Compared as a whole line with the person's journal, so it has to match the charger skill's
    // wording exactly.
    const std::string lifted = "took the phone off the wireless charger after the test";
    // The fixture registers only the button screens; the wireless charging screen opened below
    // comes from this second set.
    registerBatteryTestScreens();
    for (const PortCase& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.deadPart);
        loadProfile(c.profile);
        os::Locale::current().setPreferredLanguages({"en"});  // the person reads English
        if (*c.deadPart) device().setFault(c.deadPart, dead());
        ui::Tester tester(window);
        // The person, the skills and the tester are made once for each case and kept across both
        // screens. The second test therefore begins with the phone where the first one left it,
        // which is what this test is about.
        simuser::SimulatedUser person(tester, *simuser::Vocabulary::forLanguage("en"));
        simuser::ChargerSkill charger;
        simuser::PlugSkill plug;
        // Lets the person look and act each quarter of a second until a report arrives, for at
        // most 15 seconds (60 rounds). That is longer than the 10-second countdown, so a dead part
        // has time to fail; the result is "" if nothing was reported.
        const auto follow = [&] {
            for (double t = 0; t < 15 && flow->reports.empty(); t += 0.25) {
                // Both skills answer in each round, whichever screen is up, so each has to
                // recognise for itself when it is its turn. The plug skill must stay out of the
                // wireless test, and the charger skill must still lift the phone during the port
                // test.
                charger.answer(person);
                plug.answer(person);
                runFor(0.25);
            }
            return outcome();
        };
        // Decides whether the wireless test runs at all, and so also whether the journal should
        // tell of lifting the phone.
        const bool coil = device().hasComponent(hw::Component::WirelessCharging);
        if (coil) {
            flow->reports.clear();
            auto pad = open(CheckTypeWirelessCharge);
            ASSERT_TRUE(pad);
            runFor(1);
            // The wireless screen asks a question first; the test goes on only after "yes". One
            // second before this gives the alert time to appear.
            ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_YES")));
            EXPECT_EQ(follow(),
                      std::string(c.deadPart) == "wirelessCharging" ? "failed" : "passed");
            pad->view()->removeFromSuperview();
        }
        // Without this, `follow` would find the wireless test's report, stop before the first
        // round and return that outcome for the port.
        flow->reports.clear();
        auto port = open(CheckTypeConnector);
        ASSERT_TRUE(port);
        EXPECT_EQ(follow(), std::string(c.deadPart) == "connector" ? "failed" : "passed");
        const auto& journal = person.journal();
        // Exactly one lift on a model with a coil, even when the coil is dead: the person put the
        // phone on the pad either way. Without a coil nothing was laid down, so there is nothing
        // to lift.
        EXPECT_EQ(std::count(journal.begin(), journal.end(), lifted), coil ? 1 : 0);
        EXPECT_FALSE(device().battery().isOnPad());
        port->view()->removeFromSuperview();
        settle();
    }
}

// When the pair's other button does nothing, the side button alone locks the phone: the person
// presses the pair as shown, unlocks the phone, and the screen fails by its countdown with the
// app in front again, ready for the next test. A sound pair takes the screenshot, no lock.
TEST_F(ButtonScreensTest, ThePersonComesBackWhenThePairOnlyLockedThePhone) {
    struct PairCase {
        const char* profile;
        const char* part;  // dead, or none
        const char* expected;
        // Whether the press of the pair locks the phone. That happens when the side button works
        // and its partner is dead, so it goes together with "failed" in the cases below.
        bool locked;
    };
    // The partner depends on the model: volume up on the iPhone 15 Pro, home on the iPhone 8. Dead
    // volume buttons on the iPhone 8 are thus no obstacle, and that case passes without locking.
    const PairCase cases[] = {
        {"iphone-15-pro", "", "passed", false},
        {"iphone-15-pro", "volumeUpButton", "failed", true},
        {"iphone-8", "homeButton", "failed", true},
        {"iphone-8", "volumeButtons", "passed", false},
    };
    const std::string unlocked = "the phone locked instead: unlocked it and came back to the app";
    for (const PairCase& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.part);
        loadProfile(c.profile);
        if (*c.part) device().setFault(c.part, dead());
        flow->reports.clear();
        auto screen = open(CheckTypeSleepButton);
        ASSERT_TRUE(screen);
        ui::Tester tester(window);
        simuser::SimulatedUser person(tester, *simuser::Vocabulary::forLanguage("en"));
        simuser::ButtonPressSkill skill;
        bool leftLocked = false;
        // Runs for up to 14 seconds, past the end of the 10-second countdown, and stops at the
        // first report.
        for (double t = 0; t < 14 && flow->reports.empty(); t += 0.25) {
            skill.answer(person);
            // Checked straight after the skill has answered, before time moves on. The person must
            // press, unlock and return within one answer; a phone left locked even until the next
            // look sets the flag for good.
            leftLocked = leftLocked || !tester.isAppInFront();
            runFor(0.25);
        }
        EXPECT_FALSE(leftLocked);
        EXPECT_EQ(outcome(), c.expected);
        const auto& journal = person.journal();
        // Two entries mean that the person tries the pair twice within one countdown and comes
        // back both times. A working pair leaves none, as it takes the screenshot instead of
        // locking.
        EXPECT_EQ(std::count(journal.begin(), journal.end(), unlocked), c.locked ? 2 : 0);
        screen->view()->removeFromSuperview();
        settle();
    }
}

// Checks the choice by model identifier on its own, then that an opened screen shows the hint that
// belongs to its model.
TEST_F(ButtonScreensTest, TheSleepButtonKindFollowsTheModel) {
    struct KindCase {
        const char* identifier;
        uint64_t kind;
    };
    // The number before the comma does not settle the kind: "iPhone8,4" gives 0 but "iPhone8,1"
    // gives 1. Tablets and the iPod in the list give 0.
    for (const KindCase& c :
         {KindCase{"iPhone8,4", 0}, KindCase{"iPhone8,1", 1}, KindCase{"iPhone6,1", 0},
          KindCase{"iPhone10,1", 1}, KindCase{"iPad7,5", 0}, KindCase{"iPod9,1", 0},
          KindCase{"iPhone16,1", 2}}) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(SleepBtnTestViewController::sleepButtonTestTypeOf(c.identifier), c.kind);
    }
    loadProfile("iphone-15-pro");
    // `open` casts to the requested type and returns null when the registered screen is of another
    // class, so the assertion below also checks the registration.
    auto screen = open<SleepBtnTestViewController>(CheckTypeSleepButton);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->stringDict().at(kTestStringHint),
              CustomUtil::langStr("LOCALIZE_SLEEPBTNTEST_HINT02"));
}

// Follows the instruction text through the steps: what to do, then a "please wait" for the second
// that has to pass, then the next thing to do. The text changes exactly where the table above
// draws the line between too soon and in time.
TEST_F(ButtonScreensTest, TheVolumeAndSwitchScreensShowTheStepTheyWaitFor) {
    loadProfile("iphone-8");
    auto volume = open<VolumeBtnTestViewController>(CheckTypeVolumeButton);
    ASSERT_TRUE(volume);
    ui::Tester tester(window);
    EXPECT_EQ(volume->instructionLabel()->text(), CustomUtil::langStr("LOCALIZE_VOLBTN_HINT_UP"));
    tester.pressVolumeUp();
    settle();
    EXPECT_EQ(volume->instructionLabel()->text(),
              CustomUtil::langStr("LOCALIZE_COMMON_TEST_PLEASE_WAIT"));
    // Still within the first second after the step, so the whole-second figure has not yet dropped
    // from 10.
    runFor(0.9);
    EXPECT_EQ(volume->remainTime(), 10)
        << "the countdown restarted at the step... " << volume->remainTime();
    // Brings the time since the press to 0.9 + 0.2 = 1.1 seconds. The one-second pause is over and
    // the screen asks for volume down.
    runFor(0.2);
    EXPECT_EQ(volume->instructionLabel()->text(), CustomUtil::langStr("LOCALIZE_VOLBTN_HINT_DOWN"));
    // The next screen opens in the same window and shares the device, so this one is closed and
    // its view removed first; otherwise it could still react to what follows.
    volume->closePressed();
    volume->view()->removeFromSuperview();

    auto mute = open<MuteTestViewController>(CheckTypeMuteButton);
    ASSERT_TRUE(mute);
    EXPECT_EQ(mute->instructionLabel()->text(), CustomUtil::langStr("LOCALIZE_MUTE_STEP_SWITCH"));
    tester.toggleSilentSwitch();
    settle();
    EXPECT_EQ(mute->instructionLabel()->text(),
              CustomUtil::langStr("LOCALIZE_COMMON_TEST_PLEASE_WAIT"));
    // After the pause the text is the same as at the start, because both steps ask for the same
    // movement: flip the switch.
    runFor(1.1);
    EXPECT_EQ(mute->instructionLabel()->text(), CustomUtil::langStr("LOCALIZE_MUTE_STEP_SWITCH"));
}

TEST_F(ButtonScreensTest, TheConnectorAndProximityScreensSayWhatToDo) {
    loadProfile("iphone-8");
    ui::Tester tester(window);
    // The hint depends on the state at the moment of opening, so the charger is set before each
    // `open`: without a cable the screen asks to plug it in, with one to pull it out.
    tester.connectCharger(hw::Charger::None);
    auto plug = open(CheckTypeConnector);
    EXPECT_EQ(plug->stringDict().at(kTestStringHint),
              CustomUtil::langStr("LOCALIZE_CONNECTORTEST_HINT_PLUG"));
    plug->closePressed();
    plug->view()->removeFromSuperview();
    tester.connectCharger(hw::Charger::Cable);
    // A full battery may no longer count as charging although the cable is in. The screen must go
    // by the cable, or it would ask for a plug that is already there.
    device().battery().setLevel(1.0);
    auto unplug = open(CheckTypeConnector);
    EXPECT_EQ(unplug->stringDict().at(kTestStringHint),
              CustomUtil::langStr("LOCALIZE_CONNECTORTEST_HINT_UNPLUG"))
        << "a full battery on the cable counts as plugged";
    unplug->closePressed();
    unplug->view()->removeFromSuperview();

    auto hand = open<ApproachTestViewController>(CheckTypeApproach);
    EXPECT_FALSE(hand->showsEarAnimation());
    EXPECT_EQ(hand->stringDict().at(kTestStringHint),
              CustomUtil::langStr("LOCALIZE_APPROACHTEST_HINT"));
    hand->closePressed();
    // The proximity screen has two forms, a hand over the sensor and an ear, and the model
    // decides. Loading the profile replaces the window, so the previous screen's view need not be
    // removed by hand.
    loadProfile("iphone-15-pro");
    auto ear = open<ApproachTestViewController>(CheckTypeApproach);
    EXPECT_TRUE(ear->showsEarAnimation());
    EXPECT_EQ(ear->stringDict().at(kTestStringHint),
              CustomUtil::langStr("LOCALIZE_APPROACHTEST_I15_HINT"));
}

// A screen covered by another and shown again is built afresh: a new countdown and the same
// picture, never a second one. The volume screen sets the volume only the first time, so the first
// step after it is the person's.
TEST_F(ButtonScreensTest, EachScreenIsSetUpAgainWhenItAppearsAgain) {
    const CheckType types[] = {CheckTypeEarphoneJack, CheckTypeSleepButton, CheckTypeHomeButton,
                               CheckTypeVolumeButton, CheckTypeMuteButton,  CheckTypeConnector,
                               CheckTypeApproach,     CheckTypeMultitouch,  CheckTypeDeadPixel};
    for (CheckType type : types) {
        SCOPED_TRACE(type);
        loadProfile("iphone-8");
        // Started before the screen opens, since the volume screen logs its setting of the volume
        // when it first appears, and that line is counted further down.
        os::SystemLog::shared().startCapture();
        auto screen = presentAlone(type);
        ASSERT_TRUE(screen);
        ui::Tester tester(window);
        // What a person sees of it: its pictures, buttons and canvas.
        const auto drawn = [&tester, &screen] {
            // Only views below the screen's own view are counted, which leaves out the list behind
            // it. A picture or button added a second time raises the number even if it lies
            // exactly over the first.
            int n = 0;
            for (const auto& v : tester.allViews(true))
                if ((dynamic_cast<ui::ImageView*>(v.get()) || dynamic_cast<ui::Button*>(v.get()) ||
                     !v->accessibilityIdentifier().empty()) &&
                    v->isDescendantOf(screen->view().get()))
                    ++n;
            return n;
        };
        // Lets the countdown drop below 10, which the assertion below confirms. Only then does a
        // reading of 10 after the cover prove a restart.
        runFor(3);
        const int before = drawn();
        // With nothing found, the later comparison would hold as 0 == 0 and prove nothing.
        ASSERT_GT(before, 0);
        ASSERT_LT(screen->remainTime(), 10);
        // A plain full-screen controller takes the screen off show and, once dismissed, makes it
        // appear again. Nothing here closes the tested screen itself.
        auto cover = std::make_shared<ui::ViewController>();
        cover->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        screen->presentViewController(cover, false);
        runFor(0.5);
        cover->dismissViewControllerAnimated(false);
        runFor(0.5);
        // Half a second after the return, a new countdown has not yet lost its first second. One
        // that had merely gone on would show a lower figure, as it was already below 10 before the
        // cover.
        EXPECT_EQ(screen->remainTime(), 10) << "a new countdown";
        // The same 3 seconds as before the first count, so both counts are taken at the same stage
        // of the screen.
        runFor(3);
        EXPECT_EQ(drawn(), before);
        EXPECT_TRUE(flow->reports.empty());
        if (type == CheckTypeVolumeButton) {
            tester.pressVolumeUp();
            runFor(1.2);
            tester.pressVolumeDown();
            runFor(0.5);
            ASSERT_EQ(flow->reports.size(), 1u);
            EXPECT_EQ(flow->reports[0].score, CheckScorePassed);
            const auto lines = os::SystemLog::shared().captured();
            // The screen has appeared twice by now, but the volume may be set only once. A second
            // setting could be mistaken for the person's first press.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "volinit is YES."), 1);
            EXPECT_GE(std::count(lines.begin(), lines.end(), "volume = 0.500000"), 1);
            EXPECT_NE(std::find(lines.begin(), lines.end(), "updateObjects"), lines.end());
        }
        os::SystemLog::shared().stopCapture();
        screen->closePressed();
        runFor(1);
    }
}

// Opened from the list of tests, a screen fades in over it; the person, looking every twentieth of
// a second from the tap on, presses the buttons and covers the sensor only once the screen has
// appeared in front, as its pictures show.
TEST_F(ButtonScreensTest, ThePersonActsOnlyOnceTheScreenIsOnShow) {
    struct ShowCase {
        const char* profile;
        CheckType type;
        std::vector<std::string> actions;  // what the screen asks, as the journal says it
    };
    const ShowCase cases[] = {
        {"iphone-15-pro",
         CheckTypeVolumeButton,
         {"pressed volume up, as asked", "pressed volume down, as asked"}},
        {"iphone-15-pro", CheckTypeSleepButton, {"pressed the two buttons together, as shown"}},
        {"iphone-15-pro",
         CheckTypeApproach,
         {"covered the top of the phone with a hand, as shown"}},
        {"iphone-8", CheckTypeHomeButton, {"pressed the home button and came back to the app"}},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.actions.front());
        loadProfile(c.profile);
        flow->reports.clear();
        // Built by hand instead of with `presentAlone`, which runs 0.6 seconds before it returns
        // and would skip the very transition during which the person must hold back.
        auto screen = CheckFlowHooks::shared().makeScreen(c.type);
        ASSERT_TRUE(screen);
        screen->setTestId(c.type);
        screen->setTestViewControllerDelegate(flow);
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        screen->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
        ui::Tester tester(window);
        simuser::SimulatedUser person(tester, *simuser::Vocabulary::forLanguage("en"));
        // Whether the screen was in front, its transition over, as the person acted for each
        // step of the journal (a look takes no time; an action may end the screen at once).
        bool inFront = false;
        std::vector<std::pair<std::string, bool>> steps;
        // Pairs each journal line with the value `inFront` has when the line is written.
        // Registered before the screen is presented, so that no early action escapes the record.
        person.onNote([&](size_t, const std::string& line) { steps.emplace_back(line, inFront); });
        flow->presentViewController(screen, true);
        simuser::ButtonPressSkill buttons;
        simuser::ProximitySkill hand;
        // At most 3 seconds in 60 looks of 0.05 each. That covers the fade and, for the volume
        // screen, the second it wants between the two presses.
        for (double t = 0; t < 3 && flow->reports.empty(); t += 0.05) {
            for (simuser::Skill* skill :
                 {static_cast<simuser::Skill*>(&buttons), static_cast<simuser::Skill*>(&hand)}) {
                // Read just before each skill answers, and not afterwards: the action may pass the
                // test and end the screen, which would then no longer count as in front.
                inFront = flow->presentedViewController() == screen &&
                          screen->appearance() == ui::ViewController::Appearance::Appeared;
                skill->answer(person);
            }
            runFor(0.05);
        }
        for (const std::string& action : c.actions) {
            const auto step = std::find_if(steps.begin(), steps.end(),
                                           [&](const auto& s) { return s.first == action; });
            // Fatal, as the next line reads through the iterator and the end of the list has no
            // element.
            ASSERT_NE(step, steps.end()) << action;
            EXPECT_TRUE(step->second) << action;
        }
        ASSERT_FALSE(flow->reports.empty());
        EXPECT_EQ(flow->reports.back().score, CheckScorePassed);
        flow->dismissViewControllerAnimated(false);
        settle();
    }
}

// Each screen's picture of what to do, its title and its instruction are on screen whole.
TEST_F(ButtonScreensTest, PicturesOfEachScreenMidTestOnAPhoneAndATablet) {
    // Pairs each screen with the accessibility identifier of its picture, by which the tester
    // finds it below.
    const std::pair<CheckType, const char*> types[] = {
        {CheckTypeEarphoneJack, "EarphoneJackTest.picture"},
        {CheckTypeSleepButton, "SleepBtnTest.picture"},
        {CheckTypeHomeButton, "HomeBtnTest.picture"},
        {CheckTypeVolumeButton, "VolumeBtnTest.picture"},
        {CheckTypeMuteButton, "MuteTest.picture"},
        {CheckTypeConnector, "ConnectorTest.picture"},
        {CheckTypeApproach, "ApproachTest.picture"}};
    for (const char* profile : {"iphone-8", "ipad-air-wifi"}) {
        loadProfile(profile);
        for (const auto& [type, picture] : types) {
            SCOPED_TRACE(type);
            auto screen = open(type);
            ASSERT_TRUE(screen);
            // Gives the picture and labels time to take their places before they are measured.
            runFor(0.7);
            ui::Tester tester(window);
            const auto shown = tester.findByIdentifier(picture);
            ASSERT_TRUE(shown) << picture;
            EXPECT_TRUE(kvtest::seenWhole(tester, *shown, picture));
            // A screen may leave its title empty; there is then nothing to look for.
            if (!screen->titleLabel()->text().empty()) {
                EXPECT_TRUE(kvtest::seenWhole(tester, *screen->titleLabel(), "the title"));
            }
            // Only screens derived from `ActionTestViewController` have an instruction label, and
            // that label may be null; the others skip this check.
            if (auto step = std::dynamic_pointer_cast<ActionTestViewController>(screen);
                step && step->instructionLabel()) {
                EXPECT_TRUE(kvtest::seenWhole(tester, *step->instructionLabel(), "the step"));
            }
            // Writes one image for each profile and screen. The type goes into the name as a
            // number, and the profile keeps the phone's and the tablet's images from overwriting
            // each other.
            EXPECT_TRUE(tester.writeScreenshot(
                shotPath(std::string("buttons_") + profile + "_" + std::to_string(type) + ".png")));
            // The profile is loaded once for all seven screens, so each has to leave the shared
            // window before the next one opens.
            screen->closePressed();
            screen->view()->removeFromSuperview();
            settle();
        }
    }
}

// The headphone plug's picture shows the jack where the model has it: on the tablets' (and the
// earliest listed phone's) top edge, on the other models' bottom edge.
TEST_F(ButtonScreensTest, TheHeadphonePlugComesToTheEdgeWhereTheModelHasItsJack) {
    for (const auto& [model, onTop] :
         {std::pair{"iPad13,16", true}, std::pair{"iPad4,1", true}, std::pair{"iPhone4,1", true},
          std::pair{"iPhone3,1", false}, std::pair{"iPhone10,1", false},
          std::pair{"iPod9,1", false}, std::pair{"iPhone5,1", false}})
        EXPECT_EQ(buttonpictures::headphoneJackOnTop(model), onTop) << model;
    for (const auto& [profile, onTop] :
         {std::pair{"iphone-8", false}, std::pair{"ipad-air-wifi", true}}) {
        SCOPED_TRACE(profile);
        loadProfile(profile);
        auto screen = open(CheckTypeEarphoneJack);
        ASSERT_TRUE(screen);
        runFor(0.7);
        ui::Tester tester(window);
        auto shown = std::dynamic_pointer_cast<ui::ImageView>(
            tester.findByIdentifier("EarphoneJackTest.picture"));
        ASSERT_TRUE(shown);
        // The plug is drawn in the accent colour: count its pixels in each half.
        const gfx::Image& picture = shown->image();
        // `left` starts at the full width, so a picture without any matching pixel also fails the
        // check on the plug's position.
        int upper = 0, lower = 0, left = picture.pixelWidth();
        // Every second pixel in both directions is read, a quarter of the picture. The limit of
        // 100 below therefore stands for roughly 400 pixels of the plug.
        for (int y = 0; y < picture.pixelHeight(); y += 2)
            for (int x = 0; x < picture.pixelWidth(); x += 2) {
                const gfx::Color p = picture.pixel(x, y);
                // Accepts opaque pixels with strong red and limited green and blue, with some
                // margin so that slightly blended edges still count.
                if (p.a > 0.5 && p.r > 0.9 && p.g < 0.6 && p.b < 0.5) {
                    // Compares without dividing: in a picture 300 pixels high, row 148 gives 296
                    // and counts as upper, row 150 gives 300 and counts as lower.
                    ++(2 * y < picture.pixelHeight() ? upper : lower);
                    left = std::min(left, x);
                }
            }
        EXPECT_GT(onTop ? upper : lower, 100);
        // Not one sampled pixel may lie in the other half, so the accent colour must not be used
        // for anything else there.
        EXPECT_EQ(onTop ? lower : upper, 0);
        // A headset's thin plug, left of the middle where the jack is, not a charging cable.
        EXPECT_LT(left, picture.pixelWidth() * 0.35);
        screen->closePressed();
        screen->view()->removeFromSuperview();
        settle();
    }
}

}  // namespace

namespace {

// The countdown's figure stands clear of the volume, charging port, wireless charging and
// Multi-Touch pictures on a phone, a small phone and a tablet: behind them it showed through as
// grey blocks (a whole grey "10" across the tablet's volume picture).
TEST_F(ButtonScreensTest, TheCountdownStandsClearOfThePictures) {
    registerBatteryTestScreens();
    for (const char* profile : {"iphone-15-pro", "iphone-8", "ipad-air-wifi"}) {
        loadProfile(profile);
        for (CheckType type : {CheckTypeVolumeButton, CheckTypeConnector, CheckTypeWirelessCharge,
                               CheckTypeMultitouch}) {
            SCOPED_TRACE(std::string(profile) + " " + std::to_string(type));
            // Models without a coil have no wireless charging test, so that combination is left
            // out.
            if (type == CheckTypeWirelessCharge &&
                !device().hasComponent(hw::Component::WirelessCharging))
                continue;
            auto screen = open(type);
            ASSERT_TRUE(screen);
            // Just over a second, so the countdown has moved on by at least one figure and the
            // picture is in place.
            runFor(1.1);
            // The wireless screen shows its picture and countdown only after its question is
            // answered, so it gets the same 1.1 seconds again after "yes".
            if (type == CheckTypeWirelessCharge) {
                ui::Tester tester(window);
                ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_YES")));
                runFor(1.1);
            }
            // The check returns a description of what it found; an empty string means that no
            // picture lies over the figure, and anything else appears in the failure.
            EXPECT_EQ(kvtest::countdownBehindAPicture(*screen), "");
            if (std::string(profile) == "ipad-air-wifi" && type == CheckTypeVolumeButton) {
                EXPECT_TRUE(window->snapshot(1).writePNG(shotPath("countdown_volume_ipad.png")));
            }
            screen->closePressed();
            screen->view()->removeFromSuperview();
            settle();
        }
    }
}

}  // namespace
