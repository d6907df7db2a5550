#pragma once
// Every test starts from a fresh sandbox folder, a virtual clock, an empty main run loop and
// captured system-log lines: the platform's shared objects (and the app's, in test programs that
// link the app) belong to the test's Environment and end with it. Derive fixtures from
// kvtest::EnvironmentTest (or hold a kvtest::Environment) before anything else.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace platform {
class Environment;
}

namespace kvtest {

// The application's shared objects for one launch, or null in a test program without the app.
// Defined once per test program by the object library it links (kv_test_app or kv_test_noapp).
std::shared_ptr<void> makeAppEnvironment();

class Environment {
  public:
    // `zone` is the device's time zone for the test.
    explicit Environment(const std::string& zone = "UTC", double start = 0);
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // Ends the app's shared objects and makes new ones, as when the app is launched again: the
    // sandbox's files, the device, the bundle's settings and virtual time carry over. Pending work
    // of the earlier launch is let finish first, then dropped.
    void relaunch();

    const std::filesystem::path& root() const { return root_; }  // removed at the end
    std::filesystem::path home() const;                          // the app's sandbox home
    std::filesystem::path deviceRoot() const;                    // the device's own root folder
    // Where a test may leave files for a person to look at (build/test-output/...).
    static std::filesystem::path outputDir();

  private:
    void start(double now);
    void end();

    std::filesystem::path root_;
    std::string zone_;
    std::unique_ptr<platform::Environment> platform_;
    std::shared_ptr<void> app_;
};

class EnvironmentTest : public ::testing::Test {
  protected:
    Environment env;
};

}  // namespace kvtest
