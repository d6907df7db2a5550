// Deployment settings: the bundle's config/deployment.json with the command line's overrides.
#include "core/Deployment.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "os/Bundle.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

namespace {

using DeploymentTest = kvtest::EnvironmentTest;

// Settings are read in three states of the same bundle: as shipped, with an override, and after
// the reset. The shipped copy is taken first, so the later checks compare against real content
// instead of repeating the file's values here.
TEST_F(DeploymentTest, SettingsFollowTheConfigurationOverrides) {
    const os::Value shipped = Deployment::settings();
    ASSERT_TRUE(shipped.contains("apiServerURL"));
    ASSERT_TRUE(shipped.contains("tarnexURL"));

    // The override names one key only. An unchanged tarnexURL and an equal size show that
    // overrides are merged key by key into the section rather than replacing it.
    ASSERT_TRUE(os::Bundle::main().setConfigurationOverrides(
        os::Value{{"deployment", {{"apiServerURL", "http://127.0.0.1:8080/"}}}}));
    EXPECT_EQ(Deployment::string("apiServerURL"), "http://127.0.0.1:8080/");
    EXPECT_EQ(Deployment::string("tarnexURL"), shipped["tarnexURL"]);
    EXPECT_EQ(Deployment::settings().size(), shipped.size());

    os::Bundle::main().reset();
    EXPECT_EQ(Deployment::settings(), shipped);
}

TEST_F(DeploymentTest, MissingSettingsAreEmptyAndLogged) {
    os::Sandbox::shared().setResourceDir(env.root() / "empty-bundle");
    EXPECT_EQ(Deployment::settings(), os::Value::object());
    EXPECT_EQ(Deployment::string("apiServerURL"), "");
    // The message must be the newest line, so nothing that logs may come between the lookups and
    // this capture. The assertion on emptiness keeps back() off an empty list.
    const auto lines = os::SystemLog::shared().captured();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Bundle: configuration deployment is missing or malformed.");

    // An override still reaches the app when the bundle lacks the file.
    ASSERT_TRUE(os::Bundle::main().setConfigurationOverrides(
        os::Value{{"deployment", {{"apiServerURL", "http://127.0.0.1:8080/"}}}}));
    EXPECT_EQ(Deployment::string("apiServerURL"), "http://127.0.0.1:8080/");
}

}  // namespace
