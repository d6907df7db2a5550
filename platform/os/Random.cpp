#include "os/Random.h"

#include <limits>

#include "os/EnvironmentSlot.h"

namespace os {

Random& Random::shared() {
    return os::shared<Random>();
}

Random::Random() : engine_(std::random_device{}()) {}

void Random::seed(std::uint64_t value) {
    std::lock_guard lock(mutex_);
    engine_.seed(value);
}

// Our own reductions rather than the standard distributions, whose results differ between
// standard libraries: a seed gives the same draws everywhere.
std::uint64_t Random::uniformInt(std::uint64_t n) {
    if (n == 0) return 0;
    std::lock_guard lock(mutex_);
    // Rejects the top partial range so that every result is equally likely.
    const std::uint64_t limit =
        std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % n;
    for (;;) {
        const std::uint64_t draw = engine_();
        if (draw < limit) return draw % n;
    }
}

double Random::uniformDouble() {
    std::lock_guard lock(mutex_);
    // The top 53 bits fill a double's mantissa exactly.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

std::uint32_t Random::next32() {
    std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(engine_() >> 32);
}

}  // namespace os
