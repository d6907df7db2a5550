#pragma once
// Words the app shows, as a person may type them for an option: in any of its languages.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Each text of `keys` in each of the app's string tables, as (key, text), in table then key order.
std::vector<std::pair<std::string, std::string>> textsInEveryLanguage(
    const std::vector<std::string>& keys);

// The key of `keys` whose text in one of the app's string tables is `name` (in any case).
std::optional<std::string> keyNamedInAnyLanguage(std::string_view name,
                                                 const std::vector<std::string>& keys);
