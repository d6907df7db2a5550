/*
 * Checks what the bundle answers for its information dictionary, its resource paths and its JSON
 * configurations, from files on disk and from values set in memory. A case that needs its own
 * files writes them under the environment's root and then points the shared sandbox at that
 * folder; the one main bundle is queried from there. Overrides are laid over the files, and a
 * reset brings the shipped values back. Because the sandbox, log and bundle are shared objects,
 * order matters: files come before the folder switch, and log capture before the call whose
 * message is counted.
 */
#include "os/Bundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TestEnvironment.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

namespace {

using os::Bundle;
using os::Value;

class BundleTest : public kvtest::EnvironmentTest {
  protected:
    // A bundle of its own whose config/ folder holds `files` (name -> content).
    void useBundle(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& files) {
        const auto dir = env.root() / "bundle" / name;
        std::filesystem::create_directories(dir / "config");
        for (const auto& [file, content] : files) {
            // A failed ASSERT leaves only this helper, not the calling test, and needs a void
            // return type. The resource folder then stays as it was.
            ASSERT_TRUE(os::file::writeAtomically(dir / "config" / file, content));
        }
        os::Sandbox::shared().setResourceDir(dir);
    }
    // Counts lines, not occurrences: the comparison adds 0 or 1, so a line holding the text twice
    // counts once.
    static size_t logLinesContaining(const std::string& text) {
        size_t n = 0;
        for (const auto& line : os::SystemLog::shared().captured()) {
            n += line.find(text) != std::string::npos;
        }
        return n;
    }

    Bundle& bundle = Bundle::main();
};

TEST_F(BundleTest, ReadsTheShippedInformationDictionary) {
    EXPECT_EQ(bundle.identifier(), "com.kestrelvale.app");
    EXPECT_EQ(bundle.name(), "Kestrelvale");
    EXPECT_EQ(bundle.shortVersion(), "4.0.0");
    EXPECT_EQ(bundle.buildVersion(), "400");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion"), Value("400"));
    // A key that is absent gives a null value rather than an error.
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("makerBundleVersion").is_null());
}

TEST_F(BundleTest, TestsOverrideTheDictionaryUntilReset) {
    // The given dictionary replaces the shipped one whole instead of merging with it, so the
    // identifier is gone and the size is 2. The number 5 is present but reads as missing through
    // the text accessor.
    bundle.setInfoDictionary(Value{{"CFBundleShortVersionString", "9.9"}, {"CFBundleName", 5}});
    EXPECT_EQ(bundle.shortVersion(), "9.9");
    EXPECT_EQ(bundle.name(), std::nullopt);  // not text
    EXPECT_EQ(bundle.identifier(), std::nullopt);
    EXPECT_EQ(bundle.infoDictionary().size(), 2u);
    bundle.reset();
    EXPECT_EQ(bundle.shortVersion(), "4.0.0");
}

TEST_F(BundleTest, MissingOrMalformedInfoGivesAnEmptyDictionary) {
    struct Case {
        const char* name;
        const char* content;  // null: no Info.json at all
    };
    // The last content is valid JSON but an array, so parsing alone is not enough: the top level
    // has to be an object.
    const Case cases[] = {
        {"missing", nullptr}, {"malformed", "{\"CFBundleName\": "}, {"not a dictionary", "[1, 2]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = env.root() / "bundle" / c.name;
        std::filesystem::create_directories(dir / "config");
        if (c.content) {
            ASSERT_TRUE(os::file::writeAtomically(dir / "config" / "Info.json", c.content));
        }
        os::Sandbox::shared().setResourceDir(dir);
        // The result must be an empty object, not null, in all three cases.
        EXPECT_EQ(bundle.infoDictionary(), Value::object());
        EXPECT_EQ(bundle.shortVersion(), std::nullopt);
    }
}

TEST_F(BundleTest, ResourcePathsStayInsideTheBundle) {
    const auto dir = env.root() / "bundle";
    std::filesystem::create_directories(dir / "config");
    ASSERT_TRUE(os::file::writeAtomically(dir / "common_cross.png", "png"));
    ASSERT_TRUE(os::file::writeAtomically(dir / "README", "text"));
    // This file exists one level above the bundle, so "../secret" with "txt" names a real file.
    // The lookup below must fail because the path leaves the folder, not because nothing is there.
    ASSERT_TRUE(os::file::writeAtomically(env.root() / "secret.txt", "x"));
    os::Sandbox::shared().setResourceDir(dir);

    EXPECT_EQ(bundle.resourcePath("common_cross", "png"), dir / "common_cross.png");
    // An empty extension adds no dot, while an empty name is refused even with an extension.
    EXPECT_EQ(bundle.resourcePath("README", ""), dir / "README");
    EXPECT_EQ(bundle.resourcePath("missing", "png"), std::nullopt);
    EXPECT_EQ(bundle.resourcePath("../secret", "txt"), std::nullopt);
    EXPECT_EQ(bundle.resourcePath("", "png"), std::nullopt);
}

TEST_F(BundleTest, ConfigurationIsTheFileWithItsOverrideMergedIn) {
    useBundle("merge", {{"deployment.json",
                         R"({"apiServerURL": "https://api.example/", "pushAppID": "p",
                             "keys": {"a": 1, "b": 2}})"},
                        {"servers.json", R"({"generalHosts": {"logger": "https://log.example/",
                                                              "headquarters": "https://hq.example/"},
                                             "localServerIPs": ["10.0.0.1"]})"}});
    const Value shipped = bundle.configuration("deployment");
    EXPECT_EQ(shipped["apiServerURL"], "https://api.example/");
    EXPECT_EQ(shipped["keys"], (Value{{"a", 1}, {"b", 2}}));

    // The top-level keys name configurations. For "keys", {a: 1, b: 2} patched with {b: null, c:
    // 3} becomes {a: 1, c: 3}.
    ASSERT_TRUE(bundle.setConfigurationOverrides(Value::parse(R"({
        "deployment": {"apiServerURL": "http://127.0.0.1:8080/", "keys": {"b": null, "c": 3}},
        "servers": {"generalHosts": {"logger": "http://127.0.0.1:8080/"}},
        "extra": {"only": "override"}})")));
    // Members are replaced, objects merged and null removes (RFC 7386); the rest stays.
    EXPECT_EQ(bundle.configuration("deployment"), Value::parse(R"({
        "apiServerURL": "http://127.0.0.1:8080/", "pushAppID": "p", "keys": {"a": 1, "c": 3}})"));
    EXPECT_EQ(bundle.configuration("servers"), Value::parse(R"({
        "generalHosts": {"logger": "http://127.0.0.1:8080/", "headquarters": "https://hq.example/"},
        "localServerIPs": ["10.0.0.1"]})"));
    // No file: the override alone, and the missing file is still logged.
    EXPECT_EQ(bundle.configuration("extra"), (Value{{"only", "override"}}));
    EXPECT_EQ(logLinesContaining("configuration extra is missing or malformed"), 1u);

    // The reset drops the overrides but leaves the sandbox's folder alone, so the file written for
    // this test is read again.
    bundle.reset();
    EXPECT_EQ(bundle.configuration("deployment"), shipped);
}

TEST_F(BundleTest, MissingOrMalformedConfigurationIsAnEmptyObjectAndLogged) {
    struct Case {
        const char* name;
        const char* content;  // null: no file
    };
    const Case cases[] = {{"missing", nullptr},
                          {"malformed", "{\"apiServerURL\": "},
                          {"not an object", "[\"https://api.example/\"]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> files;
        if (c.content) files.emplace_back("console.json", c.content);
        useBundle(c.name, files);
        // Capture begins anew for each case. Without that, the same message from an earlier case
        // could be counted too, and the count would not stay at one.
        os::SystemLog::shared().startCapture();
        EXPECT_EQ(bundle.configuration("console"), Value::object());
        EXPECT_EQ(logLinesContaining("Bundle: configuration console is missing or malformed."), 1u);
    }
}

TEST_F(BundleTest, OverridesThatAreNotObjectsAreRefused) {
    useBundle("refused", {{"deployment.json", R"({"apiServerURL": "https://api.example/"})"}});
    const Value kept{{"deployment", {{"apiServerURL", "http://127.0.0.1:8080/"}}}};
    ASSERT_TRUE(bundle.setConfigurationOverrides(kept));
    // The third value wraps a valid override in an array, which is still refused. The last shows
    // that null is not allowed for a whole configuration, although deeper down it removes a
    // member.
    const Value refused[] = {Value(5),
                             Value("deployment"),
                             Value::array({kept}),
                             Value(),
                             Value{{"deployment", "http://127.0.0.1:8080/"}},
                             Value{{"deployment", nullptr}}};
    for (const auto& overrides : refused) {
        SCOPED_TRACE(overrides.dump());
        os::SystemLog::shared().startCapture();
        EXPECT_FALSE(bundle.setConfigurationOverrides(overrides));
        EXPECT_EQ(logLinesContaining("configuration overrides refused"), 1u);
        // A refusal changes nothing: the overrides accepted earlier stay in force.
        EXPECT_EQ(bundle.configuration("deployment")["apiServerURL"], "http://127.0.0.1:8080/");
    }
}

TEST_F(BundleTest, InfoOverrideChangesTheDictionaryUnlessATestReplacedIt) {
    EXPECT_EQ(bundle.shortVersion(), "4.0.0");  // read (and kept) before the override
    ASSERT_TRUE(bundle.setConfigurationOverrides(
        Value{{"Info", {{"CFBundleShortVersionString", "4.2"}, {"makerBundleVersion", "7"}}}}));
    // The override reaches a dictionary that was already read, and it merges: the short version
    // changes while the build version keeps its shipped value.
    EXPECT_EQ(bundle.shortVersion(), "4.2");
    EXPECT_EQ(bundle.buildVersion(), "400");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("makerBundleVersion"), Value("7"));
    EXPECT_EQ(bundle.infoDictionary(), bundle.configuration("Info"));

    bundle.setInfoDictionary(Value{{"CFBundleShortVersionString", "9.9"}});
    EXPECT_EQ(bundle.shortVersion(), "9.9");
    // The call succeeds, yet the dictionary set by the test still wins, whether the override came
    // before or after it.
    ASSERT_TRUE(
        bundle.setConfigurationOverrides(Value{{"Info", {{"CFBundleShortVersionString", "5.0"}}}}));
    EXPECT_EQ(bundle.shortVersion(), "9.9");

    // One reset clears both the replaced dictionary and the overrides, so neither 9.9 nor 5.0 is
    // left.
    bundle.reset();
    EXPECT_EQ(bundle.shortVersion(), "4.0.0");
}

}  // namespace
