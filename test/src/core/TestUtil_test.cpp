// The check vocabulary: titles, log names, folds, strict variants and the derived enumerations.
#include "core/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

#include "TestEnvironment.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "net/FakeTransport.h"
#include "os/RunLoop.h"

namespace {

using TestUtilTest = kvtest::EnvironmentTest;

// One row of expected answers for a check type, compared with what TestUtil and CustomSetting
// return. A row may describe a type outside the catalogue: 39 has a title and a log name but no
// position, and -3 has none of the three.
struct CatalogueRow {
    CheckType type;
    // With nullptr the test expects no key at all and the title "Unknown".
    const char* titleKey;  // nullptr: none
    const char* logName;   // "" : none
    int group, index;      // -1, -1 outside the catalogue
    // Tells apart types that share a title and a log name: 4 and 55 are both the speaker, but only
    // 55 is professional.
    bool professional;
};

// Every check type of the catalogue, plus the named types outside it.
const CatalogueRow kRows[] = {
    {0, "LOCALIZE_DEADPIXEL_TITLE", "", 0, 31, false},
    {1, "LOCALIZE_CHECKLIST_MULTITOUCH_TITLE", "", 0, 0, false},
    {2, "LOCALIZE_DEADZONE_TITLE", "", 0, 29, false},
    {3, "LOCALIZE_CHECKLIST_EARPHONE_TITLE", "earphone", 0, 1, false},
    {4, "LOCALIZE_CHECKLIST_SPEAKER_TITLE", "speaker", 0, 2, false},
    {5, "LOCALIZE_CHECKLIST_CALLING_TITLE", "", 2, 0, false},
    {6, "LOCALIZE_CHECKLIST_EARPHONEJACK_TITLE", "", 0, 14, false},
    {7, "LOCALIZE_CHECKLIST_DIRECTION_TITLE", "accelerometer", 1, 0, false},
    {8, "LOCALIZE_CHECKLIST_GYROSCOPE_TITLE", "gyro", 1, 1, false},
    {9, "LOCALIZE_CHECKLIST_APPROACH_TITLE", "", 1, 2, false},
    {10, "LOCALIZE_CHECKLIST_COMPASS_TITLE", "magnetic", 1, 3, false},
    {11, "LOCALIZE_CHECKLIST_HDD_TITLE", "", 2, 1, false},
    {12, "LOCALIZE_CHECKLIST_MEMORY_TITLE", "", 2, 2, false},
    {13, "LOCALIZE_CHECKLIST_SPEC_TITLE", "", 2, 3, false},
    {14, "LOCALIZE_CHECKLIST_CPU_TITLE", "", 2, 4, false},
    {15, "LOCALIZE_CHECKLIST_CAMERA_FRONT_TITLE", "", 0, 20, false},
    {16, "LOCALIZE_CHECKLIST_CAMERA_BACK_TITLE", "", 0, 17, false},
    {17, "LOCALIZE_CHECKLIST_VIBRATOR_TITLE", "", 2, 5, false},
    {18, "LOCALIZE_CHECKLIST_FLASHLIGHT_TITLE", "flashlight", 0, 23, false},
    {19, "LOCALIZE_CHECKLIST_GPS_TITLE", "", 3, 0, false},
    {20, "LOCALIZE_CHECKLIST_CELLULAR_TITLE", "", 3, 2, false},
    {22, "LOCALIZE_CHECKLIST_WIFI_TITLE", "", 3, 4, false},
    {24, "LOCALIZE_CHECKLIST_BLUETOOTH_TITLE", "", 3, 6, false},
    {25, "LOCALIZE_MICTOPTEST_TITLE", "topmic", 0, 6, false},
    {27, "LOCALIZE_CHECKLIST_HOMEBTN_TITLE", "", 0, 25, false},
    {29, "LOCALIZE_CHECKLIST_VOLBTN_TITLE", "", 0, 26, false},
    {30, "LOCALIZE_CHECKLIST_SLEEPBTN_TITLE", "", 0, 28, false},
    {31, "LOCALIZE_CHECKLIST_RECEIVER_TITLE", "receiver", 0, 3, false},
    {32, "LOCALIZE_MICBOTTOMTEST_TITLE", "bottommic", 0, 7, false},
    {33, "LOCALIZE_CHECKLIST_MUTEBTN_TITLE", "", 0, 27, false},
    {35, "LOCALIZE_CHECKLIST_3DTOUCH_TITLE", "", 1, 5, false},
    {36, "LOCALIZE_MICFRONTTEST_TITLE", "frontmic", 0, 4, false},
    {37, "LOCALIZE_MICBACKTEST_TITLE", "backmic", 0, 5, false},
    {38, "LOCALIZE_CONNECTORTEST_TITLE", "", 0, 15, false},
    {39, "LOCALIZE_CHECKLIST_BATTERY_TITLE", "battery", -1, -1, false},
    {40, "LOCALIZE_CHECKUP_JAILBREAK_TITLE", "", -1, -1, false},
    {42, nullptr, "temperature", -1, -1, false},
    {43, nullptr, "pressure", -1, -1, false},
    {44, nullptr, "humidity", -1, -1, false},
    {45, nullptr, "light", -1, -1, false},
    {47, "LOCALIZE_CHECKLIST_BAROMETER_TITLE", "barometer", 1, 4, false},
    {49, "LOCALIZE_NFCTEST_TITLE", "", 3, 7, false},
    {50, "LOCALIZE_CHECKLIST_TOUCHID_TITLE", "", 1, 8, false},
    {54, "LOCALIZE_CHECKLIST_BATTERY_CHARGE_TITLE", "battery", 2, 6, true},
    {55, "LOCALIZE_CHECKLIST_SPEAKER_TITLE", "speaker", 0, 8, true},
    {56, "LOCALIZE_CHECKLIST_RECEIVER_TITLE", "receiver", 0, 9, true},
    {57, "LOCALIZE_MICTOPTEST_TITLE", "topmic", 0, 12, true},
    {58, "LOCALIZE_MICBOTTOMTEST_TITLE", "bottommic", 0, 13, true},
    {59, "LOCALIZE_MICFRONTTEST_TITLE", "frontmic", 0, 10, true},
    {60, "LOCALIZE_MICBACKTEST_TITLE", "backmic", 0, 11, true},
    {61, nullptr, "", -1, -1, false},
    {62, nullptr, "", -1, -1, false},
    {63, nullptr, "barometer", -1, -1, false},
    {65, nullptr, "", -1, -1, false},
    {68, "LOCALIZE_CHECKLIST_CAMERA_BACK_TELEPHOTO_TITLE", "", 0, 18, false},
    {69, nullptr, "", -1, -1, false},
    {70, "LOCALIZE_WIRELESSCHARGE_TITLE", "", 0, 16, false},
    {73, nullptr, "volumespeaker", -1, -1, false},
    {74, nullptr, "volumereceiver", -1, -1, false},
    {82, "LOCALIZE_CHECKLIST_CALLING_TITLE", "", -1, -1, false},
    {89, "LOCALIZE_CHECKLIST_SCREENDISPLAY_TITLE", "", 0, 32, true},
    {96, nullptr, "accelerometer", -1, -1, false},
    {97, "LOCALIZE_CHECKLIST_FACEID_TITLE", "", 1, 7, false},
    {98, nullptr, "rightmic", -1, -1, false},
    {99, nullptr, "rightmic", -1, -1, false},
    {106, "LOCALIZE_CHECKLIST_CAMERA_BACK_ULTRA_WIDE_TITLE", "", 0, 19, false},
    {114, "LOCALIZE_CHECKLIST_LIDAR_TITLE", "", 1, 9, false},
    {502, "LOCALIZE_CHECKLIST_DEADZONE_PRO_TITLE", "", 0, 30, true},
    {518, "LOCALIZE_CHECKLIST_FLASHLIGHT_TITLE", "", 0, 24, true},
    {519, "LOCALIZE_CHECKLIST_GPS_TITLE", "", 3, 1, true},
    {520, "LOCALIZE_CHECKLIST_CELLULAR_TITLE", "", 3, 3, true},
    {522, "LOCALIZE_CHECKLIST_WIFI_TITLE", "", 3, 5, true},
    {535, "LOCALIZE_CHECKLIST_3DTOUCH_TITLE", "", 1, 6, true},
    {549, "LOCALIZE_NFCTEST_TITLE", "", 3, 8, true},
    {2015, "LOCALIZE_FRONTFACETEST_TITLE", "", 0, 21, false},
    {2016, "LOCALIZE_BACKFACETEST_TITLE", "", 0, 22, false},
    {2017, nullptr, "", -1, -1, false},
    {21, nullptr, "", -1, -1, false},
    {-3, nullptr, "", -1, -1, false},
};

// Walks kRows and asks for each type's title key, title, log name, position and professional flag.
// A type added to the catalogue needs a row here, since the loop sees nothing but the table.
TEST_F(TestUtilTest, EveryCheckTypeHasItsTitleLogNameGroupAndProfessionalFlag) {
    // Fetched once, before the loop, because the list does not depend on the row.
    const auto professional = CustomSetting::allProfessionalTests();
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.type);
        auto key = TestUtil::titleKeyOfCheckType(row.type);
        if (row.titleKey) {
            // An ASSERT rather than an EXPECT, because the next line dereferences the optional.
            ASSERT_TRUE(key.has_value());
            EXPECT_EQ(*key, row.titleKey);
            const std::string title = TestUtil::getTestName(row.type);
            EXPECT_EQ(title, CustomUtil::langStr(row.titleKey));
            // If a missing text came back as its own key, the comparison above would still hold,
            // as both sides would be that key. This line catches that case.
            EXPECT_NE(title, row.titleKey) << "the English table lacks the title";
        } else {
            EXPECT_FALSE(key.has_value());
            EXPECT_EQ(TestUtil::getTestName(row.type), "Unknown");
        }
        EXPECT_EQ(TestUtil::getLogTestName(row.type), row.logName);
        // The first element is the group and the second the index in it. A type outside the
        // catalogue must give -1 for both.
        auto position = CustomSetting::getTestPositionInGroup(row.type);
        EXPECT_EQ(position[0], row.group);
        EXPECT_EQ(position[1], row.index);
        // Membership is compared with the flag in both directions, so an ordinary type that slips
        // into the professional list fails just as a missing professional one does.
        const bool isPro =
            std::find(professional.begin(), professional.end(), row.type) != professional.end();
        EXPECT_EQ(isPro, row.professional);
    }
}

// Pins the order of the catalogue, then checks that the positions fill the groups without a gap or
// a double. Adding a check means changing the expected list, the size of its group and, for a
// professional one, the count of fifteen.
TEST_F(TestUtilTest, CatalogueListsTheFiftyNineChecksInOrderAndTheGroupsHoldEachOnce) {
    // The order is part of the contract and is not numeric. The professional types stand together
    // at the end, from 549 to 522, and the comparison below relies on that.
    const std::vector<CheckType> expected = {
        5,  12,  14, 11, 17,  4,   31,  36, 37,  25, 32, 18,  3,  6,  22, 20,  24,   47,   19, 1,
        9,  7,   8,  10, 27,  29,  33,  30, 15,  16, 68, 106, 35, 70, 2,  0,   2015, 2016, 38, 97,
        50, 114, 49, 13, 549, 519, 535, 89, 502, 55, 56, 59,  60, 57, 58, 518, 54,   520,  522};
    const auto catalogue = CustomSetting::allAvailableTests();
    EXPECT_EQ(catalogue, expected);
    // The professional subset is the last fifteen, in the same order.
    EXPECT_EQ(CustomSetting::allProfessionalTests(),
              std::vector<CheckType>(expected.end() - 15, expected.end()));

    // The indices seen so far in each group; a set, so that a repeated one shows on insertion and
    // the largest is the last element.
    std::map<int64_t, std::set<int64_t>> indicesByGroup;
    for (CheckType type : catalogue) {
        auto [group, index] = CustomSetting::getTestPositionInGroup(type);
        // A negative group would mean a catalogue type without a position, so the test stops
        // there.
        ASSERT_GE(group, 0) << type;
        // insert() returns false in second when the index is already there, which means two checks
        // claim the same place.
        EXPECT_TRUE(indicesByGroup[group].insert(index).second) << "position taken twice: " << type;
    }
    // The sizes add up to 33 + 10 + 7 + 9 = 59, the length of the catalogue, so no check is left
    // over for a fifth group.
    const std::map<int64_t, size_t> sizes = {{0, 33}, {1, 10}, {2, 7}, {3, 9}};
    for (auto [group, size] : sizes) {
        EXPECT_EQ(indicesByGroup[group].size(), size);
        // Size and largest index together rule out gaps: 33 distinct indices from 0 up, the
        // largest being 32, must be exactly 0 to 32.
        EXPECT_EQ(*indicesByGroup[group].rbegin(), static_cast<int64_t>(size) - 1);
    }
}

// Sets the flag on the shared settings and takes it back, to show that the short list is worked
// out from the flag and the full one is not lost.
TEST_F(TestUtilTest, ExamItemsAssignedDirectlyNarrowTheCatalogueButNotTheProfessionalSubset) {
    auto& settings = CustomSetting::sharedInstance();
    settings.setIsExamItemAssignedDirectly(true);
    // Two ordinary checks and two professional ones remain, in this order.
    EXPECT_EQ(CustomSetting::allAvailableTests(), (std::vector<CheckType>{2, 0, 520, 522}));
    // Still fifteen, although just two of them, 520 and 522, are in the narrowed catalogue: the
    // subset is not filtered by it.
    EXPECT_EQ(CustomSetting::allProfessionalTests().size(), 15u);
    settings.setIsExamItemAssignedDirectly(false);
    EXPECT_EQ(CustomSetting::allAvailableTests().size(), 59u);
}

// Expected results of the four conversions of one check type. The basic type gathers the variants
// of a check, while the strict type turns the basic form into its strict one and leaves other
// variants alone: 4 gives 4 and 55, 55 gives the same pair, and 66 gives 4 and 66.
struct FoldRow {
    CheckType type, basic, strict;
    // A 2 does not prove that the type is a camera check: the family of 16 gives it, and so do
    // types without a camera, such as 4 or 0.
    CameraType camera;
    // 0 to 7 for the audio checks, in the order of the names tested further down; 8 is "NONE", for
    // the rest.
    FrequencyTestType frequency;
};

// Types without variants map to themselves, and so does an unknown value such as -999. Some basic
// types, 15 and 106 among them, have no separate strict form, so their strict type is the type
// itself.
const FoldRow kFoldRows[] = {
    // variants of the speaker, receiver and microphones
    {4, 4, 55, 2, 0},
    {55, 4, 55, 2, 0},
    {66, 4, 66, 2, 0},
    {73, 4, 73, 2, 0},
    {31, 31, 56, 2, 1},
    {56, 31, 56, 2, 1},
    {67, 31, 67, 2, 1},
    {74, 31, 74, 2, 1},
    {3, 3, 3, 2, 2},
    {25, 25, 57, 2, 3},
    {57, 25, 57, 2, 3},
    {77, 25, 77, 2, 3},
    {32, 32, 58, 2, 4},
    {58, 32, 58, 2, 4},
    {78, 32, 78, 2, 4},
    {98, 98, 99, 2, 5},
    {99, 98, 99, 2, 5},
    {100, 98, 100, 2, 5},
    {36, 36, 59, 2, 6},
    {59, 36, 59, 2, 6},
    {75, 36, 75, 2, 6},
    {37, 37, 60, 2, 7},
    {60, 37, 60, 2, 7},
    {76, 37, 76, 2, 7},
    // cameras
    {15, 15, 15, 0, 8},
    {79, 15, 79, 0, 8},
    {86, 15, 86, 0, 8},
    {91, 15, 91, 0, 8},
    {16, 16, 65, 2, 8},
    {65, 16, 65, 2, 8},
    {80, 16, 80, 2, 8},
    {87, 16, 87, 2, 8},
    {92, 16, 92, 2, 8},
    {68, 68, 69, 3, 8},
    {69, 68, 69, 3, 8},
    {81, 68, 81, 3, 8},
    {88, 68, 88, 3, 8},
    {93, 68, 93, 3, 8},
    {106, 106, 106, 4, 8},
    {107, 106, 107, 4, 8},
    {108, 106, 108, 4, 8},
    {109, 106, 109, 4, 8},
    {110, 106, 110, 4, 8},
    {2017, 2017, 2017, 1, 8},
    // the rest
    {5, 5, 62, 2, 8},
    {62, 5, 62, 2, 8},
    {19, 19, 61, 2, 8},
    {61, 19, 61, 2, 8},
    {39, 39, 54, 2, 8},
    {54, 39, 54, 2, 8},
    {47, 47, 63, 2, 8},
    {63, 47, 63, 2, 8},
    {82, 82, 82, 2, 8},
    {0, 0, 0, 2, 8},
    {-3, -3, -3, 2, 8},
    {-999, -999, -999, 2, 8},
};

// Runs the four conversions on each row. They are checked with EXPECT, so one wrong fold does not
// hide the others of its row, and the trace names the type.
TEST_F(TestUtilTest, FoldsStrictVariantsCameraAndFrequencyTypes) {
    for (const auto& row : kFoldRows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(TestUtil::basicCheckType(row.type), row.basic);
        EXPECT_EQ(TestUtil::strictCheckType(row.type), row.strict);
        EXPECT_EQ(TestUtil::cameraTypeFromCheckType(row.type), row.camera);
        EXPECT_EQ(TestUtil::frequencyTestTypeFromCheckType(row.type), row.frequency);
    }
}

// The two lookups by frequency type answer a bad value differently: the name is absent, while the
// check type falls back to 32. The channel name has a third answer, an empty string.
TEST_F(TestUtilTest, FrequencyAndChannelNamesTreatNegativeValuesAsOutOfRange) {
    // Indexed by the frequency type, so the order matters: 5 is MIC_RIGHT, between the bottom and
    // the front microphone.
    const char* names[] = {"SPEAKER",   "RECEIVER",  "HEADPHONE", "MIC_TOP", "MIC_BOTTOM",
                           "MIC_RIGHT", "MIC_FRONT", "MIC_BACK",  "NONE"};
    // One entry fewer than the names, since "NONE" has no check of its own.
    const CheckType basics[] = {4, 31, 3, 25, 32, 98, 36, 37};
    for (FrequencyTestType t = 0; t <= 8; ++t) {
        EXPECT_EQ(TestUtil::stringFromFrequencyTestType(t), names[t]);
        // The loop runs up to 8, one past the end of basics, so the condition keeps the array from
        // being read there and expects the fallback 32 instead.
        EXPECT_EQ(TestUtil::basicCheckTypeFromFrequencyTestType(t), t < 8 ? basics[t] : 32);
    }
    EXPECT_EQ(TestUtil::stringFromFrequencyTestType(9), std::nullopt);
    // The lower bound needs its own case: a test for "greater than 8" alone would let -1 through
    // as an index.
    EXPECT_EQ(TestUtil::stringFromFrequencyTestType(-1), std::nullopt);
    EXPECT_EQ(TestUtil::basicCheckTypeFromFrequencyTestType(-1), 32);
    EXPECT_EQ(TestUtil::basicCheckTypeFromFrequencyTestType(9), 32);

    EXPECT_EQ(TestUtil::stringFromChannelCheckType(0), "Left");
    EXPECT_EQ(TestUtil::stringFromChannelCheckType(1), "Right");
    EXPECT_EQ(TestUtil::stringFromChannelCheckType(2), "Dual");
    EXPECT_EQ(TestUtil::stringFromChannelCheckType(3), "");
    EXPECT_EQ(TestUtil::stringFromChannelCheckType(static_cast<ChannelCheckType>(-1)), "");
}

// Both lists have 17 entries, so an index names a target and its bin together: index 1 pairs 1500
// with 1550.390625.
TEST_F(TestUtilTest, FrequencyListsAreTheFftBinsAndTheTargets) {
    auto bins = TestUtil::getFrequenciesCheckList();
    ASSERT_EQ(bins.size(), 17u);
    // The three bins checked are whole multiples of 43.06640625: 24, 36 and 208 times. That is why
    // they lie near the round targets and not on them.
    EXPECT_DOUBLE_EQ(bins.front(), 1033.59375);
    EXPECT_DOUBLE_EQ(bins[1], 1550.390625);
    EXPECT_DOUBLE_EQ(bins.back(), 8957.8125);
    auto targets = TestUtil::getFrequenciesTargetList();
    ASSERT_EQ(targets.size(), 17u);
    EXPECT_EQ(targets.front(), 1000);
    EXPECT_EQ(targets[1], 1500);
    EXPECT_EQ(targets.back(), 9000);
}

// Titles are looked up at the time of the call, so a change of language shows in the next one.
TEST_F(TestUtilTest, TitlesFollowTheLanguage) {
    CustomSetting::sharedInstance().setDefaultLanguage("ja");
    EXPECT_EQ(TestUtil::getTestName(55),
              CustomUtil::textOfKeyInTable("LOCALIZE_CHECKLIST_SPEAKER_TITLE", "ja"));
    EXPECT_NE(TestUtil::getTestName(55), TestUtil::getTestName(31));
    // Two types with the same title key, one in the catalogue and one outside it.
    EXPECT_EQ(TestUtil::getTestName(82), TestUtil::getTestName(5));
    // The fallback has no title key, so it stays the same English word under "ja".
    EXPECT_EQ(TestUtil::getTestName(21), "Unknown");
}

}  // namespace

namespace {

// Runs the connection check against scripted replies and turns its completion into a plain return
// value.
class InternetCheckTest : public kvtest::EnvironmentTest {
  protected:
    void SetUp() override {
        // The fixture keeps the same object that it installs as the shared transport, so replies a
        // test adds later are seen by the check.
        fake = std::make_shared<net::FakeTransport>();
        net::Transport::setShared(fake);
    }
    // Runs the check and the main loop until its completion has come.
    std::optional<bool> check(const std::string& address) {
        // Three states in one value: -1 for no answer yet, 0 for false and 1 for true. The
        // completion holds a share of it, so a call that comes after this method has given up
        // still writes to live memory.
        auto answer = std::make_shared<std::atomic<int>>(-1);
        TestUtil::checkInternetConnection_withCompletion(address,
                                                         [answer](bool ok) { *answer = ok; });
        // The limit of 30 leaves ample room for the check's own five seconds, so running out means
        // the completion never came.
        os::RunLoop::main().runUntil([&] { return *answer >= 0; }, 30);
        // An empty optional equals neither true nor false, so a lost completion fails whichever
        // answer the test expects.
        if (*answer < 0) return std::nullopt;
        return *answer == 1;
    }
    std::shared_ptr<net::FakeTransport> fake;
};

// Three addresses for three outcomes: contents in time, contents too late, and no connection.
TEST_F(InternetCheckTest, ReportsWhetherTheContentsArrivedWithinFiveSeconds) {
    fake->reply("GET", "https://site.example/", net::FakeTransport::Reply::text("<html></html>"));
    // The reply has a body and status 200, so its lateness, 8 against a limit of 5, is the one
    // reason for the answer to be false.
    fake->reply("GET", "https://slow.example/",
                net::FakeTransport::Reply::text("late", "text/plain", 200, 8));
    fake->reply("GET", "https://down.example/",
                net::FakeTransport::Reply::failure(net::TransportError::CannotConnect));
    EXPECT_EQ(check("https://site.example/"), true);
    EXPECT_EQ(check("https://down.example/"), false);
    EXPECT_EQ(check("https://slow.example/"), false);
}

}  // namespace
