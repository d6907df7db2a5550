/*
 * Runs the altimeter with a time-out and offers the statistics used to judge its readings. start
 * arms the timer and then the altimeter; samples hop from the altimeter's queue to main before the
 * receiver sees them. The receiver has to call cancelTimeOut itself, since a sample does not end
 * the time-out. stop clears altimeter_, which is also the mark of a running measurement.
 */
#include "framework/sampling/PressureSampler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "hw/Device.h"
#include "motion/SensorRecorder.h"
#include "os/OperationQueue.h"
#include "os/Queue.h"
#include "os/Value.h"

bool PressureSampler::isAvailable() {
    return motion::Altimeter::isRelativeAltitudeAvailable();
}

bool PressureSampler::asksMotionAccess() {
    const std::string version = hw::Device::current().systemVersion();
    // "17.4" is cut to "17"; without a dot, find gives npos and the whole text is read.
    return os::intValueOf(version.substr(0, version.find('.'))) >= 17;
}

void PressureSampler::askMotionAccess() {
    motion::SensorRecorder().recordAccelerometerForDuration(0.1);
}

PressureSampler::PressureSampler() = default;

PressureSampler::~PressureSampler() {
    stop();
}

void PressureSampler::start(double timeOut, Received received, std::function<void()> timedOut) {
    stop();
    altimeter_ = std::make_unique<motion::Altimeter>();
    altimeterQueue_ = std::make_shared<os::OperationQueue>("altimeterQueue");
    // Works only for a sampler owned by a shared_ptr; otherwise the weak pointer is empty and
    // neither callback ever runs.
    std::weak_ptr<PressureSampler> weak = weak_from_this();
    altimeterTimer_ = os::Timer::once(timeOut, [weak, timedOut](os::Timer&) {
        if (weak.lock() && timedOut) timedOut();
    });
    altimeter_->startRelativeAltitudeUpdatesToQueue(
        altimeterQueue_, [weak, received](std::optional<motion::AltitudeData> data, int error) {
            // The samples arrive on the altimeter's queue; the timers and the verdicts are main's,
            // where each sample is taken one at a time, so none can queue a second verdict.
            os::Queue::main().async([weak, received, data, error] {
                auto self = weak.lock();
                // Checked on main when the sample is taken, so one that was queued before stop is
                // dropped after it.
                if (self && self->isRunning() && received) received(data, error);
            });
        });
}

bool PressureSampler::cancelTimeOut() {
    // Read before the reset, which disarms the timer; this lets a receiver tell the first sample
    // from later ones.
    const bool armed = altimeterTimer_.isValid();
    altimeterTimer_.reset();
    return armed;
}

void PressureSampler::stop() {
    altimeterTimer_.reset();
    if (altimeter_) altimeter_->stopRelativeAltitudeUpdates();
    if (altimeterQueue_) altimeterQueue_->cancelAllOperations();
    altimeter_.reset();
}

bool PressureSampler::frozen(const std::vector<double>& values) {
    // A single reading has nothing to be compared with, so it is not called frozen.
    return values.size() > 1 &&
           std::all_of(values.begin(), values.end(), [&](double v) { return v == values.front(); });
}

double PressureSampler::populationDeviation(const std::vector<double>& values) {
    if (values.empty()) return 0;
    double mean = 0, squares = 0;
    size_t n = 0;
    for (double value : values) {
        ++n;
        const double delta = value - mean;
        mean += delta / static_cast<double>(n);
        // Uses the mean from before and after the update: for 1 and 3, delta is 2, the mean
        // becomes 2 and squares 2, so the variance is 1.
        squares += delta * (value - mean);
    }
    const double variance = squares / static_cast<double>(n);
    // Not a number fails this comparison too and gives 0, so a caller has to rule out such
    // readings first.
    return variance > 0 ? std::sqrt(variance) : 0;
}
