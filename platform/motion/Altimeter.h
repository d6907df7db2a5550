#pragma once
// The altimeter: relative altitude (metres since the first sample) and air pressure (kPa) from
// the barometer, once a second on an operation queue. Without motion-data permission it reports
// the not-authorised error once; a dead barometer reports nothing at all.
#include <functional>
#include <memory>
#include <optional>

#include "os/OperationQueue.h"
#include "os/Timer.h"

namespace motion {

inline constexpr int kMotionErrorNotAuthorized = 105;
inline constexpr int kMotionErrorNotAvailable = 109;

struct AltitudeData {
    double relativeAltitude = 0;  // metres
    double pressure = 0;          // kPa
    double timestamp = 0;
};

class Altimeter {
  public:
    static constexpr double kPeriod = 1.0;
    // Data, or none and an error code.
    using Handler = std::function<void(std::optional<AltitudeData>, int error)>;

    Altimeter() = default;
    ~Altimeter();
    Altimeter(const Altimeter&) = delete;
    Altimeter& operator=(const Altimeter&) = delete;

    static bool isRelativeAltitudeAvailable();
    static int authorizationStatus();  // MotionAuthorization's value

    void startRelativeAltitudeUpdatesToQueue(std::shared_ptr<os::OperationQueue> queue,
                                             Handler handler);
    void stopRelativeAltitudeUpdates();
    bool isUpdating() const { return timer_.isValid(); }

  private:
    os::TimerSlot timer_;
};

}  // namespace motion
