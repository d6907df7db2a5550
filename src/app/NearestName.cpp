#include "app/NearestName.h"

#include <algorithm>

#include "os/TextCase.h"

bool sameName(std::string_view a, std::string_view b) {
    return os::foldCase(a) == os::foldCase(b);
}

std::optional<std::string> nearestName(std::string_view given,
                                       const std::vector<std::string>& names) {
    const std::string wanted = os::foldCase(given);
    // A quarter of the letters wrong at most, and at least one allowed.
    const size_t allowed = std::max<size_t>(1, os::letterCount(wanted) / 4);
    std::optional<std::string> nearest;
    size_t best = allowed + 1;
    for (const auto& name : names) {
        const size_t distance = os::letterDistance(wanted, os::foldCase(name));
        if (distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}
