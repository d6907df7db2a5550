// The location manager's periods and windows on the device's fix timeline, its permission check and
// the settings object's link.
#include "server/MCGPSManager.h"

#include <gtest/gtest.h>

#include <optional>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/SystemLog.h"
#include "server/ServerLinks.h"

namespace {

using hw::AuthorizationStatus;

// Only the coordinate is set. The tests tell positions apart by latitude, so each one uses a
// different value.
hw::Location at(double latitude, double longitude) {
    hw::Location l;
    l.coordinate = {latitude, longitude};
    return l;
}

// Keeps the latitudes in the order in which they were reported, for comparison with what the
// handler received.
class Watcher : public MCGPSManagerDelegate {
  public:
    void gpsManager_didUpdateLocation(MCGPSManager&, const hw::Location& location) override {
        latitudes.push_back(location.coordinate.latitude);
    }
    std::vector<double> latitudes;
};

// Sets up a device at latitude 10 that gives its first fix 1 second after it is asked, and a
// manager with the shortest period, 30 seconds. Unless a test changes this, a window opened at 0
// sees latitude 10 at 1 second.
class GPSManagerTest : public kvtest::DeviceTest {
  protected:
    // The members below are initialised before this body runs, so the manager already exists when
    // its period is set here.
    GPSManagerTest() {
        service().setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
        service().setFixDelay(1.0);
        service().arriveAt(at(10, 20));
        manager->setLocationUpdateInterval(30);
    }
    hw::LocationService& service() { return device().location(); }
    // Sets the permission with none of the test's managers listening, then makes a new manager.
    // Other managers of the process may still ask when they hear "not determined"; their prompt
    // stays up unanswered until the answer is set.
    void settle(AuthorizationStatus status, std::optional<AuthorizationStatus> answer) {
        manager.reset();
        service().setAuthorizationAnswer(std::nullopt);
        service().setAuthorizationStatus(status);
        // Lets other managers hear of the new status while no answer is set. Setting the answer
        // first would let one of their prompts use it up before the test asks.
        os::RunLoop::main().runUntilIdle(5);
        service().setAuthorizationAnswer(answer);
        // The new manager has its default settings again, so the 30 second period from the
        // constructor no longer applies.
        manager = MCGPSManager::create();
    }

    // Starts with a handler that records (clock seconds from the start, latitude).
    void start() {
        manager->startUpdatingLocationWithHandler([this](MCGPSManager&, const hw::Location& l) {
            fixes.emplace_back(os::Clock::shared().now() - startTime, l.coordinate.latitude);
        });
    }

    std::shared_ptr<MCGPSManager> manager = MCGPSManager::create();
    // Taken when the fixture is built, not when start() is called. The recorded times count from
    // the start only as long as a test does not run the loop in between.
    double startTime = os::Clock::shared().now();
    std::vector<std::pair<double, double>> fixes;
};

TEST_F(GPSManagerTest, PeriodIsNeverShorterThanThirtySeconds) {
    // A new manager is needed to see the defaults, as the fixture has already changed the period
    // of its own.
    auto fresh = MCGPSManager::create();
    EXPECT_DOUBLE_EQ(fresh->locationUpdateInterval(), 60.0);
    EXPECT_FALSE(fresh->waitUntilReceivingLocation());
    EXPECT_FALSE(fresh->isUpdatingLocation());
    // Begins a new capture, so that the exact comparisons below see only what this test causes.
    os::SystemLog::shared().stopCapture();
    os::SystemLog::shared().startCapture();
    fresh->setLocationUpdateInterval(10);
    // A value that is too small is raised to 30, not ignored: ignoring it would have left the 60
    // from before. The 45 set afterwards is long enough to be kept, and adds no message.
    EXPECT_DOUBLE_EQ(fresh->locationUpdateInterval(), 30.0);
    EXPECT_EQ(os::SystemLog::shared().captured(),
              std::vector<std::string>{"Location update period must larger than 30.0 seconds to "
                                       "avoid impacting performance."});
    fresh->setLocationUpdateInterval(45);
    EXPECT_DOUBLE_EQ(fresh->locationUpdateInterval(), 45.0);
    EXPECT_EQ(os::SystemLog::shared().captured().size(), 1u);
}

// With a period of 30 and a window of 5 seconds, the 40 seconds run here cover the windows from 0
// to 5 and from 30 to 35. The move at 7 seconds falls between them, so it is not reported when it
// happens but shows as the position at 31.
TEST_F(GPSManagerTest, WindowOpensAtOnceAndEveryPeriodForFiveSeconds) {
    service().scheduleFix(3, at(11, 20));  // in the first window
    service().scheduleFix(7, at(12, 20));  // between windows
    start();
    EXPECT_TRUE(manager->isUpdatingLocation());
    os::RunLoop::main().runFor(40);
    // The current fix 1 s into the first window, the new one at 3 s, nothing at 7 s, then the
    // position of the moment 1 s into the second window.
    ASSERT_EQ(fixes.size(), 3u);
    EXPECT_NEAR(fixes[0].first, 1, 1e-6);
    EXPECT_EQ(fixes[0].second, 10);
    EXPECT_NEAR(fixes[1].first, 3, 1e-6);
    EXPECT_EQ(fixes[1].second, 11);
    EXPECT_NEAR(fixes[2].first, 31, 1e-6);
    EXPECT_EQ(fixes[2].second, 12);
    ASSERT_TRUE(manager->currentLocation());
    EXPECT_EQ(manager->currentLocation()->coordinate.latitude, 12);
}

// A fix does not close the window when the manager is not set to wait, so 10, 13 and 14 are
// reported at 1, 2 and 4 seconds. Handler and delegate are served side by side; setting one does
// not replace the other.
TEST_F(GPSManagerTest, TwoFixesInOneWindowAreBothDeliveredToHandlerAndDelegate) {
    auto watcher = std::make_shared<Watcher>();
    manager->setDelegate(watcher);
    service().scheduleFix(2, at(13, 0));
    service().scheduleFix(4, at(14, 0));
    start();
    os::RunLoop::main().runFor(5);
    EXPECT_EQ(watcher->latitudes, (std::vector<double>{10, 13, 14}));
    ASSERT_EQ(fixes.size(), 3u);
    EXPECT_EQ(manager->currentLocation()->coordinate.latitude, 14);
}

// Whether the manager waits for a late fix, and the times at which one is then delivered.
struct WaitCase {
    const char* name;
    bool wait;
    std::vector<double> delivered;  // seconds from the start
};

void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class WaitForFix : public GPSManagerTest, public ::testing::WithParamInterface<WaitCase> {};

// The window would end at 5 seconds and the first fix comes at 8. A waiting manager stays open,
// takes that fix and closes, so the one at 9 is not delivered. A manager that does not wait has
// closed at 5 and gets neither.
TEST_P(WaitForFix, LateFixIsTakenOnlyWhenWaitingAndThenEndsTheWindow) {
    service().setFixDelay(8);  // the first fix comes 3 s after the window's end
    service().scheduleFix(9, at(15, 0));
    manager->setWaitUntilReceivingLocation(GetParam().wait);
    start();
    os::RunLoop::main().runFor(20);
    std::vector<double> times;
    for (const auto& fix : fixes) times.push_back(fix.first);
    EXPECT_EQ(times, GetParam().delivered);
}

INSTANTIATE_TEST_SUITE_P(MCGPSManager, WaitForFix,
                         ::testing::Values(WaitCase{"waiting", true, {8}},
                                           WaitCase{"not_waiting", false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window opened at 0 is still without a fix when the next period begins at 30. The fix at 40
// comes 10 seconds into that second window, beyond its 5 seconds, so it is taken and ends the
// updates immediately; the one at 41 is too late.
TEST_F(GPSManagerTest, WaitingWindowWithoutAnyFixStaysOpenIntoTheNextPeriod) {
    service().setFixDelay(40);  // longer than a period
    service().scheduleFix(41, at(16, 0));
    manager->setWaitUntilReceivingLocation(true);
    start();
    os::RunLoop::main().runFor(45);
    ASSERT_EQ(fixes.size(), 1u) << "the first fix of the later window stops the updates at once";
    EXPECT_NEAR(fixes[0].first, 40, 1e-6);
    EXPECT_EQ(fixes[0].second, 10);
}

// Starting again without a handler clears the earlier one instead of leaving it in use. Sampling
// itself goes on, which the current location shows.
TEST_F(GPSManagerTest, PlainStartDropsTheHandler) {
    start();
    manager->startUpdatingLocation();
    os::RunLoop::main().runFor(5);
    EXPECT_TRUE(fixes.empty());
    ASSERT_TRUE(manager->currentLocation());
    EXPECT_EQ(manager->currentLocation()->coordinate.latitude, 10);
}

// After the stop a location is offered in two ways: by calling the platform callback directly, as
// a late message would, and by moving the device. Neither may reach the handler or replace the
// current location, which stays at 10.
TEST_F(GPSManagerTest, LocationsAfterStopChangeNothing) {
    start();
    os::RunLoop::main().runFor(2);
    ASSERT_EQ(fixes.size(), 1u);
    manager->stopUpdatingLocation();
    EXPECT_FALSE(manager->isUpdatingLocation());
    auto platform = hw::LocationManager::create();
    manager->locationManager_didUpdateLocations(*platform, {at(50, 50)});
    service().arriveAt(at(51, 51));
    // Twice the period, so a timer left running after the stop would have opened another window by
    // now.
    os::RunLoop::main().runFor(60);
    EXPECT_EQ(fixes.size(), 1u);
    EXPECT_EQ(manager->currentLocation()->coordinate.latitude, 10);
}

// The status before the check, the user's answer to the prompt and what the completion must
// report. No answer is given for a status that is already decided.
struct PermissionCase {
    const char* name;
    AuthorizationStatus status;
    std::optional<AuthorizationStatus> answer;
    // True when the status is known beforehand, in which case the completion runs before the check
    // returns.
    bool answeredAtOnce;
    AuthorizationStatus reported;
    bool authorized;
};

void PrintTo(const PermissionCase& c, std::ostream* os) {
    *os << c.name;
}

class Permission : public GPSManagerTest, public ::testing::WithParamInterface<PermissionCase> {};

// The calls are counted directly after the check and once more after 5 seconds. The second count
// shows that an undecided status is reported after the answer, and that a decided one is not
// reported twice.
TEST_P(Permission, CompletionReportsTheStatusOnceKnown) {
    const PermissionCase& c = GetParam();
    settle(c.status, c.answer);
    std::vector<std::pair<AuthorizationStatus, bool>> calls;
    manager->checkAuthorizationStatusWithCompletion(
        [&](AuthorizationStatus status, bool authorized) {
            calls.emplace_back(status, authorized);
        });
    EXPECT_EQ(calls.size(), c.answeredAtOnce ? 1u : 0u);
    os::RunLoop::main().runFor(5);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, c.reported);
    EXPECT_EQ(calls[0].second, c.authorized);
}

// Both AuthorizedAlways and AuthorizedWhenInUse count as authorized. With NotDetermined the
// completion is held back until the prompt is answered, and then gets the answer, not the
// undecided status.
INSTANTIATE_TEST_SUITE_P(
    MCGPSManager, Permission,
    ::testing::Values(PermissionCase{"denied", AuthorizationStatus::Denied, std::nullopt, true,
                                     AuthorizationStatus::Denied, false},
                      PermissionCase{"restricted", AuthorizationStatus::Restricted, std::nullopt,
                                     true, AuthorizationStatus::Restricted, false},
                      PermissionCase{"always", AuthorizationStatus::AuthorizedAlways, std::nullopt,
                                     true, AuthorizationStatus::AuthorizedAlways, true},
                      PermissionCase{"asked_and_granted", AuthorizationStatus::NotDetermined,
                                     AuthorizationStatus::AuthorizedWhenInUse, false,
                                     AuthorizationStatus::AuthorizedWhenInUse, true},
                      PermissionCase{"asked_and_refused", AuthorizationStatus::NotDetermined,
                                     AuthorizationStatus::Denied, false,
                                     AuthorizationStatus::Denied, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows the path the settings object takes: configure the link, ask for permission, and start
// sampling from inside the completion.
TEST_F(GPSManagerTest, SettingsLinkStartsSamplingOnceGrantedAndHandsOverEachLocation) {
    settle(AuthorizationStatus::NotDetermined, AuthorizationStatus::AuthorizedWhenInUse);
    // The link has to be made after settle(), which replaces the manager; an earlier one would
    // have been given the old object.
    MCGPSManagerLocationLink link(manager);
    link.configure(600.0, true);
    EXPECT_DOUBLE_EQ(manager->locationUpdateInterval(), 600.0);
    EXPECT_TRUE(manager->waitUntilReceivingLocation());
    std::vector<os::Value> stored;
    // Noted beforehand because the number of prompts may already be above zero; only the increase
    // by one is checked.
    const int asked = service().permissionRequests();
    link.checkAuthorizationStatusWithCompletion([&](bool granted) {
        if (granted)
            link.startUpdatingLocationWithHandler(
                [&](const os::Value& fix) { stored.push_back(fix); });
    });
    EXPECT_EQ(service().permissionRequests(), asked + 1);
    os::RunLoop::main().runFor(3);
    ASSERT_EQ(stored.size(), 1u);
    // The link hands over a plain value with named entries instead of a hw::Location, so this test
    // fixes the names that its receiver reads.
    EXPECT_EQ(stored[0]["latitude"], 10);
    EXPECT_EQ(stored[0]["longitude"], 20);
    EXPECT_TRUE(stored[0].contains("timestamp"));
}

// The device has a position the whole time, so an empty current location after 30 seconds shows
// that the manager never sampled, not that there was nothing to report.
TEST_F(GPSManagerTest, RefusedPermissionNeverStartsSampling) {
    settle(AuthorizationStatus::NotDetermined, AuthorizationStatus::Denied);
    MCGPSManagerLocationLink link(manager);
    bool started = false;
    link.checkAuthorizationStatusWithCompletion([&](bool granted) {
        if (granted) {
            started = true;
            link.startUpdatingLocationWithHandler([](const os::Value&) {});
        }
    });
    os::RunLoop::main().runFor(30);
    EXPECT_FALSE(started);
    EXPECT_FALSE(manager->isUpdatingLocation());
    EXPECT_FALSE(manager->currentLocation());
}

}  // namespace
