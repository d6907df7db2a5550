#include "flows/onetap/OneTapBarometerCheck.h"

#include <algorithm>
#include <cmath>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"
#include "motion/MotionAccess.h"
#include "motion/SensorRecorder.h"
#include "os/Format.h"
#include "os/OperationQueue.h"
#include "os/Queue.h"
#include "os/Value.h"

OneTapBarometerCheck::OneTapBarometerCheck(OneTapCheckHost& host) : host_(host) {}

OneTapBarometerCheck::~OneTapBarometerCheck() {
    stopUpdates();
}

void OneTapBarometerCheck::start(CheckType) {
    testBarometer();
}

void OneTapBarometerCheck::testBarometer() {
    stopUpdates();
    {
        std::lock_guard lock(mutex_);
        pressureArray_.clear();
    }
    using motion::MotionAuthorization;
    const auto access =
        static_cast<MotionAuthorization>(motion::SensorRecorder::authorizationStatus());
    if (!motion::Altimeter::isRelativeAltitudeAvailable()) {
        // No barometer on the model: a missing part is not a fault.
        host_.completeStage(CheckScoreNotTested,
                            CustomUtil::langStr("LOCALIZE_ONETAP_NO_BAROMETER"));
        return;
    }
    if (access == MotionAuthorization::Denied) {
        host_.completeStage(CheckScoreFailed,
                            CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_MOTION_PERMISSION"));
        return;
    }
    const std::string version = hw::Device::current().systemVersion();
    if (os::intValueOf(version.substr(0, version.find('.'))) >= 17) {
        // Raises the motion-access prompt the altimeter needs.
        motion::SensorRecorder().recordAccelerometerForDuration(0.1);
    }
    running_ = true;
    altimeter_ = std::make_unique<motion::Altimeter>();
    altimeterQueue_ = std::make_shared<os::OperationQueue>("altimeterQueue");
    std::weak_ptr<OneTapBarometerCheck> weak = weak_from_this();
    altimeterTimer_ = os::Timer::once(kFallbackSeconds, [weak](os::Timer&) {
        if (auto check = weak.lock()) check->checkBarometerStatus();
    });
    altimeter_->startRelativeAltitudeUpdatesToQueue(
        altimeterQueue_, [weak](std::optional<motion::AltitudeData> data, int error) {
            // The samples arrive on the altimeter's queue; the timers and the verdict are main's.
            os::Queue::main().async([weak, data, error] {
                if (auto check = weak.lock()) check->received(data, error);
            });
        });
}

void OneTapBarometerCheck::received(std::optional<motion::AltitudeData> data, int error) {
    if (!running_) return;
    if (error != 0 || !data) {
        stopUpdates();
        host_.completeStage(CheckScoreFailed,
                            CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_BAROMETER_ERROR"));
        return;
    }
    altimeterTimer_.reset();
    CustomSetting::showInfoOnMonitor(
        os::format("Pressure test result:\npressure : %.1f\nrelative altitude : %1.f",
                   data->pressure, data->relativeAltitude));
    size_t count = 0;
    {
        std::lock_guard lock(mutex_);
        pressureArray_.push_back(data->pressure);
        count = pressureArray_.size();
    }
    if (count >= kSampleCount) checkBarometerStatus();
}

void OneTapBarometerCheck::checkBarometerStatus() {
    if (!running_) return;
    stopUpdates();
    const std::vector<double> samples = pressureArray();
    if (samples.size() < kSampleCount) {
        host_.completeStage(CheckScoreFailed,
                            CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_BAROMETER_READINGS"));
        return;
    }
    const bool physical = std::all_of(samples.begin(), samples.end(), [](double kPa) {
        return kPa >= kMinSurfacePressure && kPa <= kMaxSurfacePressure;
    });
    if (!physical) {
        // Steady but impossible: a sensor stuck at a value no air on the ground can have.
        host_.completeStage(CheckScoreFailed, std::nullopt);
        return;
    }
    if (frozen(samples)) {
        host_.completeStage(CheckScoreFailed, CustomUtil::langStr("LOCALIZE_BAROMETER_FROZEN"));
        return;
    }
    const double deviation = populationDeviation(samples);
    if (deviation < kMaxDeviation)
        host_.completeStage(CheckScorePassed, std::nullopt);
    else
        host_.completeStage(CheckScoreFailed,
                            CustomUtil::langStr("LOCALIZE_PRESSURETEST_FAILED_HIGH_VARIATION"));
}

void OneTapBarometerCheck::stop() {
    stopUpdates();
}

void OneTapBarometerCheck::stopUpdates() {
    running_ = false;
    altimeterTimer_.reset();
    if (altimeter_) altimeter_->stopRelativeAltitudeUpdates();
    if (altimeterQueue_) altimeterQueue_->cancelAllOperations();
    altimeter_.reset();
}

bool OneTapBarometerCheck::frozen(const std::vector<double>& values) {
    return values.size() > 1 &&
           std::all_of(values.begin(), values.end(), [&](double v) { return v == values.front(); });
}

double OneTapBarometerCheck::populationDeviation(const std::vector<double>& values) {
    if (values.empty()) return 0;
    double mean = 0, squares = 0;
    size_t n = 0;
    for (double value : values) {
        ++n;
        const double delta = value - mean;
        mean += delta / static_cast<double>(n);
        squares += delta * (value - mean);
    }
    const double variance = squares / static_cast<double>(n);
    return variance > 0 ? std::sqrt(variance) : 0;
}

std::vector<double> OneTapBarometerCheck::pressureArray() const {
    std::lock_guard lock(mutex_);
    return pressureArray_;
}
