#pragma once
// The rows of the score table that `kestrelvale --one-tap` prints, read back by the end-to-end
// tests, and the scores the app stored.
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <optional>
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

// The score the run left in its data folder's database for a test; nullopt without a row.
inline std::optional<int> storedScore(const std::filesystem::path& data, CheckType id) {
    sqlite3* db = nullptr;
    const std::string file = (data / "Documents" / "kestrelvale4.sqlite").string();
    std::optional<int> score;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT score FROM checkup WHERE id=?", -1, &statement,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_int(statement, 1, static_cast<int>(id));
            if (sqlite3_step(statement) == SQLITE_ROW) score = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return score;
}

}  // namespace kvtest::e2e
