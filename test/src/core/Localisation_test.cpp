// Language code, the localisation look-up with its fallbacks, and the shipped string tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "TestEnvironment.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "os/Sandbox.h"

namespace fs = std::filesystem;

namespace {

const char* const kLanguages[] = {"ja", "en", "ko", "es", "de",   "ru",
                                  "tr", "fr", "it", "vi", "hant", "hans"};

using LocalisationTest = kvtest::EnvironmentTest;

struct LangCase {
    std::vector<std::string> preferred;
    std::string override;
    std::string expected;
};

TEST_F(LocalisationTest, LanguageCodeFromPreferredLanguagesAndOverride) {
    const LangCase cases[] = {
        {{"zh-Hant-HK"}, "", "hant"},
        {{"zh-TW"}, "", "hant"},
        {{"zh-HK"}, "", "hant"},
        {{"zh-Hans-CN"}, "", "hans"},
        {{"zh-SG"}, "", "hans"},
        {{"pt-BR", "ja-JP"}, "", "en"},  // only the first language counts
        {{"en-GB"}, "", "en"},
        {{"ja-JP"}, "", "ja"},
        {{"ko-KR"}, "", "ko"},
        {{"es-MX"}, "", "es"},
        {{"de-AT"}, "", "de"},
        {{"ru-RU"}, "", "ru"},
        {{"tr-TR"}, "", "tr"},
        {{"fr-CA"}, "", "fr"},
        {{"it-IT"}, "", "it"},
        {{"vi-VN"}, "", "vi"},
        {{}, "", "en"},
        {{"zh-Hant-HK"}, "vi", "vi"},
        {{"pt-BR"}, "ko", "ko"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected + " / override " + c.override);
        os::Locale::current().setPreferredLanguages(c.preferred);
        CustomSetting::sharedInstance().setDefaultLanguage(c.override);
        EXPECT_EQ(CustomUtil::getLang(), c.expected);
    }
}

TEST_F(LocalisationTest, LanguageForApiAndWebAddresses) {
    auto& locale = os::Locale::current();
    locale.setPreferredLanguages({"zh-Hant-TW"});
    EXPECT_EQ(CustomUtil::getLangForAPI(), "zh");
    EXPECT_EQ(CustomUtil::getLangForWebURL(), "zh-TW");
    locale.setPreferredLanguages({"zh-Hans-CN"});
    EXPECT_EQ(CustomUtil::getLangForWebURL(), "zh-CN");
    locale.setPreferredLanguages({"en-US"});
    EXPECT_EQ(CustomUtil::getLangForAPI(), "en");
    EXPECT_EQ(CustomUtil::getLangForWebURL(), "en-US");
    locale.setPreferredLanguages({"ja"});
    EXPECT_EQ(CustomUtil::getLangForAPI(), "ja");
    CustomSetting::sharedInstance().setDefaultLanguage("hant");
    EXPECT_EQ(CustomUtil::getLangForWebURL(), "hant");
}

// A counted text takes the form the language's grammar gives the count: Russian has three, and
// 21 takes the form of 1; a table without forms of its own keeps its one text.
TEST_F(LocalisationTest, ACountedTextTakesTheFormItsLanguageGivesTheCount) {
    const std::pair<long long, const char*> russian[] = {
        {1, "1 резкий поворот:"},     {3, "3 резких поворота:"},  {5, "5 резких поворотов:"},
        {11, "11 резких поворотов:"}, {21, "21 резкий поворот:"}, {24, "24 резких поворота:"}};
    os::Locale::current().setPreferredLanguages({"ru-RU"});
    for (const auto& [count, words] : russian) {
        const std::string text =
            os::format(CustomUtil::langPlural("LOCALIZE_REPORT_MISSING_TWISTS", count), count, 0);
        EXPECT_NE(text.find(words), std::string::npos) << text;
    }
    os::Locale::current().setPreferredLanguages({"en-US"});
    EXPECT_EQ(CustomUtil::langPlural("LOCALIZE_REPORT_MISSING_TWISTS", 3),
              CustomUtil::langStr("LOCALIZE_REPORT_MISSING_TWISTS"));
    EXPECT_EQ(CustomUtil::langPlural("LOCALIZE_NO_SUCH_KEY", 3), "LOCALIZE_NO_SUCH_KEY");
}

// A bundle of its own with small tables, to follow the fallback chain key by key.
class FallbackTest : public LocalisationTest {
  protected:
    void SetUp() override {
        bundle_ = env.root() / "bundle";
        fs::create_directories(bundle_ / "strings");
        write("ja", R"({"LOCALIZE_A": "日本語A", "LOCALIZE_SELF": "LOCALIZE_SELF"})");
        write("en", R"({"LOCALIZE_A": "English A", "LOCALIZE_EN_ONLY": "English only"})");
        write("hant", R"({"LOCALIZE_HANT_ONLY": "只有繁體", "LOCALIZE_EN_ONLY": "繁體"})");
        os::Sandbox::shared().setResourceDir(bundle_);
        os::Locale::current().setPreferredLanguages({"ja-JP"});
    }
    void write(const std::string& lang, const std::string& json) {
        std::ofstream(bundle_ / "strings" / (lang + ".json")) << json;
    }
    fs::path bundle_;
};

TEST_F(FallbackTest, LookUpFallsBackToEnglishThenTraditionalChinese) {
    EXPECT_EQ(CustomUtil::langStr("LOCALIZE_A"), "日本語A");
    EXPECT_EQ(CustomUtil::langStr("LOCALIZE_EN_ONLY"), "English only");
    EXPECT_EQ(CustomUtil::langStr("LOCALIZE_HANT_ONLY"), "只有繁體");
    EXPECT_EQ(CustomUtil::langStr("LOCALIZE_NOWHERE"), "LOCALIZE_NOWHERE");
    // A value that itself reads "LOCALIZE…" also falls back.
    EXPECT_EQ(CustomUtil::langStr("LOCALIZE_SELF"), "LOCALIZE_SELF");
    // Keys outside the LOCALIZE family get no fallback.
    EXPECT_EQ(CustomUtil::langStr("Plain text"), "Plain text");
    // A language without a table falls back as well.
    CustomSetting::sharedInstance().setDefaultLanguage("ko");
    EXPECT_EQ(CustomUtil::langStr("LOCALIZE_A"), "English A");
    EXPECT_EQ(CustomUtil::langStr("LOCALIZE_HANT_ONLY"), "只有繁體");
}

TEST_F(FallbackTest, MalformedTableCountsAsEmpty) {
    write("ja", "{ not json");
    EXPECT_EQ(CustomUtil::langStr("LOCALIZE_A"), "English A");
}

// Every key the app's code names exists in all twelve shipped tables, translated: the LOCALIZE
// keys wherever they are named, and any other text the code looks up (the kiosk's "功能檢測").
std::set<std::string> keysUsedInCode(const fs::path& folder) {
    static const std::regex kKey(
        "\"(LOCALIZE_[A-Z0-9_]*[A-Z0-9])\"|langStr\\(\"((?:[^\"L]|L[^O])[^\"]*)\"\\)");
    std::set<std::string> keys;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        // Every match begins at one of the two openings: the pattern is tried there alone, as a
        // search from every character of every source took seconds.
        for (size_t at = 0;;) {
            const size_t next = std::min(text.find("\"LOCALIZE_", at), text.find("langStr(\"", at));
            if (next == std::string::npos) break;
            std::smatch match;
            if (std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(next), text.end(),
                                  match, kKey, std::regex_constants::match_continuous)) {
                keys.insert(match[1].matched ? match[1] : match[2]);
                at = next + static_cast<size_t>(match.length(0));
            } else {
                at = next + 1;
            }
        }
    }
    return keys;
}

TEST_F(LocalisationTest, EveryKeyUsedInTheCodeIsTranslatedInAllTwelveTables) {
    // Not __FILE__: a compiler cache may hand the compiler a relative path.
    const fs::path src = fs::path(KV_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    const auto keys = keysUsedInCode(src);
    ASSERT_FALSE(keys.empty());
    EXPECT_TRUE(keys.count("LOCALIZE_CHECKLIST_SPEAKER_TITLE"));
    EXPECT_TRUE(keys.count("功能檢測"));
    for (const char* lang : kLanguages) {
        ASSERT_TRUE(os::Sandbox::shared().resourcePath(std::string("strings/") + lang + ".json"))
            << lang;
        const std::string table = *os::file::read(
            *os::Sandbox::shared().resourcePath(std::string("strings/") + lang + ".json"));
        for (const auto& key : keys) {
            // A screen may name the family of its keys ("LOCALIZE_GYROTEST" for its "_TITLE",
            // "_HINT" ...): such a name stands for the keys under it.
            if (table.find("\"" + key + "_") != std::string::npos &&
                table.find("\"" + key + "\"") == std::string::npos)
                continue;
            const std::string text = CustomUtil::textOfKeyInTable(key, lang);
            // A key in plain words may read as itself in its own language.
            EXPECT_TRUE(text != key || table.find("\"" + key + "\":") != std::string::npos)
                << lang << " lacks " << key;
            EXPECT_FALSE(text.empty()) << lang << " " << key;
        }
    }
}

}  // namespace
