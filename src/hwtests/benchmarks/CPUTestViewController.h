#pragma once
// The CPU benchmark of the check list: the processor's facts, then runs of parallel JPEG-encoding
// workers, one more a run while the score improves; the first run's score and the best are stored,
// posted and judged. Closing the screen stops the run.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/ItemListTestViewController.h"

class Stopwatch;

class CPUTestViewController : public ItemListTestViewController {
  public:
    static constexpr int32_t kMaxThreads = 10;
    static constexpr float kPassScore = 500;

    CPUTestViewController();
    ~CPUTestViewController() override;

    // Cancels the run and joins its workers before the base's stop.
    void stopTest() override;

    void getCPUInfo();
    // One integer of the hardware group; -1 when it cannot be read.
    static int32_t getHWInfoIntById(int32_t selector);
    void startCPUTest(int32_t threads);
    void threadFinish();

    float singleCpuScore() const { return singleCpuScore_; }
    float multiCpuScore() const { return multiCpuScore_; }
    int32_t threadCnt() const { return threadCnt_; }
    // The item's mark and the test's verdict, at the same line: above 500, as the one-tap run's
    // CPU check judges it (a mark that passed a failed test would contradict its verdict).
    static bool passes(float multiCpuScore) { return multiCpuScore > kPassScore; }

  protected:
    void initString() override;
    int32_t stageCount() const override { return 5; }
    void runStage(int32_t stage) override;
    bool isPassed() const override { return passes(multiCpuScore_) && pictureTrouble_.empty(); }
    void endPressed() override;

  private:
    void endMeasurement();
    void joinWorkers();

    std::shared_ptr<Stopwatch> stopwatch_;
    std::string cpuModel_, cpuSubmodel_;
    int32_t cpuCore_ = 0;
    bool is64Bit_ = false;
    uint64_t cpuL1_ = 0, cpuL2_ = 0;
    float singleCpuScore_ = 0, multiCpuScore_ = 0;
    int32_t threadCnt_ = 0, threadDone_ = 0;
    double start_ = 0;
    bool measuring_ = false;
    // Why a worker had nothing to encode (empty: it had): the time then says nothing.
    std::string pictureTrouble_;
    std::vector<std::jthread> workers_;
};
