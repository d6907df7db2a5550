/*
 * Measures how fast the storage writes and reads, next to its used and free space. viewDidLoad
 * takes the space figures once, and the stages then show them, call testWriteSpeed and
 * testReadSpeed after a short delay, and mark each result. Both measurements share one scratch
 * buffer, made by whichever needs it first and given up in the last stage. A speed of -1 means not
 * measured, and a file error stays set from the write to the final verdict.
 */
#include "hwtests/benchmarks/StorageTestViewController.h"

#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/CheckFlowHooks.h"
#include "framework/benchmarks/BenchmarkRecord.h"
#include "framework/benchmarks/BenchmarkWork.h"
#include "framework/benchmarks/Stopwatch.h"
#include "framework/benchmarks/StorageBenchmark.h"
#include "os/Format.h"
#include "os/Sandbox.h"

namespace {

constexpr const char* kHddPrefix = "LOCALIZE_HDDTEST";
constexpr size_t kHddWriteMB = 50;
constexpr size_t kHddReadMB = 30;
// Where each read lands: the file and the block a direct read may add.
constexpr size_t kHddReadSlot = 32 * BenchmarkWork::kMB;
// A measurement runs to its end within one call, so the stage sets its text first and starts it
// this much later.
constexpr double kMeasureDelay = 0.05;

std::string hddItemText(int32_t stage) {
    return CustomUtil::langStr(os::format("%@_ITEM%02d", kHddPrefix, stage));
}

std::filesystem::path hddScratch(const char* name) {
    return os::Sandbox::shared().documents() / name;
}

void removeHddScratch(std::initializer_list<const char*> names) {
    for (const char* name : names) os::file::remove(hddScratch(name));
}

}  // namespace

StorageTestViewController::StorageTestViewController()
    : stopwatch_(CheckFlowHooks::shared().stopwatch()) {}

void StorageTestViewController::viewDidLoad() {
    ItemListTestViewController::viewDidLoad();
    storageTotal_ = CustomUtil::getSpaceRawSize();
    storageFree_ = CustomUtil::getSpaceRawFreeSize();
}

void StorageTestViewController::initString() {
    TestStrings strings;
    strings[kTestStringTitle] = CustomUtil::langStr(os::format("%@_TITLE", kHddPrefix));
    strings[kTestStringItemHeader] = CustomUtil::langStr(os::format("%@_HEADER", kHddPrefix));
    strings[kTestStringFailedMessage] = CustomUtil::langStr(os::format("%@_FAILED", kHddPrefix));
    for (int32_t i = 1; i <= 4; ++i) strings[os::format("ITEM_%d", i)] = hddItemText(i);
    setupString(strings);
}

void StorageTestViewController::runStage(int32_t stage) {
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // Wraps a measuring method for a delayed call. The weak pointer turns the call into nothing if
    // the screen has gone by then.
    const auto measure = [weak](void (StorageTestViewController::*step)()) {
        return [weak, step] {
            if (auto self = std::static_pointer_cast<StorageTestViewController>(weak.lock()))
                ((*self).*step)();
        };
    };
    switch (stage) {
        case 0:
            advanceAfter();
            break;
        case 1:
            showItemResultImgWithScore_ItemNo(CheckScorePassed, 0);
            // The sizes are unsigned, so a free size above the total would wrap round to a huge
            // used size; 0 is shown instead.
            setItemText(
                1,
                os::format("%@ : %@", hddItemText(1),
                           CustomUtil::getFormattedSize(
                               storageTotal_ > storageFree_ ? storageTotal_ - storageFree_ : 0)));
            advanceAfter();
            break;
        case 2:
            showItemResultImgWithScore_ItemNo(CheckScorePassed, 1);
            setItemText(2, os::format("%@ : %@", hddItemText(2),
                                      CustomUtil::getFormattedSize(storageFree_)));
            after(kMeasureDelay, measure(&StorageTestViewController::testWriteSpeed));
            break;
        case 3:
            showItemResultImgWithScore_ItemNo(
                storageWriteSpeed_ >= kPassWriteSpeed ? CheckScorePassed : CheckScorePartlyPassed,
                2);
            setItemText(3, os::format("%@ : %d MB/sec", hddItemText(3), storageWriteSpeed_));
            after(kMeasureDelay, measure(&StorageTestViewController::testReadSpeed));
            break;
        default:
            showItemResultImgWithScore_ItemNo(
                storageReadSpeed_ >= kPassReadSpeed ? CheckScorePassed : CheckScorePartlyPassed, 3);
            setItemText(4, os::format("%@ : %d MB/sec", hddItemText(4), storageReadSpeed_));
            buffer_ = BenchmarkBuffer();
            break;
    }
}

// Two slots of 32 MB make 64 MB, enough for the 50 MB written to a file and for both reads. If the
// allocation fails the buffer stays empty, and the next call tries again.
bool StorageTestViewController::prepareBuffer() {
    if (!buffer_) {
        buffer_ = BenchmarkBuffer(2 * kHddReadSlot);
        BenchmarkWork::fillScratch(buffer_.bytes());
    }
    return static_cast<bool>(buffer_);
}

// Leaves fileError_ alone: with both speeds at -1 the test still fails, since -1 reaches neither
// pass speed.
void StorageTestViewController::skipMeasurement(int32_t& speed) {
    speed = -1;
    advanceAfter();
}

void StorageTestViewController::testWriteSpeed() {
    if (hasEnded()) return;
    // Room is checked first, so no buffer is allocated for a test that cannot run. The four files
    // of 50 MB exist together and take 200 MB, and hasRoomFor wants at least 201 whole MB.
    if (!hasRoomFor(storageFree_) || !prepareBuffer()) {
        skipMeasurement(storageWriteSpeed_);
        return;
    }
    // Clears what an interrupted run may have left under these names.
    removeHddScratch({"tmpFile", "tmpFile0", "tmpFile1", "tmpFile2"});
    const std::span<const char> data = buffer_.bytes().first(kHddWriteMB * BenchmarkWork::kMB);
    // The source file, as the copies will be; its data stays in memory for them.
    int refused = 0;
    if (!StorageBenchmark::writeScratch(hddScratch("tmpFile"), data, &refused)) fileError_ = true;
    const auto written = StorageBenchmark::writeSideBySide(
        *stopwatch_, {hddScratch("tmpFile0"), hddScratch("tmpFile1"), hddScratch("tmpFile2")},
        data);
    removeHddScratch({"tmpFile", "tmpFile0", "tmpFile1", "tmpFile2"});
    if (!written.complete) fileError_ = true;
    // The first reason is kept: the copies' code counts only when the source file gave none.
    if (!refused) refused = written.refused;
    // Three files of 50 MB; a write that failed measured nothing.
    storageWriteSpeed_ =
        fileError_.load() ? -1 : StorageBenchmark::wholeMBps(3.0 * kHddWriteMB, written.seconds);
    // The system's reason when it gave one (a full disk, or a link or pipe at a scratch name).
    if (fileError_.load())
        CustomSetting::showInfoOnMonitor(
            refused ? "Storage test: a scratch file failed: " +
                          std::error_code(refused, std::generic_category()).message()
                    : std::string("Storage test: a scratch file failed"));
    advance();
}

void StorageTestViewController::testReadSpeed() {
    if (hasEnded()) return;
    if (!hasRoomFor(storageFree_) || !prepareBuffer()) {
        skipMeasurement(storageReadSpeed_);
        return;
    }
    removeHddScratch({"tmpFile", "tmpFile0"});
    const std::span<char> space = buffer_.bytes();
    // The files' text is the first 30 MB of the buffer, and the reads are given the whole buffer
    // in slots of 32 MB.
    const auto read = StorageBenchmark::readSideBySide(
        *stopwatch_, {hddScratch("tmpFile"), hddScratch("tmpFile0")},
        space.first(kHddReadMB * BenchmarkWork::kMB), space, kHddReadSlot);
    removeHddScratch({"tmpFile", "tmpFile0"});
    if (!read.complete) fileError_ = true;
    // Judged by the read alone, so a failed write does not blank a good read speed; the verdict
    // still fails through fileError_.
    storageReadSpeed_ =
        read.complete ? StorageBenchmark::wholeMBps(2.0 * kHddReadMB, read.seconds) : -1;
    if (fileError_.load()) CustomSetting::showInfoOnMonitor("Storage test: a scratch file failed");
    advance();
}

// Does nothing until the last stage is reached, so unfinished speeds are not stored. A skipped or
// failed measurement is stored and posted as -1.
void StorageTestViewController::endPressed() {
    if (stage() < stageCount() || hasEnded()) return;
    BenchmarkRecord::store("DISK_READ_SCORE", storageReadSpeed_);
    BenchmarkRecord::store("DISK_WRITE_SCORE", storageWriteSpeed_);
    BenchmarkRecord::post({{"HDD_READ", std::to_string(storageReadSpeed_)},
                           {"HDD_WRITE", std::to_string(storageWriteSpeed_)}});
    ItemListTestViewController::endPressed();
}
