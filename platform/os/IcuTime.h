#pragma once
// Shared by the ICU-backed date code of os/ only; keeps ICU out of the public headers.
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "os/Clock.h"

namespace os::icutime {

// `zone`, or the device's zone when empty. Unknown names give ICU's "Etc/Unknown" (UTC offsets).
inline std::unique_ptr<icu::TimeZone> makeZone(const std::string& zone) {
    const std::string name = zone.empty() ? Clock::shared().timeZone() : zone;
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
}

// Whole milliseconds at or before `seconds` (ICU's unit), without float noise such as 0.123 s
// becoming 122.99999 ms.
inline double toMillis(double seconds) {
    const auto micros = static_cast<int64_t>(std::llround(seconds * 1e6));
    int64_t millis = micros / 1000;
    if (micros % 1000 < 0) --millis;
    return static_cast<double>(millis);
}

inline double toSeconds(double millis) {
    return millis / 1000.0;
}

}  // namespace os::icutime
