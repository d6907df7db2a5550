// The benchmarks' memory and files: buffers that are aligned, zeroed and moved rather than copied;
// the scratch text; files written through and read back whole, from and into aligned memory or
// not, and only into a file of their own.
#include "framework/benchmarks/BenchmarkWork.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "TestEnvironment.h"
#include "framework/benchmarks/BenchmarkBuffer.h"
#include "framework/benchmarks/StorageBenchmark.h"
#include "os/Sandbox.h"

namespace {

TEST(BenchmarkBufferTest, IsAlignedZeroedAndMovedNotCopied) {
    constexpr size_t kSize = 3 * 4096 + 5;
    BenchmarkBuffer buffer(kSize);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer.size(), kSize);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.bytes().data()) % BenchmarkBuffer::kAlignment, 0u);
    EXPECT_TRUE(
        std::all_of(buffer.bytes().begin(), buffer.bytes().end(), [](char c) { return c == 0; }));
    buffer.bytes().back() = 'x';
    BenchmarkBuffer moved = std::move(buffer);
    EXPECT_FALSE(buffer);  // a moved-from buffer is empty
    EXPECT_EQ(buffer.size(), 0u);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved.bytes().back(), 'x');
    EXPECT_EQ(moved.as<double>().size(), kSize / sizeof(double));
    EXPECT_FALSE(BenchmarkBuffer(0));
}

class BenchmarkWorkTest : public kvtest::EnvironmentTest {};

TEST_F(BenchmarkWorkTest, FilesGoThroughAndComeBackWhole) {
    constexpr size_t kMB = BenchmarkWork::kMB;
    const std::string text = BenchmarkWork::scratchData(1);
    ASSERT_EQ(text.size(), kMB);
    EXPECT_EQ(text.substr(1020, 24), "cdef0123456789abcdef0123");
    BenchmarkBuffer source(2 * kMB);
    BenchmarkWork::fillScratch(source.bytes());
    EXPECT_EQ(std::string_view(source.bytes().data(), kMB), text);

    BenchmarkBuffer readBack(2 * kMB);
    const std::span<const char> all = source.bytes();
    struct Case {
        const char* name;
        std::span<const char> data;
    };
    const Case cases[] = {
        {"whole blocks from aligned memory", all.first(kMB)},
        {"a tail shorter than a block", all.first(kMB + 100)},
        {"data off the block line", all.subspan(1, 5000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = env.home() / "scratch";
        ASSERT_TRUE(BenchmarkWork::writeThrough(path, c.data));
        const std::string_view expected(c.data.data(), c.data.size());
        EXPECT_EQ(os::file::read(path).value_or(""), expected);
        // Into the caller's memory, and into its own when the caller's is too small.
        EXPECT_EQ(BenchmarkWork::readWhole(path, readBack.bytes()), c.data.size());
        EXPECT_EQ(std::string_view(readBack.bytes().data(), c.data.size()), expected);
        EXPECT_EQ(BenchmarkWork::readWhole(path, readBack.bytes().first(c.data.size())),
                  c.data.size());
        EXPECT_EQ(BenchmarkWork::readWhole(path), c.data.size());
    }
    EXPECT_EQ(BenchmarkWork::readWhole(env.home() / "missing"), 0u);
}

// A scratch name taken by a link (to another's file, or on the way to it) or a pipe between the
// removal and the write: the write is refused with the system's reason for the storage test to
// give, nothing reaches the file at the link's end, and nothing waits for a pipe's reader.
TEST_F(BenchmarkWorkTest, AScratchNameTakenByALinkOrAPipeIsRefused) {
    const std::filesystem::path outside = env.root() / "elsewhere";
    std::filesystem::create_directory(outside);
    const std::filesystem::path theirs = outside / "theirs";
    ASSERT_TRUE(os::file::writeAtomically(theirs, "18 bytes of theirs"));
    const std::filesystem::path documents = os::Sandbox::shared().documents();
    struct Case {
        const char* name;
        std::function<std::filesystem::path()> plant;  // the scratch path, once planted
        int error;
    };
    const Case cases[] = {
        {"a link at the name",
         [&] {
             std::filesystem::create_symlink(theirs, documents / "tmpFile0");
             return documents / "tmpFile0";
         },
         ELOOP},
        {"a link to a folder on the way",
         [&] {
             std::filesystem::create_directory_symlink(outside, documents / "swapped");
             return documents / "swapped" / "theirs";
         },
         ELOOP},
        {"a pipe at the name",
         [&] {
             EXPECT_EQ(::mkfifo((documents / "tmpFile1").c_str(), 0600), 0);
             return documents / "tmpFile1";
         },
         EINVAL},
    };
    const std::string data = BenchmarkWork::scratchData(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = c.plant();
        int refused = 0;
        EXPECT_FALSE(StorageBenchmark::writeScratch(path, data, &refused));
        EXPECT_EQ(refused, c.error);
        BenchmarkWork::evictFromCache(path);
        EXPECT_EQ(BenchmarkWork::readWhole(path), 0u);
        EXPECT_EQ(os::file::read(theirs), "18 bytes of theirs");
    }
}

}  // namespace
