/*
 * Samples three sensors, each with its own stream of interval, start time and timer. With a
 * handler, a repeating timer takes samples and pushes them; without one no timer runs, and latest
 * works out on demand which sample would be the newest. Both ways end in sample, which reads the
 * sensor for a given clock time.
 */
#include "motion/MotionManager.h"

#include <algorithm>
#include <cmath>

#include "hw/Accelerometer.h"
#include "hw/Device.h"
#include "hw/MotionSensors.h"
#include "os/Clock.h"
#include "os/Queue.h"

namespace motion {

namespace {

constexpr double kShortestInterval = 0.01;

}  // namespace

MotionManager::MotionManager() = default;

MotionManager::~MotionManager() {
    for (auto& s : streams_) s.timer.reset();
}

bool MotionManager::isAvailable(Sensor sensor) {
    hw::Device& device = hw::Device::current();
    switch (sensor) {
        case Sensor::Accelerometer:
            return device.service<hw::Accelerometer>().isAvailable();
        case Sensor::Gyroscope:
            return device.service<hw::Gyroscope>().isAvailable();
        case Sensor::Magnetometer:
            return device.service<hw::Magnetometer>().isAvailable();
    }
    return false;
}

SensorData MotionManager::sample(Sensor sensor, double time) {
    hw::Device& device = hw::Device::current();
    SensorData data;
    data.timestamp = time;
    switch (sensor) {
        case Sensor::Accelerometer:
            data.value = device.service<hw::Accelerometer>().accelerationAt(time);
            break;
        case Sensor::Gyroscope:
            data.value = device.service<hw::Gyroscope>().rotationRateAt(time);
            break;
        case Sensor::Magnetometer:
            data.value = device.service<hw::Magnetometer>().fieldAt(time);
            break;
    }
    return data;
}

void MotionManager::setInterval(Sensor sensor, double seconds) {
    // NaN would pass through std::max, so it is caught first. The lower limit also keeps the
    // division in latest away from zero.
    stream(sensor).interval =
        std::isfinite(seconds) ? std::max(seconds, kShortestInterval) : kShortestInterval;
}

void MotionManager::start(Sensor sensor, std::shared_ptr<os::OperationQueue> queue,
                          Handler handler) {
    Stream& s = stream(sensor);
    if (!isAvailable(sensor)) return;
    s.timer.reset();
    s.active = true;
    s.started = os::Clock::shared().now();
    if (!handler) return;  // the app reads the newest sample itself
    s.timer = os::Timer::repeating(
        s.interval, [sensor, queue = std::move(queue), handler = std::move(handler)](os::Timer&) {
            // The sample is taken at the tick, so a busy queue delays the handler but leaves the
            // value and timestamp unchanged.
            SensorData data = sample(sensor, os::Clock::shared().now());
            if (queue) {
                queue->addOperation([handler, data] { handler(data); });
            } else {
                handler(data);
            }
        });
}

void MotionManager::stop(Sensor sensor) {
    Stream& s = stream(sensor);
    s.timer.reset();
    s.active = false;
}

std::optional<SensorData> MotionManager::latest(Sensor sensor) const {
    const Stream& s = stream(sensor);
    if (!s.active) return std::nullopt;
    const double now = os::Clock::shared().now();
    // Counts whole intervals since the start: started at 10 with interval 0.5, a call at 11.3
    // gives 2 and samples time 11. The small addition covers rounding, as 0.3 / 0.1 comes out just
    // below 3. A clock behind the start counts as zero intervals.
    const double ticks = std::floor((now - s.started) / s.interval + 1e-9);
    return sample(sensor, s.started + std::max(0.0, ticks) * s.interval);
}

}  // namespace motion
