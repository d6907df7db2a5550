/*
 * Shows the processor's facts item by item, then measures how fast parallel workers encode a
 * picture. The stages run in order: stage 0 reads the facts, stages 1 to 4 show them, and stage 4
 * starts a run with one worker. Workers report back through the main queue, where the last one to
 * finish closes the run, and a better score starts another run with one more worker. When the
 * score stops improving or the thread limit is reached, the final stage shows the best score.
 * Leaving that page stores and posts both scores.
 */
#include "hwtests/benchmarks/CPUTestViewController.h"

#include <cmath>
#include <limits>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/CheckFlowHooks.h"
#include "framework/benchmarks/BenchmarkRecord.h"
#include "framework/benchmarks/BenchmarkRun.h"
#include "framework/benchmarks/BenchmarkWork.h"
#include "framework/benchmarks/Stopwatch.h"
#include "hw/SystemInfo.h"
#include "os/Format.h"
#include "os/Queue.h"

namespace {

constexpr const char* kCpuPrefix = "LOCALIZE_CPUTEST";
constexpr const char* kCpuTestPicture = "PerfTestImage.png";
constexpr int kCpuTestEncodes = 50;

std::string cpuItemText(int32_t stage) {
    // The number is padded to two digits, so stage 1 looks up LOCALIZE_CPUTEST_ITEM01.
    return CustomUtil::langStr(os::format("%@_ITEM%02d", kCpuPrefix, stage));
}

int32_t cpuIntByName(const char* name) {
    int32_t value = 0;
    size_t length = sizeof value;
    // A failed read gives -1, which callers can tell from a real count or flag.
    if (hw::sysctlbyname(name, &value, &length, nullptr, 0) != 0) return -1;
    return value;
}

// Bytes in whole KB; a failed read (-1) counts as 0.
uint64_t cacheKB(int32_t bytes) {
    // Whole division rounds down: 65536 bytes give 64, and 1023 bytes give 0.
    return bytes < 0 ? 0 : static_cast<uint64_t>(bytes / 1024);
}

}  // namespace

CPUTestViewController::CPUTestViewController() : stopwatch_(CheckFlowHooks::shared().stopwatch()) {}

CPUTestViewController::~CPUTestViewController() {
    joinWorkers();
}

void CPUTestViewController::initString() {
    TestStrings strings;
    strings[kTestStringTitle] = CustomUtil::langStr(os::format("%@_TITLE", kCpuPrefix));
    strings[kTestStringItemHeader] = CustomUtil::langStr(os::format("%@_HEADER", kCpuPrefix));
    strings[kTestStringFailedMessage] = CustomUtil::langStr(os::format("%@_FAILED", kCpuPrefix));
    for (int32_t i = 1; i <= 5; ++i) strings[os::format("ITEM_%d", i)] = cpuItemText(i);
    setupString(strings);
}

int32_t CPUTestViewController::getHWInfoIntById(int32_t selector) {
    const int mib[2] = {hw::kCtlHw, selector};
    int32_t value = 0;
    size_t length = sizeof value;
    if (hw::sysctl(mib, 2, &value, &length, nullptr, 0) != 0) {
        CustomSetting::showInfoOnMonitor("Get hw info error");
        return -1;
    }
    return value;
}

void CPUTestViewController::getCPUInfo() {
    const int32_t type = cpuIntByName("hw.cputype");
    const int32_t subtype = cpuIntByName("hw.cpusubtype");
    cpuModel_ = CustomUtil::getMachine(type);
    // ARM64 has to be tested before ARM, since its names begin with both prefixes.
    if (cpuModel_.starts_with("ARM64")) {
        is64Bit_ = true;
        cpuSubmodel_ = CustomUtil::getARM64Cpu(subtype);
    } else if (cpuModel_.starts_with("ARM")) {
        is64Bit_ = false;
        cpuSubmodel_ = CustomUtil::getARMCpu(subtype);
    } else {
        is64Bit_ = false;
        cpuSubmodel_ = os::format("%d", subtype);
    }
    // This can only raise the flag: a failed read (-1) or a 0 leaves the answer derived from the
    // model name.
    if (cpuIntByName("hw.cpu64bit_capable") == 1) is64Bit_ = true;
    cpuCore_ = cpuIntByName("hw.logicalcpu");
    // Instruction and data caches are added, so 64 KB of each shows as 128 KB; one that cannot be
    // read adds nothing.
    cpuL1_ = cacheKB(getHWInfoIntById(hw::kHwL1ICacheSize)) +
             cacheKB(getHWInfoIntById(hw::kHwL1DCacheSize));
    cpuL2_ = cacheKB(getHWInfoIntById(hw::kHwL2CacheSize));
}

// Each stage marks the item before it as done and writes the text of its own. Marks count items
// from 0 and texts from 1, so stage 2 marks item 0's successor, number 1, and fills text 2. Stage
// 4 does not schedule the next stage: endMeasurement advances when the runs are over.
void CPUTestViewController::runStage(int32_t stage) {
    switch (stage) {
        case 0:
            getCPUInfo();
            advanceAfter();
            break;
        case 1:
            showItemResultImgWithScore_ItemNo(CheckScorePassed, 0);
            setItemText(1, os::format("%@ : %@, %@", cpuItemText(1), cpuModel_, cpuSubmodel_));
            advanceAfter();
            break;
        case 2:
            showItemResultImgWithScore_ItemNo(CheckScorePassed, 1);
            setItemText(2, os::format("%@ : %d", cpuItemText(2), cpuCore_));
            advanceAfter();
            break;
        case 3:
            showItemResultImgWithScore_ItemNo(CheckScorePassed, 2);
            setItemText(3, os::format("%@ : %@", cpuItemText(3),
                                      CustomUtil::langStr(is64Bit_ ? "LOCALIZE_CPUTEST_IS64BIT"
                                                                   : "LOCALIZE_CPUTEST_IS32BIT")));
            advanceAfter();
            break;
        case 4: {
            showItemResultImgWithScore_ItemNo(CheckScorePassed, 3);
            const auto l1 = static_cast<unsigned long long>(cpuL1_);
            const auto l2 = static_cast<unsigned long long>(cpuL2_);
            setItemText(4, cpuL2_ != 0
                               ? os::format("%@ : L1 %llu KB, L2 %llu KB", cpuItemText(4), l1, l2)
                               : os::format("%@ : L1 %llu KB", cpuItemText(4), l1));
            startCPUTest(1);
            break;
        }
        default:
            showItemResultImgWithScore_ItemNo(
                isPassed() ? CheckScorePassed : CheckScorePartlyPassed, 4);
            setItemText(
                5, os::format("%@ : %.0f", cpuItemText(5), static_cast<double>(multiCpuScore_)));
            break;
    }
}

// Begins one run; threads must be at least 1, as it divides the work. The division is whole: one
// worker encodes 50 times, two encode 25 each, three 16 each. Earlier workers are joined first,
// and the clock starts before the first thread is created, so creating them counts as part of the
// run.
void CPUTestViewController::startCPUTest(int32_t threads) {
    joinWorkers();
    measuring_ = true;
    threadCnt_ = threads;
    threadDone_ = 0;
    const int encodes = kCpuTestEncodes / threads;
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    start_ = stopwatch_->start();
    for (int32_t i = 0; i < threads; ++i) {
        // The work fills these two on the worker's thread and the completion reads them
        // afterwards; shared ownership keeps them alive without touching the screen.
        auto encoded = std::make_shared<bool>(false);
        auto why = std::make_shared<std::string>();
        workers_.push_back(BenchmarkRun::startWorker(
            stopwatch_, start_,
            [encodes, encoded, why] {
                // Each worker loads its own copy of the picture: part of the timed work.
                *encoded = BenchmarkWork::compressImage(kCpuTestPicture, encodes, why.get());
            },
            [weak, encoded, why] {
                // Going through the main queue means the counters are changed on one thread and
                // need no lock, and that no worker ends up joining itself in threadFinish.
                os::Queue::main().async([weak, encoded = *encoded, why = *why] {
                    auto self = std::static_pointer_cast<CPUTestViewController>(weak.lock());
                    if (!self) return;
                    // The first trouble is kept; later workers do not overwrite it.
                    if (!encoded && self->pictureTrouble_.empty())
                        self->pictureTrouble_ = why.empty() ? "not loaded" : why;
                    self->threadFinish();
                });
            },
            "CPU test worker"));
    }
}

void CPUTestViewController::threadFinish() {
    // Completions still queued when the test was stopped are dropped here.
    if (!measuring_ || hasEnded()) return;
    if (++threadDone_ < threadCnt_) return;
    const double seconds = BenchmarkRun::measuredSince(*stopwatch_, start_);
    joinWorkers();
    if (!pictureTrouble_.empty()) {
        // Nothing was encoded, so the time says nothing about the CPU. The picture is the app's
        // own: the device is not tested rather than failed for it, and the person is told why.
        const std::string why = os::format("%@: %@", kCpuTestPicture, pictureTrouble_);
        CustomSetting::showInfoOnMonitor(os::format("CPU test: nothing to encode: %@", why));
        stopTest();
        testCancelledWithTitle_message(
            CustomUtil::langStr("LOCALIZE_COMMON_NOTICE"),
            os::format(CustomUtil::langStr("LOCALIZE_ONETAP_CPU_NOT_MEASURED"), why));
        return;
    }
    // The score is 10000 over the run's seconds: 8 s give 1250, and 20 s give exactly 500, which
    // does not pass. The cap keeps a duration near zero from overflowing the float.
    const auto score = static_cast<float>(
        std::min(10000.0 / seconds, static_cast<double>(std::numeric_limits<float>::max())));
    if (threadCnt_ == 1) singleCpuScore_ = score;
    // Scores of 700, 1200 and 1150 for one, two and three workers end the search at three, with
    // 700 kept as the single score and 1200 as the best.
    if (score > multiCpuScore_) {
        multiCpuScore_ = score;
        if (threadCnt_ < kMaxThreads) {
            startCPUTest(threadCnt_ + 1);
            return;
        }
    }
    endMeasurement();
}

void CPUTestViewController::endMeasurement() {
    joinWorkers();
    measuring_ = false;
    advance();
}

void CPUTestViewController::endPressed() {
    // Nothing is stored until the last stage has been reached, nor again once the test has ended.
    if (stage() < stageCount() || hasEnded()) return;
    BenchmarkRecord::store("CPU_SINGLE_SCORE", std::llround(singleCpuScore_));
    BenchmarkRecord::store("CPU_MULTI_SCORE", std::llround(multiCpuScore_));
    BenchmarkRecord::post({{"CPU_SINGLE", os::format("%.0f", static_cast<double>(singleCpuScore_))},
                           {"CPU_MULTI", os::format("%.0f", static_cast<double>(multiCpuScore_))}});
    ItemListTestViewController::endPressed();
}

void CPUTestViewController::stopTest() {
    // Cleared before the join, so that completions already posted find the measurement over and
    // cannot start another run.
    measuring_ = false;
    joinWorkers();
    ItemListTestViewController::stopTest();
}

void CPUTestViewController::joinWorkers() {
    // Destroying a std::jthread requests a stop and joins it, so this blocks until every worker
    // has returned. With no workers it does nothing, which lets callers repeat it freely.
    workers_.clear();
}
