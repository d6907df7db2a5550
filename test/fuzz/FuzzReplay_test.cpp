// Every fuzz target's inputs, replayed by the ordinary test run: the seed corpus under
// fuzz/corpus/<target>/ and every input a fuzzer found a fault with, under fuzz/crashes/<target>/.
// A target aborts on a fault, so a regression fails (or crashes) the target's test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFuzzDir = fs::path(KV_SOURCE_DIR) / "fuzz";

std::vector<fs::path> inputsIn(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().filename() != "README.md")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzReplayTest : public ::testing::TestWithParam<kvfuzz::Target> {
  protected:
    kvtest::Environment env;
};

TEST_P(FuzzReplayTest, CorpusAndCrashInputs) {
    const kvfuzz::Target& target = GetParam();
    const auto seeds = inputsIn(kFuzzDir / "corpus" / target.name);
    EXPECT_FALSE(seeds.empty()) << "no seed inputs for " << target.name;
    auto inputs = seeds;
    const auto crashes = inputsIn(kFuzzDir / "crashes" / target.name);
    inputs.insert(inputs.end(), crashes.begin(), crashes.end());
    for (const auto& path : inputs) {
        SCOPED_TRACE(path.string());
        const std::string bytes = bytesOf(path);
        EXPECT_EQ(target.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

std::string testName(const ::testing::TestParamInfo<kvfuzz::Target>& info) {
    std::string name;
    bool upper = true;
    for (const char* c = info.param.name; *c; ++c) {
        if (*c == '_') {
            upper = true;
        } else {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest, ::testing::ValuesIn(kvfuzz::kTargets), testName);

// A folder under corpus/ or crashes/ that names no target would never be replayed.
TEST(FuzzFoldersTest, EveryFolderBelongsToATarget) {
    std::set<std::string> names;
    for (const auto& target : kvfuzz::kTargets) names.insert(target.name);
    for (const char* kind : {"corpus", "crashes"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(kFuzzDir / kind, ec)) {
            if (!entry.is_directory()) continue;
            EXPECT_TRUE(names.count(entry.path().filename().string()))
                << kind << "/" << entry.path().filename().string() << " names no fuzz target";
        }
    }
}

}  // namespace
