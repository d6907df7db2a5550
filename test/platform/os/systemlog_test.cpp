// System log lines also go to a file when one is set, and stop when it is cleared.
#include "os/SystemLog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "os/Sandbox.h"

namespace {

class SystemLogTest : public kvtest::EnvironmentTest {};

TEST_F(SystemLogTest, LinesAreAppendedToTheFileUntilItIsCleared) {
    auto& log = os::SystemLog::shared();
    log.stopCapture();
    log.setEcho(false);
    const auto path = env.home() / "app.log";
    os::file::writeAtomically(path, "earlier run\n");
    ASSERT_TRUE(log.setFile(path));
    log.write("first");
    log.write("second");
    ASSERT_TRUE(log.setFile({}));
    log.write("not in the file");
    log.setEcho(true);
    EXPECT_EQ(os::file::read(path), "earlier run\nfirst\nsecond\n");
    EXPECT_FALSE(log.setFile(env.home() / "missing-folder" / "app.log"));
}

// The log file is never opened through a link planted at its name: the file it points at stays
// as it was.
TEST_F(SystemLogTest, ALinkAtTheLogsNameIsNotFollowed) {
    auto& log = os::SystemLog::shared();
    const auto outside = env.root() / "outside.txt";
    os::file::writeAtomically(outside, "kept\n");
    const auto path = env.home() / "app.log";
    std::filesystem::create_symlink(outside, path);
    EXPECT_FALSE(log.setFile(path));
    log.stopCapture();
    log.setEcho(false);
    log.write("a line");
    log.setEcho(true);
    EXPECT_EQ(os::file::read(outside), "kept\n");
}

}  // namespace
