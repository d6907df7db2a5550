// The camera, face detection and NFC screens in a one-tap run that the simulated user follows: a
// healthy phone passes them, each worn part fails exactly the tests that film or read with it, and
// a camera the model lacks is not available, never passed with another camera.
#include <algorithm>
#include <map>

#include "HwCamerasTest.h"
#include "core/CheckTypes.h"

namespace {

using hwcamtest::HwCamerasTest;
using Outcome = ScoreTable::Outcome;

struct RunCase {
    const char* profile;
    std::map<CheckType, Outcome> outcomes;
    // The reason a failed camera test gives, from what its frames showed.
    std::map<CheckType, const char*> reasons = {};
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.profile;
}

class CameraRunTest : public HwCamerasTest, public testing::WithParamInterface<RunCase> {};

TEST_P(CameraRunTest, EachWornPartFailsOnlyItsOwnTests) {
    const RunCase& c = GetParam();
    std::vector<CheckType> types;
    for (const auto& [type, outcome] : c.outcomes) types.push_back(type);
    auto page = showRun(c.profile, types);
    const auto before = ScoreTable::runCounts();
    ui::Tester tester(window);
    auto user = person(tester);
    ASSERT_TRUE(user.startOneTapRun());
    ASSERT_TRUE(user.followOneTapRun(400));
    // As the command's table gives them: the run's comment, else the screen's failure message.
    const auto rows = ScoreTable::ofOneTapRun(before, [&page](CheckType type) {
        if (auto comment = page->commentOf(type)) return comment;
        return page->failureMessageOf(type);
    });
    std::string lines;
    for (const auto& line : user.journal()) lines += line + "\n";
    SCOPED_TRACE(lines);
    ASSERT_EQ(rows.size(), types.size());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name + ": " + row.reason);
        EXPECT_EQ(ScoreTable::outcomeName(row.outcome),
                  ScoreTable::outcomeName(c.outcomes.at(row.id)));
        if (row.outcome == Outcome::Skipped) {
            EXPECT_EQ(row.reason, "This device has no such camera.");
        }
        if (const auto reason = c.reasons.find(row.id); reason != c.reasons.end()) {
            EXPECT_EQ(row.reason, reason->second);
        }
    }
    const auto& journal = user.journal();
    const auto saw = [&journal](const char* line) {
        return std::count(journal.begin(), journal.end(), line);
    };
    // Every camera test that filmed was answered by looking at its picture.
    long filmed = 0, broken = 0;
    for (CheckType t : {CheckTypeCameraFront, CheckTypeCameraBack, CheckTypeCameraBackTelephoto,
                        CheckTypeCameraBackUltraWide}) {
        if (!c.outcomes.count(t) || c.outcomes.at(t) == Outcome::Skipped) continue;
        ++filmed;
        if (c.outcomes.at(t) == Outcome::Failed) ++broken;
    }
    EXPECT_EQ(saw("saw the camera's picture and answered Yes"), filmed - broken);
    EXPECT_EQ(saw("saw a black or frozen picture and answered No"), broken);
    EXPECT_EQ(saw("looked into the front camera, as asked"), 1);
    EXPECT_EQ(saw("pointed the rear camera at a face, as asked"), 1);
}

const std::map<CheckType, Outcome> kAllPass = {{CheckTypeCameraFront, Outcome::Passed},
                                               {CheckTypeCameraBack, Outcome::Passed},
                                               {CheckTypeCameraBackTelephoto, Outcome::Passed},
                                               {CheckTypeCameraBackUltraWide, Outcome::Passed},
                                               {CheckTypeFrontFace, Outcome::Passed},
                                               {CheckTypeBackFace, Outcome::Passed},
                                               {CheckTypeNFC, Outcome::Passed}};

constexpr const char* kPictureBlack = "The picture stayed black.";
constexpr const char* kPictureStill = "The picture did not change at all while the test ran.";

std::map<CheckType, Outcome> with(std::map<CheckType, Outcome> outcomes,
                                  const std::map<CheckType, Outcome>& changes) {
    for (const auto& [type, outcome] : changes) outcomes[type] = outcome;
    return outcomes;
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, CameraRunTest,
    testing::Values(
        RunCase{"iphone-15-pro", kAllPass},
        // No telephoto or ultra-wide camera: not available, never filmed with the wide one.
        RunCase{"iphone-8", with(kAllPass, {{CheckTypeCameraBackTelephoto, Outcome::Skipped},
                                            {CheckTypeCameraBackUltraWide, Outcome::Skipped}})},
        // A dead front camera: black frames, no face.
        RunCase{"iphone-15-pro-worn",
                with(kAllPass, {{CheckTypeCameraFront, Outcome::Failed},
                                {CheckTypeFrontFace, Outcome::Failed}}),
                {{CheckTypeCameraFront, kPictureBlack}}},
        // A frozen front camera and a dead telephoto camera.
        RunCase{
            "iphone-15-pro-cracked",
            with(kAllPass, {{CheckTypeCameraFront, Outcome::Failed},
                            {CheckTypeFrontFace, Outcome::Failed},
                            {CheckTypeCameraBackTelephoto, Outcome::Failed}}),
            {{CheckTypeCameraFront, kPictureStill}, {CheckTypeCameraBackTelephoto, kPictureBlack}}},
        // A dead back wide camera; the telephoto and ultra-wide ones still see.
        RunCase{"iphone-15-pro-aged",
                with(kAllPass, {{CheckTypeCameraBack, Outcome::Failed},
                                {CheckTypeBackFace, Outcome::Failed}}),
                {{CheckTypeCameraBack, kPictureBlack}}},
        // A dead ultra-wide camera and a deaf NFC reader.
        RunCase{"iphone-15-pro-water-damaged",
                with(kAllPass, {{CheckTypeCameraBackUltraWide, Outcome::Failed},
                                {CheckTypeNFC, Outcome::Failed}}),
                {{CheckTypeCameraBackUltraWide, kPictureBlack}}}),
    [](const testing::TestParamInfo<RunCase>& info) {
        std::string name = info.param.profile;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
