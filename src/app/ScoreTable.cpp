/*
 * Turns stored scores, run counts and what screens said into the rows and tables printed for a
 * run, and finds the tests that typed names or ids mean. A caller takes the run counts before a
 * run and hands them back afterwards: a test counts as run when its count has grown in between.
 * Rows read the stored score when they are made, so they have to be made after the run has stored
 * its results. Rows of a run, matches by word and the catalogue text all keep the catalogue's
 * order.
 */
#include "app/ScoreTable.h"

#include <algorithm>

#include "app/AnyLanguage.h"
#include "app/NearestName.h"
#include "app/TerminalText.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "flows/CheckFlowHooks.h"
#include "flows/SubCheckOneTapViewController.h"
#include "framework/TestViewController.h"
#include "os/Format.h"

namespace {

bool listed(const std::vector<CheckType>& list, CheckType type) {
    return std::find(list.begin(), list.end(), type) != list.end();
}

// The tests of a general run (or a professional one) in the catalogue's order: enabled, supported,
// not the device-facts check.
std::vector<CheckType> runList(bool professionalRun = false) {
    std::vector<CheckType> offered;
    for (const auto& test : CustomSetting::supportedTestScores()) offered.push_back(test.type);
    const auto professional = CustomSetting::allProfessionalTests();
    std::vector<CheckType> run;
    // The last comparison splits the tests in two: with `professionalRun` false an id passes only
    // when it is missing from the professional list, with true only when it is there, so no test
    // falls into both runs.
    for (CheckType id : CustomSetting::allAvailableTests())
        if (id != CheckTypeSpec && listed(offered, id) &&
            listed(professional, id) == professionalRun)
            run.push_back(id);
    return run;
}

}  // namespace

// Copies the counts as they stand now, so the result can serve as the `before` of a table made
// later, when the stored counts have moved on.
ScoreTable::RunCounts ScoreTable::runCounts() {
    RunCounts counts;
    for (const auto& [id, times] : CustomSetting::testRunCounts()) counts[id] = times;
    return counts;
}

// Searches only the tests of a general run: a professional, unsupported or device-facts test gives
// nullopt here, though catalogueTest may find it. An id has to match its decimal text exactly, so
// "049" is not taken for 49.
std::optional<CheckType> ScoreTable::testNamed(const std::string& nameOrId) {
    for (CheckType id : runList()) {
        if (std::to_string(id) == nameOrId || sameName(TestUtil::getTestName(id), nameOrId))
            return id;
    }
    return std::nullopt;
}

namespace {

int64_t storedScore(CheckType id) {
    return CustomSetting::storedScore(id);
}

// A test's row from its score, whether it ran, and what its screen said about it.
ScoreTable::Row scoredRow(CheckType id, bool built, bool ran,
                          const std::optional<std::string>& comment) {
    using Outcome = ScoreTable::Outcome;
    ScoreTable::Row row;
    row.id = id;
    row.name = TestUtil::getTestName(id);
    // Filled in whatever the outcome; for a test not built or not run it says nothing about this
    // run, and tableText prints "-" in its place.
    row.score = storedScore(id);
    // The order of the cases matters: the score is looked at only once the test is known to be
    // built and to have run, so a score left from before cannot pass for a result of this run.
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
        // The page writes only its button's word under a test skipped from an alert or panel.
        const bool bareSkip = comment && *comment == CustomUtil::langStr("LOCALIZE_COMMON_SKIP");
        row.reason = bareSkip ? CustomUtil::langStr("LOCALIZE_REPORT_REASON_SKIPPED_ON_REQUEST")
                     : comment && !comment->empty()
                         ? *comment
                         : CustomUtil::langStr("LOCALIZE_REPORT_REASON_SKIPPED");
    } else {
        // Takes every score other than passed and not tested, a partly passed one included. What
        // the screen said goes before the two general reasons.
        row.outcome = Outcome::Failed;
        row.reason = comment && !comment->empty() ? *comment
                     : row.score == CheckScorePartlyPassed
                         ? CustomUtil::langStr("LOCALIZE_REPORT_REASON_PARTLY_PASSED")
                         : CustomUtil::langStr("LOCALIZE_REPORT_REASON_FAULT");
    }
    return row;
}

// Compares counts and not scores, as a second run may well store the same score again. A count
// going from 2 to 3 is a run, 2 to 2 is not; a test missing from `before` ran if its count is now
// above zero, and one missing from `after` did not run.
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
    // Taken once, before the loop, so that all rows are judged against the same state.
    const RunCounts after = runCounts();
    std::vector<Row> rows;
    for (CheckType id : runList()) rows.push_back(ofRunTest(id, before, after, comments));
    return rows;
}

std::vector<ScoreTable::Row> ScoreTable::ofProfessionalRun(
    const RunCounts& before, const std::function<std::optional<std::string>(CheckType)>& comments) {
    const RunCounts after = runCounts();
    std::vector<Row> rows;
    for (CheckType id : runList(true)) rows.push_back(ofRunTest(id, before, after, comments));
    return rows;
}

// Built means here that the one-tap controller has a stage for the test; ofSingleTest asks for a
// screen instead. An empty `comments` function is allowed and leaves the row with its general
// reason.
ScoreTable::Row ScoreTable::ofRunTest(
    CheckType id, const RunCounts& before, const RunCounts& after,
    const std::function<std::optional<std::string>(CheckType)>& comments) {
    return scoredRow(id, SubCheckOneTapViewController::hasStage(id), ranSince(before, after, id),
                     comments ? comments(id) : std::nullopt);
}

// The position is printed as given, so the caller counts from 1: position 3 of 12 gives "[3/12]".
std::string ScoreTable::progressLine(size_t position, size_t count, const Row& row) {
    return "[" + std::to_string(position) + "/" + std::to_string(count) + "] " + row.name +
           " \u2026 " + outcomeName(row.outcome);
}

namespace {

// The title keys of the catalogue's tests, in its order.
std::vector<std::pair<CheckType, std::string>> catalogueTitleKeys() {
    // Tests without a title key are left out, so this list may be shorter than the catalogue and
    // has to be searched by id, not by position.
    std::vector<std::pair<CheckType, std::string>> keys;
    for (CheckType id : CustomSetting::allAvailableTests())
        if (auto key = TestUtil::titleKeyOfCheckType(id)) keys.emplace_back(id, std::move(*key));
    return keys;
}

std::vector<std::string> keysOf(const std::vector<std::pair<CheckType, std::string>>& titles) {
    std::vector<std::string> keys;
    for (const auto& [id, key] : titles) keys.push_back(key);
    return keys;
}

// The catalogue's test named `nameOrId`: its id, its name in the run's language, else its name
// in another of the app's languages; the first in the catalogue's order.
std::optional<CheckType> catalogueTestId(const std::string& nameOrId) {
    // The whole catalogue is tried in the run's language before any other language is looked at,
    // so a test bearing the name in the run's language wins over an earlier one that bears it only
    // in another.
    for (CheckType id : CustomSetting::allAvailableTests())
        if (std::to_string(id) == nameOrId || sameName(TestUtil::getTestName(id), nameOrId))
            return id;
    const auto titles = catalogueTitleKeys();
    std::vector<std::string> named;
    for (const auto& [key, text] : textsInEveryLanguage(keysOf(titles)))
        if (sameName(text, nameOrId)) named.push_back(key);
    // Walks the titles and not the matches, so that the catalogue's order decides between several
    // matching tests, whatever order the texts came in.
    for (const auto& [id, key] : titles)
        if (std::find(named.begin(), named.end(), key) != named.end()) return id;
    return std::nullopt;
}

// The catalogue's tests in whose names `words` stand as whole words, in any of the app's
// languages, in the catalogue's order: "Lidar" is a word of "LiDAR Scanner".
std::vector<CheckType> testsWithWords(const std::string& words) {
    const auto titles = catalogueTitleKeys();
    std::vector<std::string> keys;
    for (const auto& [key, text] : textsInEveryLanguage(keysOf(titles)))
        if (namesWords(text, words)) keys.push_back(key);
    std::vector<CheckType> ids;
    for (CheckType id : CustomSetting::allAvailableTests()) {
        // A test may have no title key; then only its name in the run's language can match.
        const auto title = std::find_if(titles.begin(), titles.end(),
                                        [id](const auto& entry) { return entry.first == id; });
        if (namesWords(TestUtil::getTestName(id), words) ||
            (title != titles.end() &&
             std::find(keys.begin(), keys.end(), title->second) != keys.end()))
            ids.push_back(id);
    }
    return ids;
}

}  // namespace

// Tests that share a name give one entry, so a size of 1 means one name and not necessarily one
// test. namesATest and catalogueTest both build on this.
std::vector<std::string> ScoreTable::namesWithWords(const std::string& words) {
    std::vector<std::string> names;
    for (CheckType id : testsWithWords(words))
        if (std::string name = TestUtil::getTestName(id);
            std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    return names;
}

// Takes the same two steps as catalogueTest, and has to keep doing so: true here means that
// catalogueTest finds a test for the same text.
bool ScoreTable::namesATest(const std::string& nameOrId) {
    return catalogueTestId(nameOrId) || namesWithWords(nameOrId).size() == 1;
}

std::optional<ScoreTable::CatalogueTest> ScoreTable::catalogueTest(const std::string& nameOrId) {
    // An exact id or whole name comes before single words, so a test's full name is not ambiguous
    // when it also stands as a word in the names of others. Words that fit several different names
    // find nothing.
    auto id = catalogueTestId(nameOrId);
    // A word of one test's name names it; of a general and a professional test of the same name,
    // the general one, as the whole name does.
    if (!id && namesWithWords(nameOrId).size() == 1) id = testsWithWords(nameOrId).front();
    if (!id) return std::nullopt;
    std::vector<CheckType> offered;
    for (const auto& test : CustomSetting::supportedTestScores()) offered.push_back(test.type);
    // A test that is not offered is still returned, marked as such, and ofSingleTest makes a row
    // for it that says so.
    return CatalogueTest{*id, TestUtil::getTestName(*id), listed(offered, *id),
                         listed(CustomSetting::allProfessionalTests(), *id)};
}

std::optional<std::string> ScoreTable::nearestTestName(const std::string& name) {
    // The run's language first, so that of equally near names its own is offered.
    std::vector<std::string> names;
    for (CheckType id : CustomSetting::allAvailableTests())
        names.push_back(TestUtil::getTestName(id));
    for (auto& [key, text] : textsInEveryLanguage(keysOf(catalogueTitleKeys())))
        names.push_back(std::move(text));
    return nearestName(name, names);
}

std::string ScoreTable::catalogueText(size_t width) {
    std::string text, line;
    const auto professional = CustomSetting::allProfessionalTests();
    for (CheckType id : CustomSetting::allAvailableTests()) {
        // A professional test may share its name with a general one ("NFC (49)", "NFC (549)"):
        // it is marked, as it opens behind the member gate.
        const std::string entry = TestUtil::getTestName(id) + " (" + std::to_string(id) +
                                  (listed(professional, id) ? ", professional)" : ")");
        // The 2 is the ", " before the entry. `width` bounds the entries alone, not the indent of
        // two or the comma at a break: with a width of 76 a printed line can reach 79 columns. An
        // entry wider than `width` gets a line to itself, as an empty line is never broken.
        if (!line.empty() &&
            TerminalText::columns(line) + 2 + TerminalText::columns(entry) > width) {
            text += "  " + line + ",\n";
            line.clear();
        }
        line += (line.empty() ? "" : ", ") + entry;
    }
    // The last line ends without a comma, and an empty catalogue gives an empty text.
    return line.empty() ? text : text + "  " + line + "\n";
}

// Settles the row step by step, the first that applies ending it: a test not offered, one with a
// result or without a screen, one held up, one whose screen calls itself unavailable. What remains
// is a test opened but not scored, whose reason is made as telling as the input allows.
ScoreTable::Row ScoreTable::ofSingleTest(const CatalogueTest& test, const RunCounts& before,
                                         const std::optional<std::string>& comment,
                                         const TestViewController* screen, Left left) {
    if (!test.offered) {
        Row row;
        row.id = test.id;
        row.name = test.name;
        row.outcome = Outcome::NotAvailable;
        row.reason = CustomUtil::langStr("LOCALIZE_REPORT_REASON_NOT_ON_MODEL");
        return row;
    }
    const std::optional<std::string> screenSaid = screen ? screen->failureReason() : std::nullopt;
    // The screen's own failure reason goes before the caller's comment. One that is present but
    // empty still hides the comment, and the general reason then stands.
    const std::optional<std::string>& said = screenSaid ? screenSaid : comment;
    // The list opens any test with a screen, also one a one-tap run checks inline.
    Row row = scoredRow(test.id, CheckFlowHooks::shared().hasScreen(test.id),
                        ranSince(before, runCounts(), test.id), said);
    // Past this line the row is NotRun with the general "not reached" reason, which the steps
    // below may replace.
    if (row.outcome != Outcome::NotRun) return row;
    // Held up inside it: the stop is why it has no score, whatever its screen had begun to say
    // (a notice nobody could take away ended nothing).
    if (left == Left::Stopped && comment && !comment->empty()) {
        row.reason = *comment;
        return row;
    }
    // Comes before the reasons of a closed test, so that a part the screen calls unavailable is
    // not reported as a fault that was seen.
    if (screen && !screen->unavailableReason().empty()) {
        row.outcome = Outcome::NotAvailable;
        row.reason = screen->unavailableReason();
        return row;
    }
    // A test closed before it could start says why.
    if (said && !said->empty()) row.reason = *said;
    // Closed on seeing its part not work: a close stores nothing, so the test stays unscored and
    // the row says what was seen.
    if (left == Left::ClosedOnFault)
        row.reason = os::format(
            CustomUtil::langStr("LOCALIZE_REPORT_REASON_FAULT_NOT_STORED"),
            said && !said->empty() ? *said : CustomUtil::langStr("LOCALIZE_REPORT_REASON_FAULT"));
    return row;
}

std::string ScoreTable::outcomeName(Outcome outcome) {
    // Without a default case, a compiler that warns of unhandled enumerators points here when an
    // Outcome is added. The empty string below serves only a value outside the enumeration.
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

std::string ScoreTable::text(const std::vector<Row>& rows, Run run) {
    // An outcome that no row has reads as 0 through operator[], so each number of the summary has
    // a value. The numbers are passed as total, passed, failed, skipped, not built, not run, and
    // the placeholders of both summary strings have to follow that order in every language.
    std::map<Outcome, int> counts;
    for (const auto& row : rows) ++counts[row.outcome];
    return os::format(
               CustomUtil::langStr(run == Run::Professional ? "LOCALIZE_REPORT_PROFESSIONAL_SUMMARY"
                                                            : "LOCALIZE_REPORT_ONETAP_SUMMARY"),
               static_cast<unsigned long>(rows.size()), counts[Outcome::Passed],
               counts[Outcome::Failed], counts[Outcome::Skipped], counts[Outcome::NotBuilt],
               counts[Outcome::NotRun]) +
           "\n" + tableText(rows, false);
}

std::string ScoreTable::singleTestsText(const std::vector<Row>& rows) {
    std::map<Outcome, int> counts;
    for (const auto& row : rows) ++counts[row.outcome];
    // The wording for one test takes the same seven values as the wording for several, the last
    // being the count of tests not available, which the summary of a whole run does not have.
    return os::format(CustomUtil::langStr(rows.size() == 1 ? "LOCALIZE_REPORT_SINGLE_SUMMARY_ONE"
                                                           : "LOCALIZE_REPORT_SINGLE_SUMMARY"),
                      static_cast<unsigned long>(rows.size()), counts[Outcome::Passed],
                      counts[Outcome::Failed], counts[Outcome::Skipped], counts[Outcome::NotBuilt],
                      counts[Outcome::NotRun], counts[Outcome::NotAvailable]) +
           "\n" + tableText(rows, true);
}

std::string ScoreTable::tableText(const std::vector<Row>& rows, bool notAvailable) {
    const std::string testTitle = CustomUtil::langStr("LOCALIZE_REPORT_COLUMN_TEST");
    const std::string scoreTitle = CustomUtil::langStr("LOCALIZE_REPORT_COLUMN_SCORE");
    const std::string outcomeTitle = CustomUtil::langStr("LOCALIZE_REPORT_COLUMN_OUTCOME");
    // Widths are counted in terminal columns and not in bytes, as titles and names come in the
    // run's language and one letter may take several bytes.
    size_t nameWidth = TerminalText::columns(testTitle);
    size_t outcomeWidth = TerminalText::columns(outcomeTitle) + 1;
    for (const auto& row : rows) {
        nameWidth = std::max(nameWidth, TerminalText::columns(row.name));
    }
    // Measures every outcome the table could show, not just those in `rows`, so the column keeps
    // its width from one run to the next. With a title of 7 columns and a longest outcome of 13 it
    // becomes the larger of 8 and 15.
    std::vector<Outcome> outcomes = {Outcome::Passed, Outcome::Failed, Outcome::Skipped,
                                     Outcome::NotBuilt, Outcome::NotRun};
    if (notAvailable) outcomes.push_back(Outcome::NotAvailable);
    for (Outcome outcome : outcomes)
        outcomeWidth = std::max(outcomeWidth, TerminalText::columns(outcomeName(outcome)) + 2);
    // At least 7 columns: a title of 4 still gets 7, one of 8 gets 10.
    const size_t scoreWidth = std::max<size_t>(7, TerminalText::columns(scoreTitle) + 2);
    std::string out;
    // The heading of the id column is eight characters wide, to match the two spaces, four digits
    // and two spaces of each row below.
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
        // A row without a reason, such as a passed one, would end in the padding of its outcome;
        // the loop after it strips those spaces and stops at the latest at the line break before
        // the row.
        out += os::format("  %4d  ", row.id) + TerminalText::padded(row.name, nameWidth + 2) +
               TerminalText::padded(score, scoreWidth) +
               TerminalText::padded(outcomeName(row.outcome), outcomeWidth) + row.reason;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += "\n";
    }
    return out;
}
