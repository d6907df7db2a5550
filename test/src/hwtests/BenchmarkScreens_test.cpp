// The memory, CPU and storage screens with scripted timings over real work: the climb of worker
// counts, memory warnings at every point of a run, the verdict edges, closing mid-run, the
// free-space guard, file errors and a host busy with other work.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BusyHostTimes.h"
#include "SystemScreensTest.h"
#include "hw/Device.h"
#include "hw/MemoryPressure.h"
#include "hw/StorageMedium.h"
#include "hw/SystemInfo.h"
#include "hwtests/benchmarks/CPUTestViewController.h"
#include "hwtests/benchmarks/MemoryTestViewController.h"
#include "hwtests/benchmarks/StorageTestViewController.h"
#include "net/FakeTransport.h"
#include "os/NotificationCenter.h"
#include "os/Sandbox.h"

namespace {

// Each case fixes the times first, with scriptDurations() or a stopwatch hook, then opens a screen
// and drives it to its last stage. The files, buffers and workers are real, but the figures come
// from the given times, so they can be compared exactly. finish() then gives the verdict, and
// phoneInfo() and postedRecords() show what was stored and sent.
class BenchmarkScreensTest : public SystemScreensTest {
  protected:
    void SetUp() override {
        // The base set-up goes first, so that nothing it sets can replace the memory size,
        // transport and server address chosen here.
        SystemScreensTest::SetUp();
        // 15 MiB buffers: the copies stay quick under the sanitizers.
        device().system().setPhysicalMemory(512ULL << 20);
        net::Transport::setShared(transport);
        // The same root, slash included, is spelt out in postedRecords(). Change both together, or
        // the posts are no longer found and the counts there drop to zero.
        CustomSetting::sharedInstance().setApiServerURL("https://api.test.example/");
    }
    // The benchmark records posted to the maker's server since the last call: one body each.
    std::vector<std::string> postedRecords() {
        std::vector<std::string> bodies;
        for (const auto& request :
             transport->requestsTo("https://api.test.example/api/kvp_device_performance/update"))
            bodies.push_back(request.body);
        // Reading empties the transport, so a test that loops over cases can expect exactly one
        // record per case. Without this the second case would also see the first one's record. It
        // drops requests to other addresses too, so a test that wants those must read them first.
        transport->clearRequests();
        return bodies;
    }
    // A plain substring search: the texts may stand in any order, the first one not found ends it,
    // and an empty list holds.
    static bool holds(const std::string& body, const std::vector<std::string>& texts) {
        for (const auto& text : texts)
            if (body.find(text) == std::string::npos) return false;
        return true;
    }
    std::shared_ptr<net::FakeTransport> transport = std::make_shared<net::FakeTransport>();
};

TEST_F(BenchmarkScreensTest, MemoryClimbsWhileTheSpeedImprovesAndTriesAFlatRunOnce) {
    struct Case {
        const char* what;
        std::vector<double> seconds;  // one per run; 75 MB per worker
        int32_t speed;
        int32_t lastCount;
        CheckScore score;
    };
    // A run's speed is its worker count times 75 MB over its seconds. Two workers in 0.75 s give
    // 150 / 0.75 = 200, better than the 100 of one worker, so the climb goes on. Two workers in
    // 1.5 s give 150 / 1.5 = 100, which is no gain, and so that run is tried once more. In the
    // last case 150 / 1.6 = 93.75 stays below 99 both times, and the best speed so far is kept.
    const Case cases[] = {
        // 100, 200, 300, 400, 500: the climb ends after five workers.
        {"climbs to five", {0.75, 0.75, 0.75, 0.75, 0.75}, 500, 5, CheckScorePassed},
        // 100, then 2 workers at 100 twice: a flat run is repeated once, then the end.
        {"exactly 100 passes", {0.75, 1.5, 1.5}, 100, 2, CheckScorePassed},
        // 99.0099...: truncated to 99, and 2 workers never beat it.
        {"99 fails", {0.7575, 1.6, 1.6}, 99, 2, CheckScoreFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One host serves all the cases, so the score left by the case before is dropped before
        // the next screen reports its own.
        host->scores.clear();
        scriptDurations(c.seconds, 100);
        auto screen = open<MemoryTestViewController>(CheckTypeMemory);
        ASSERT_TRUE(screen);
        runToDone(*screen);
        EXPECT_EQ(screen->memSpeed(), c.speed);
        EXPECT_EQ(screen->threadCnt(), c.lastCount);
        EXPECT_EQ(screen->heldBufferPairs(), 0u) << "every pair is freed after its run";
        EXPECT_TRUE(ui::Tester(window).isShowing(
            os::format("%@ : %d MB/sec", CustomUtil::langStr("LOCALIZE_MEMTEST_ITEM02"), c.speed)));
        EXPECT_EQ(finish(*screen), c.score);
        EXPECT_EQ(phoneInfo("MEM_SCORE"), std::to_string(c.speed));
        const auto posted = postedRecords();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_TRUE(holds(posted[0], {"perfs", "Memory", std::to_string(c.speed)})) << posted[0];
    }
}

TEST_F(BenchmarkScreensTest, AMemoryWarningStopsTheClimbAndTheStageStillEnds) {
    struct Case {
        const char* what;
        int warnAfterRuns;  // -1: before the first run is prepared
        int32_t speed;
        CheckScore score;
    };
    // The speed expected is that of the last run let through: 0 when the warning comes before any
    // run, 75 / 0.75 = 100 when it comes in the first, 150 / 0.75 = 200 when it comes in the
    // second. The script holds five improving times, so only the warning can end the climb this
    // early.
    const Case cases[] = {
        {"before any pair is prepared", -1, 0, CheckScoreFailed},
        {"during the first run", 0, 100, CheckScorePassed},
        {"during the second run", 1, 200, CheckScorePassed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host->scores.clear();
        auto stopwatch = scriptDurations({0.75, 0.75, 0.75, 0.75, 0.75}, 100);
        auto screen = open<MemoryTestViewController>(CheckTypeMemory);
        ASSERT_TRUE(screen);
        // The screen is open but its button is not yet tapped. It has to listen from its opening
        // and remember the warning, since the stage that starts later must run no worker and still
        // come to its end.
        if (c.warnAfterRuns < 0)
            os::NotificationCenter::defaultCenter().post(hw::kMemoryWarningNotification);
        ui::Tester tester(window);
        ASSERT_TRUE(tester.tap(*screen->nextBtnView()));
        // Both conditions are needed. The count is 0 from the start, so without isMeasuring() the
        // warning for the first run could arrive before that run began, which is the case above.
        if (c.warnAfterRuns >= 0) {
            // The warning comes while the run after `warnAfterRuns` finished ones is under way.
            ASSERT_TRUE(os::RunLoop::main().runUntil(
                [&] { return screen->isMeasuring() && stopwatch->asked == c.warnAfterRuns; }, 300));
            os::NotificationCenter::defaultCenter().post(hw::kMemoryWarningNotification);
        }
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return screen->stage() == 3; }, 300))
            << "the measuring stage ends";
        EXPECT_FALSE(screen->isMeasuring());
        EXPECT_EQ(screen->heldBufferPairs(), 0u);
        EXPECT_EQ(screen->memSpeed(), c.speed) << "the run under way still counts";
        runFor(1.5);
        EXPECT_EQ(finish(*screen), c.score);
    }
}

// No warning is posted by the test: the dead memory part has to bring it about during the run. The
// one run left, 75 MB in 0.75 s, gives 100, which is just enough to pass.
TEST_F(BenchmarkScreensTest, ADeviceShortOfMemoryWarnsDuringTheFirstRun) {
    device().setFault(hw::kPartMemory, hw::Fault{.dead = true});
    scriptDurations({0.75, 0.75, 0.75, 0.75, 0.75}, 100);
    auto screen = open<MemoryTestViewController>(CheckTypeMemory);
    ASSERT_TRUE(screen);
    runToDone(*screen);
    EXPECT_EQ(screen->threadCnt(), 1) << "no second run after the warning";
    EXPECT_EQ(screen->memSpeed(), 100) << "the run under way still counts";
    EXPECT_EQ(screen->heldBufferPairs(), 0u);
    EXPECT_EQ(finish(*screen), CheckScorePassed);
}

TEST_F(BenchmarkScreensTest, ClosingTheMemoryScreenMidRunStopsItsWorkers) {
    scriptDurations({0.75, 0.75, 0.75, 0.75, 0.75}, 100);
    auto screen = open<MemoryTestViewController>(CheckTypeMemory);
    ASSERT_TRUE(screen);
    ui::Tester tester(window);
    ASSERT_TRUE(tester.tap(*screen->nextBtnView()));
    // The close must meet a run under way, so the test waits for one. The two checks after
    // closePressed() come without a turn of the run loop: the workers must be stopped and the
    // buffers freed by the time the call returns.
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return screen->isMeasuring(); }, 60));
    screen->closePressed();
    EXPECT_FALSE(screen->isMeasuring());
    EXPECT_EQ(screen->heldBufferPairs(), 0u);
    // Time for a late callback to start another run or move the stage on, had the close left one
    // pending.
    runFor(3);
    EXPECT_EQ(screen->stage(), 1) << "no later run or stage follows the close";
}

// A score must exceed 500 to pass, as in the one-tap run's CPU check: exactly 500 fails.
TEST_F(BenchmarkScreensTest, TheCpuMarkAndVerdictAgreeAt500) {
    struct Case {
        double seconds;  // of the one-worker run; the two-worker run is slower
        CheckScore score;
        const char* shown;
    };
    // The score is 10000 over the seconds, shown to the nearest whole number: 10000 / 19.9 = 502.5
    // shows as 503, 10000 / 20 is exactly 500, and 10000 / 20.5 = 487.8 shows as 488. The three
    // cases stand just above, on and just below the limit.
    for (const auto& c : {Case{19.9, CheckScorePassed, "503"}, Case{20.0, CheckScoreFailed, "500"},
                          Case{20.5, CheckScoreFailed, "488"}}) {
        SCOPED_TRACE(c.seconds);
        host->scores.clear();
        scriptDurations({c.seconds, 40.0}, 100);
        auto screen = open<CPUTestViewController>(CheckTypeCPU);
        ASSERT_TRUE(screen);
        runToDone(*screen);
        EXPECT_EQ(screen->threadCnt(), 2) << "the climb stops at the first run that is not better";
        // The two-worker run takes 40 s, which comes to 250 and beats none of the first scores.
        // The multi score therefore stays at the best trial, the one with a single worker.
        EXPECT_FLOAT_EQ(screen->singleCpuScore(), screen->multiCpuScore());
        EXPECT_TRUE(ui::Tester(window).isShowing(
            os::format("%@ : %@", CustomUtil::langStr("LOCALIZE_CPUTEST_ITEM05"), c.shown)));
        shoot(c.score == CheckScorePassed ? "hwtests_cpu_phone.png" : "hwtests_cpu_failed.png");
        EXPECT_EQ(finish(*screen), c.score);
        EXPECT_EQ(phoneInfo("CPU_MULTI_SCORE"), c.shown);
        EXPECT_EQ(phoneInfo("CPU_SINGLE_SCORE"), c.shown);
        const auto posted = postedRecords();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_TRUE(holds(posted[0], {"perfs", "CPU_SINGLE", "CPU_MULTI", c.shown})) << posted[0];
    }
}

// The app's own picture cannot be opened while the workers run: nothing was measured, so the
// person is told why and the processor is left not tested, never failed for it.
TEST_F(BenchmarkScreensTest, ACpuPictureThatCannotBeOpenedLeavesTheProcessorNotTested) {
    scriptDurations({10, 20}, 100);
    auto screen = open<CPUTestViewController>(CheckTypeCPU);
    ASSERT_TRUE(screen);
    // The bundle as it is, but for the picture.
    namespace fs = std::filesystem;
    const fs::path bundle = os::Sandbox::shared().resourceDir();
    const fs::path without = os::Sandbox::shared().home() / "bundle-without-picture";
    // The images folder is made for real while its neighbours are linked whole, because a single
    // picture can be left out only of a folder whose entries are linked one by one.
    fs::create_directories(without / "images");
    for (const auto& entry : fs::directory_iterator(bundle))
        if (entry.path().filename() != "images")
            fs::create_directory_symlink(entry.path(), without / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(bundle / "images"))
        if (entry.path().filename() != "PerfTestImage.png")
            fs::create_symlink(entry.path(), without / "images" / entry.path().filename());
    // Swapped after the screen has opened and before the tap, so that it is the measuring run that
    // meets the lack of the picture.
    os::Sandbox::shared().setResourceDir(without);
    ui::Tester tester(window);
    ASSERT_TRUE(tester.tap(*screen->nextBtnView()));
    // The message carries the file's name and the system's own text for a file that does not
    // exist, so this also checks that the cause reaches the person.
    const std::string said = os::format(CustomUtil::langStr("LOCALIZE_ONETAP_CPU_NOT_MEASURED"),
                                        "PerfTestImage.png: No such file or directory");
    const bool told = os::RunLoop::main().runUntil([&] { return tester.isShowing(said); }, 900);
    ASSERT_TRUE(told) << tester.screenText();
    shoot("hwtests_cpu_not_tested.png");
    EXPECT_EQ(screen->threadCnt(), 1) << "no further trial";
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND")))
        << tester.screenText();
    runFor(1);
    // Closed with no score: the processor stays as it was, not tested, with the reason.
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_TRUE(host->scores.empty());
    EXPECT_FALSE(screen->isFailed());
    EXPECT_EQ(screen->failureReason(), said);
    EXPECT_TRUE(postedRecords().empty());
    // The sandbox is shared by the whole process and would otherwise keep pointing at the folder
    // without the picture.
    os::Sandbox::shared().setResourceDir(bundle);
}

// The host spends 40 s on other work for each share of a screen's work: the healthy device passes
// each screen on its workers' own time (1/64 s on a core, and for storage 1/32 s more on the
// storage).
TEST_F(BenchmarkScreensTest, AHostBusyWithOtherWorkFailsNoScreen) {
    struct Case {
        CheckType type;
        std::vector<std::pair<const char*, const char*>> figures;
    };
    // The figures follow from the workers' own times. Memory: five workers, 5 * 75 MB over 1/64 s,
    // give 24000. CPU: 10000 over 1/64 s gives 640000, and more workers do not better it. Storage:
    // 1/64 + 1/32 = 3/64 s, so 150 MB written give 3200 and 60 MB read give 1280.
    const Case cases[] = {
        {CheckTypeMemory, {{"MEM_SCORE", "24000"}}},
        {CheckTypeCPU, {{"CPU_SINGLE_SCORE", "640000"}, {"CPU_MULTI_SCORE", "640000"}}},
        {CheckTypeHDD, {{"DISK_WRITE_SCORE", "3200"}, {"DISK_READ_SCORE", "1280"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        host->scores.clear();
        // Nothing is scripted here: the stopwatch takes the time the workers themselves used. If
        // the host's 40 s counted as well, one memory run would come to less than 75 / 40, under 2
        // MB/s, and the healthy device would fail.
        CheckFlowHooks::shared().setStopwatch(Stopwatch::workersOwnTime(&kvtest::busyHostTimes));
        // Held by the base class so that the same steps drive all three screens. A type with no
        // line below leaves it null, and the ASSERT ends the test.
        std::shared_ptr<ItemListTestViewController> screen;
        if (c.type == CheckTypeMemory) screen = open<MemoryTestViewController>(c.type);
        if (c.type == CheckTypeCPU) screen = open<CPUTestViewController>(c.type);
        if (c.type == CheckTypeHDD) screen = open<StorageTestViewController>(c.type);
        ASSERT_TRUE(screen);
        runToDone(*screen);
        EXPECT_EQ(finish(*screen), CheckScorePassed);
        for (const auto& [key, figure] : c.figures) EXPECT_EQ(phoneInfo(key), figure) << key;
    }
}

TEST_F(BenchmarkScreensTest, StoragePassesOnEitherSpeedUnlessAFileFailed) {
    struct Case {
        int32_t read, write;
        bool fileError;
        bool passes;
    };
    // Either a read speed of 40 or a write speed of 20 is enough alone, and one less on both sides
    // fails. A speed of -1, which stands for no measurement, passes nothing, and a file error
    // overrules even 900.
    const Case cases[] = {{40, 0, false, true},
                          {39, 19, false, false},
                          {0, 20, false, true},
                          {-1, -1, false, false},
                          {900, 900, true, false}};
    for (const auto& c : cases)
        EXPECT_EQ(StorageTestViewController::passes(c.read, c.write, c.fileError), c.passes)
            << c.read << " " << c.write << " " << c.fileError;
    // The guard: more than 200 whole MB free.
    EXPECT_FALSE(StorageTestViewController::hasRoomFor(200ULL << 20));
    // One byte short of 201 MB still counts as 200 whole MB, since the division drops the rest.
    EXPECT_FALSE(StorageTestViewController::hasRoomFor((201ULL << 20) - 1));
    EXPECT_TRUE(StorageTestViewController::hasRoomFor(201ULL << 20));
}

TEST_F(BenchmarkScreensTest, StorageMeasuresWritesAndReadsAndLeavesNoScratchFile) {
    // 150 MB written in 5 s, 60 MB read in 1.5 s.
    scriptDurations({5, 1.5}, 100);
    auto screen = open<StorageTestViewController>(CheckTypeHDD);
    ASSERT_TRUE(screen);
    runToDone(*screen);
    EXPECT_EQ(screen->storageWriteSpeed(), 30);
    EXPECT_EQ(screen->storageReadSpeed(), 40);
    EXPECT_FALSE(screen->hadFileError());
    shoot("hwtests_storage_phone.png");
    EXPECT_EQ(finish(*screen), CheckScorePassed);
    EXPECT_EQ(phoneInfo("DISK_WRITE_SCORE"), "30");
    EXPECT_EQ(phoneInfo("DISK_READ_SCORE"), "40");
    const auto posted = postedRecords();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(holds(posted[0], {"perfs", "HDD_READ", "40", "HDD_WRITE", "30"})) << posted[0];
    // Looked for after finish(), so that neither the measuring nor the closing may leave a scratch
    // file on the person's storage.
    for (const char* name : {"tmpFile", "tmpFile0", "tmpFile1", "tmpFile2"})
        EXPECT_FALSE(std::filesystem::exists(os::Sandbox::shared().documents() / name)) << name;
}

// The scripted times would give 30 and 40, a pass, on sound storage. The verdict must therefore
// come from the file error, which puts -1 in place of both speeds.
TEST_F(BenchmarkScreensTest, AWornOutStorageFailsInsteadOfLookingFast) {
    device().setFault(hw::kPartStorage, hw::Fault{.dead = true});
    scriptDurations({5, 1.5}, 100);
    auto screen = open<StorageTestViewController>(CheckTypeHDD);
    ASSERT_TRUE(screen);
    runToDone(*screen);
    EXPECT_TRUE(screen->hadFileError());
    EXPECT_EQ(screen->storageWriteSpeed(), -1);
    EXPECT_EQ(screen->storageReadSpeed(), -1);
    EXPECT_EQ(finish(*screen), CheckScoreFailed);
}

TEST_F(BenchmarkScreensTest, StorageWithTooLittleRoomOrAFailingFileFails) {
    struct Case {
        const char* what;
        uint64_t freeBytes;
        const char* blocked;  // a scratch name taken by a folder that cannot be replaced
        int32_t write, read;
    };
    // Write stands before read here, the other way round from the test of passes(). In the second
    // case the read still gets 60 / 1.5 = 40, so the failed write has used up the script's first
    // time; otherwise the read would be 60 / 5 = 12. That 40 would pass alone, and only the file
    // error makes the screen fail.
    const Case cases[] = {
        {"exactly 200 MB free", 200ULL << 20, nullptr, -1, -1},
        {"a copy cannot be written", 64ULL << 30, "tmpFile1", -1, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host->scores.clear();
        device().system().setStorage(128ULL << 30, c.freeBytes, c.freeBytes);
        const auto documents = os::Sandbox::shared().documents();
        // The file inside is what makes the folder hold its place: an empty folder could be
        // removed like a plain file, one with content cannot.
        if (c.blocked) {
            std::filesystem::create_directories(documents / c.blocked);
            std::ofstream(documents / c.blocked / "keep") << "x";
        }
        scriptDurations({5, 1.5}, 100);
        auto screen = open<StorageTestViewController>(CheckTypeHDD);
        ASSERT_TRUE(screen);
        runToDone(*screen);
        EXPECT_EQ(screen->storageWriteSpeed(), c.write);
        EXPECT_EQ(screen->storageReadSpeed(), c.read);
        EXPECT_EQ(finish(*screen), CheckScoreFailed);
        // A failed measurement is stored as -1, so the record does not keep a figure from an
        // earlier run.
        EXPECT_EQ(phoneInfo("DISK_WRITE_SCORE"), std::to_string(c.write));
        if (c.blocked) std::filesystem::remove_all(documents / c.blocked);
    }
}

}  // namespace
