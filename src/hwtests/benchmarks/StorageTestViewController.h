#pragma once
// The storage benchmark of the check list: the used and free space, then three 50 MiB files
// written side by side through to the storage and two 30 MiB files read side by side from it (not
// from the page cache). The speeds are stored, posted and judged; a file that cannot be written or
// read fails the test rather than make the storage look faster.
#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/ItemListTestViewController.h"
#include "framework/benchmarks/BenchmarkBuffer.h"

class Stopwatch;

class StorageTestViewController : public ItemListTestViewController {
  public:
    static constexpr int32_t kPassWriteSpeed = 20;  // MB/s
    static constexpr int32_t kPassReadSpeed = 40;
    // Whole MB free at load at or below which nothing is measured.
    static constexpr uint64_t kGuardMB = 200;

    StorageTestViewController();

    void viewDidLoad() override;

    void testWriteSpeed();
    void testReadSpeed();

    int32_t storageReadSpeed() const { return storageReadSpeed_; }
    int32_t storageWriteSpeed() const { return storageWriteSpeed_; }
    bool hadFileError() const { return fileError_.load(); }
    // Whether the free space at load leaves room for the scratch files.
    static bool hasRoomFor(uint64_t freeBytes) { return (freeBytes >> 20) > kGuardMB; }
    static bool passes(int32_t readSpeed, int32_t writeSpeed, bool fileError) {
        return !fileError && (readSpeed >= kPassReadSpeed || writeSpeed >= kPassWriteSpeed);
    }

  protected:
    void initString() override;
    int32_t stageCount() const override { return 4; }
    void runStage(int32_t stage) override;
    bool isPassed() const override {
        return passes(storageReadSpeed_, storageWriteSpeed_, fileError_.load());
    }
    void endPressed() override;

  private:
    // The scratch text, once for both measurements; false when the memory cannot be had.
    bool prepareBuffer();
    void skipMeasurement(int32_t& speed);

    std::shared_ptr<Stopwatch> stopwatch_;
    int32_t storageReadSpeed_ = -1;
    int32_t storageWriteSpeed_ = -1;
    uint64_t storageTotal_ = 0;
    uint64_t storageFree_ = 0;
    std::atomic<bool> fileError_{false};
    BenchmarkBuffer buffer_;
};
