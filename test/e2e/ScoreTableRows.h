#pragma once
// The rows of the score table that `kestrelvale --one-tap` prints, read back by the end-to-end
// tests.
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "core/CheckTypes.h"

namespace kvtest::e2e {

struct TableRow {
    CheckType id = 0;
    std::string name;
    std::string score;
    std::string outcome;
    std::string reason;
};

// The rows of the printed score table, by test id; `heading` begins its count line.
inline std::map<CheckType, TableRow> tableRows(const std::string& output,
                                               const std::string& heading = "One-tap run:") {
    static const std::regex row(
        R"(^ +(\d+)  (.+?)  +(-|-?\d+) +(passed|failed|skipped|not built|not run|not available)( .*)?$)");
    std::map<CheckType, TableRow> rows;
    const size_t start = output.find(heading);
    if (start == std::string::npos) return rows;
    std::istringstream lines(output.substr(start, output.find("\n\n", start) - start));
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (!std::regex_match(line, match, row)) continue;
        const auto id = static_cast<CheckType>(std::stoi(match[1]));
        std::string reason = match[5];
        reason.erase(0, reason.find_first_not_of(' '));
        rows[id] = {id, match[2], match[3], match[4], reason};
    }
    return rows;
}

}  // namespace kvtest::e2e
