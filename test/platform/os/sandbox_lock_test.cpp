// One holder per sandbox folder at a time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <utility>

#include "TestEnvironment.h"
#include "os/Sandbox.h"
#include "os/SandboxLock.h"

namespace fs = std::filesystem;

namespace {

using os::SandboxLock;

class SandboxLockTest : public kvtest::EnvironmentTest {};

TEST_F(SandboxLockTest, SecondLockOnAFolderIsRefusedUntilTheFirstEnds) {
    const fs::path home = env.root() / "data";
    auto first = std::make_unique<SandboxLock>(home);
    ASSERT_EQ(first->state(), SandboxLock::State::Held);
    EXPECT_EQ(first->path(), home / SandboxLock::kFileName);
    struct stat st {};
    ASSERT_EQ(::stat(first->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(::stat(home.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_EQ(SandboxLock(home).state(), SandboxLock::State::InUse);
    EXPECT_TRUE(SandboxLock(env.root() / "other").held());  // another folder is free

    // A moved lock still holds the folder; the one it was moved from holds nothing.
    SandboxLock moved = std::move(*first);
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(first->held());
    first.reset();
    EXPECT_EQ(SandboxLock(home).state(), SandboxLock::State::InUse);

    // Ended, the folder is free again, though the lock file stays.
    { SandboxLock ending = std::move(moved); }
    EXPECT_TRUE(fs::exists(home / SandboxLock::kFileName));
    SandboxLock again(home);
    EXPECT_TRUE(again.held());
    EXPECT_EQ(SandboxLock(home).state(), SandboxLock::State::InUse);
}

TEST_F(SandboxLockTest, FolderThatCannotBeMadeFails) {
    const fs::path file = env.root() / "plain-file";
    ASSERT_TRUE(os::file::writeAtomically(file, "x"));
    SandboxLock lock(file / "data");
    EXPECT_EQ(lock.state(), SandboxLock::State::Failed);
    EXPECT_FALSE(lock.held());
    EXPECT_NE(lock.error().find("data"), std::string::npos) << lock.error();
}

}  // namespace
