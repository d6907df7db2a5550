// The Tester's hands on the device: buttons, the ring/silent switch and the proximity sensor,
// on healthy and worn profiles.
#include <gtest/gtest.h>

#include "ControllerTest.h"
#include "DeviceFixture.h"
#include "buttons/Buttons.h"
#include "buttons/MuteSwitchDetector.h"
#include "hw/AudioRoute.h"
#include "hw/Device.h"
#include "hw/Proximity.h"
#include "os/NotificationCenter.h"
#include "os/Queue.h"
#include "os/RunLoop.h"
#include "tester/Tester.h"
#include "ui/Application.h"

using namespace ui;

namespace {

// Gives the launched application a key window and holds it for as long as the delegate lives.
class LaunchDelegate : public ApplicationDelegate {
  public:
    bool application_didFinishLaunchingWithOptions(Application&, const os::Value&) override {
        window = std::make_shared<Window>();
        window->makeKeyAndVisible();
        return true;
    }
    std::shared_ptr<Window> window;
};

// Launches the application on a chosen device profile and collects what reaches it: notification
// names in notes, reported volumes in volumes. Both lists belong to the fixture, so a test that
// goes through several rounds has to clear them itself.
class DeviceButtonsTest : public ControllerTest {
  protected:
    // The profile is loaded before the launch so that the application starts on that device. The
    // observers come last, which keeps anything posted during the launch out of the lists.
    void launch(const std::string& profile) {
        device.load(profile);
        Application::shared().launch(delegate);
        for (const char* n :
             {kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
              kApplicationUserDidTakeScreenshotNotification,
              hw::kProximityStateDidChangeNotification}) {
            // One list takes all four notifications in order of arrival, so comparing it with an
            // expected list also checks their order and that no other of the four came.
            tokens.push_back(os::NotificationCenter::defaultCenter().addObserver(
                n, nullptr, [this](const os::Notification& note) { notes.push_back(note.name); }));
        }
        volumeToken =
            device.device().audio().addVolumeObserver([this](float v) { volumes.push_back(v); });
    }
    float volume() { return device.device().audio().outputVolume(); }

    kvtest::DeviceFixture device;
    std::shared_ptr<LaunchDelegate> delegate = std::make_shared<LaunchDelegate>();
    std::vector<os::NotificationCenter::Token> tokens;
    hw::AudioRoute::Token volumeToken;
    std::vector<std::string> notes;
    std::vector<float> volumes;
};

// One press and its expected effect. The press is a pointer to a Tester method, and volumeChange
// is signed and relative to the volume before the press.
struct PressCase {
    const char* name;
    const char* profile;
    void (Tester::*press)();
    std::vector<std::string> notes;
    float volumeChange;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PressCase. Without it a failure would print the case as raw bytes.
void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds only the parameter to the fixture, which leaves DeviceButtonsTest usable by the plain
// TEST_F tests further down.
class ButtonPresses : public DeviceButtonsTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(ButtonPresses, ReachTheAppAsTheSystemWould) {
    const PressCase& c = GetParam();
    launch(c.profile);
    // Read after the launch, because loading a profile may set a volume of its own and only the
    // difference matters.
    const float before = volume();
    Tester t;
    (t.*c.press)();
    settle();
    EXPECT_EQ(notes, c.notes);
    EXPECT_FLOAT_EQ(volume() - before, c.volumeChange);
    // A change must be reported exactly once, and a press that changes nothing must not be
    // reported at all.
    EXPECT_EQ(volumes.size(), c.volumeChange != 0 ? 1u : 0u);
}

const std::vector<std::string> kLeaves = {kApplicationWillResignActiveNotification,
                                          kApplicationDidEnterBackgroundNotification};
const std::vector<std::string> kScreenshot = {kApplicationUserDidTakeScreenshotNotification};
constexpr float kStep = buttons::Buttons::kVolumeStep;

// The same press is tried on different profiles: the home press gives the same two notifications
// with a button or with a gesture, and the screenshot pair differs by model. An empty list with a
// change of 0 means that a dead button leaves no trace in the application.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ButtonPresses,
    ::testing::Values(
        PressCase{"home button", "iphone-8", &Tester::pressHomeButton, kLeaves, 0},
        PressCase{"home gesture without a button", "iphone-15-pro", &Tester::pressHomeButton,
                  kLeaves, 0},
        PressCase{"side button locks", "iphone-8", &Tester::pressSideButton, kLeaves, 0},
        PressCase{"dead side button", "iphone-15-pro-worn", &Tester::pressSideButton, {}, 0},
        PressCase{"side and home", "iphone-8", &Tester::pressScreenshotButtons, kScreenshot, 0},
        PressCase{"side and volume up", "iphone-15-pro", &Tester::pressScreenshotButtons,
                  kScreenshot, 0},
        // Only volume up works: no screenshot, one step up.
        PressCase{"pair with a dead side button",
                  "iphone-15-pro-worn",
                  &Tester::pressScreenshotButtons,
                  {},
                  kStep},
        PressCase{"volume up", "iphone-8", &Tester::pressVolumeUp, {}, kStep},
        PressCase{"volume down", "iphone-8", &Tester::pressVolumeDown, {}, -kStep},
        PressCase{"worn volume up", "iphone-8-worn", &Tester::pressVolumeUp, {}, kStep},
        PressCase{"dead volume down", "iphone-8-worn", &Tester::pressVolumeDown, {}, 0}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them to
        // be unique, so "home button" becomes "home_button". A new case must keep to words and
        // spaces.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

TEST_F(DeviceButtonsTest, VolumeStopsAtItsEnds) {
    launch("iphone-8");
    // Half a step below the top: the first press has to stop at 1.0 instead of passing it by half
    // a step, and the second finds no room left.
    device.device().audio().setOutputVolume(1.0f - kStep / 2);
    volumes.clear();
    Tester t;
    t.pressVolumeUp();
    t.pressVolumeUp();
    EXPECT_FLOAT_EQ(volume(), 1.0f);
    const auto presses = device.device().service<buttons::Buttons>().presses();
    // Both presses are recorded, although the second cannot raise the volume. The check is an
    // ASSERT because the next line indexes the list.
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_TRUE(presses[0].registered);
}

// ---- the ring/silent switch ----

struct SwitchLog {
    std::vector<bool> reports;
    bool offMain = false;
};

TEST_F(DeviceButtonsTest, SwitchChangesReachTheBlockOnMainButNotTheStateAtInstallation) {
    launch("iphone-8");
    auto log = std::make_shared<SwitchLog>();
    auto& detector = buttons::MuteSwitchDetector::sharedDetector();
    detector.setChangeBlock([log](bool silent) {
        // Stays true once a single report has come off the main thread, so one check at the end
        // covers all reports so far.
        log->offMain = log->offMain || !os::isMainThread();
        log->reports.push_back(silent);
    });
    // Gives a report of the initial state the chance to arrive; without it the list would be empty
    // simply because nothing had run yet.
    settle();
    EXPECT_TRUE(log->reports.empty());
    Tester t;
    t.toggleSilentSwitch();
    t.wait(1.5);
    t.toggleSilentSwitch();
    settle();
    EXPECT_EQ(log->reports, (std::vector<bool>{true, false}));
    EXPECT_FALSE(log->offMain);
    // A change from another thread still arrives on main.
    os::Queue::global().sync(
        [] { hw::Device::current().service<buttons::Buttons>().setSilent(true); });
    settle();
    // The switch was left at false by the second toggle, so setting it to true is a real change
    // and makes the third report.
    EXPECT_EQ(log->reports.size(), 3u);
    EXPECT_FALSE(log->offMain);
    // No block: no reports.
    detector.setChangeBlock(nullptr);
    t.toggleSilentSwitch();
    settle();
    EXPECT_EQ(log->reports.size(), 3u);
}

TEST_F(DeviceButtonsTest, AnUnsensedSwitchAndAScriptedOne) {
    launch("iphone-8");
    device.device().setFault("muteSwitch", hw::Fault{.dead = true});
    // Shared with the block rather than captured by reference: the detector is a shared object and
    // still holds the block when this test's locals are gone.
    auto reports = std::make_shared<std::vector<bool>>();
    buttons::MuteSwitchDetector::sharedDetector().setChangeBlock(
        [reports](bool silent) { reports->push_back(silent); });
    Tester t;
    t.toggleSilentSwitch();
    settle();
    EXPECT_TRUE(reports->empty());

    // Reloads the current profile without its faults, so the switch is sensed again. The block set
    // above stays in place and receives the scripted changes.
    os::Value json = device.device().profile().json;
    json.erase("faults");
    json["buttons"] = {
        {"silent", false},
        {"timeline", {{{"at", 2}, {"silent", true}}, {{"at", 3}, {"silent", false}}}}};
    device.device().loadProfile(json);
    // Runs past both entries of the timeline, at 2 and at 3.
    os::RunLoop::main().runFor(5);
    EXPECT_EQ(*reports, (std::vector<bool>{true, false}));
}

// ---- the proximity sensor ----

TEST_F(DeviceButtonsTest, CoveringTheProximitySensor) {
    launch("iphone-8");
    // Covering and uncovering make one notification each, hence 2 on the healthy phone; on the
    // other two profiles the sensor stays silent and its state false.
    for (const auto& [profile, changes] :
         {std::pair{"iphone-8", 2u}, {"iphone-15-pro-worn", 0u}, {"ipad-air-wifi", 0u}}) {
        SCOPED_TRACE(profile);
        notes.clear();
        device.load(profile);
        hw::Proximity& sensor = device.device().proximity();
        sensor.setMonitoringEnabled(true);
        Tester t;
        t.coverProximitySensor(true);
        settle();
        EXPECT_EQ(sensor.state(), changes > 0);
        t.coverProximitySensor(false);
        settle();
        // Counts by name because notes also collects the other observed notifications.
        EXPECT_EQ(std::count(notes.begin(), notes.end(), hw::kProximityStateDidChangeNotification),
                  static_cast<long>(changes));
        // Monitoring is switched off on this profile before the next pass loads another.
        sensor.setMonitoringEnabled(false);
    }
}

}  // namespace
