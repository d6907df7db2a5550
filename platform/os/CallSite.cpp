/*
 * Formats a call place; a null file name counts as empty.
 */
#include "os/CallSite.h"

namespace os {

std::string CallSite::text() const {
    if (!file_ || !*file_) return "an unknown place";
    return std::string(file_) + ":" + std::to_string(line_);
}

}  // namespace os
