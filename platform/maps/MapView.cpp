/*
 * Keeps a region in degrees and projects it linearly onto the view's bounds, so equal steps of
 * latitude cover equal heights. Region changes pass through setRegion, which brings the numbers
 * into range, stores them at once and then tells the delegate. Positions come from the location
 * manager through the Follower, which hands the last one of each batch to heard. Drawing and the
 * visibility test place that position with pointForCoordinate.
 */
#include "maps/MapView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gfx/Context.h"
#include "gfx/Path.h"
#include "os/RunLoop.h"

namespace maps {

namespace {

// Metres of one degree of latitude on the sphere hw::distanceBetween uses.
constexpr double kMetresPerDegree = 6371000.0 * std::numbers::pi / 180.0;

// A degree of longitude shrinks with the cosine of the latitude: about 111195 m at the equator,
// half that at 60 degrees. The floor of 1 m keeps the division in coordinateRegionMakeWithDistance
// from blowing up at a pole.
double metresPerDegreeOfLongitude(double latitude) {
    return std::max(1.0, kMetresPerDegree * std::cos(latitude * std::numbers::pi / 180.0));
}

// The result lies in [-180, 180): 190 leaves 10 after fmod and ends as -170, and 180 becomes -180.
// fmod keeps the sign of its input, so -190 leaves -10 and needs the added 360 to end as 170.
double wrapLongitude(double longitude) {
    double l = std::fmod(longitude + 180.0, 360.0);
    if (l < 0) l += 360.0;
    return l - 180.0;
}

// A step of 1, 2 or 5 times a power of ten near `target`.
double niceStep(double target) {
    // The logarithm needs a target above zero, which setRegion's lower span limit ensures. For
    // 22.5 the power is 10; 10 and 20 fall short, so the step is 50.
    const double power = std::pow(10.0, std::floor(std::log10(target)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= target) return m * power;
    }
    return 10 * power;
}

}  // namespace

CoordinateRegion coordinateRegionMakeWithDistance(hw::Coordinate center, double latitudinalMeters,
                                                  double longitudinalMeters) {
    return {center,
            {std::max(0.0, latitudinalMeters) / kMetresPerDegree,
             std::max(0.0, longitudinalMeters) / metresPerDegreeOfLongitude(center.latitude)}};
}

class MapView::Follower : public hw::LocationManagerDelegate {
  public:
    explicit Follower(MapView& map) : map_(&map) {}
    void forget() { map_ = nullptr; }
    void locationManager_didUpdateLocations(hw::LocationManager&,
                                            const std::vector<hw::Location>& locations) override {
        if (map_ && !locations.empty()) map_->heard(locations.back());
    }

  private:
    MapView* map_;
};

MapView::MapView(const ui::Rect& frame) : ui::View(frame) {
    // The whole world, as a new map shows it.
    region_ = {{0, 0}, {180, 360}};
    setClipsToBounds(true);
}

MapView::~MapView() {
    // The Follower holds a plain pointer to this map, so it is cleared first: an update that still
    // arrives finds null and is dropped.
    if (follower_) follower_->forget();
    if (manager_) manager_->stopUpdatingLocation();
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
    CoordinateRegion r = region;
    // One NaN or infinity drops the whole request: the old region stays and the delegate hears
    // nothing.
    if (!std::isfinite(r.center.latitude) || !std::isfinite(r.center.longitude) ||
        !std::isfinite(r.span.latitudeDelta) || !std::isfinite(r.span.longitudeDelta))
        return;
    r.center.latitude = std::clamp(r.center.latitude, -90.0, 90.0);
    r.center.longitude = wrapLongitude(r.center.longitude);
    r.span.latitudeDelta = std::clamp(r.span.latitudeDelta, 1e-6, 180.0);
    r.span.longitudeDelta = std::clamp(r.span.longitudeDelta, 1e-6, 360.0);
    region_ = r;
    auto tell = [this] {
        if (auto d = delegate_.lock()) d->mapView_regionDidChangeAnimated(*this, false);
    };
    if (!animated) {
        tell();
        return;
    }
    // The new region is already in force; only the report waits. The weak copy of alive_ expires
    // with the view, so it is checked before any member is touched.
    os::RunLoop::main().postAfter(kAnimationDuration, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        if (auto d = delegate_.lock()) d->mapView_regionDidChangeAnimated(*this, true);
    });
}

void MapView::setCenterCoordinate(hw::Coordinate center, bool animated) {
    setRegion({center, region_.span}, animated);
}

void MapView::setShowsUserLocation(bool shows) {
    if (shows == showsUserLocation_) return;
    showsUserLocation_ = shows;
    if (shows) {
        follower_ = std::make_shared<Follower>(*this);
        manager_ = hw::LocationManager::create();
        manager_->setDelegate(follower_);
        manager_->startUpdatingLocation();
    } else {
        if (manager_) manager_->stopUpdatingLocation();
        if (follower_) follower_->forget();
        manager_.reset();
        follower_.reset();
        userLocation_.reset();
    }
}

bool MapView::isUserLocationVisible() const {
    if (!userLocation_) return false;
    const ui::Point p = pointForCoordinate(userLocation_->coordinate);
    const ui::Rect b = bounds();
    return p.x >= 0 && p.y >= 0 && p.x <= b.size.width && p.y <= b.size.height;
}

void MapView::heard(const hw::Location& location) {
    // Stored first, so a delegate that asks for userLocation() during the call gets this position.
    userLocation_ = location;
    if (auto d = delegate_.lock()) d->mapView_didUpdateUserLocation(*this, location);
}

ui::Point MapView::pointForCoordinate(hw::Coordinate c) const {
    const ui::Rect b = bounds();
    const double west = region_.center.longitude - region_.span.longitudeDelta / 2;
    const double north = region_.center.latitude + region_.span.latitudeDelta / 2;
    // Handles regions across the 180th meridian: with centre 175 and span 20, west is 165, so
    // longitude -175 gives -340, which becomes 20, the right edge.
    double dLon = c.longitude - west;
    if (dLon < -180) dLon += 360;
    if (dLon > 360) dLon -= 360;
    return {dLon / region_.span.longitudeDelta * b.size.width,
            (north - c.latitude) / region_.span.latitudeDelta * b.size.height};
}

void MapView::draw(gfx::Context& context) {
    const ui::Rect b = bounds();
    context.setFillColor({0.96, 0.94, 0.89});
    context.fillRect(b);
    // Streets: lines on round coordinates, so they move with the region.
    const double west = region_.center.longitude - region_.span.longitudeDelta / 2;
    const double south = region_.center.latitude - region_.span.latitudeDelta / 2;
    const double latStep = niceStep(region_.span.latitudeDelta / 8);
    const double lonStep = niceStep(region_.span.longitudeDelta / 8);
    context.setStrokeColor({1, 1, 1});
    context.setLineWidth(3);
    // Starts at the first multiple of the step on or above the south edge. For the whole world the
    // step is 50 and south is -90, giving lines at -50, 0 and 50.
    for (double lat = std::ceil(south / latStep) * latStep;
         lat <= south + region_.span.latitudeDelta; lat += latStep) {
        const double y = pointForCoordinate({lat, region_.center.longitude}).y;
        context.strokeLine({0, y}, {b.size.width, y});
    }
    for (double lon = std::ceil(west / lonStep) * lonStep;
         lon <= west + region_.span.longitudeDelta; lon += lonStep) {
        const double x = (lon - west) / region_.span.longitudeDelta * b.size.width;
        context.strokeLine({x, 0}, {x, b.size.height});
    }
    if (showsUserLocation_ && userLocation_) {
        const ui::Point p = pointForCoordinate(userLocation_->coordinate);
        // The vertical scale serves because a degree of latitude has one length everywhere. With
        // 600 points showing 0.01 degrees, an accuracy of 65 m makes a radius of about 35 points.
        const double pointsPerMetre =
            b.size.height / (region_.span.latitudeDelta * kMetresPerDegree);
        const double accuracy =
            std::clamp(userLocation_->horizontalAccuracy * pointsPerMetre, 0.0, 4 * b.size.width);
        if (accuracy > 10) {
            context.setFillColor({0, 0.48, 1, 0.15});
            context.fillEllipse({{p.x - accuracy, p.y - accuracy}, {2 * accuracy, 2 * accuracy}});
        }
        context.setFillColor({1, 1, 1});
        context.fillEllipse({{p.x - 9, p.y - 9}, {18, 18}});
        context.setFillColor({0, 0.48, 1});
        context.fillEllipse({{p.x - 6.5, p.y - 6.5}, {13, 13}});
    }
}

}  // namespace maps
