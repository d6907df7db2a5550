#pragma once
// The gyroscope, the magnetometer (as the compass heading it gives) and the barometer: what each
// measures at any clock time, from the profile's `motion` keys or a test, through the part's fault
// ("gyroscope", "magnetometer", "barometer"). The motion and location services sample them.
#include "hw/Device.h"
#include "hw/SensorSignal.h"

namespace hw {

// Rotation rate in rad/s about the device's axes.
class Gyroscope : public DeviceService {
  public:
    explicit Gyroscope(Device& device);
    void load(const Profile& profile) override;

    bool isAvailable() const;
    Vector3 rotationRateAt(double time) const;
    // How the phone really turns at `time` (rad/s), whatever its gyroscope reports: what a camera
    // that maps the room sees move.
    Vector3 turningAt(double time) const;

    // Turning steadily from now on.
    void setRate(Vector3 rate);
    // Turning at `rate` for `seconds` from now, then back to what it was.
    void rotate(Vector3 rate, double seconds);
    // A sharp back-and-forth twist about z for `seconds`: `peak` rad/s one way, then the other,
    // every 1/30 s.
    void twist(double peak, double seconds);

  private:
    Device& device_;
    SensorSignal signal_;
};

// The compass: the magnetic heading in degrees (0 ... 360, clockwise from magnetic north) and the
// local declination that turns it into a true heading.
class Magnetometer : public DeviceService {
  public:
    explicit Magnetometer(Device& device);
    void load(const Profile& profile) override;

    // The model has one and it answers (a dead one gives no heading at all).
    bool isAvailable() const;
    double magneticHeadingAt(double time) const;
    double declination() const;
    // The field in microtesla that the heading comes from.
    Vector3 fieldAt(double time) const;

    void setHeading(double degrees);
    // Turns the device by `degrees` (clockwise positive) over `seconds`.
    void turn(double degrees, double seconds);

  private:
    Device& device_;
    SensorSignal signal_;
    double declination_ = 0;
};

// Air pressure in kPa.
class Barometer : public DeviceService {
  public:
    static constexpr double kSeaLevel = 101.325;

    explicit Barometer(Device& device);
    void load(const Profile& profile) override;

    bool isAvailable() const;  // the model has one
    bool answers() const;      // and it is not dead
    double pressureAt(double time) const;
    // From now on, reached over `seconds`.
    void setPressure(double kPa, double seconds = 0);

  private:
    Device& device_;
    SensorSignal signal_;
};

// Metres above the place where the pressure was `reference`, by the standard atmosphere.
double altitudeChange(double reference, double pressure);

}  // namespace hw
