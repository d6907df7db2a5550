/*
 * Serves either real or virtual time behind one mutex, so that the mode and its time are read and
 * switched together. Virtual time stands still between calls to advance() and setNow(), which do
 * nothing in real mode. The zone is independent of the mode.
 */
#include "os/Clock.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "os/EnvironmentSlot.h"

namespace os {

Clock& Clock::shared() {
    return os::shared<Clock>();
}

double Clock::now() const {
    std::lock_guard lock(mutex_);
    if (virtual_) return virtualNow_;
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

bool Clock::isVirtual() const {
    std::lock_guard lock(mutex_);
    return virtual_;
}

void Clock::useVirtual(double secondsSince1970) {
    std::lock_guard lock(mutex_);
    virtual_ = true;
    virtualNow_ = secondsSince1970;
}

void Clock::useReal() {
    std::lock_guard lock(mutex_);
    virtual_ = false;
}

void Clock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    if (virtual_ && seconds > 0) virtualNow_ += seconds;
}

void Clock::setNow(double secondsSince1970) {
    std::lock_guard lock(mutex_);
    if (virtual_) virtualNow_ = secondsSince1970;
}

std::string Clock::timeZone() const {
    std::lock_guard lock(mutex_);
    return timeZone_;
}

void Clock::setTimeZone(const std::string& zone) {
    std::lock_guard lock(mutex_);
    // The leading colon, as in ":Asia/Tokyo", has the C library look the rest up as a zone name
    // instead of reading it as a POSIX rule string.
    timeZone_ = zone.empty() ? "UTC" : zone;
    // The simulated process is the device: its local zone is the device's.
    ::setenv("TZ", (":" + timeZone_).c_str(), 1);
    ::tzset();
}

}  // namespace os
