// The runner's storage, memory and CPU benchmarks: real work in the sandbox and in memory, timed
// on the stopwatch, which a virtual clock does not follow.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <span>
#include <system_error>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/SubCheckOneTapViewController.h"
#include "framework/benchmarks/BenchmarkRecord.h"
#include "framework/benchmarks/BenchmarkRun.h"
#include "framework/benchmarks/BenchmarkWork.h"
#include "framework/benchmarks/Stopwatch.h"
#include "framework/benchmarks/StorageBenchmark.h"
#include "hw/Device.h"
#include "hw/MemoryPressure.h"
#include "hw/SystemInfo.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/Random.h"
#include "os/Sandbox.h"

namespace {

constexpr uint64_t kMinimumFreeBytes = 999'999'999;
constexpr size_t kWriteMB = 50;
constexpr double kWriteScoreMB = 150;
constexpr size_t kReadMB = 30;
// Where each of the read half's two files lands: the file and the block a direct read may add.
constexpr size_t kReadSlot = 32 * BenchmarkWork::kMB;
constexpr size_t kStorageBytes = 2 * kReadSlot;
static_assert(kStorageBytes >= kWriteMB * BenchmarkWork::kMB);
constexpr int kMemCopyTimes = 5;
constexpr int32_t kMemMaxThreads = 5;
constexpr int kCpuEncodes = 50;
constexpr int32_t kCpuMaxThreads = 10;
constexpr const char* kCpuPicture = "PerfTestImage.png";

void benchLog(const std::string& line) {
    CustomSetting::showInfoOnMonitor(line);
}

std::filesystem::path scratch(const char* name) {
    return os::Sandbox::shared().documents() / name;
}

void removeScratch(std::initializer_list<const char*> names) {
    for (const char* name : names) os::file::remove(scratch(name));
}

bool hasRoomForScratch() {
    return CustomUtil::getSpaceRawFreeSize() > kMinimumFreeBytes;
}

bool isLargeMemory() {
    return (hw::Device::current().system().physicalMemory() >> 20) > 512;
}

// A speed as the rows store it: whole units, held within the integer's range.
int32_t wholeSpeed(double value) {
    return static_cast<int32_t>(
        std::min(value, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

void storeScore(const char* key, int64_t value) {
    BenchmarkRecord::store(key, value);
}

}  // namespace

double SubCheckOneTapViewController::measuredSince(double mark) {
    return BenchmarkRun::measuredSince(*stopwatch_, mark);
}

void SubCheckOneTapViewController::joinWorkers() {
    workers_.clear();
}

void SubCheckOneTapViewController::testHDDWrite() {
    if (!hasRoomForScratch()) {
        storageWriteSpeed_ = -1;
        if (stage_ == CheckTypeHDD)
            completeStage(CheckScoreFailed, CustomUtil::langStr("LOCALIZE_ONETAP_HDD_NO_SPACE"));
        return;
    }
    removeScratch({"tmpFile", "tmpFile0", "tmpFile1"});
    if (!prepareStorageBuffer()) return;
    const std::span<const char> data = storageBuffer_.bytes().first(kWriteMB * BenchmarkWork::kMB);
    int refused = 0;
    const bool source = StorageBenchmark::writeScratch(scratch("tmpFile"), data, &refused);
    // The files are written side by side on real threads, in every execution mode: the time the
    // disk takes is the measurement.
    const auto written = StorageBenchmark::writeSideBySide(
        *stopwatch_, {scratch("tmpFile1"), scratch("tmpFile0")}, data, benchLog);
    removeScratch({"tmpFile", "tmpFile0", "tmpFile1"});
    if (!refused) refused = written.refused;
    if (refused) {
        storageRefused(refused);
        return;
    }
    // The write score counts 150 MB for the two files of 50 MB: the stored and posted figure and
    // the pass line of 20 are on that scale. A file the storage did not keep measured nothing.
    storageWriteSpeed_ = source && written.complete
                             ? StorageBenchmark::wholeMBps(kWriteScoreMB, written.seconds)
                             : -1;
    if (storageWriteSpeed_ < 0) benchLog("Storage benchmark: a scratch file was not kept whole");
    benchLog(os::format("Write Speed: %d", storageWriteSpeed_));
    storeScore("DISK_WRITE_SCORE", storageWriteSpeed_);
    testReadSpeed();
}

void SubCheckOneTapViewController::testReadSpeed() {
    if (!hasRoomForScratch()) {
        storageReadSpeed_ = -1;
        if (stage_ == CheckTypeHDD)
            completeStage(CheckScoreFailed, CustomUtil::langStr("LOCALIZE_ONETAP_HDD_NO_SPACE"));
        return;
    }
    removeScratch({"tmpFile", "tmpFile0"});
    if (!prepareStorageBuffer()) return;
    // The text repeats every 1,024 bytes, so the first 30 MB of the buffer are the 30 MB file.
    const std::span<char> buffer = storageBuffer_.bytes();
    // Read side by side on real threads, as they were written.
    const auto read = StorageBenchmark::readSideBySide(
        *stopwatch_, {scratch("tmpFile"), scratch("tmpFile0")},
        buffer.first(kReadMB * BenchmarkWork::kMB), buffer, kReadSlot);
    for (const uint64_t size : read.bytes)
        benchLog(os::format("Size:%llu", static_cast<unsigned long long>(size)));
    removeScratch({"tmpFile", "tmpFile0"});
    storageBuffer_ = BenchmarkBuffer();
    if (read.refused) {
        storageRefused(read.refused);
        return;
    }
    // Files that came back short were read in no time: that is no speed.
    storageReadSpeed_ =
        read.complete ? StorageBenchmark::wholeMBps(2.0 * kReadMB, read.seconds) : -1;
    storeScore("DISK_READ_SCORE", storageReadSpeed_);
    benchLog(os::format("STORAGE WRITE/READ: %d/%d", storageWriteSpeed_, storageReadSpeed_));
    if (stage_ != CheckTypeHDD) return;
    if (storageWriteSpeed_ >= 20 && storageReadSpeed_ >= 40)
        completeStage(CheckScorePassed);
    else if (storageWriteSpeed_ < 0 || storageReadSpeed_ < 0)
        completeStage(CheckScoreFailed, CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_STORAGE_FILES"));
    else
        completeStage(CheckScoreFailed,
                      os::format(CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_STORAGE_SLOW"),
                                 storageWriteSpeed_, storageReadSpeed_));
}

void SubCheckOneTapViewController::storageRefused(int error) {
    // The disk under the app's files is full (or failing): the device's storage was not measured,
    // and a full disk is no worn part.
    const std::string why = std::error_code(error, std::generic_category()).message();
    benchLog(os::format("Storage benchmark: the system refused a scratch file: %@", why));
    storageWriteSpeed_ = storageReadSpeed_ = -1;
    storageBuffer_ = BenchmarkBuffer();
    storeScore("DISK_WRITE_SCORE", -1);
    storeScore("DISK_READ_SCORE", -1);
    if (stage_ == CheckTypeHDD)
        completeStage(CheckScoreNotTested,
                      os::format(CustomUtil::langStr("LOCALIZE_ONETAP_HDD_NOT_MEASURED"), why));
}

bool SubCheckOneTapViewController::prepareStorageBuffer() {
    if (!storageBuffer_) {
        storageBuffer_ = BenchmarkBuffer(kStorageBytes);
        BenchmarkWork::fillScratch(storageBuffer_.bytes());
    }
    if (storageBuffer_) return true;
    // Without the memory for the data nothing can be measured.
    storageWriteSpeed_ = storageReadSpeed_ = -1;
    if (stage_ == CheckTypeHDD) completeStage(CheckScoreFailed);
    return false;
}

void SubCheckOneTapViewController::freeMemoryBuffers(int32_t below) {
    joinWorkers();
    const auto n = std::min<size_t>(static_cast<size_t>(std::max(below, 0)), srcArray_.size());
    for (size_t i = 0; i < n; ++i) {
        srcArray_[i] = BenchmarkBuffer();
        dstArray_[i] = BenchmarkBuffer();
    }
}

void SubCheckOneTapViewController::testMemory(int32_t threads) {
    joinWorkers();
    const size_t length = isLargeMemory() ? 6'553'600 : 1'966'080;
    std::mt19937 random(os::Random::shared().next32());
    for (int32_t i = threadCnt_; i < threads && !isMemWarning_.load(); ++i) {
        if (srcArray_.size() <= static_cast<size_t>(i)) {
            srcArray_.resize(static_cast<size_t>(i) + 1);
            dstArray_.resize(static_cast<size_t>(i) + 1);
        }
        srcArray_[i] = BenchmarkBuffer(length * sizeof(double));
        dstArray_[i] = BenchmarkBuffer(length * sizeof(double));
        // A device short of memory answers with a warning, which ends the trials after this one.
        hw::MemoryPressure::allocated(2 * length * sizeof(double));
        // Memory the system will not give counts as a memory warning.
        if (!srcArray_[i] || !dstArray_[i]) {
            isMemWarning_ = true;
            break;
        }
        BenchmarkWork::fillRandom(srcArray_[i].as<double>(), random);
    }
    threadCnt_ = threads;
    threadDone_ = 0;
    if (isMemWarning_.load()) {
        freeMemoryBuffers(threads);
        completeStage(CheckScoreFailed, CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_MEMORY_WARNING"));
        return;
    }
    std::weak_ptr<SubCheckOneTapViewController> weak = self();
    start_ = stopwatch_->start();
    for (int32_t i = 0; i < threads; ++i) {
        const double* source = srcArray_[i].as<double>().data();
        double* destination = dstArray_[i].as<double>().data();
        workers_.push_back(BenchmarkRun::startWorker(
            stopwatch_, start_,
            [source, destination, length] {
                BenchmarkWork::copyTimes(source, destination, length, kMemCopyTimes);
            },
            [weak] {
                os::Queue::main().async([weak] {
                    if (auto runner = weak.lock()) runner->memThreadFinish();
                });
            },
            "memory benchmark thread"));
    }
}

void SubCheckOneTapViewController::memThreadFinish() {
    if (++threadDone_ < threadCnt_) return;
    const double seconds = measuredSince(start_);
    const double perThread = isLargeMemory() ? 250 : 75;  // MB copied by one thread
    const int32_t speed = wholeSpeed(perThread * threadCnt_ / seconds);
    if (speed > memSpeed_) {
        memSpeed_ = speed;
        if (threadCnt_ < kMemMaxThreads && !isMemWarning_.load()) {
            benchLog(os::format("MEM SPEED:%d", memSpeed_));
            std::weak_ptr<SubCheckOneTapViewController> weak = self();
            // The next trial starts once this report has returned (its threads are joined then).
            os::Queue::main().async([weak] {
                if (auto runner = weak.lock()) runner->testMemory(runner->threadCnt_ + 1);
            });
            return;
        }
    }
    benchLog(os::format("MEM SPEED:%d", memSpeed_));
    storeScore("MEM_SCORE", memSpeed_);
    freeMemoryBuffers(threadCnt_);
    if (stage_ != CheckTypeMemory) return;
    const int32_t floor = isLargeMemory() ? 999 : 399;
    if (memSpeed_ > floor)
        completeStage(CheckScorePassed);
    else
        completeStage(
            CheckScoreFailed,
            os::format(CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_MEMORY_SLOW"), memSpeed_, floor));
}

void SubCheckOneTapViewController::testCPU(int32_t threads) {
    joinWorkers();
    threadCnt_ = threads;
    threadDone_ = 0;
    cpuPictureTrouble_.clear();
    const int encodes = kCpuEncodes / threads;
    std::weak_ptr<SubCheckOneTapViewController> weak = self();
    start_ = stopwatch_->start();
    for (int32_t i = 0; i < threads; ++i) {
        auto trouble = std::make_shared<std::string>();
        workers_.push_back(BenchmarkRun::startWorker(
            stopwatch_, start_,
            [encodes, trouble] {
                // Each worker decodes its own copy of the picture: that is part of the timed work.
                if (!BenchmarkWork::compressImage(kCpuPicture, encodes, trouble.get()) &&
                    trouble->empty())
                    *trouble = "it could not be read";
            },
            [weak, trouble] {
                os::Queue::main().async([weak, trouble = *trouble] {
                    auto runner = weak.lock();
                    if (!runner) return;
                    if (!trouble.empty()) runner->cpuPictureTrouble_ = trouble;
                    runner->cpuThreadFinish();
                });
            },
            "CPU benchmark thread"));
    }
}

void SubCheckOneTapViewController::cpuThreadFinish() {
    if (++threadDone_ < threadCnt_) return;
    const double seconds = measuredSince(start_);
    if (!cpuPictureTrouble_.empty()) {
        // Nothing was encoded, so the time says nothing about the CPU: no figure. The picture is
        // the app's own, so the device is not tested rather than failed for it, with the reason.
        const std::string why = os::format("%@: %@", kCpuPicture, cpuPictureTrouble_);
        benchLog(os::format("CPU benchmark: nothing to encode: %@", why));
        if (stage_ == CheckTypeCPU)
            completeStage(CheckScoreNotTested,
                          os::format(CustomUtil::langStr("LOCALIZE_ONETAP_CPU_NOT_MEASURED"), why));
        return;
    }
    const auto score = static_cast<float>(10000.0 / seconds);
    if (threadCnt_ == 1) cpuSingleScore_ = score;
    if (score > cpuMultiScore_) {
        cpuMultiScore_ = score;
        if (threadCnt_ < kCpuMaxThreads) {
            benchLog(os::format("CPU SCORE:%f", static_cast<double>(cpuMultiScore_)));
            std::weak_ptr<SubCheckOneTapViewController> weak = self();
            os::Queue::main().async([weak] {
                if (auto runner = weak.lock()) runner->testCPU(runner->threadCnt_ + 1);
            });
            return;
        }
    }
    benchLog(os::format("CPU SCORE:%f", static_cast<double>(cpuMultiScore_)));
    storeScore("CPU_SINGLE_SCORE", std::llround(cpuSingleScore_));
    storeScore("CPU_MULTI_SCORE", std::llround(cpuMultiScore_));
    if (stage_ != CheckTypeCPU) return;
    if (cpuMultiScore_ > 500)
        completeStage(CheckScorePassed);
    else
        completeStage(CheckScoreFailed,
                      os::format(CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_CPU_SLOW"),
                                 static_cast<int>(std::lround(cpuMultiScore_))));
}
