#pragma once
// Names a person types for the app's own (a test, a tab, a setting): matched in any case, and the
// nearest offered when one is only a letter or two off.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// True when the two are the same name in any case, in any script.
bool sameName(std::string_view a, std::string_view b);

// True when `words` stand in `name` as whole words, in any case: "lidar" in "LiDAR Scanner" and in
// "LiDAR-Scanner", "scanner" in "Scanner LiDAR", never "phone" in "Microphone".
bool namesWords(std::string_view name, std::string_view words);

// Of `names`, the one nearest to `given` in any case, when it is at most a quarter of its letters
// (and at least one) away; the first of equally near ones.
std::optional<std::string> nearestName(std::string_view given,
                                       const std::vector<std::string>& names);
