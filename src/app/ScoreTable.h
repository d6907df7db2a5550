#pragma once
// The score table a one-tap run ends with: a row per test of the run, in run order, with its score
// from the checkup table and what became of it. A test whose screen is not built yet reads "not
// built", never passed or failed; a test this run did not reach, or a single test that could not
// start, reads "not run".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/CheckTypes.h"

class TestViewController;

class ScoreTable {
  public:
    enum class Outcome { Passed, Failed, Skipped, NotBuilt, NotRun, NotAvailable };

    struct Row {
        CheckType id = 0;
        std::string name;
        int64_t score = CheckScoreNotTested;
        Outcome outcome = Outcome::NotRun;
        std::string reason;
    };

    // How many times each test of the checkup table has been run so far.
    using RunCounts = std::map<CheckType, int64_t>;
    static RunCounts runCounts();

    // The tests of a general one-tap run, as the page lists them; `before` are the run counts
    // taken before the run, `comments` what the page showed under a test.
    static std::vector<Row> ofOneTapRun(
        const RunCounts& before,
        const std::function<std::optional<std::string>(CheckType)>& comments = {});
    // The tests of a professional run, as its page lists them; the arguments as above.
    static std::vector<Row> ofProfessionalRun(
        const RunCounts& before,
        const std::function<std::optional<std::string>(CheckType)>& comments = {});
    // The row of one test of a general or professional run, from the run counts taken before
    // the run and now.
    static Row ofRunTest(CheckType id, const RunCounts& before, const RunCounts& after,
                         const std::function<std::optional<std::string>(CheckType)>& comments = {});
    // The line said as a test of a run ends: "[12/37] Proximity Sensor … passed", its name and
    // outcome as the table gives them.
    static std::string progressLine(size_t position, size_t count, const Row& row);
    // The tests of the run, or the one given by its catalogue id or its name (any case).
    static std::optional<CheckType> testNamed(const std::string& nameOrId);

    // A test of the catalogue by its id or its name (any case) in the run's language or in another
    // of the app's, as the single-test list offers it; its name is the run language's.
    struct CatalogueTest {
        CheckType id = 0;
        std::string name;           // as the list and the table show it
        bool offered = false;       // on this model's list; otherwise the model lacks its part
        bool professional = false;  // on the professional list, not the general one
    };
    // A word (or words) of one test's name, in any case and any of the app's languages, names it
    // too: "Lidar" the LiDAR Scanner.
    static std::optional<CatalogueTest> catalogueTest(const std::string& nameOrId);
    // The names, in the run's language, of the catalogue's tests that `words` are a word of in any
    // of the app's languages, each once, in the catalogue's order ("Camera": "Front Camera",
    // "Rear Camera", ...).
    static std::vector<std::string> namesWithWords(const std::string& words);
    // The catalogue's test name nearest to a mistyped `name` (a letter or two off, any case), in
    // the run's language or another of the app's, to suggest; none when no name is that near.
    static std::optional<std::string> nearestTestName(const std::string& name);
    // Whether `nameOrId` names a test of the catalogue, as catalogueTest finds it; it reads no
    // scores, so it can be asked before the data folder is set up.
    static bool namesATest(const std::string& nameOrId);
    // Every test of the catalogue as "Name (id)", a professional one as "Name (id, professional)",
    // in the run's language and the catalogue's order, comma-separated on indented lines of at
    // most about `width` columns.
    static std::string catalogueText(size_t width = 96);
    // A test opened from the single-test list: its row, from the run counts taken before it.
    // `comment`: what the person read of a failure; `screen`: the screen the test opened, whose
    // own record of why it ended comes first. A screen that found its part missing reads "not
    // available" with the screen's words (those a one-tap run gives too); one that could not
    // start says why (a permission refused). `left`: how the person left it.
    enum class Left {
        Ended,  // the test ended, or was never opened
        // Closed on seeing its part not work (a jack that never feels the plug): the screen
        // stores nothing on a close, so the row reads not run, saying what they saw and that it
        // was not stored.
        ClosedOnFault,
        // Held up inside it by a control that did not respond (`comment` says which): unscored,
        // it reads not run with the stop, also where the screen had found its part missing on a
        // notice nobody could take away, which ended nothing.
        Stopped
    };
    static Row ofSingleTest(const CatalogueTest& test, const RunCounts& before,
                            const std::optional<std::string>& comment = std::nullopt,
                            const TestViewController* screen = nullptr, Left left = Left::Ended);

    // In the run's language, as the table shows it.
    static std::string outcomeName(Outcome outcome);
    // Which run the table is of, for the line that counts its outcomes.
    enum class Run { OneTap, Professional };
    // The table as text, with a line counting each outcome first.
    static std::string text(const std::vector<Row>& rows, Run run = Run::OneTap);
    // The same table after the single tests' own count line.
    static std::string singleTestsText(const std::vector<Row>& rows);

  private:
    // The column titles and a line per row; the outcome column is as wide as its longest name,
    // "not available" only where a row can be one.
    static std::string tableText(const std::vector<Row>& rows, bool notAvailable);
};
