// System log lines also go to a file when one is set, and stop when it is cleared.
#include "os/SystemLog.h"

#include <gtest/gtest.h>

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

}  // namespace
