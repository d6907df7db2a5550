#pragma once
// What the launch needs of subsystems that are built on top of it: the network-usage and charge
// recorders and the partner session's token check and action-link handler. The app's entry point
// fills in what exists; a missing link is skipped with a log line, and the launch goes on.
#include <functional>
#include <memory>
#include <string>

namespace ui {
class ViewController;
}

// The network-usage recorder, kept from launch.
class NetworkUsageRecorder {
  public:
    virtual ~NetworkUsageRecorder() = default;
    // Samples the interface byte counters.
    virtual void updateNetworkUsage() = 0;
    // Raises a due cellular-quota alarm.
    virtual void checkNetworkUsage() = 0;
};

// The charge recorder, kept from launch.
class ChargeRecorder {
  public:
    virtual ~ChargeRecorder() = default;
    virtual void updateChargeRecord() = 0;
};

struct LaunchLinks {
    // The shared recorders, made on first use.
    std::function<std::shared_ptr<NetworkUsageRecorder>()> networkMonitor;
    std::function<std::shared_ptr<ChargeRecorder>()> chargeManager;
    // Asks the partner service whether the stored member token is still valid; does not wait.
    std::function<void()> checkTokenIsValid;
    // Carries out a basic action link from the view controller; true when it handled one.
    std::function<bool(const std::string& url, const std::shared_ptr<ui::ViewController>& from)>
        checkBasicActionURL;
};
