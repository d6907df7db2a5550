/*
 * Turns barometer pressure into altitude changes, driven by a single timer slot. Starting replaces
 * the running timer, and each tick checks the permission again, reads the pressure and compares it
 * with the first one read since the start. Results and errors take the same route to the handler,
 * through the queue if there is one.
 */
#include "motion/Altimeter.h"

#include "hw/Device.h"
#include "hw/MotionSensors.h"
#include "motion/MotionAccess.h"
#include "os/Clock.h"

namespace motion {

Altimeter::~Altimeter() {
    timer_.reset();
}

bool Altimeter::isRelativeAltitudeAvailable() {
    return hw::Device::current().service<hw::Barometer>().isAvailable();
}

int Altimeter::authorizationStatus() {
    return static_cast<int>(hw::Device::current().service<MotionAccess>().status());
}

void Altimeter::startRelativeAltitudeUpdatesToQueue(std::shared_ptr<os::OperationQueue> queue,
                                                    Handler handler) {
    // Done before the handler is looked at, so a start with an empty handler acts as a stop.
    timer_.reset();
    if (!handler) return;
    auto deliver = [queue](std::function<void()> block) {
        if (queue)
            queue->addOperation(std::move(block));
        else
            block();
    };
    hw::Device& device = hw::Device::current();
    MotionAccess& access = device.service<MotionAccess>();
    if (!isRelativeAltitudeAvailable()) {
        timer_ = os::Timer::once(0, [deliver, handler](os::Timer&) {
            deliver([handler] { handler(std::nullopt, kMotionErrorNotAvailable); });
        });
        return;
    }
    if (access.status() == MotionAuthorization::NotDetermined) access.request();
    // Shared, so the reference outlives a tick and the timer's block can set it. Each start makes
    // a new one, which puts the zero level at its own first sample.
    auto reference = std::make_shared<std::optional<double>>();
    timer_ = os::Timer::repeating(kPeriod, [deliver, handler, reference](os::Timer& t) {
        hw::Device& d = hw::Device::current();
        const MotionAuthorization status = d.service<MotionAccess>().status();
        if (status == MotionAuthorization::Denied || status == MotionAuthorization::Restricted) {
            t.invalidate();
            deliver([handler] { handler(std::nullopt, kMotionErrorNotAuthorized); });
            return;
        }
        const hw::Barometer& barometer = d.service<hw::Barometer>();
        // While the prompt is unanswered or the barometer is silent, the tick passes without a
        // report and the timer keeps running, so data begins without another start.
        if (status != MotionAuthorization::Authorized || !barometer.answers()) return;
        const double now = os::Clock::shared().now();
        AltitudeData data;
        data.pressure = barometer.pressureAt(now);
        data.timestamp = now;
        if (!*reference) *reference = data.pressure;
        data.relativeAltitude = hw::altitudeChange(**reference, data.pressure);
        deliver([handler, data] { handler(data, 0); });
    });
}

void Altimeter::stopRelativeAltitudeUpdates() {
    timer_.reset();
}

}  // namespace motion
