#pragma once
// The Wi-Fi connection test (check type 22): once the device is on Wi-Fi, four stages read the
// reachability, the Wi-Fi address of en0, the public address and the Wi-Fi interfaces' new errors;
// it passes when the device has a Wi-Fi address, which it keeps as WIFI_IP. Started off Wi-Fi it
// asks for Wi-Fi; started again, it waits for Wi-Fi to join and fails when nothing joins.
#include <cstdint>
#include <string>

#include "framework/ItemListTestViewController.h"
#include "hwtests/connection/RadioJoinWait.h"
#include "os/Timer.h"

class WiFiTestViewController : public ItemListTestViewController {
  public:
    static constexpr uint64_t kMaxErrors = 5000;

    void viewDidLoad() override;
    void startPressed() override;
    void endPressed() override;
    void stopTest() override;
    void chkNetworkType();
    int32_t stageCountForTests() const { return stageCount(); }

    const std::string& wifiIP() const { return wifiIP_; }
    const std::string& pubIP() const { return pubIP_; }

  protected:
    void initString() override;
    int32_t stageCount() const override { return 4; }
    void runStage(int32_t stage) override;
    bool isPassed() const override;

  private:
    os::TimerSlot wifiTimer_;
    RadioJoinWait joinWait_;
    bool warned_ = false;  // the notice asking for Wi-Fi has been shown
    bool hasEnabled_ = true;
    bool isNetAvail_ = false;
    std::string wifiIP_ = "-", pubIP_ = "-";
    uint64_t errPacket_ = 0;
};
