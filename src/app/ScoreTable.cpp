#include "app/ScoreTable.h"

#include <algorithm>
#include <cctype>

#include "app/TerminalText.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "core/TestUtil.h"
#include "flows/CheckFlowHooks.h"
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

// The tests of a general run (or a professional one) in the catalogue's order: enabled, supported,
// not the device-facts check.
std::vector<CheckType> runList(bool professionalRun = false) {
    std::vector<CheckType> offered;
    auto statement = DBHelper::getInstance().rawQuery(
        "SELECT id FROM checkup WHERE isEnabled=1 AND isSupported=1");
    while (statement.next()) offered.push_back(static_cast<CheckType>(statement.columnInt(0)));
    statement.finalize();
    const auto professional = CustomSetting::allProfessionalTests();
    std::vector<CheckType> run;
    for (CheckType id : CustomSetting::allAvailableTests())
        if (id != CheckTypeSpec && listed(offered, id) &&
            listed(professional, id) == professionalRun)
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

namespace {

int64_t storedScore(CheckType id) {
    int64_t score = CheckScoreNotTested;
    auto statement =
        DBHelper::getInstance().rawQuery("SELECT score FROM checkup WHERE id=?", {int64_t{id}});
    if (statement.next()) score = statement.columnInt(0);
    statement.finalize();
    return score;
}

// A test's row from its score, whether it ran, and what its screen said about it.
ScoreTable::Row scoredRow(CheckType id, bool built, bool ran,
                          const std::optional<std::string>& comment) {
    using Outcome = ScoreTable::Outcome;
    ScoreTable::Row row;
    row.id = id;
    row.name = TestUtil::getTestName(id);
    row.score = storedScore(id);
    if (!built) {
        row.outcome = Outcome::NotBuilt;
        row.reason = CustomUtil::langStr("LOCALIZE_REPORT_REASON_NOT_BUILT");
    } else if (!ran) {
        row.outcome = Outcome::NotRun;
        row.reason = CustomUtil::langStr("LOCALIZE_REPORT_REASON_NOT_REACHED");
    } else if (row.score == CheckScorePassed) {
        row.outcome = Outcome::Passed;
    } else if (row.score == CheckScoreNotTested) {
        row.outcome = Outcome::Skipped;
        row.reason = comment && !comment->empty()
                         ? *comment
                         : CustomUtil::langStr("LOCALIZE_REPORT_REASON_SKIPPED");
    } else {
        row.outcome = Outcome::Failed;
        row.reason = comment && !comment->empty() ? *comment
                     : row.score == CheckScorePartlyPassed
                         ? CustomUtil::langStr("LOCALIZE_REPORT_REASON_PARTLY_PASSED")
                         : CustomUtil::langStr("LOCALIZE_REPORT_REASON_FAULT");
    }
    return row;
}

bool ranSince(const ScoreTable::RunCounts& before, const ScoreTable::RunCounts& after,
              CheckType id) {
    const auto was = before.find(id);
    const auto now = after.find(id);
    return now != after.end() &&
           (was == before.end() ? now->second > 0 : now->second > was->second);
}

}  // namespace

std::vector<ScoreTable::Row> ScoreTable::ofOneTapRun(
    const RunCounts& before, const std::function<std::optional<std::string>(CheckType)>& comments) {
    const RunCounts after = runCounts();
    std::vector<Row> rows;
    for (CheckType id : runList())
        rows.push_back(scoredRow(id, SubCheckOneTapViewController::hasStage(id),
                                 ranSince(before, after, id),
                                 comments ? comments(id) : std::nullopt));
    return rows;
}

std::vector<ScoreTable::Row> ScoreTable::ofProfessionalRun(
    const RunCounts& before, const std::function<std::optional<std::string>(CheckType)>& comments) {
    const RunCounts after = runCounts();
    std::vector<Row> rows;
    for (CheckType id : runList(true))
        rows.push_back(scoredRow(id, SubCheckOneTapViewController::hasStage(id),
                                 ranSince(before, after, id),
                                 comments ? comments(id) : std::nullopt));
    return rows;
}

std::optional<ScoreTable::CatalogueTest> ScoreTable::catalogueTest(const std::string& nameOrId) {
    const std::string wanted = lowered(nameOrId);
    std::vector<CheckType> offered;
    auto statement = DBHelper::getInstance().rawQuery(
        "SELECT id FROM checkup WHERE isEnabled=1 AND isSupported=1");
    while (statement.next()) offered.push_back(static_cast<CheckType>(statement.columnInt(0)));
    statement.finalize();
    const auto professional = CustomSetting::allProfessionalTests();
    for (CheckType id : CustomSetting::allAvailableTests()) {
        const std::string name = TestUtil::getTestName(id);
        if (std::to_string(id) != nameOrId && lowered(name) != wanted) continue;
        return CatalogueTest{id, name, listed(offered, id), listed(professional, id)};
    }
    return std::nullopt;
}

ScoreTable::Row ScoreTable::ofSingleTest(const CatalogueTest& test, const RunCounts& before,
                                         const std::optional<std::string>& comment) {
    if (!test.offered) {
        Row row;
        row.id = test.id;
        row.name = test.name;
        row.outcome = Outcome::NotAvailable;
        row.reason = CustomUtil::langStr("LOCALIZE_REPORT_REASON_NOT_ON_MODEL");
        return row;
    }
    // The list opens any test with a screen, also one a one-tap run checks inline.
    Row row = scoredRow(test.id, CheckFlowHooks::shared().hasScreen(test.id),
                        ranSince(before, runCounts(), test.id), comment);
    // A test closed before it could start says why, in the screen's words.
    if (row.outcome == Outcome::NotRun && comment && !comment->empty()) row.reason = *comment;
    return row;
}

std::string ScoreTable::outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Passed:
            return CustomUtil::langStr("LOCALIZE_REPORT_OUTCOME_PASSED");
        case Outcome::Failed:
            return CustomUtil::langStr("LOCALIZE_REPORT_OUTCOME_FAILED");
        case Outcome::Skipped:
            return CustomUtil::langStr("LOCALIZE_REPORT_OUTCOME_SKIPPED");
        case Outcome::NotBuilt:
            return CustomUtil::langStr("LOCALIZE_REPORT_OUTCOME_NOT_BUILT");
        case Outcome::NotRun:
            return CustomUtil::langStr("LOCALIZE_REPORT_OUTCOME_NOT_RUN");
        case Outcome::NotAvailable:
            return CustomUtil::langStr("LOCALIZE_REPORT_OUTCOME_NOT_AVAILABLE");
    }
    return "";
}

std::string ScoreTable::text(const std::vector<Row>& rows) {
    std::map<Outcome, int> counts;
    for (const auto& row : rows) ++counts[row.outcome];
    return os::format(CustomUtil::langStr("LOCALIZE_REPORT_ONETAP_SUMMARY"),
                      static_cast<unsigned long>(rows.size()), counts[Outcome::Passed],
                      counts[Outcome::Failed], counts[Outcome::Skipped], counts[Outcome::NotBuilt],
                      counts[Outcome::NotRun]) +
           "\n" + tableText(rows, false);
}

std::string ScoreTable::singleTestsText(const std::vector<Row>& rows) {
    std::map<Outcome, int> counts;
    for (const auto& row : rows) ++counts[row.outcome];
    return os::format(CustomUtil::langStr("LOCALIZE_REPORT_SINGLE_SUMMARY"),
                      static_cast<unsigned long>(rows.size()), counts[Outcome::Passed],
                      counts[Outcome::Failed], counts[Outcome::Skipped], counts[Outcome::NotBuilt],
                      counts[Outcome::NotRun], counts[Outcome::NotAvailable]) +
           "\n" + tableText(rows, true);
}

std::string ScoreTable::tableText(const std::vector<Row>& rows, bool notAvailable) {
    const std::string testTitle = CustomUtil::langStr("LOCALIZE_REPORT_COLUMN_TEST");
    const std::string scoreTitle = CustomUtil::langStr("LOCALIZE_REPORT_COLUMN_SCORE");
    const std::string outcomeTitle = CustomUtil::langStr("LOCALIZE_REPORT_COLUMN_OUTCOME");
    size_t nameWidth = TerminalText::columns(testTitle);
    size_t outcomeWidth = TerminalText::columns(outcomeTitle) + 1;
    for (const auto& row : rows) {
        nameWidth = std::max(nameWidth, TerminalText::columns(row.name));
    }
    std::vector<Outcome> outcomes = {Outcome::Passed, Outcome::Failed, Outcome::Skipped,
                                     Outcome::NotBuilt, Outcome::NotRun};
    if (notAvailable) outcomes.push_back(Outcome::NotAvailable);
    for (Outcome outcome : outcomes)
        outcomeWidth = std::max(outcomeWidth, TerminalText::columns(outcomeName(outcome)) + 2);
    const size_t scoreWidth = std::max<size_t>(7, TerminalText::columns(scoreTitle) + 2);
    std::string out;
    out += "    id  " + TerminalText::padded(testTitle, nameWidth + 2) +
           TerminalText::padded(scoreTitle, scoreWidth) +
           TerminalText::padded(outcomeTitle, outcomeWidth) +
           CustomUtil::langStr("LOCALIZE_REPORT_COLUMN_REASON") + "\n";
    for (const auto& row : rows) {
        const std::string score = row.outcome == Outcome::NotBuilt ||
                                          row.outcome == Outcome::NotRun ||
                                          row.outcome == Outcome::NotAvailable
                                      ? "-"
                                      : std::to_string(row.score);
        out += os::format("  %4d  ", row.id) + TerminalText::padded(row.name, nameWidth + 2) +
               TerminalText::padded(score, scoreWidth) +
               TerminalText::padded(outcomeName(row.outcome), outcomeWidth) + row.reason;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += "\n";
    }
    return out;
}
