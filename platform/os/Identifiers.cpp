#include "os/Identifiers.h"

#include <array>
#include <cstdio>

#include "os/EnvironmentSlot.h"

namespace os {

Identifiers& Identifiers::shared() {
    return os::shared<Identifiers>();
}

namespace {

// The host's entropy, as wide as the engine's seed: a 32-bit seed would give two runs the same
// identifier once in some tens of thousands.
std::mt19937_64 hostSeeded() {
    std::random_device device;
    std::seed_seq seeds{device(), device(), device(), device()};
    return std::mt19937_64(seeds);
}

}  // namespace

Identifiers::Identifiers() : engine_(hostSeeded()) {}

std::string Identifiers::uuidString() {
    std::array<std::uint8_t, 16> bytes{};
    {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < bytes.size(); i += 8) {
            const std::uint64_t word = engine_();
            for (size_t j = 0; j < 8; ++j)
                bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    char hex[3];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        text += hex;
    }
    return text;
}

}  // namespace os
