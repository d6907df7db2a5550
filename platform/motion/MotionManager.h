#pragma once
// The motion manager the app creates: accelerometer (g), gyroscope (rad/s) and magnetometer
// (microtesla), each either read by the app (the newest sample, taken every update interval since
// the start) or pushed to a handler every interval on the main run loop's clock, on an operation
// queue when one is given, else on main. What it samples is the simulated parts of hw/.
#include <functional>
#include <memory>
#include <optional>

#include "hw/SensorSignal.h"
#include "os/OperationQueue.h"
#include "os/Timer.h"

namespace motion {

struct SensorData {
    hw::Vector3 value;  // acceleration, rotation rate or magnetic field
    double timestamp = 0;
};
using AccelerometerData = SensorData;
using GyroData = SensorData;
using MagnetometerData = SensorData;

class MotionManager {
  public:
    using Handler = std::function<void(const SensorData&)>;
    enum class Sensor { Accelerometer, Gyroscope, Magnetometer };

    MotionManager();
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool isAccelerometerAvailable() const { return isAvailable(Sensor::Accelerometer); }
    bool isGyroAvailable() const { return isAvailable(Sensor::Gyroscope); }
    bool isMagnetometerAvailable() const { return isAvailable(Sensor::Magnetometer); }

    // Seconds; below 0.01 s counts as 0.01 s.
    void setAccelerometerUpdateInterval(double s) { setInterval(Sensor::Accelerometer, s); }
    void setGyroUpdateInterval(double s) { setInterval(Sensor::Gyroscope, s); }
    void setMagnetometerUpdateInterval(double s) { setInterval(Sensor::Magnetometer, s); }
    double accelerometerUpdateInterval() const { return stream(Sensor::Accelerometer).interval; }
    double gyroUpdateInterval() const { return stream(Sensor::Gyroscope).interval; }

    void startAccelerometerUpdates() { start(Sensor::Accelerometer, nullptr, nullptr); }
    void startAccelerometerUpdatesToQueue(std::shared_ptr<os::OperationQueue> queue,
                                          Handler handler) {
        start(Sensor::Accelerometer, std::move(queue), std::move(handler));
    }
    void stopAccelerometerUpdates() { stop(Sensor::Accelerometer); }
    bool isAccelerometerActive() const { return isActive(Sensor::Accelerometer); }
    std::optional<AccelerometerData> accelerometerData() const {
        return latest(Sensor::Accelerometer);
    }

    void startGyroUpdates() { start(Sensor::Gyroscope, nullptr, nullptr); }
    void startGyroUpdatesToQueue(std::shared_ptr<os::OperationQueue> queue, Handler handler) {
        start(Sensor::Gyroscope, std::move(queue), std::move(handler));
    }
    void stopGyroUpdates() { stop(Sensor::Gyroscope); }
    bool isGyroActive() const { return isActive(Sensor::Gyroscope); }
    std::optional<GyroData> gyroData() const { return latest(Sensor::Gyroscope); }

    void startMagnetometerUpdates() { start(Sensor::Magnetometer, nullptr, nullptr); }
    void startMagnetometerUpdatesToQueue(std::shared_ptr<os::OperationQueue> queue,
                                         Handler handler) {
        start(Sensor::Magnetometer, std::move(queue), std::move(handler));
    }
    void stopMagnetometerUpdates() { stop(Sensor::Magnetometer); }
    bool isMagnetometerActive() const { return isActive(Sensor::Magnetometer); }
    std::optional<MagnetometerData> magnetometerData() const {
        return latest(Sensor::Magnetometer);
    }

    // What a sensor gives at a clock time (no start needed).
    static SensorData sample(Sensor sensor, double time);
    static bool isAvailable(Sensor sensor);

  private:
    struct Stream {
        double interval = 0.01;
        bool active = false;
        double started = 0;
        os::TimerSlot timer;
    };
    Stream& stream(Sensor sensor) { return streams_[static_cast<int>(sensor)]; }
    const Stream& stream(Sensor sensor) const { return streams_[static_cast<int>(sensor)]; }
    void setInterval(Sensor sensor, double seconds);
    void start(Sensor sensor, std::shared_ptr<os::OperationQueue> queue, Handler handler);
    void stop(Sensor sensor);
    bool isActive(Sensor sensor) const { return stream(sensor).active; }
    std::optional<SensorData> latest(Sensor sensor) const;

    Stream streams_[3];
};

}  // namespace motion
