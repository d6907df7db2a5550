/*
 * Everything a launch asks for ends up in one shared LaunchRecord: the links made by
 * countingLinks() hold it, and so do the recorders they create. SetUp() installs the scripted
 * transport first, then a test calls launch(), which gives the shared application a delegate built
 * on those links. The test moves time on with runFor() and compares the counts in record.
 */
#pragma once
// A fresh app launch per test: a scripted device and transport, and fake recorders and
// partner-session links that count what the launch asks of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DeviceFixture.h"
#include "app/AppDelegate.h"
#include "net/FakeTransport.h"
#include "os/RunLoop.h"
#include "ui/Application.h"
#include "ui/ViewController.h"

namespace kvtest {

struct LaunchRecord {
    int networkSamples = 0;
    int quotaChecks = 0;
    int chargeSamples = 0;
    int tokenChecks = 0;
    // Kept in call order; the shared_ptr keeps the asking controller alive as long as the record.
    std::vector<std::pair<std::string, std::shared_ptr<ui::ViewController>>> actionLinks;
};

class CountingNetworkRecorder : public NetworkUsageRecorder {
  public:
    explicit CountingNetworkRecorder(std::shared_ptr<LaunchRecord> record)
        : record_(std::move(record)) {}
    void updateNetworkUsage() override { ++record_->networkSamples; }
    void checkNetworkUsage() override { ++record_->quotaChecks; }

  private:
    std::shared_ptr<LaunchRecord> record_;
};

class CountingChargeRecorder : public ChargeRecorder {
  public:
    explicit CountingChargeRecorder(std::shared_ptr<LaunchRecord> record)
        : record_(std::move(record)) {}
    void updateChargeRecord() override { ++record_->chargeSamples; }

  private:
    std::shared_ptr<LaunchRecord> record_;
};

// Links whose every call lands in `record`.
inline LaunchLinks countingLinks(const std::shared_ptr<LaunchRecord>& record) {
    LaunchLinks links;
    // A second call makes a second recorder, yet both add to the same record.
    links.networkMonitor = [record] { return std::make_shared<CountingNetworkRecorder>(record); };
    links.chargeManager = [record] { return std::make_shared<CountingChargeRecorder>(record); };
    links.checkTokenIsValid = [record] { ++record->tokenChecks; };
    links.checkBasicActionURL = [record](const std::string& url,
                                         const std::shared_ptr<ui::ViewController>& from) {
        record->actionLinks.emplace_back(url, from);
        return true;
    };
    return links;
}

class LaunchTest : public DeviceTest {
  protected:
    static constexpr const char* kAPI = "https://api.kestrelvale.example/";

    void SetUp() override {
        transport = std::make_shared<net::FakeTransport>();
        transport->reply("POST", std::string(kAPI) + "*",
                         net::FakeTransport::Reply::json({{"RESULT", 0}}));
        transport->reply("GET", std::string(kAPI) + "api/kvp_device/*",
                         net::FakeTransport::Reply::json({{"AUDIO_STANDARD", {{"MEAN", 60}}}}));
        net::Transport::setShared(transport);
    }

    // Launches a new delegate with counting links.
    AppDelegate& launch() {
        // Launching again replaces the fixture's delegate but keeps record, so the counts of both
        // launches add up.
        delegate = std::make_shared<AppDelegate>(countingLinks(record));
        // ASSERT_TRUE would need a function returning void; with EXPECT_TRUE a refused launch is a
        // failure, but the test runs on.
        EXPECT_TRUE(ui::Application::shared().launch(delegate));
        return *delegate;
    }
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }

    std::shared_ptr<net::FakeTransport> transport;
    std::shared_ptr<LaunchRecord> record = std::make_shared<LaunchRecord>();
    std::shared_ptr<AppDelegate> delegate;
};

}  // namespace kvtest
