/*
 * Puts a map view on an emulated device and checks the region it settles on, the user position it
 * follows and the pixels it draws. A watcher set as the map's delegate keeps the callbacks in
 * order, and the tests read its lists after letting the main run loop advance. Permission, region
 * and the user's position each decide whether the dot shows.
 */
#include "maps/MapView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "hw/Location.h"
#include "os/RunLoop.h"

namespace {

using maps::MapView;

class Watcher : public maps::MapViewDelegate {
  public:
    void mapView_regionDidChangeAnimated(MapView&, bool animated) override {
        changes.push_back(animated);
    }
    void mapView_didUpdateUserLocation(MapView&, const hw::Location& location) override {
        locations.push_back(location);
    }
    std::vector<bool> changes;
    std::vector<hw::Location> locations;
};

class MapViewTest : public kvtest::DeviceTest {
  protected:
    // Default member initializers run before this body, so the watcher declared further down
    // already exists when it is handed over.
    MapViewTest() { map->setDelegate(watcher); }
    std::shared_ptr<MapView> map = std::make_shared<MapView>(ui::Rect{{0, 0}, {300, 400}});
    std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();
    // Portland, where the default profile puts the phone.
    const hw::Coordinate here{45.5229, -122.6770};
};

// Green may reach 0.6, so lighter blues pass; the red limit shuts out white, and the alpha limit a
// pixel that was not painted.
bool isBlue(const gfx::Color& c) {
    return c.b > 0.9 && c.r < 0.2 && c.g < 0.6 && c.a > 0.9;
}

TEST_F(MapViewTest, RegionsFromDistancesAndTheirLimits) {
    const auto region = maps::coordinateRegionMakeWithDistance(here, 800, 800);
    // The divisor is the metres in one degree of latitude: 800 m come to about 0.0072 degrees.
    // Meridians draw together away from the equator, so the same 800 m take about 0.0103 degrees
    // of longitude here.
    EXPECT_NEAR(region.span.latitudeDelta, 800 / 111194.93, 1e-6);
    EXPECT_NEAR(region.span.longitudeDelta,
                region.span.latitudeDelta / std::cos(here.latitude * M_PI / 180), 1e-6);
    // The span's ends are 800 m apart, as the geocoder's distance measures them.
    EXPECT_NEAR(
        hw::distanceBetween({here.latitude - region.span.latitudeDelta / 2, here.longitude},
                            {here.latitude + region.span.latitudeDelta / 2, here.longitude}),
        800, 0.5);

    map->setRegion(region, false);
    EXPECT_EQ(watcher->changes, std::vector<bool>{false});
    // Each value is out of range in its own way: latitude 95 is held at 90, longitude 200 wraps to
    // 200 - 360 = -160, and a span of 500 is held at 180. For the negative span only a positive
    // result is asked.
    map->setRegion({{95, 200}, {500, -3}}, true);
    EXPECT_EQ(watcher->changes.size(), 1u);  // told when the animation ends
    os::RunLoop::main().runFor(MapView::kAnimationDuration);
    EXPECT_EQ(watcher->changes, (std::vector<bool>{false, true}));
    EXPECT_EQ(map->region().center.latitude, 90);
    EXPECT_EQ(map->region().center.longitude, -160);
    EXPECT_EQ(map->region().span.latitudeDelta, 180);
    EXPECT_GT(map->region().span.longitudeDelta, 0);
    map->setRegion({{NAN, 0}, {1, 1}}, false);  // refused: the region stays
    EXPECT_EQ(map->region().center.latitude, 90);
    EXPECT_TRUE(map->isZoomEnabled() && map->isScrollEnabled() && map->isRotateEnabled());
}

TEST_F(MapViewTest, FollowsTheUserWithPermissionAndDrawsTheDot) {
    device().location().setAuthorizationStatus(hw::AuthorizationStatus::AuthorizedWhenInUse);
    map->setShowsUserLocation(true);
    map->setRegion(maps::coordinateRegionMakeWithDistance(here, 800, 800), false);
    os::RunLoop::main().runFor(2);
    ASSERT_EQ(watcher->locations.size(), 1u);
    ASSERT_TRUE(map->userLocation());
    EXPECT_TRUE(map->isUserLocationVisible());
    // The region is centred on this coordinate, so it falls in the middle of the 300 by 400 view.
    const ui::Point at = map->pointForCoordinate(here);
    EXPECT_NEAR(at.x, 150, 0.5);
    EXPECT_NEAR(at.y, 200, 0.5);

    const gfx::Image shot = map->snapshot(1);
    EXPECT_TRUE(isBlue(shot.pixel(150, 200))) << "the dot at the position";
    EXPECT_FALSE(isBlue(shot.pixel(20, 20)));
    // Streets cross the map: not one colour throughout.
    int white = 0;
    // Column 5 lies well away from the dot. A count strictly between 0 and 400 means the column
    // holds both white and some other colour.
    for (int y = 0; y < 400; ++y) white += shot.pixel(5, y).r > 0.99 ? 1 : 0;
    EXPECT_GT(white, 0);
    EXPECT_LT(white, 400);

    // The user walks away: the dot leaves the region shown.
    device().location().arriveAt({.coordinate = {45.6, -122.6770}});
    // The move is 0.0771 degrees north, about 8.6 km, far outside a region about 800 m across.
    os::RunLoop::main().runUntilIdle(1);
    EXPECT_EQ(watcher->locations.size(), 2u);
    EXPECT_FALSE(map->isUserLocationVisible());
    EXPECT_FALSE(isBlue(map->snapshot(1).pixel(150, 200)));

    map->setShowsUserLocation(false);
    EXPECT_FALSE(map->userLocation());
}

TEST_F(MapViewTest, NoPermissionNoPosition) {
    device().location().setAuthorizationStatus(hw::AuthorizationStatus::Denied);
    map->setShowsUserLocation(true);
    map->setRegion(maps::coordinateRegionMakeWithDistance(here, 800, 800), false);
    // Longer than the two seconds that brought a position in the test above, so an empty list
    // means refused, not late.
    os::RunLoop::main().runFor(5);
    EXPECT_TRUE(watcher->locations.empty());
    EXPECT_FALSE(isBlue(map->snapshot(1).pixel(150, 200)));
}

}  // namespace
