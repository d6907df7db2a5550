#pragma once
// The system's sensor recorder: asks for motion-data permission when it is undetermined, and keeps
// the accelerometer's samples (50 a second) for the durations it was asked to record while allowed.
#include <vector>

#include "motion/MotionManager.h"

namespace motion {

class SensorRecorder {
  public:
    static constexpr double kRate = 50;

    static bool isAccelerometerRecordingAvailable();
    static int authorizationStatus();  // MotionAuthorization's value

    void recordAccelerometerForDuration(double seconds);
    // The recorded samples between two clock times (only what has been measured by now).
    std::vector<AccelerometerData> accelerometerDataFrom(double from, double to) const;
};

}  // namespace motion
