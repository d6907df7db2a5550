/*
 * Checks how location permission, position updates and reverse geocoding behave on the simulated
 * device. A manager passes fixes, permission changes and errors to a delegate, here a recorder
 * that notes when the first two arrived. Requests return at once and their results come while the
 * main run loop runs, so each expected time is a delay on the simulated clock. The service holds
 * the state that managers share, such as the permission, the current fix and the scripted answers,
 * and a test sets it up before running the loop.
 */
#include "hw/Location.h"

#include <gtest/gtest.h>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "net/Reachability.h"
#include "os/Clock.h"
#include "os/RunLoop.h"

namespace {

using hw::AuthorizationStatus;

// Stores what the delegate is told, with times relative to start so that tests can compare them
// with plain delays. Errors are kept without a time.
class Recorder : public hw::LocationManagerDelegate {
  public:
    void locationManager_didUpdateLocations(hw::LocationManager&,
                                            const std::vector<hw::Location>& l) override {
        // One call can carry several locations; they are stored singly, so the size of fixes
        // counts positions and not calls.
        for (const auto& location : l)
            fixes.emplace_back(os::Clock::shared().now() - start, location);
    }
    void locationManager_didChangeAuthorizationStatus(hw::LocationManager&,
                                                      AuthorizationStatus s) override {
        changes.emplace_back(os::Clock::shared().now() - start, s);
    }
    void locationManager_didFailWithError(hw::LocationManager&, int code) override {
        errors.push_back(code);
    }

    // Taken when the recorder is created. A test that loads a profile afterwards has to set it
    // again, or its times will not count from that load.
    double start = os::Clock::shared().now();
    std::vector<std::pair<double, hw::Location>> fixes;
    std::vector<std::pair<double, AuthorizationStatus>> changes;
    std::vector<int> errors;
};

class LocationTest : public kvtest::DeviceTest {
  protected:
    // The recorder is created by its member initializer before this body runs, so it already
    // exists when it is handed to the manager.
    LocationTest() {
        manager = hw::LocationManager::create();
        manager->setDelegate(recorder);
    }
    hw::LocationService& service() { return device().location(); }
    // Only the coordinate is filled in; the other fields keep the defaults of hw::Location.
    static hw::Location at(double latitude, double longitude) {
        hw::Location l;
        l.coordinate = {latitude, longitude};
        return l;
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<hw::LocationManager> manager;
};

// The scripted reply to a permission prompt. An empty answer goes with answered set to false and
// stands for a prompt that is left open.
struct AnswerCase {
    const char* name;
    std::optional<AuthorizationStatus> answer;
    bool answered;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class LocationPermission : public LocationTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(LocationPermission, ScriptedAnswerArrivesLaterAsAChange) {
    const AnswerCase& c = GetParam();
    service().setAuthorizationAnswer(c.answer);
    // The script only prepares the reply. The status stays undecided until a manager asks and the
    // run loop has delivered the answer.
    EXPECT_EQ(hw::LocationManager::authorizationStatus(), AuthorizationStatus::NotDetermined);
    manager->requestWhenInUseAuthorization();
    EXPECT_TRUE(recorder->changes.empty());
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    // The prompt is counted even when nobody answers it, so this check comes before the branch for
    // the open prompt.
    EXPECT_EQ(service().permissionRequests(), 1);
    if (!c.answered) {
        EXPECT_TRUE(recorder->changes.empty());
        EXPECT_EQ(hw::LocationManager::authorizationStatus(), AuthorizationStatus::NotDetermined);
        return;
    }
    ASSERT_EQ(recorder->changes.size(), 1u);
    // The answer comes half a second after the request.
    EXPECT_DOUBLE_EQ(recorder->changes[0].first, 0.5);
    EXPECT_EQ(recorder->changes[0].second, *c.answer);
    EXPECT_EQ(hw::LocationManager::authorizationStatus(), *c.answer);
    // Asking again once decided prompts nobody.
    manager->requestWhenInUseAuthorization();
    os::RunLoop::main().runUntilIdle();
    EXPECT_EQ(service().permissionRequests(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LocationPermission,
    ::testing::Values(AnswerCase{"whenInUse", AuthorizationStatus::AuthorizedWhenInUse, true},
                      AnswerCase{"always", AuthorizationStatus::AuthorizedAlways, true},
                      AnswerCase{"denied", AuthorizationStatus::Denied, true},
                      AnswerCase{"restricted", AuthorizationStatus::Restricted, true},
                      AnswerCase{"never", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// With location services switched off, a request is dropped before it becomes a prompt, so the
// counter stays at 0.
TEST_F(LocationTest, NoPromptWhileServicesAreOff) {
    service().setServicesEnabled(false);
    manager->requestWhenInUseAuthorization();
    os::RunLoop::main().runUntilIdle();
    EXPECT_EQ(service().permissionRequests(), 0);
    EXPECT_FALSE(hw::LocationManager::locationServicesEnabled());
}

TEST_F(LocationTest, FixesArriveOnTheTimelineWhileUpdating) {
    auto json = device().profile().json;
    json["location"]["authorization"] = "whenInUse";
    json["location"]["fixes"] = {{{"at", 0}, {"latitude", 10}, {"longitude", 20}},
                                 {{"at", 12}, {"latitude", 11}, {"longitude", 21}},
                                 {{"at", 13}, {"latitude", 12}, {"longitude", 22}},
                                 {{"at", 40}, {"latitude", 13}, {"longitude", 23}}};
    device().loadProfile(json, "moving");
    // The timeline of fixes counts from the load, so start is moved to the same moment.
    recorder->start = os::Clock::shared().now();
    manager->startUpdatingLocation();
    // Twenty seconds take in the entries at 12 and 13 but not the one at 40, which falls due only
    // after updating has stopped.
    os::RunLoop::main().runFor(20);
    manager->stopUpdatingLocation();
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    // The current position one second after the start, then each new one; nothing after the stop.
    ASSERT_EQ(recorder->fixes.size(), 3u);
    EXPECT_DOUBLE_EQ(recorder->fixes[0].first, 1);
    EXPECT_DOUBLE_EQ(recorder->fixes[0].second.coordinate.latitude, 10);
    EXPECT_DOUBLE_EQ(recorder->fixes[1].first, 12);
    EXPECT_DOUBLE_EQ(recorder->fixes[2].first, 13);
    EXPECT_DOUBLE_EQ(recorder->fixes[2].second.coordinate.longitude, 22);
    // The timestamp of a fix is a time on the simulated clock, not an offset, so start has to be
    // added back.
    EXPECT_DOUBLE_EQ(recorder->fixes[2].second.timestamp, recorder->start + 13);
    // The manager keeps the last position it delivered, from second 13. The service went on
    // through the timeline after the stop and stands at the entry for second 40.
    EXPECT_DOUBLE_EQ(manager->location()->coordinate.latitude, 12);
    EXPECT_DOUBLE_EQ(service().currentFix()->coordinate.latitude, 13);
}

TEST_F(LocationTest, UpdatesAskedForBeforeThePermissionStartOnceGranted) {
    manager->startUpdatingLocation();
    manager->requestWhenInUseAuthorization();
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    ASSERT_EQ(recorder->fixes.size(), 1u);
    // Half a second passes until the permission is granted and one more until the first fix, which
    // makes 1.5. The earlier start request is kept and does not have to be repeated.
    EXPECT_DOUBLE_EQ(recorder->fixes[0].first, 1.5);
}

TEST_F(LocationTest, DeniedOrBrokenGivesNoFixes) {
    service().setAuthorizationStatus(AuthorizationStatus::Denied);
    manager->startUpdatingLocation();
    os::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(recorder->fixes.empty());
    // Denial is reported through the error callback, once, and no position follows.
    EXPECT_EQ(recorder->errors, std::vector<int>{hw::kLocationErrorDenied});

    manager->stopUpdatingLocation();
    // Permission is now granted, so the broken receiver is the only thing left that can hold back
    // the fixes, including the one scheduled for second 5.
    service().setAuthorizationStatus(AuthorizationStatus::AuthorizedAlways);
    device().breakComponent(hw::Component::GPS);
    manager->startUpdatingLocation();
    service().scheduleFix(5, at(1, 2));
    os::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(recorder->fixes.empty());
}

TEST_F(LocationTest, ADeadDelegateIsNotCalled) {
    service().setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
    manager->startUpdatingLocation();
    // Drops the test's reference while updates are pending. The manager must not count on its
    // delegate still existing when a fix arrives, and it stores the position all the same.
    recorder.reset();
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    EXPECT_TRUE(manager->location().has_value());
}

// A position to look up and the outcome expected. A null locality means that no place should be
// returned and that error holds the reason.
struct GeocodeCase {
    const char* name;
    double latitude, longitude;
    bool online;
    bool fails;
    int error;
    const char* locality;
};

void PrintTo(const GeocodeCase& c, std::ostream* os) {
    *os << c.name;
}

class ReverseGeocoding : public LocationTest, public ::testing::WithParamInterface<GeocodeCase> {};

TEST_P(ReverseGeocoding, FindsTheNearestKnownPlace) {
    const GeocodeCase& c = GetParam();
    // Two known places several kilometres apart. The point of the "nearest" case lies about 1 km
    // from the second and over 4 km from the first, so Xinyi is expected.
    service().setPlacemarks({{{25.0478, 121.5170}, "", "", "", "Taipei", "", "", "", "TW"},
                             {{25.0330, 121.5654}, "", "", "", "Xinyi", "", "", "", "TW"}});
    if (!c.online) net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    service().setGeocoderFails(c.fails);
    hw::Geocoder geocoder;
    // The optional tells a callback that never came from one that came with an empty list.
    std::optional<std::pair<std::vector<hw::Placemark>, int>> result;
    double startedAt = os::Clock::shared().now();
    double doneAt = 0;
    geocoder.reverseGeocodeLocation(at(c.latitude, c.longitude),
                                    [&](const auto& places, int error) {
                                        result.emplace(places, error);
                                        doneAt = os::Clock::shared().now() - startedAt;
                                    });
    EXPECT_TRUE(geocoder.isGeocoding());
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    ASSERT_TRUE(result);
    // Success and failure both take 0.3 seconds, so a caller cannot count on an early error when
    // offline. The small tolerance allows for rounding when clock times are subtracted.
    EXPECT_NEAR(doneAt, 0.3, 1e-6);
    EXPECT_EQ(result->second, c.error);
    if (c.locality) {
        ASSERT_EQ(result->first.size(), 1u);
        EXPECT_EQ(result->first[0].locality, c.locality);
    } else {
        EXPECT_TRUE(result->first.empty());
    }
    EXPECT_FALSE(geocoder.isGeocoding());
}

// "too far" shows that the nearest place is not accepted at any distance: a point some 2000 km
// away gives no result. Being offline and a failing service end in the same network error.
INSTANTIATE_TEST_SUITE_P(
    Places, ReverseGeocoding,
    ::testing::Values(GeocodeCase{"nearest", 25.0400, 121.5600, true, false, 0, "Xinyi"},
                      GeocodeCase{"other", 25.0500, 121.5100, true, false, 0, "Taipei"},
                      GeocodeCase{"too far", 35.68, 139.76, true, false,
                                  hw::kLocationErrorGeocodeFoundNoResult, nullptr},
                      GeocodeCase{"offline", 25.0400, 121.5600, false, false,
                                  hw::kLocationErrorNetwork, nullptr},
                      GeocodeCase{"service fails", 25.0400, 121.5600, true, true,
                                  hw::kLocationErrorNetwork, nullptr}),
    [](const auto& info) {
        // Spaces are not allowed in test names, so "too far" is registered as "too_far". Other
        // special characters are not replaced here, so new names should not use them.
        std::string name = info.param.name;
        for (char& ch : name) {
            if (ch == ' ') ch = '_';
        }
        return name;
    });

TEST_F(LocationTest, GeocodingCanBeCancelled) {
    hw::Geocoder geocoder;
    std::vector<int> errors;
    geocoder.reverseGeocodeLocation(at(45.5229, -122.677),
                                    [&](const auto&, int error) { errors.push_back(error); });
    // Cancelling does not silence the request. The callback still comes, once, with the code for a
    // cancelled lookup, so clean-up placed in it runs in this case too.
    geocoder.cancelGeocode();
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    EXPECT_EQ(errors, std::vector<int>{hw::kLocationErrorGeocodeCanceled});
}

TEST_F(LocationTest, DistanceBetweenCoordinates) {
    // The expected value is one degree on a sphere with a radius of 6371 km: 6371000 * pi / 180 is
    // about 111195 metres. At the equator a degree of longitude is as long as one of latitude.
    EXPECT_NEAR(hw::distanceBetween({0, 0}, {0, 1}), 111195, 1);
    EXPECT_NEAR(hw::distanceBetween({0, 0}, {1, 0}), 111195, 1);
    // Opposite points are half the circumference apart, pi * 6371000 or about 20015087 metres, the
    // greatest distance there is on this sphere.
    EXPECT_NEAR(hw::distanceBetween({0, 0}, {0, 180}), 20015087, 1);
    EXPECT_DOUBLE_EQ(hw::distanceBetween({25.0478, 121.5170}, {25.0478, 121.5170}), 0);
}

}  // namespace
