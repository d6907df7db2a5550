#include "os/Bundle.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "os/Sandbox.h"

namespace {

using os::Bundle;
using os::Value;

class BundleTest : public kvtest::EnvironmentTest {
  protected:
    ~BundleTest() override { Bundle::main().reset(); }
    Bundle& bundle = Bundle::main();
};

TEST_F(BundleTest, ReadsTheShippedInformationDictionary) {
    bundle.reset();
    EXPECT_EQ(bundle.identifier(), "com.kestrelvale.app");
    EXPECT_EQ(bundle.name(), "Kestrelvale");
    EXPECT_EQ(bundle.shortVersion(), "4.0.0");
    EXPECT_EQ(bundle.buildVersion(), "400");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion"), Value("400"));
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("makerBundleVersion").is_null());
}

TEST_F(BundleTest, TestsOverrideTheDictionaryUntilReset) {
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
        EXPECT_EQ(bundle.infoDictionary(), Value::object());
        EXPECT_EQ(bundle.shortVersion(), std::nullopt);
    }
}

TEST_F(BundleTest, ResourcePathsStayInsideTheBundle) {
    const auto dir = env.root() / "bundle";
    std::filesystem::create_directories(dir / "config");
    ASSERT_TRUE(os::file::writeAtomically(dir / "common_cross.png", "png"));
    ASSERT_TRUE(os::file::writeAtomically(dir / "README", "text"));
    ASSERT_TRUE(os::file::writeAtomically(env.root() / "secret.txt", "x"));
    os::Sandbox::shared().setResourceDir(dir);

    EXPECT_EQ(bundle.resourcePath("common_cross", "png"), dir / "common_cross.png");
    EXPECT_EQ(bundle.resourcePath("README", ""), dir / "README");
    EXPECT_EQ(bundle.resourcePath("missing", "png"), std::nullopt);
    EXPECT_EQ(bundle.resourcePath("../secret", "txt"), std::nullopt);
    EXPECT_EQ(bundle.resourcePath("", "png"), std::nullopt);
}

}  // namespace
