#pragma once
// Member names given twice in one JSON object: the parser keeps the last of them silently, so a
// file people write (a profile, a configuration) is checked with this before its values are used.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "os/Value.h"

namespace os {

// The first member name given twice in one object of a text parseJSON takes, as its path
// ("screen.scale", "peers[2].name"), or nullopt when every name is given once (or the text is not
// JSON, which findJSONError describes).
std::optional<std::string> findDuplicateKey(std::string_view text, size_t maxDepth = kMaxJSONDepth);

}  // namespace os
