// The check-rule table: its keys and defaults, the standards file by model, and replacement.
#include "core/TestSpec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "TestEnvironment.h"
#include "os/Sandbox.h"

namespace fs = std::filesystem;

namespace {

// Checks the rule table in two forms: a fresh one that defaultRules builds for a given model, and
// a shared one read and changed through rule and overwriteRule_object. The fresh table takes one
// of its entries from a standards file chosen by the model identifier, so its size shows whether
// that file could be read. The shared table keeps its changes between calls and may be read on one
// thread while another replaces a value.
class TestSpecTest : public kvtest::EnvironmentTest {};

TEST_F(TestSpecTest, StandardsFileFollowsTheModelIdentifier) {
    // The generation number in the identifier selects the file, and the identifier's 14 goes with
    // the file's 13. Both iPad and iPod use the iPad file, and an identifier with no number still
    // gets the general iPhone one.
    EXPECT_EQ(TestSpec::soundStandardsFileName("iPhone14,2"), "test_standard_sound_pro_iphone13");
    EXPECT_EQ(TestSpec::soundStandardsFileName("iPhone13,4"), "test_standard_sound_pro_iphone");
    EXPECT_EQ(TestSpec::soundStandardsFileName("iPad8,1"), "test_standard_sound_pro_ipad");
    EXPECT_EQ(TestSpec::soundStandardsFileName("iPod9,1"), "test_standard_sound_pro_ipad");
    EXPECT_EQ(TestSpec::soundStandardsFileName("iPhone"), "test_standard_sound_pro_iphone");
}

TEST_F(TestSpecTest, DefaultsHaveTheirKindsAndValues) {
    const os::Value t = TestSpec::defaultRules("iPhone14,2");
    // The count includes the standards entry, so it also proves that the file was found and
    // parsed. As 164 + 12 = 176, no key has a third prefix.
    ASSERT_EQ(t.size(), 176u);
    size_t rules = 0, environment = 0;
    for (auto it = t.begin(); it != t.end(); ++it) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (it.key().rfind("kCheckRule", 0) == 0) ++rules;
        if (it.key().rfind("kCheckEnvironment", 0) == 0) ++environment;
    }
    EXPECT_EQ(rules, 164u);
    EXPECT_EQ(environment, 12u);

    EXPECT_EQ(t["kCheckRuleLidarTimeOut"], 15);
    // The kind of number is checked apart from its value, since readers of the table may depend on
    // it.
    EXPECT_TRUE(t["kCheckRuleLidarTimeOut"].is_number_integer());
    EXPECT_TRUE(t["kCheckRuleChargeMethod"].is_number_unsigned());
    EXPECT_EQ(t["kCheckRuleChargeMethod"], 2u);
    EXPECT_TRUE(t["kCheckRuleDeadZoneStage"].is_number_unsigned());
    EXPECT_TRUE(t["kCheckRuleCpuRetryDelayTime"].is_number_float());
    EXPECT_DOUBLE_EQ(t["kCheckEnvironmentBarometerStableRange"].get<double>(), 0.003);
    EXPECT_EQ(t["kCheckRuleSignalPassThreshold"], -92);
    EXPECT_EQ(t["kCheckRuleFaceIDCheckByTrueDepthCamera"], true);
    EXPECT_EQ(t["kCheckRuleTouchIDLightTouch"], false);
    EXPECT_EQ(t["kCheckRuleScreenDisplayColor"], os::Value::array({1u, 0u}));
    EXPECT_TRUE(t["kCheckRuleScreenDisplayColorNew"].is_array());
    EXPECT_TRUE(t["kCheckRuleScreenDisplayColorNew"].empty());
    EXPECT_TRUE(t["kCheckRuleBatterySpecificCycleCount"].is_object());
    EXPECT_EQ(t["kCheckRuleSoundFrequencySeparator"], os::Value::array({3000, 5000, 7000}));
    // With an even step of 500, entry 1 at 1500 leads to entry 16 at 9000; the entries between are
    // not compared.
    ASSERT_EQ(t["kCheckRuleSoundFrequencyList"].size(), 17u);
    EXPECT_EQ(t["kCheckRuleSoundFrequencyList"][1], 1500);
    EXPECT_EQ(t["kCheckRuleSoundFrequencyList"][16], 9000);
    // Array order counts: "78" and "100" hold the same two numbers in opposite order.
    EXPECT_EQ(t["kCheckRuleAudioRecordOutputSources"]["78"], os::Value::array({67, 66}));
    EXPECT_EQ(t["kCheckRuleAudioRecordOutputSources"]["100"], os::Value::array({66, 67}));
    EXPECT_EQ(t["kCheckRulePhoneCallDefaultNumber"], "");
    const std::string numberAPI = t["kCheckRulePhoneCallAutoCheckPhoneNumberAPI"];
    EXPECT_EQ(numberAPI.rfind("https://", 0), 0u);
    EXPECT_TRUE(numberAPI.ends_with("api/getVacancyPhone"));
    EXPECT_TRUE(
        t["kCheckRulePhoneCallAutoCheckResultAPI"].get<std::string>().ends_with("api/askResult"));
    EXPECT_EQ(t["kCheckRuleWiFiCheckingWebsite"].size(), 1u);
    EXPECT_EQ(t["kCheckRuleWWANCheckingWebsite"][0].get<std::string>().rfind("https://", 0), 0u);
    // The shipped standards have the shape the strict frequency check reads.
    const os::Value& standard = t["kCheckRuleSoundProStandard"];
    // Stops the test here if the standard is not an object, before the nested lookups below.
    ASSERT_TRUE(standard.is_object());
    EXPECT_TRUE(standard["2000"]["bottommic"]["speaker"]["Dual"]["0.5"].contains("MEAN"));
    EXPECT_TRUE(standard["2000"]["bottommic"]["speaker"]["Dual"]["0.5"].contains("SD"));
}

TEST_F(TestSpecTest, MissingOrBrokenStandardsFileLeavesItsKeyOut) {
    const fs::path bundle = env.root() / "bundle";
    fs::create_directories(bundle / "standards");
    // Points resource lookups at a folder of this test's own, where the standards file does not
    // exist yet.
    os::Sandbox::shared().setResourceDir(bundle);
    os::Value t = TestSpec::defaultRules("iPad8,1");
    EXPECT_EQ(t.size(), 175u);
    EXPECT_FALSE(t.contains("kCheckRuleSoundProStandard"));
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call reads it. The broken file counts as a missing one: 175 keys and no exception.
    std::ofstream(bundle / "standards" / "test_standard_sound_pro_ipad.json") << "{ broken";
    EXPECT_EQ(TestSpec::defaultRules("iPad8,1").size(), 175u);
    std::ofstream(bundle / "standards" / "test_standard_sound_pro_ipad.json") << R"({"300": {}})";
    // The same call now gives 176 keys, so the file is read anew each time and an earlier failure
    // is not remembered.
    t = TestSpec::defaultRules("iPad8,1");
    EXPECT_EQ(t.size(), 176u);
    EXPECT_EQ(t["kCheckRuleSoundProStandard"], (os::Value{{"300", os::Value::object()}}));
}

TEST_F(TestSpecTest, SharedTableReadsAndReplacesOnlyKnownKeys) {
    EXPECT_EQ(TestSpec::rule("kCheckRuleLidarTimeOut"), 15);
    EXPECT_EQ(TestSpec::ruleCount(), 176u);

    // Keeps a copy of the current value, which the last line of the test puts back because the
    // table is shared.
    const os::Value before = TestSpec::rule("kCheckRuleWiFiProSpeedStandard");
    EXPECT_TRUE(TestSpec::overwriteRule_object("kCheckRuleWiFiProSpeedStandard", 300));
    EXPECT_EQ(TestSpec::rule("kCheckRuleWiFiProSpeedStandard"), 300);
    // The server's type is kept as it arrives.
    EXPECT_TRUE(TestSpec::overwriteRule_object("kCheckRuleWiFiProSpeedStandard", "250"));
    EXPECT_EQ(TestSpec::rule("kCheckRuleWiFiProSpeedStandard"), "250");

    // An unknown key is refused and not added: reading it gives null and the count stays at 176.
    EXPECT_FALSE(TestSpec::overwriteRule_object("kCheckRuleNoSuchRule", 1));
    EXPECT_TRUE(TestSpec::rule("kCheckRuleNoSuchRule").is_null());
    EXPECT_EQ(TestSpec::ruleCount(), 176u);
    TestSpec::initializeParameters();  // never rebuilds
    EXPECT_EQ(TestSpec::rule("kCheckRuleWiFiProSpeedStandard"), "250");
    TestSpec::overwriteRule_object("kCheckRuleWiFiProSpeedStandard", before);
}

TEST_F(TestSpecTest, ReadsRaceFreeWithReplacement) {
    // The table is built before the reader starts, so the two threads meet only in reads and
    // replacements.
    TestSpec::initializeParameters();
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            // The reader holds its own value while the other thread replaces the entry. Old and
            // new values are all objects, so the check holds whichever one it gets.
            os::Value v = TestSpec::rule("kCheckRuleSoundProStandard");
            EXPECT_TRUE(v.is_object());
        }
    });
    for (int i = 0; i < 200; ++i) {
        os::Value replacement = {{"300", {{"n", i}}}};
        // A fatal assertion here would leave the test with the reader still running, and
        // destroying a joinable thread ends the program.
        EXPECT_TRUE(TestSpec::overwriteRule_object("kCheckRuleSoundProStandard", replacement));
    }
    // The flag must be set before the join, or the reader would loop forever and the join would
    // never return.
    stop = true;
    reader.join();
}

}  // namespace
