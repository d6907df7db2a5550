// A scripted one-tap run reads each row's reason from the page that ran it, also when the run's
// last stage ends inside the person's answer to an alert and the app has brought the list
// forward before the person sees the end.
#include "app/ScriptedSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "LaunchFixture.h"
#include "TestEnvironment.h"
#include "app/ScoreTable.h"
#include "core/CheckTypes.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "gfx/Color.h"
#include "gfx/Image.h"
#include "os/Locale.h"
#include "os/OpenFolder.h"
#include "os/Sandbox.h"
#include "simuser/SimulatedUser.h"
#include "simuser/Vocabulary.h"
#include "tester/Tester.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace {

namespace fs = std::filesystem;
using kvtest::LaunchTest;

// Has the session keep each step's picture in `folder`, held open from now on.
void keepPicturesIn(ScriptedSession& session, const fs::path& folder) {
    auto held = os::OpenFolder::open(folder);
    ASSERT_TRUE(held) << folder;
    session.keepPictures(std::make_shared<const os::OpenFolder>(std::move(*held)));
}

TEST_F(LaunchTest, ADeclinedRunKeepsEachRowsReason) {
    loadDevice("iphone-15-pro");
    os::Locale::current().setPreferredLanguages({"en"});
    ScriptedSession::handOverDevice();
    auto& app = launch();
    runFor(3);
    ScriptedSession session(app.window(), simuser::SimulatedUser::Permissions::Decline);
    // Each test's line comes as it ends, while the run goes on, not with the report.
    std::vector<std::string> progress;
    std::vector<size_t> journalAtLine;
    session.onProgress([&](const std::string& line) {
        progress.push_back(line);
        journalAtLine.push_back(session.journal().size());
    });
    session.agreeToTerms();
    const auto result = session.runOneTap(900);
    ASSERT_TRUE(result.started);
    ASSERT_TRUE(result.ended);
    ASSERT_EQ(progress.size(), result.rows.size());
    for (size_t i = 0; i < progress.size(); ++i)
        EXPECT_EQ(progress[i], ScoreTable::progressLine(i + 1, result.rows.size(), result.rows[i]));
    EXPECT_EQ(progress.front(), "[1/" + std::to_string(result.rows.size()) + "] " +
                                    result.rows.front().name + " \u2026 " +
                                    ScoreTable::outcomeName(result.rows.front().outcome));
    EXPECT_LT(journalAtLine.front(), journalAtLine.back()) << "all said at once";
    EXPECT_LT(journalAtLine.back(), session.journal().size()) << "said after the run";
    std::map<CheckType, std::string> reasons;
    for (const auto& row : result.rows) reasons[row.id] = row.reason;
    // The last stage: its preparation alert answered "Skip".
    EXPECT_EQ(reasons[CheckTypeNFC], "Skip was chosen when the test asked for something.");
    EXPECT_EQ(reasons[CheckTypeGPS], "No location permission. Allow location access in Settings.");
    EXPECT_EQ(reasons[CheckTypeSpeaker],
              "No microphone permission. Allow the microphone in Settings.");
    // The refusals the rows give as their reason are the person's own, in their journal.
    const auto& journal = session.journal();
    for (const char* refusal : {"refused the microphone", "refused the camera"})
        EXPECT_EQ(std::count(journal.begin(), journal.end(), refusal), 1) << refusal;
}

TEST(ScriptedSessionPictureTest, EachStepIsNamedByItsNumberAndWords) {
    struct Case {
        size_t number;
        std::string line;
        std::string file;  // empty: only the general rules below
    };
    const Case cases[] = {
        {7, "plugged in the headphones, as asked", "007-plugged-in-the-headphones-as-asked.png"},
        {12, "answered \"Yes\" to \"Wireless charger\"",
         "012-answered-yes-to-wireless-charger.png"},
        {1234, "opened the Trade-In tab", "1234-opened-the-trade-in-tab.png"},
        {3, "タブを開きました", "003-タブを開きました.png"},
        {4, "...", "004.png"},
        // Cut at sixty bytes, after a whole word where there is one, never inside a letter.
        {5, "will allow every permission prompt (location, microphone, camera, motion, photos)",
         "005-will-allow-every-permission-prompt-location-microphone.png"},
        {6, std::string(19, 'x') + "ééééééééééééééééééééé", ""},
    };
    for (const auto& c : cases) {
        const std::string file = ScriptedSession::pictureName(c.number, c.line);
        if (!c.file.empty()) {
            EXPECT_EQ(file, c.file);
        }
        EXPECT_TRUE(file.ends_with(".png")) << file;
        EXPECT_LE(file.size(), 4 + 1 + 60 + 4u) << file;
        // Whole UTF-8 letters only: the cut leaves no first byte of a letter without the rest.
        const size_t cut = file.size() - 4;
        if (cut > 0) {
            EXPECT_NE(static_cast<unsigned char>(file[cut - 1]) & 0xC0, 0xC0) << file;
        }
    }
}

// Each run keeps its pictures in a new folder, numbered after the highest there, so that two runs'
// pictures never mix and nothing a person put there is replaced.
TEST(ScriptedSessionPictureTest, EachRunKeepsItsPicturesInAFolderOfItsOwn) {
    kvtest::Environment env;
    // The folder made, or why there is none.
    const auto made = [](const fs::path& folder) {
        auto run = ScriptedSession::newPicturesFolder(folder);
        return run.folder ? run.folder->path().string() : "(none) " + run.problem;
    };
    const fs::path shots = env.home() / "shots";
    fs::create_directories(shots / "run-007");
    ASSERT_TRUE(os::file::writeAtomically(shots / "001-kept.png", "mine"));
    ASSERT_TRUE(os::file::writeAtomically(shots / "run-099.txt", "not a run's folder"));
    ASSERT_TRUE(os::file::writeAtomically(shots / "run-007" / "001-earlier.png", "earlier"));
    EXPECT_EQ(made(shots), (shots / "run-008").string());
    EXPECT_EQ(made(shots), (shots / "run-009").string());
    EXPECT_TRUE(fs::is_directory(shots / "run-009"));
    EXPECT_EQ(os::file::read(shots / "001-kept.png"), "mine");
    EXPECT_EQ(os::file::read(shots / "run-007" / "001-earlier.png"), "earlier");
    EXPECT_TRUE(fs::is_empty(shots / "run-008"));
    // A fresh folder starts at one; past 999 the numbers go on, up to the last a number holds.
    struct Case {
        const char* planted;
        std::string made;  // in the folder, or "(none) " and why
    };
    const Case cases[] = {
        {"run-1000", "run-1001"},
        {"run-18446744073709551000", "run-18446744073709551001"},
        {"run-18446744073709551614", "run-18446744073709551615"},
        {"run-18446744073709551615",
         "(none) run-18446744073709551615 is there, and no run's number can follow it; move or "
         "rename that folder"},
        // Past what a number holds: not a run's folder.
        {"run-99999999999999999999999", "run-001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planted);
        const fs::path fresh = env.home() / "fresh" / c.planted;
        fs::create_directories(fresh / c.planted);
        EXPECT_EQ(made(fresh), c.made.starts_with("(none)") ? c.made : (fresh / c.made).string());
    }
    // The system's reason when there is no folder to make one in, never a "Success".
    EXPECT_EQ(made(env.home() / "empty-not-made"), "(none) No such file or directory");
    fs::create_directories(env.home() / "new");
    EXPECT_EQ(made(env.home() / "new"), (env.home() / "new" / "run-001").string());
}

// In a script written without spaces the name still ends where a phrase or a word does, and a
// bracket of any script is left out, so none is left open by the cut.
TEST(ScriptedSessionPictureTest, StepsInJapaneseAreCutAtAPhraseOrAWord) {
    struct Case {
        std::string line;
        std::string file;
    };
    // A phrase ends at punctuation; without any near the limit, where its kana end before a word in
    // kanji or katakana, never inside a word ("ワイヤレス充電器", "合わせて").
    const Case cases[] = {
        {"すべての許可の確認を許可します（位置情報、マイク、カメラ、モーション、写真）",
         "001-すべての許可の確認を許可します-位置情報.png"},
        {"「ワイヤレス充電器のテスト」と答えました（「ワイヤレス充電器」に対して）",
         "001-ワイヤレス充電器のテスト-と答えました.png"},
        {"テスト後にスマートフォンをワイヤレス充電器から取り上げた",
         "001-テスト後にスマートフォンを.png"},
        {"画面を強く押したが、円は押す強さに合わせて大きくならなかった",
         "001-画面を強く押したが-円は押す強さに.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string file = ScriptedSession::pictureName(1, c.line);
        EXPECT_EQ(file, c.file);
        EXPECT_LE(file.size(), 4 + 1 + 60 + 4u) << file;
        for (const char* bracket : {"(", "（", "「", "」", "）", "、"})
            EXPECT_EQ(file.find(bracket), std::string::npos) << file;
    }
}

// The earphone test on a jack that senses no plug asks for the headphones at START. The person
// plugs them in, pushes the plug in again when asked once more, and at the third START the screen
// fails the test: its row, the score the app stored and the journal agree. The headphones come
// out before the next test opens.
TEST_F(LaunchTest, AJackThatSensesNoPlugFailsTheEarphoneTestAndTheFailureIsStored) {
    loadDevice("ipod-touch-7-worn");
    os::Locale::current().setPreferredLanguages({"en"});
    ScriptedSession::handOverDevice();
    auto& app = launch();
    runFor(3);
    ScriptedSession session(app.window(), simuser::SimulatedUser::Permissions::Allow);
    session.agreeToTerms();
    const auto earphones = ScoreTable::catalogueTest(std::to_string(CheckTypeEarphone));
    const auto speaker = ScoreTable::catalogueTest(std::to_string(CheckTypeSpeaker));
    ASSERT_TRUE(earphones && speaker);
    std::vector<std::string> progress;
    session.onProgress([&](const std::string& line) { progress.push_back(line); });
    const fs::path shots = os::Sandbox::shared().home() / "shots";
    fs::create_directories(shots);
    keepPicturesIn(session, shots);
    const auto result = session.runSingleTests({*earphones, *speaker}, std::nullopt, 300);
    EXPECT_TRUE(result.allEnded);
    EXPECT_EQ(progress, (std::vector<std::string>{"[1/2] Earphones \u2026 failed",
                                                  "[2/2] Speaker \u2026 passed"}));
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].outcome, ScoreTable::Outcome::Failed);
    EXPECT_EQ(result.rows[0].score, CheckScoreFailed);
    EXPECT_EQ(result.rows[0].reason,
              "The headphone jack did not sense the headphones, though asked for them twice.");
    EXPECT_EQ(result.rows[1].outcome, ScoreTable::Outcome::Passed) << result.rows[1].reason;
    const auto stored = [](CheckType id) {
        DBStatement s =
            DBHelper::getInstance().rawQuery("SELECT score FROM checkup WHERE id=?", {int64_t{id}});
        return s.next() ? s.columnInt(0) : -999;
    };
    EXPECT_EQ(stored(CheckTypeEarphone), CheckScoreFailed);
    EXPECT_EQ(stored(CheckTypeSpeaker), CheckScorePassed);
    const auto& journal = session.journal();
    const auto said = [&](const std::string& line) {
        return std::count(journal.begin(), journal.end(), line);
    };
    EXPECT_EQ(said("answered \"Got it\" to \"Notice\""), 2);
    EXPECT_EQ(said("was asked for the headphones that were in; pulled the plug out and pushed it "
                   "in again"),
              1);
    const auto at = [&](const std::string& line) {
        return std::find(journal.begin(), journal.end(), line) - journal.begin();
    };
    const auto out = at("took the headphones out again after the test");
    ASSERT_LT(out, std::ssize(journal));
    EXPECT_LT(at("saw the test \"Earphones\" end"), out);
    EXPECT_LT(out, at("opened the test \"Speaker\""));
    EXPECT_EQ(said("unplugged the headphones, as asked"), 0) << "already out";
    // The failure page is pictured as the person read it, not the list they closed it to.
    std::optional<std::string> read, ended;
    for (const auto& entry : fs::directory_iterator(shots)) {
        const std::string name = entry.path().filename().string();
        if (name.find("-read-the-headphone-jack") != std::string::npos)
            read = os::file::read(entry.path());
        if (name.find("-saw-the-test-earphones-end") != std::string::npos)
            ended = os::file::read(entry.path());
    }
    ASSERT_TRUE(read && ended);
    EXPECT_NE(*read, *ended);
}

// A test the model offers that the list does not show is no test run: the session names it, so
// the run does not end as though it had gone well. A test the model lacks is not looked for.
TEST_F(LaunchTest, AnOfferedTestTheListDoesNotShowIsNamed) {
    loadDevice("iphone-8");
    os::Locale::current().setPreferredLanguages({"en"});
    ScriptedSession::handOverDevice();
    auto& app = launch();
    runFor(3);
    ScriptedSession session(app.window(), simuser::SimulatedUser::Permissions::Allow);
    session.agreeToTerms();
    const ScoreTable::CatalogueTest unlisted{CheckTypeCompass, "Compass Of Another App", true};
    const ScoreTable::CatalogueTest lacking{CheckTypeLidar, "LiDAR Scanner", false};
    const auto result = session.runSingleTests({unlisted, lacking}, std::nullopt, 300);
    EXPECT_EQ(result.notFound, std::vector<std::string>{"Compass Of Another App"});
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].outcome, ScoreTable::Outcome::NotRun);
    EXPECT_EQ(result.unfinished(),
              "--test: the model has \"Compass Of Another App\", but the list of tests did not "
              "show it");
}

// What the command says of a single-tests run that did not run all it was asked: a test the list
// did not show comes before one that did not end; a run stopped at the gate says its own.
TEST(SingleTestsResultTest, WhatARunThatDidNotRunEverythingSays) {
    const struct {
        const char* name;
        bool allEnded;
        bool stoppedAtGate;
        std::vector<std::string> notFound;
        std::optional<std::string> said;
    } cases[] = {
        {"all-ran", true, false, {}, std::nullopt},
        {"two-not-shown",
         false,
         false,
         {"Compass", "Gyroscope"},
         "--test: the model has \"Compass\", \"Gyroscope\", but the list of tests did not show "
         "it"},
        {"not-ended", false, false, {}, "a test did not end in time"},
        {"at-the-gate", false, true, {"Compass"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession::SingleTestsResult result;
        result.allEnded = c.allEnded;
        result.stoppedAtGate = c.stoppedAtGate;
        result.notFound = c.notFound;
        EXPECT_EQ(result.unfinished(), c.said);
    }
}

// Each step of a run is pictured as the person saw it: the Multi-Touch screen as the second finger
// comes down (holding both ends the test and its screen goes), the button screens as the button
// that ends them is pressed, and at the end the check tab's list with the results, once it has
// come forward.
TEST_F(LaunchTest, EachStepOfARunIsPicturedAsThePersonSawIt) {
    loadDevice("iphone-15-pro");
    os::Locale::current().setPreferredLanguages({"en"});
    ScriptedSession::handOverDevice();
    auto& app = launch();
    runFor(3);
    ui::Tester tester(app.window());
    simuser::SimulatedUser person(tester, *simuser::Vocabulary::forLanguage("en"));
    person.onGlance([&] {
        if (person.showingView("MultitouchTest.left")) return "circles";
        if (!tester.isScreenChanging() && tester.isShowing("One-Tap Check")) return "results";
        for (const auto& view : tester.allViews(false))
            if (view->accessibilityIdentifier() == "TestViewController.close") return "a test";
        return "other";
    });
    std::vector<std::string> pictured;
    person.onNote([&](size_t, const std::string& line) {
        pictured.push_back(line + ": " +
                           (!person.seen().empty() ? person.seen() : person.glance()));
    });
    person.agreeToTermsIfShown();
    ASSERT_TRUE(person.openTab(ScriptedSession::Tab::Check));
    ASSERT_TRUE(person.startOneTapRun());
    ASSERT_TRUE(person.followOneTapRun(900));
    for (const char* step :
         {"held both circles at once, as asked: circles", "pressed volume down, as asked: a test",
          "pressed the two buttons together, as shown: a test", "saw the run end: results"}) {
        EXPECT_NE(std::find(pictured.begin(), pictured.end(), step), pictured.end())
            << step << "\n"
            << ::testing::PrintToString(pictured);
    }
}

// Each step of a single test is pictured on the screen it names: the test's own screen from the
// moment it has opened until its last step (a button press or a circle pressed home that ends it
// and takes the screen away), and the list again once it has ended, where what was plugged in,
// laid down or held over the phone for it is put away before the next test opens.
struct PicturedTest {
    std::string name;
    std::string putAway;  // the step that puts away what the test needed, once it has ended
};
struct PicturedTestsCase {
    const char* device;
    std::vector<PicturedTest> tests;
};

void PrintTo(const PicturedTestsCase& c, std::ostream* out) {
    *out << c.device;
}

// One launch per process: each model is its own test.
class PicturedSingleTestsTest : public LaunchTest,
                                public testing::WithParamInterface<PicturedTestsCase> {};

TEST_P(PicturedSingleTestsTest, EachStepIsPicturedOnTheScreenItNames) {
    loadDevice(GetParam().device);
    os::Locale::current().setPreferredLanguages({"en"});
    ScriptedSession::handOverDevice();
    auto& app = launch();
    runFor(3);
    ui::Tester tester(app.window());
    simuser::SimulatedUser person(tester, *simuser::Vocabulary::forLanguage("en"));
    person.onGlance([&]() -> std::string {
        if (tester.isScreenChanging()) return "changing";
        // The test's screen stands over the list while it is there, also under its own question;
        // a colour filling the screen is the dead-pixel test's.
        if (person.showingView("DeadPixelTest.canvas")) return "test";
        for (const auto& view : tester.allViews(false))
            if (view->accessibilityIdentifier() == "TestViewController.close") return "test";
        if (tester.isShowing("One-Tap Check")) return "list";
        return "other";
    });
    std::vector<std::pair<std::string, std::string>> pictured;
    person.onNote([&](size_t, const std::string& line) {
        pictured.emplace_back(line, !person.seen().empty() ? person.seen() : person.glance());
    });
    person.agreeToTermsIfShown();
    ASSERT_TRUE(person.openTab(ScriptedSession::Tab::Check));
    for (const auto& [name, putAway] : GetParam().tests) {
        const auto from = std::ssize(pictured);
        ASSERT_EQ(person.runSingleTest(name, 120, nullptr),
                  simuser::SimulatedUser::SingleTest::Ended)
            << name;
        const std::vector<std::pair<std::string, std::string>> steps(pictured.begin() + from,
                                                                     pictured.end());
        const auto named = [&](const std::string& line) {
            return std::find_if(steps.begin(), steps.end(),
                                [&](const auto& step) { return step.first == line; });
        };
        const auto opened = named("opened the test \"" + name + "\"");
        const auto ended = named("saw the test \"" + name + "\" end");
        ASSERT_LT(opened, ended) << ::testing::PrintToString(steps);
        ASSERT_NE(ended, steps.end()) << ::testing::PrintToString(steps);
        EXPECT_GT(ended - opened, 1) << name << ": no step on its screen";
        for (auto step = opened; step != ended; ++step)
            EXPECT_EQ(step->second, "test") << name << ": " << step->first;
        for (auto step = ended; step != steps.end(); ++step)
            EXPECT_EQ(step->second, "list") << name << ": " << step->first;
        if (!putAway.empty()) {
            const auto away = named(putAway);
            EXPECT_TRUE(away != steps.end() && away > ended) << putAway << "\n"
                                                             << ::testing::PrintToString(steps);
        }
    }
    // What was put away is put away once, not again at each later look.
    for (const auto& test : GetParam().tests) {
        if (!test.putAway.empty()) {
            EXPECT_EQ(std::count_if(pictured.begin(), pictured.end(),
                                    [&](const auto& step) { return step.first == test.putAway; }),
                      1)
                << test.putAway;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, PicturedSingleTestsTest,
    testing::Values(
        PicturedTestsCase{
            "iphone-8",
            {{"Pressure Touch", ""},
             {"Home Button", ""},
             {"Volume Buttons", ""},
             {"Ring/Silent Switch", ""},
             {"Side Button", ""},
             {"Proximity Sensor", "took the hand away"},
             {"Charging Port", "plugged the charging cable back in after the test"},
             {"Wireless Charging", "took the phone off the wireless charger after the test"},
             {"Compass", ""},
             {"Dead Pixels", ""}}},
        PicturedTestsCase{"ipod-touch-7",
                          {{"Headphone Jack", "took the headphones out again after the test"},
                           {"Volume Buttons", ""}}}),
    [](const testing::TestParamInfo<PicturedTestsCase>& info) {
        std::string name = info.param.device;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// The share of a picture's pixels that `look` picks out, within rows [top, bottom).
template <class Look>
double shareOf(const gfx::Image& image, Look look, int top = 0, int bottom = -1) {
    if (bottom < 0) bottom = image.pixelHeight();
    size_t picked = 0, all = 0;
    for (int y = top; y < bottom; y += 2)
        for (int x = 0; x < image.pixelWidth(); x += 2, ++all) picked += look(image.pixel(x, y));
    return all ? static_cast<double>(picked) / static_cast<double>(all) : 0;
}

// Each step's picture is the screen the person acted on, measured in its pixels: the hand over
// the proximity picture (covering the sensor passes the test and takes the picture away at
// once), and the depth scanner's hint read in full, white words on its bubble, not half faded
// in, grey on the black scene.
TEST_F(LaunchTest, AStepsPictureShowsTheScreenThePersonActedOn) {
    loadDevice("iphone-15-pro");
    os::Locale::current().setPreferredLanguages({"en"});
    ScriptedSession::handOverDevice();
    auto& app = launch();
    runFor(3);
    ScriptedSession session(app.window(), simuser::SimulatedUser::Permissions::Allow);
    session.agreeToTerms();
    const fs::path shots = os::Sandbox::shared().home() / "shots";
    fs::create_directories(shots);
    keepPicturesIn(session, shots);
    const auto proximity = ScoreTable::catalogueTest(std::to_string(CheckTypeApproach));
    const auto lidar = ScoreTable::catalogueTest(std::to_string(CheckTypeLidar));
    ASSERT_TRUE(proximity && lidar);
    const auto result = session.runSingleTests({*proximity, *lidar}, std::nullopt, 300);
    ASSERT_TRUE(result.allEnded);
    const auto picture = [&](const std::string& words) {
        for (const auto& entry : fs::directory_iterator(shots))
            if (entry.path().filename().string().find(words) != std::string::npos)
                return gfx::Image::fromFile(entry.path());
        ADD_FAILURE() << "no picture of \"" << words << "\"";
        return gfx::Image();
    };

    // The hand drawn over the phone: warm skin, far redder than blue.
    const gfx::Image covered = picture("-covered-the-top-of-the-phone");
    const double hand =
        shareOf(covered, [](const gfx::Color& c) { return c.r > 0.8 && c.r - c.b > 0.2; });
    EXPECT_GT(hand, 0.02);

    // The hint lies low on the black scene, which begins with the longest black run down the
    // picture's middle column (below the sheet's header): its words, drawn in full, are white.
    const gfx::Image swept = picture("-swept-the-back-of-the-phone");
    ASSERT_FALSE(swept.isNull());
    const int middle = swept.pixelWidth() / 2;
    int top = -1, bottom = -1, longest = 0;
    for (int y = 0, run = 0; y < swept.pixelHeight(); ++y) {
        const gfx::Color c = swept.pixel(middle, y);
        if (c.r + c.g + c.b > 0.05) {
            run = 0;
            continue;
        }
        if (++run > longest) {
            longest = run;
            top = y + 1 - run;
        }
        bottom = y + 1;
    }
    ASSERT_GT(longest, swept.pixelHeight() / 4) << "no black scene";
    const double words = shareOf(
        swept,
        [](const gfx::Color& c) {
            return std::min({c.r, c.g, c.b}) > 0.9;
        },
        top, bottom);
    EXPECT_GT(words, 0.002);
}

// A person on the status tab opens a tile by the name it shows, in any case; each step they take
// leaves a picture of what the screen showed, in the folder it was given, even when a link took
// that folder's name.
TEST_F(LaunchTest, AStatusTileOpensByItsNameAndEachStepLeavesAPicture) {
    loadDevice("iphone-15-pro");
    os::Locale::current().setPreferredLanguages({"en"});
    ScriptedSession::handOverDevice();
    auto& app = launch();
    runFor(3);
    const fs::path given = env.root() / "steps";
    const fs::path folder = env.root() / "steps-moved";
    const fs::path elsewhere = env.root() / "elsewhere";
    fs::create_directories(given);
    fs::create_directories(elsewhere);
    ScriptedSession session(app.window(), simuser::SimulatedUser::Permissions::Allow);
    keepPicturesIn(session, given);
    fs::rename(given, folder);
    fs::create_directory_symlink(elsewhere, given);
    session.agreeToTerms();
    ASSERT_TRUE(session.openTab(ScriptedSession::Tab::Status));
    EXPECT_FALSE(session.openStatusTile("No such tile"));
    ui::Tester tester(app.window());
    ASSERT_TRUE(tester.isShowing("Specifications"));
    ASSERT_TRUE(session.openStatusTile("nEtWoRk"));
    // The dashboard has made way for the network screen, whose plan the person set up when asked.
    EXPECT_FALSE(tester.isShowing("Specifications"));
    EXPECT_TRUE(tester.isShowing("Monthly data"));
    const auto& journal = session.journal();
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[journal.size() - 2], "opened the \"Network\" tile");
    EXPECT_EQ(journal.back(), "answered \"Set up\" to \"Cellular plan\"");

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), journal.size());
    for (size_t i = 0; i < journal.size(); ++i)
        EXPECT_EQ(files[i], ScriptedSession::pictureName(i + 1, journal[i]));
    EXPECT_EQ(session.picturesNotWritten(), 0);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // Each step's own screen is pictured: the question over the network screen, then the panel.
    const auto last = os::file::read(folder / files.back());
    const auto before = os::file::read(folder / files[files.size() - 2]);
    ASSERT_TRUE(last && before);
    EXPECT_NE(*last, *before);
    EXPECT_EQ(gfx::Image::fromFile(folder / files.back()).pixelWidth(),
              app.window()->snapshot().pixelWidth());
}

// A status detail screen takes the whole screen: the floating tab bar goes while it shows, so
// nothing of the screen's foot lies under it, and comes back with the dashboard.
TEST_F(LaunchTest, AStatusDetailScreenHidesTheTabBarUntilThePersonGoesBack) {
    loadDevice("iphone-15-pro");
    os::Locale::current().setPreferredLanguages({"en"});
    ScriptedSession::handOverDevice();
    auto& app = launch();
    runFor(3);
    ScriptedSession session(app.window(), simuser::SimulatedUser::Permissions::Allow);
    session.agreeToTerms();
    ASSERT_TRUE(session.openTab(ScriptedSession::Tab::Status));
    ui::Tester tester(app.window());
    const std::string tabs[] = {CustomUtil::langStr("LOCALIZE_TAB_CHECK"),
                                CustomUtil::langStr("LOCALIZE_TAB_SHARE")};
    for (const std::string& tab : tabs) EXPECT_TRUE(tester.isShowing(tab)) << tab;
    ASSERT_TRUE(session.openStatusTile("Specifications"));
    ASSERT_TRUE(tester.isShowing("Model identifier"));
    for (const std::string& tab : tabs) EXPECT_FALSE(tester.isShowing(tab)) << tab;
    const auto bar = tester.find<ui::NavigationBar>();
    ASSERT_TRUE(bar && bar->backButton());
    tester.tap(*bar->backButton());
    tester.settle(2);
    EXPECT_FALSE(tester.isShowing("Model identifier"));
    for (const std::string& tab : tabs) EXPECT_TRUE(tester.isShowing(tab)) << tab;
}

}  // namespace
