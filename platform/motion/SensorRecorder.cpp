/*
 * Turns recording requests into time spans held by MotionAccess, and turns those spans back into
 * samples when asked. No samples are kept here: accelerometerDataFrom asks MotionManager for the
 * value at each tick of a span.
 */
#include "motion/SensorRecorder.h"

#include <algorithm>
#include <cmath>

#include "hw/Accelerometer.h"
#include "hw/Device.h"
#include "motion/MotionAccess.h"
#include "os/Clock.h"

namespace motion {

bool SensorRecorder::isAccelerometerRecordingAvailable() {
    return hw::Device::current().service<hw::Accelerometer>().isAvailable();
}

int SensorRecorder::authorizationStatus() {
    return static_cast<int>(hw::Device::current().service<MotionAccess>().status());
}

void SensorRecorder::recordAccelerometerForDuration(double seconds) {
    MotionAccess& access = hw::Device::current().service<MotionAccess>();
    if (access.status() == MotionAuthorization::NotDetermined) access.request();
    // Written as !(seconds > 0) so that NaN is refused along with zero and negatives.
    if (!isAccelerometerRecordingAvailable() || !(seconds > 0)) return;
    // The status is read again because the request above may have changed it.
    if (access.status() != MotionAuthorization::Authorized) return;
    const double now = os::Clock::shared().now();
    access.addRecording(now, now + seconds);
}

std::vector<AccelerometerData> SensorRecorder::accelerometerDataFrom(double from, double to) const {
    std::vector<AccelerometerData> out;
    const double now = os::Clock::shared().now();
    for (const auto& [start, end] : hw::Device::current().service<MotionAccess>().recordings()) {
        const double a = std::max(start, from);
        const double b = std::min({end, to, now});
        // Ticks count from the span's own start: start 100 and from 100.03 give ceil(1.5) = 2, so
        // the first sample is at 100.04. The end is exclusive.
        for (double i = std::ceil((a - start) * kRate); start + i / kRate < b; ++i) {
            out.push_back(
                MotionManager::sample(MotionManager::Sensor::Accelerometer, start + i / kRate));
        }
    }
    return out;
}

}  // namespace motion
