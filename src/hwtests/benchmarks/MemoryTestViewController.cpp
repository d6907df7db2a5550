/*
 * Measures how fast the device copies memory. Stage 1 starts a run: startMEMTest allocates one
 * buffer pair per worker and launches the workers, and each of them reports through the main queue
 * to threadFinish. The last report turns the elapsed time into a speed, then either starts the
 * next run or calls endMeasurement, which moves the screen on to the judged result. The buffers
 * are freed only after the workers are joined, because the workers hold raw pointers into them.
 */
#include "hwtests/benchmarks/MemoryTestViewController.h"

#include <limits>
#include <random>

#include "core/CustomUtil.h"
#include "flows/CheckFlowHooks.h"
#include "framework/benchmarks/BenchmarkRecord.h"
#include "framework/benchmarks/BenchmarkRun.h"
#include "framework/benchmarks/BenchmarkWork.h"
#include "framework/benchmarks/Stopwatch.h"
#include "hw/Device.h"
#include "hw/MemoryPressure.h"
#include "hw/SystemInfo.h"
#include "os/Format.h"
#include "os/Queue.h"

namespace {

constexpr const char* kMemPrefix = "LOCALIZE_MEMTEST";
constexpr int kMemCopyTimes = 5;

std::string memItemText(int32_t stage) {
    return CustomUtil::langStr(os::format("%@_ITEM%02d", kMemPrefix, stage));
}

uint64_t physicalMemoryMB() {
    return hw::Device::current().system().physicalMemory() >> 20;
}

}  // namespace

MemoryTestViewController::MemoryTestViewController()
    : stopwatch_(CheckFlowHooks::shared().stopwatch()) {}

MemoryTestViewController::~MemoryTestViewController() {
    joinWorkers();
}

// Decided on whole MB, the rest being shifted away. It picks both the buffer length and the MB
// figure in threadFinish, so the two have to change together.
bool MemoryTestViewController::isSmallMemory() {
    return physicalMemoryMB() <= 512;
}

void MemoryTestViewController::viewDidLoad() {
    ItemListTestViewController::viewDidLoad();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    memoryWarning_ = os::NotificationCenter::defaultCenter().addObserver(
        hw::kMemoryWarningNotification, nullptr, [weak](const os::Notification&) {
            if (auto self = std::static_pointer_cast<MemoryTestViewController>(weak.lock()))
                self->didReceiveMemoryWarning();
        });
}

void MemoryTestViewController::initString() {
    TestStrings strings;
    strings[kTestStringTitle] = CustomUtil::langStr(os::format("%@_TITLE", kMemPrefix));
    strings[kTestStringItemHeader] = CustomUtil::langStr(os::format("%@_HEADER", kMemPrefix));
    for (int32_t i = 1; i <= 3; ++i) strings[os::format("ITEM_%d", i)] = memItemText(i);
    setupString(strings);
}

void MemoryTestViewController::runStage(int32_t stage) {
    switch (stage) {
        case 0:
            advanceAfter();
            break;
        case 1:
            showItemResultImgWithScore_ItemNo(CheckScorePassed, 0);
            setItemText(1, os::format("%@ : %llu MB", memItemText(1),
                                      static_cast<unsigned long long>(physicalMemoryMB())));
            // Comes last because, with no memory for even one pair, the call ends the measurement
            // and advances to stage 2 before it returns.
            startMEMTest(1);
            break;
        case 2:
            showItemResultImgWithScore_ItemNo(
                passes(memSpeed_) ? CheckScorePassed : CheckScorePartlyPassed, 1);
            setItemText(2, os::format("%@ : %d MB/sec", memItemText(2), memSpeed_));
            advanceAfter();
            break;
        default:
            showItemResultImgWithScore_ItemNo(CheckScorePassed, 2);
            break;
    }
}

void MemoryTestViewController::didReceiveMemoryWarning() {
    isMemWarning_.store(true);
}

size_t MemoryTestViewController::heldBufferPairs() const {
    return srcArray_.size();
}

void MemoryTestViewController::startMEMTest(int32_t threads) {
    joinWorkers();
    freeBuffers();
    measuring_ = true;
    threadCnt_ = threads;
    threadDone_ = 0;
    // In bytes: 1,966,080 doubles are 15 MiB and 6,553,600 are 50 MiB. With kMemCopyTimes at 5 a
    // worker copies 75 or 250 MB, the figures threadFinish counts with.
    const size_t length = isSmallMemory() ? 1'966'080 : 6'553'600;
    std::mt19937 random(static_cast<uint32_t>(threads));
    for (int32_t i = 0; i < threads; ++i) {
        BenchmarkBuffer source(length * sizeof(double)), destination(length * sizeof(double));
        hw::MemoryPressure::allocated(2 * length * sizeof(double));
        // Memory the system will not give counts as a memory warning.
        if (!source || !destination) isMemWarning_.store(true);
        // Asked again for each pair. If the third of four pairs meets a warning, i is 2 and the
        // run goes on with two workers, so the speed is worked out for two.
        if (isMemWarning_.load()) {
            // This pair is not used: a run with the pairs already prepared, if any.
            threadCnt_ = i;
            break;
        }
        BenchmarkWork::fillRandom(source.as<double>(), random);
        srcArray_.push_back(std::move(source));
        dstArray_.push_back(std::move(destination));
    }
    if (threadCnt_ == 0) {
        // Nothing was prepared: the best speed so far is the result.
        endMeasurement();
        return;
    }
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    start_ = stopwatch_->start();
    for (int32_t i = 0; i < threadCnt_; ++i) {
        const double* from = srcArray_[static_cast<size_t>(i)].as<double>().data();
        double* to = dstArray_[static_cast<size_t>(i)].as<double>().data();
        workers_.push_back(BenchmarkRun::startWorker(
            stopwatch_, start_,
            [from, to, length] { BenchmarkWork::copyTimes(from, to, length, kMemCopyTimes); },
            [weak] {
                // The count of finished workers is kept on the main queue, so it needs no lock.
                // The weak pointer lets the screen go while a report is still queued.
                os::Queue::main().async([weak] {
                    if (auto self = std::static_pointer_cast<MemoryTestViewController>(weak.lock()))
                        self->threadFinish();
                });
            },
            "memory test worker"));
    }
}

void MemoryTestViewController::threadFinish() {
    if (!measuring_ || hasEnded()) return;
    if (++threadDone_ < threadCnt_) return;
    const double seconds = BenchmarkRun::measuredSince(*stopwatch_, start_);
    const double perThread = isSmallMemory() ? 75 : 250;  // MB one worker copies
    // Three workers at 250 MB each in 0.5 s give 1500 MB/s. The cap keeps a tiny time from giving
    // a value the int32_t cast cannot hold.
    const double speed = std::min(perThread * threadCnt_ / seconds,
                                  static_cast<double>(std::numeric_limits<int32_t>::max()));
    const auto runSpeed = static_cast<int32_t>(speed);
    joinWorkers();
    freeBuffers();
    const bool warned = isMemWarning_.load();
    // Speeds of 4000, 7000 and 6800 for one, two and three workers lead to a second try with
    // three. If that gives 7100 it is kept, the retry is restored and four workers follow; if it
    // gives 6900 the test ends with 7000.
    if (runSpeed > memSpeed_) {
        memSpeed_ = runSpeed;
        if (threadCnt_ < kMaxThreads && !warned) {
            retryCnt_ = 0;
            startMEMTest(threadCnt_ + 1);
            return;
        }
    } else if (retryCnt_ == 0 && !warned) {
        retryCnt_ = 1;
        startMEMTest(threadCnt_);
        return;
    }
    endMeasurement();
}

void MemoryTestViewController::endMeasurement() {
    joinWorkers();
    freeBuffers();
    measuring_ = false;
    advance();
}

void MemoryTestViewController::endPressed() {
    if (stage() < stageCount() || hasEnded()) return;
    BenchmarkRecord::store("MEM_SCORE", memSpeed_);
    BenchmarkRecord::post({{"Memory", std::to_string(memSpeed_)}});
    ItemListTestViewController::endPressed();
}

void MemoryTestViewController::stopTest() {
    // The workers of a run under way are cancelled: they finish their copy, and their reports are
    // dropped.
    measuring_ = false;
    joinWorkers();
    freeBuffers();
    ItemListTestViewController::stopTest();
}

void MemoryTestViewController::freeBuffers() {
    srcArray_.clear();
    dstArray_.clear();
}

// Destroying a std::jthread requests a stop and joins it, so this blocks until the copies under
// way are done. With no workers it does nothing.
void MemoryTestViewController::joinWorkers() {
    workers_.clear();
}
