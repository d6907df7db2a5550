#pragma once
// The one source of "now" for the whole app: real in production, virtual in tests and simulated
// runs.
#include <mutex>
#include <string>

namespace os {

class Clock {
  public:
    static Clock& shared();
    Clock() = default;  // made by the environment

    // Seconds since 1970-01-01 00:00:00 UTC.
    double now() const;
    bool isVirtual() const;

    // Switches to virtual time starting at `secondsSince1970`; time then moves only through
    // advance() / setNow() (the run loop advances it when idle).
    void useVirtual(double secondsSince1970);
    void useReal();
    void advance(double seconds);          // virtual only; negative amounts are ignored
    void setNow(double secondsSince1970);  // virtual only

    // IANA time-zone identifier of the device ("Asia/Tokyo"). Also made the process's local zone,
    // so that SQLite's 'localtime' and the C library agree with the device.
    std::string timeZone() const;
    void setTimeZone(const std::string& zone);

  private:
    mutable std::mutex mutex_;
    bool virtual_ = false;
    double virtualNow_ = 0;
    std::string timeZone_ = "UTC";
};

// A default virtual start: 2026-03-02 09:00:00 UTC, a Monday.
inline constexpr double kDefaultVirtualStart = 1772442000.0;

}  // namespace os
