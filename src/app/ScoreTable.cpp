#include "app/ScoreTable.h"

#include <algorithm>
#include <cctype>

#include "core/CustomSetting.h"
#include "core/DBHelper.h"
#include "core/TestUtil.h"
#include "flows/SubCheckOneTapViewController.h"
#include "os/Format.h"

namespace {

bool listed(const std::vector<CheckType>& list, CheckType type) {
    return std::find(list.begin(), list.end(), type) != list.end();
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Terminal columns of UTF-8 text: East Asian wide letters take two.
size_t columns(const std::string& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80    ? 1
                              : lead >= 0xF0 ? 4
                              : lead >= 0xE0 ? 3
                              : lead >= 0xC0 ? 2
                                             : 1;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        const bool wide =
            (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0xA4CF) ||
            (point >= 0xAC00 && point <= 0xD7A3) || (point >= 0xF900 && point <= 0xFAFF) ||
            (point >= 0xFE30 && point <= 0xFE4F) || (point >= 0xFF00 && point <= 0xFF60) ||
            (point >= 0xFFE0 && point <= 0xFFE6) || (point >= 0x20000 && point <= 0x3FFFD);
        count += wide ? 2 : 1;
        i += length;
    }
    return count;
}

std::string padded(const std::string& text, size_t width) {
    const size_t used = columns(text);
    return text + std::string(width > used ? width - used : 1, ' ');
}

// The tests of a general run in the catalogue's order: enabled, supported, not the device-facts
// check.
std::vector<CheckType> runList() {
    std::vector<CheckType> offered;
    auto statement = DBHelper::getInstance().rawQuery(
        "SELECT id FROM checkup WHERE isEnabled=1 AND isSupported=1");
    while (statement.next()) offered.push_back(static_cast<CheckType>(statement.columnInt(0)));
    statement.finalize();
    const auto professional = CustomSetting::allProfessionalTests();
    std::vector<CheckType> run;
    for (CheckType id : CustomSetting::allAvailableTests())
        if (id != CheckTypeSpec && listed(offered, id) && !listed(professional, id))
            run.push_back(id);
    return run;
}

}  // namespace

ScoreTable::RunCounts ScoreTable::runCounts() {
    RunCounts counts;
    auto statement = DBHelper::getInstance().rawQuery("SELECT id, times FROM checkup");
    while (statement.next())
        counts[static_cast<CheckType>(statement.columnInt(0))] = statement.columnInt(1);
    statement.finalize();
    return counts;
}

std::optional<CheckType> ScoreTable::testNamed(const std::string& nameOrId) {
    const std::string wanted = lowered(nameOrId);
    for (CheckType id : runList()) {
        if (std::to_string(id) == nameOrId || lowered(TestUtil::getTestName(id)) == wanted)
            return id;
    }
    return std::nullopt;
}

std::vector<ScoreTable::Row> ScoreTable::ofOneTapRun(
    const RunCounts& before, const std::function<std::optional<std::string>(CheckType)>& comments) {
    const RunCounts after = runCounts();
    std::vector<Row> rows;
    for (CheckType id : runList()) {
        Row row;
        row.id = id;
        row.name = TestUtil::getTestName(id);
        auto statement =
            DBHelper::getInstance().rawQuery("SELECT score FROM checkup WHERE id=?", {int64_t{id}});
        if (statement.next()) row.score = statement.columnInt(0);
        statement.finalize();
        const auto was = before.find(id);
        const auto now = after.find(id);
        const bool ran = now != after.end() &&
                         (was == before.end() ? now->second > 0 : now->second > was->second);
        const std::optional<std::string> comment = comments ? comments(id) : std::nullopt;
        if (!SubCheckOneTapViewController::hasStage(id)) {
            row.outcome = Outcome::NotBuilt;
            row.reason = "its test screen is not built yet";
        } else if (!ran) {
            row.outcome = Outcome::NotRun;
            row.reason = "the run did not reach it";
        } else if (row.score == CheckScorePassed) {
            row.outcome = Outcome::Passed;
        } else if (row.score == CheckScoreNotTested) {
            row.outcome = Outcome::Skipped;
            row.reason = comment && !comment->empty() ? *comment : "skipped";
        } else {
            row.outcome = Outcome::Failed;
            row.reason = comment && !comment->empty()          ? *comment
                         : row.score == CheckScorePartlyPassed ? "partly passed"
                                                               : "the check found a fault";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

const char* ScoreTable::outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Passed:
            return "passed";
        case Outcome::Failed:
            return "failed";
        case Outcome::Skipped:
            return "skipped";
        case Outcome::NotBuilt:
            return "not built";
        case Outcome::NotRun:
            return "not run";
    }
    return "";
}

std::string ScoreTable::text(const std::vector<Row>& rows) {
    std::map<Outcome, int> counts;
    size_t nameWidth = 4;
    for (const auto& row : rows) {
        ++counts[row.outcome];
        nameWidth = std::max(nameWidth, columns(row.name));
    }
    std::string out = os::format(
        "One-tap run: %lu tests, %d passed, %d failed, %d skipped, %d not "
        "built, %d not run\n",
        static_cast<unsigned long>(rows.size()), counts[Outcome::Passed], counts[Outcome::Failed],
        counts[Outcome::Skipped], counts[Outcome::NotBuilt], counts[Outcome::NotRun]);
    out +=
        "    id  " + padded("test", nameWidth + 2) + "score  " + padded("outcome", 11) + "reason\n";
    for (const auto& row : rows) {
        const std::string score = row.outcome == Outcome::NotBuilt || row.outcome == Outcome::NotRun
                                      ? "-"
                                      : std::to_string(row.score);
        out += os::format("  %4d  ", row.id) + padded(row.name, nameWidth + 2) + padded(score, 7) +
               padded(outcomeName(row.outcome), 11) + row.reason;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += "\n";
    }
    return out;
}
