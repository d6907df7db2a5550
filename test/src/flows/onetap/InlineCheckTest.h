#pragma once
// Runs one inline check of a one-tap run without the stage runner: a recording host stands in for
// it (stage, result, skip entries, the 10-second stage time-out), the device is scripted through
// the platform and the main loop runs until the stage is completed.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "core/CustomSetting.h"
#include "flows/onetap/OneTapCheckHost.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "net/Reachability.h"
#include "os/Random.h"
#include "os/RunLoop.h"
#include "os/Timer.h"
#include "ui/View.h"

namespace kvtest {

class RecordingHost : public OneTapCheckHost {
  public:
    CheckType stage() const override { return stageType; }
    // As the runner: a completion without a comment keeps the one given before.
    void completeStage(int32_t s, std::optional<std::string> c) override {
        std::lock_guard lock(mutex);
        score = s;
        if (c) comment = std::move(c);
        completions.fetch_add(1);
    }
    void showSkipEntry(const std::string& info) override { skipEntries.push_back(info); }
    void startTestTimeoutTimerWithTimeoutBlock(TimeoutBlock cleanup,
                                               std::optional<std::string> reason) override {
        ++timeoutArms;
        cleanup_ = std::move(cleanup);
        timeout_ = os::Timer::once(10.0, [this, reason](os::Timer&) {
            if (auto block = std::move(cleanup_)) block(true);
            cleanup_ = nullptr;
            ++timeoutExpiries;
            completeStage(CheckScoreFailed, reason);
        });
    }
    void stopTimeoutTimer() override {
        timeout_.reset();
        cleanup_ = nullptr;
    }
    bool hasCameraPermission() override { return cameraPermission; }
    std::shared_ptr<ui::View> checkPanel() override { return panel; }

    bool timeoutArmed() const { return timeout_.isValid(); }
    int32_t scoreNow() {
        std::lock_guard lock(mutex);
        return score;
    }
    std::optional<std::string> commentNow() {
        std::lock_guard lock(mutex);
        return comment;
    }

    CheckType stageType = 0;
    std::atomic<int> completions{0};
    std::mutex mutex;
    int32_t score = CheckScoreWaiting;
    std::optional<std::string> comment;
    std::vector<std::string> skipEntries;
    int timeoutArms = 0;
    int timeoutExpiries = 0;
    bool cameraPermission = true;
    std::shared_ptr<ui::View> panel = std::make_shared<ui::View>(gfx::Rect(0, 0, 320, 480));

  private:
    TimeoutBlock cleanup_;
    os::TimerSlot timeout_;
};

class InlineCheckTest : public DeviceTest {
  protected:
    InlineCheckTest() {
        os::Random::shared().seed(7);
        // The network type the app keeps, from the platform's reachability as at launch.
        CustomSetting::sharedInstance().setNetworkTypeProvider([] {
            switch (net::Reachability::shared().currentStatus()) {
                case net::NetworkStatus::ReachableViaWiFi:
                    return 0;
                case net::NetworkStatus::ReachableViaWWAN:
                    return 2;
                default:
                    return -1;
            }
        });
    }
    ~InlineCheckTest() override { os::RunLoop::main().runUntilIdle(5); }

    // Loads `profile` with the named parts broken (dead) on top of its own faults.
    void loadWith(const std::string& profile, const std::vector<std::string>& deadParts = {}) {
        loadDevice(profile);
        for (const auto& part : deadParts) device().setFault(part, hw::Fault{.dead = true});
    }

    // Runs the main loop until the stage is completed; false when it never is.
    bool runUntilCompleted(double limitSeconds = 60) {
        return os::RunLoop::main().runUntil([this] { return host.completions.load() > 0; },
                                            limitSeconds);
    }

    RecordingHost host;
};

}  // namespace kvtest
