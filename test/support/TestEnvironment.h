#pragma once
// Every test starts from a fresh sandbox folder, a virtual clock, an empty main run loop and
// captured system-log lines. Derive fixtures from kvtest::EnvironmentTest (or hold a
// kvtest::Environment). A run of the main loop that hangs (see os::RunLoop's guard) is a test
// failure that names what was pending.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kvtest {

class Environment {
  public:
    // `zone` is the device's time zone for the test.
    explicit Environment(const std::string& zone = "UTC", double start = 0);
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    const std::filesystem::path& root() const { return root_; }  // removed at the end
    std::filesystem::path home() const;                          // the app's sandbox home
    std::filesystem::path deviceRoot() const;                    // the device's own root folder
    // Where a test may leave files for a person to look at (build/test-output/...).
    static std::filesystem::path outputDir();

  private:
    std::filesystem::path root_;
    std::function<void(const std::string&)> previousHangHandler_;
};

class EnvironmentTest : public ::testing::Test {
  protected:
    Environment env;
};

}  // namespace kvtest
