#pragma once
// The memory benchmark of the check list: runs of parallel copy workers, one more worker a run
// while the speed improves (a run that does not improve is tried once more), the best speed kept,
// stored, posted and judged. A memory warning stops the climb; closing the screen stops the run.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "framework/ItemListTestViewController.h"
#include "framework/benchmarks/BenchmarkBuffer.h"
#include "os/NotificationCenter.h"

class Stopwatch;

class MemoryTestViewController : public ItemListTestViewController {
  public:
    static constexpr int32_t kMaxThreads = 5;
    static constexpr int32_t kPassSpeed = 100;  // MB/s

    MemoryTestViewController();
    ~MemoryTestViewController() override;

    void viewDidLoad() override;
    // Cancels the run and joins its workers before the base's stop.
    void stopTest() override;
    // No further run starts; a pair not yet prepared is not used.
    void didReceiveMemoryWarning();

    void startMEMTest(int32_t threads);
    void threadFinish();

    int32_t memSpeed() const { return memSpeed_; }
    int32_t threadCnt() const { return threadCnt_; }
    // Buffer pairs held now (between runs: none).
    size_t heldBufferPairs() const;
    bool isMeasuring() const { return measuring_; }
    static bool passes(int32_t memSpeed) { return memSpeed >= kPassSpeed; }

  protected:
    void initString() override;
    int32_t stageCount() const override { return 3; }
    void runStage(int32_t stage) override;
    bool isPassed() const override { return passes(memSpeed_); }
    void endPressed() override;

  private:
    // The measuring stage is over: the next stage, now.
    void endMeasurement();
    void freeBuffers();
    void joinWorkers();
    static bool isSmallMemory();

    std::shared_ptr<Stopwatch> stopwatch_;
    os::NotificationCenter::Token memoryWarning_;
    int32_t threadCnt_ = 0;
    int32_t threadDone_ = 0;
    int32_t retryCnt_ = 0;
    double start_ = 0;
    int32_t memSpeed_ = 0;
    bool measuring_ = false;
    std::atomic<bool> isMemWarning_{false};
    std::vector<BenchmarkBuffer> srcArray_, dstArray_;
    // Declared last: joined before the buffers they copy go.
    std::vector<std::jthread> workers_;
};
