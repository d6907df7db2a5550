/*
 * Puts the shared NetworkMonitor and ChargeManager behind the recorder interfaces the launch uses,
 * each through a small class that forwards its calls. The launch gets two factories, and each call
 * of one makes a new link around the shared instance.
 */
#include "app/RecorderLinks.h"

#include <memory>
#include <utility>

#include "status/ChargeManager.h"
#include "status/NetworkMonitor.h"

namespace {

class NetworkMonitorLink : public NetworkUsageRecorder {
  public:
    explicit NetworkMonitorLink(std::shared_ptr<NetworkMonitor> monitor)
        : monitor_(std::move(monitor)) {}
    void updateNetworkUsage() override { monitor_->updateNetworkUsage(); }
    void checkNetworkUsage() override { monitor_->checkNetworkUsage(); }

  private:
    std::shared_ptr<NetworkMonitor> monitor_;
};

class ChargeManagerLink : public ChargeRecorder {
  public:
    explicit ChargeManagerLink(std::shared_ptr<ChargeManager> manager)
        : manager_(std::move(manager)) {}
    void updateChargeRecord() override { manager_->updateChargeRecord(); }

  private:
    std::shared_ptr<ChargeManager> manager_;
};

}  // namespace

void RecorderLinks::install(LaunchLinks& links) {
    // The instance is fetched when the factory runs, so installing the links does not itself ask
    // for it.
    links.networkMonitor = [] {
        return std::make_shared<NetworkMonitorLink>(NetworkMonitor::getInstance());
    };
    links.chargeManager = [] {
        return std::make_shared<ChargeManagerLink>(ChargeManager::getInstance());
    };
}
