#pragma once
// A map view stand-in: it keeps the region it shows (centre and span in degrees), follows the
// device's position while it shows the user's location (with the location permission, as the
// location manager gives it), and draws a plain street grid that moves with the region, with the
// user's position as a blue dot in its accuracy circle.
#include <memory>
#include <optional>

#include "hw/Location.h"
#include "ui/View.h"

namespace maps {

struct CoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
};
struct CoordinateRegion {
    hw::Coordinate center;
    CoordinateSpan span;
};

// A region of `latitudinalMeters` north to south and `longitudinalMeters` east to west.
CoordinateRegion coordinateRegionMakeWithDistance(hw::Coordinate center, double latitudinalMeters,
                                                  double longitudinalMeters);

class MapView;

class MapViewDelegate {
  public:
    virtual ~MapViewDelegate() = default;
    virtual void mapView_regionDidChangeAnimated(MapView&, bool /*animated*/) {}
    virtual void mapView_didUpdateUserLocation(MapView&, const hw::Location&) {}
};

class MapView : public ui::View {
  public:
    // Seconds a region change takes when animated.
    static constexpr double kAnimationDuration = 0.25;

    explicit MapView(const ui::Rect& frame);
    ~MapView() override;

    void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }

    CoordinateRegion region() const { return region_; }
    // Spans are kept within 0 < latitude <= 180 and 0 < longitude <= 360, the centre on the globe.
    // The delegate hears of the change (after the animation when animated).
    void setRegion(const CoordinateRegion& region, bool animated);
    void setCenterCoordinate(hw::Coordinate center, bool animated);

    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool shows);
    // The last position heard while showing the user's location.
    std::optional<hw::Location> userLocation() const { return userLocation_; }
    bool isUserLocationVisible() const;

    bool isZoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool isRotateEnabled() const { return rotateEnabled_; }
    void setRotateEnabled(bool enabled) { rotateEnabled_ = enabled; }

    // Where a coordinate lies in the view's bounds.
    ui::Point pointForCoordinate(hw::Coordinate coordinate) const;

    void draw(gfx::Context& context) override;

  private:
    class Follower;
    void heard(const hw::Location& location);

    CoordinateRegion region_;
    std::weak_ptr<MapViewDelegate> delegate_;
    bool showsUserLocation_ = false;
    bool zoomEnabled_ = true, scrollEnabled_ = true, rotateEnabled_ = true;
    std::optional<hw::Location> userLocation_;
    std::shared_ptr<Follower> follower_;
    std::shared_ptr<hw::LocationManager> manager_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace maps
