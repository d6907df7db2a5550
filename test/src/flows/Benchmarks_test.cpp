// The one-tap benchmarks with scripted timings: the figures they store, their pass rules, the
// trials that stop when the speed stops improving or a memory warning comes, too little storage, a
// worn-out storage, a time of zero, and a host busy with other work.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "BusyHostTimes.h"
#include "FileSizeLimit.h"
#include "FlowsTest.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/SubCheckOneTapViewController.h"
#include "framework/benchmarks/BenchmarkWork.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hw/MemoryPressure.h"
#include "hw/StorageMedium.h"
#include "hw/SystemInfo.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Sandbox.h"

namespace {

class BenchmarksTest : public FlowsTest {
  protected:
    // The work is real: under the sanitizers a trial may keep the loop idle for several seconds.
    void SetUp() override {
        FlowsTest::SetUp();
        os::RunLoop::main().setGuard({120, 900});
    }
    std::shared_ptr<SubCheckOneTapViewController> runnerWith(std::vector<double> durations) {
        CheckFlowHooks::shared().setStopwatch(
            std::make_shared<ScriptedStopwatch>(std::move(durations)));
        auto runner = std::make_shared<SubCheckOneTapViewController>();
        runner->loadViewIfNeeded();
        return runner;
    }
    static void finish(SubCheckOneTapViewController& runner) {
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return runner.isCompleted(); }, 600));
    }
};

TEST_F(BenchmarksTest, StorageSpeedsComeFromTheBytesWrittenAndRead) {
    struct Case {
        double writeSeconds, readSeconds;
        int write, read;
        CheckScore score;
    };
    // The write counts 150 MB (the score's scale; two files of 50 MB are written), the read 60 MB:
    // a write of 7.5 s reaches the pass line of 20.
    const Case cases[] = {{150.0 / 19.5, 0.6, 19, 100, 0}, {7.5, 1.5, 20, 40, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        auto runner = runnerWith({c.writeSeconds, c.readSeconds});
        const double before = os::Clock::shared().now();
        runner->startStage(CheckTypeHDD);
        finish(*runner);
        EXPECT_EQ(runner->storageWriteSpeed(), c.write);
        EXPECT_EQ(runner->storageReadSpeed(), c.read);
        EXPECT_EQ(runner->score(), c.score);
        if (c.score == 0)  // the row says what was measured
            EXPECT_EQ(runner->comment(),
                      os::format(CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_STORAGE_SLOW"), c.write,
                                 c.read));
        else
            EXPECT_FALSE(runner->comment());
        EXPECT_EQ(phoneInfo("DISK_WRITE_SCORE"), std::to_string(c.write));
        EXPECT_EQ(phoneInfo("DISK_READ_SCORE"), std::to_string(c.read));
        EXPECT_EQ(os::Clock::shared().now(), before)
            << "the measured time is the host's: the run's clock does not take it";
        for (const char* name : {"tmpFile", "tmpFile0", "tmpFile1"})
            EXPECT_FALSE(std::filesystem::exists(os::Sandbox::shared().documents() / name));
        // Each of the two writers says when it starts and ends, before the figure is logged.
        std::vector<std::string> said;
        for (const auto& line : CustomSetting::sharedInstance().customMessages())
            said.push_back(line.substr(line.find('\t') + 1));
        const auto figure =
            std::ranges::find(said, os::format("Write Speed: %d", c.write)) - said.begin();
        ASSERT_LT(figure, std::ssize(said));
        auto from = figure;  // this run's lines: those after the previous run's last
        while (from > 0 && !said[from - 1].starts_with("STORAGE WRITE/READ")) --from;
        const std::vector<std::string> writes(said.begin() + from, said.begin() + figure);
        for (const char* n : {"1", "2"}) {
            SCOPED_TRACE(n);
            const auto start = std::ranges::find(writes, std::string("start write ") + n);
            const auto end = std::ranges::find(writes, std::string("end write ") + n);
            ASSERT_NE(end, writes.end());
            EXPECT_LT(start, end);
            EXPECT_EQ(std::ranges::count(writes, *end), 1);
        }
    }
}

TEST_F(BenchmarksTest, AStorageThatKeepsNothingFailsInsteadOfLookingFast) {
    struct Case {
        const char* what;
        bool worn;
        int write, read;
        CheckScore score;
    };
    // The same quick timings on both: only the worn flash, whose files come back empty, fails.
    const Case cases[] = {{"healthy", false, 150, 600, 100}, {"worn out", true, -1, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.worn) hw::Device::current().setFault(hw::kPartStorage, hw::Fault{.dead = true});
        auto runner = runnerWith({1, 0.1});
        runner->startStage(CheckTypeHDD);
        finish(*runner);
        EXPECT_EQ(runner->storageWriteSpeed(), c.write);
        EXPECT_EQ(runner->storageReadSpeed(), c.read);
        EXPECT_EQ(runner->score(), c.score);
        if (c.worn)
            EXPECT_EQ(runner->comment(), CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_STORAGE_FILES"));
        else
            EXPECT_FALSE(runner->comment());
        // No figure is kept for what was not measured.
        EXPECT_EQ(phoneInfo("DISK_WRITE_SCORE"), std::to_string(c.write));
        EXPECT_EQ(phoneInfo("DISK_READ_SCORE"), std::to_string(c.read));
        for (const char* name : {"tmpFile", "tmpFile0", "tmpFile1"})
            EXPECT_FALSE(std::filesystem::exists(os::Sandbox::shared().documents() / name));
    }
}

// A host whose disk refuses the scratch files (full, here a file-size limit of the process, which
// makes every write past 8 MB fail) says nothing of the device's storage: the row is not tested
// and gives the system's reason, where a worn storage fails.
TEST_F(BenchmarksTest, AHostThatRefusesTheFilesLeavesTheStorageUnmeasured) {
    auto runner = runnerWith({1, 0.1});
    {
        const kvtest::FileSizeLimit limit(8 << 20);
        runner->startStage(CheckTypeHDD);
        finish(*runner);
    }
    EXPECT_EQ(runner->score(), CheckScoreNotTested);
    EXPECT_EQ(runner->comment(),
              os::format(CustomUtil::langStr("LOCALIZE_ONETAP_HDD_NOT_MEASURED"),
                         std::error_code(EFBIG, std::generic_category()).message()));
    EXPECT_EQ(phoneInfo("DISK_WRITE_SCORE"), "-1");
    for (const char* name : {"tmpFile", "tmpFile0", "tmpFile1"})
        EXPECT_FALSE(std::filesystem::exists(os::Sandbox::shared().documents() / name));
}

TEST_F(BenchmarksTest, StorageNeedsMoreThan999999999FreeBytes) {
    for (uint64_t free : {999'999'999ULL, 1'000'000'000ULL}) {
        SCOPED_TRACE(free);
        hw::Device::current().system().setStorage(64'000'000'000ULL, free, free);
        auto runner = runnerWith({1, 1});
        runner->startStage(CheckTypeHDD);
        finish(*runner);
        if (free == 999'999'999ULL) {
            EXPECT_EQ(runner->score(), 0);
            EXPECT_EQ(runner->comment(), CustomUtil::langStr("LOCALIZE_ONETAP_HDD_NO_SPACE"));
            EXPECT_EQ(runner->storageWriteSpeed(), -1);
        } else {
            EXPECT_EQ(runner->storageWriteSpeed(), 150);
        }
    }
}

TEST_F(BenchmarksTest, MemoryTrialsStopWhenTheSpeedStopsImproving) {
    // A small device copies 75 MB per thread: 400 and 399 MB/s at one thread.
    hw::Device::current().system().setPhysicalMemory(256ULL << 20);
    struct Case {
        std::vector<double> seconds;  // per trial
        int speed;
        CheckScore score;
        int trials;
    };
    const Case cases[] = {{{75.0 / 399.5, 1.0}, 399, 0, 2},
                          {{75.0 / 400.5, 150.0 / 500.5, 10.0}, 500, 100, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        auto runner = runnerWith(c.seconds);
        runner->startStage(CheckTypeMemory);
        finish(*runner);
        EXPECT_EQ(runner->memSpeed(), c.speed);
        EXPECT_EQ(runner->score(), c.score);
        if (c.score == 0) {
            EXPECT_EQ(
                runner->comment(),
                os::format(CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_MEMORY_SLOW"), c.speed, 399));
        }
        EXPECT_EQ(runner->threadCnt(), c.trials);
        EXPECT_EQ(phoneInfo("MEM_SCORE"), std::to_string(c.speed));
    }
}

TEST_F(BenchmarksTest, AMemoryWarningEndsTheTrialsAfterTheOneItCameIn) {
    hw::Device::current().system().setPhysicalMemory(256ULL << 20);
    struct Case {
        const char* what;
        bool shortOfMemory;
        int speed;
        int trials;
    };
    // 400, then 500 MB/s, then a slower third trial: a healthy device climbs to three; one short
    // of memory warns at the first trial's buffers, and that trial's speed is judged.
    const Case cases[] = {{"healthy", false, 500, 3}, {"short of memory", true, 400, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.shortOfMemory)
            hw::Device::current().setFault(hw::kPartMemory, hw::Fault{.dead = true});
        auto runner = runnerWith({75.0 / 400.5, 150.0 / 500.5, 10.0});
        runner->startStage(CheckTypeMemory);
        finish(*runner);
        EXPECT_EQ(runner->memSpeed(), c.speed);
        EXPECT_EQ(runner->threadCnt(), c.trials);
        EXPECT_EQ(runner->score(), 100);
        EXPECT_EQ(phoneInfo("MEM_SCORE"), std::to_string(c.speed));
    }
}

TEST_F(BenchmarksTest, CpuStoresTheFirstTrialWhenTheSecondIsNotFaster) {
    struct Case {
        std::vector<double> seconds;
        CheckScore score;
    };
    // 10000 / 20 = 500 fails; 10000 / 19.996 = 500.1 passes.
    const Case cases[] = {{{20, 25}, 0}, {{19.996, 30}, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        auto runner = runnerWith(c.seconds);
        runner->startStage(CheckTypeCPU);
        finish(*runner);
        EXPECT_EQ(runner->threadCnt(), 2);
        EXPECT_FLOAT_EQ(runner->cpuSingleScore(), static_cast<float>(10000 / c.seconds[0]));
        EXPECT_FLOAT_EQ(runner->cpuMultiScore(), runner->cpuSingleScore());
        EXPECT_EQ(runner->score(), c.score);
        if (c.score == 0) {
            EXPECT_EQ(runner->comment(),
                      os::format(CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_CPU_SLOW"), 500));
        }
        EXPECT_EQ(phoneInfo("CPU_SINGLE_SCORE"), phoneInfo("CPU_MULTI_SCORE"));
    }
}

// Takes the bundle away while a CPU trial is timed, and gives it back when the time is read.
class PictureHidingStopwatch : public ScriptedStopwatch {
  public:
    PictureHidingStopwatch(std::filesystem::path empty, std::vector<double> durations)
        : ScriptedStopwatch(std::move(durations)), empty_(std::move(empty)) {}
    double start() override {
        bundle_ = os::Sandbox::shared().resourceDir();
        os::Sandbox::shared().setResourceDir(empty_);
        return ScriptedStopwatch::start();
    }
    double secondsSince(double mark) override {
        os::Sandbox::shared().setResourceDir(bundle_);
        return ScriptedStopwatch::secondsSince(mark);
    }

  private:
    std::filesystem::path empty_, bundle_;
};

TEST_F(BenchmarksTest, EachCpuWorkerDecodesThePictureInsideTheTimedSpan) {
    EXPECT_TRUE(BenchmarkWork::compressImage("PerfTestImage.png", 1));
    EXPECT_FALSE(BenchmarkWork::compressImage("NoSuchPicture.png", 1));
    // Why a picture did not load: the system's reason for its file, or that it holds no picture.
    // A missing one first: its reason takes the steps a refused one takes, so the sanitizer's type
    // checks on them have been made once before no descriptor is left (they open a pipe at their
    // first, and without one took the system's reason for a bad object).
    std::string why;
    EXPECT_FALSE(BenchmarkWork::compressImage("NoSuchPicture.png", 1, &why));
    EXPECT_EQ(why, "No such file or directory");
    {
        rlimit before{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
        rlimit none = before;
        none.rlim_cur = 0;  // not one descriptor more
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
        const bool loaded = BenchmarkWork::compressImage("PerfTestImage.png", 1, &why);
        ::setrlimit(RLIMIT_NOFILE, &before);
        EXPECT_FALSE(loaded);
    }
    EXPECT_EQ(why, "Too many open files");
    const auto bundle = os::Sandbox::shared().resourceDir();
    const auto notAPicture = os::Sandbox::shared().home() / "text-bundle";
    ASSERT_TRUE(os::file::createDirectories(notAPicture / "images"));
    ASSERT_TRUE(os::file::writeAtomically(notAPicture / "images" / "PerfTestImage.png", "text"));
    os::Sandbox::shared().setResourceDir(notAPicture);
    EXPECT_FALSE(BenchmarkWork::compressImage("PerfTestImage.png", 1, &why));
    os::Sandbox::shared().setResourceDir(bundle);
    EXPECT_EQ(why, "it is not a picture the app can read");
    // Loaded before the timer started, the picture would still be there for the workers.
    const auto empty = os::Sandbox::shared().home() / "empty-bundle";
    ASSERT_TRUE(os::file::createDirectories(empty));
    CheckFlowHooks::shared().setStopwatch(
        std::make_shared<PictureHidingStopwatch>(empty, std::vector<double>{10, 20}));
    auto runner = std::make_shared<SubCheckOneTapViewController>();
    runner->loadViewIfNeeded();
    runner->startStage(CheckTypeCPU);
    finish(*runner);
    // Nothing encoded, nothing measured: the app's own picture is no fault of the device.
    EXPECT_EQ(runner->score(), CheckScoreNotTested);
    EXPECT_EQ(runner->comment(), os::format(CustomUtil::langStr("LOCALIZE_ONETAP_CPU_NOT_MEASURED"),
                                            "PerfTestImage.png: No such file or directory"));
    EXPECT_EQ(runner->threadCnt(), 1) << "no further trial";
    EXPECT_EQ(runner->cpuMultiScore(), 0);
}

// The host spends 40 s on other work for each share of the benchmarks' work: a healthy device
// still passes, on the figures of its workers' own time.
TEST_F(BenchmarksTest, AHostBusyWithOtherWorkFailsNoHealthyDevice) {
    hw::Device::current().system().setPhysicalMemory(256ULL << 20);
    struct Case {
        CheckType stage;
        std::vector<std::pair<const char*, const char*>> figures;
    };
    // Compute: 1/64 s on a core per worker; storage: that and 1/32 s blocked on the storage.
    // Memory climbs to five workers of 75 MB; the second CPU trial is no faster than the first.
    const Case cases[] = {
        {CheckTypeMemory, {{"MEM_SCORE", "24000"}}},
        {CheckTypeCPU, {{"CPU_SINGLE_SCORE", "640000"}, {"CPU_MULTI_SCORE", "640000"}}},
        {CheckTypeHDD, {{"DISK_WRITE_SCORE", "3200"}, {"DISK_READ_SCORE", "1280"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        CheckFlowHooks::shared().setStopwatch(Stopwatch::workersOwnTime(&kvtest::busyHostTimes));
        auto runner = std::make_shared<SubCheckOneTapViewController>();
        runner->loadViewIfNeeded();
        runner->startStage(c.stage);
        finish(*runner);
        EXPECT_EQ(runner->score(), 100) << runner->comment().value_or("");
        for (const auto& [key, figure] : c.figures) EXPECT_EQ(phoneInfo(key), figure) << key;
    }
}

// The runners' own stopwatch counts only its workers' time: the host's time between a part's start
// and its reading is none of the work's.
TEST_F(BenchmarksTest, TheRunnersStopwatchCountsOnlyItsWorkersOwnTime) {
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "after a test's stopwatch is taken back" : "as the runners find it");
        if (given) CheckFlowHooks::shared().setStopwatch(nullptr);
        auto stopwatch = CheckFlowHooks::shared().stopwatch();
        const double mark = stopwatch->start();
        EXPECT_EQ(stopwatch->secondsSince(mark), 0) << "a part no worker took part in";
        const double timed = stopwatch->start();
        bool worked = false;
        stopwatch->timeWorker(timed, Stopwatch::Work::Compute, [&] { worked = true; });
        EXPECT_TRUE(worked);
        EXPECT_GE(stopwatch->secondsSince(timed), 0);
    }
}

TEST_F(BenchmarksTest, ATimeOfZeroStillGivesAFigure) {
    auto runner = runnerWith({0, 0});
    runner->startStage(CheckTypeCPU);
    finish(*runner);
    EXPECT_GT(runner->cpuMultiScore(), 500);
    EXPECT_EQ(runner->score(), 100);
}

}  // namespace
