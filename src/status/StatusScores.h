#pragma once
// The benchmark scores the status screens show, from `phone_info`: -1 where a score is missing or
// empty.
#include <map>
#include <string>
#include <vector>

namespace status {

std::map<std::string, int> storedScores(const std::vector<std::string>& keys);

}  // namespace status
