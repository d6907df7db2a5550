#pragma once
// The cellular connection test (check type 20): once the device can use mobile data, three stages
// look the public address up over it and count the cellular interfaces' new errors; it passes when
// a public address came back, which it keeps as CELLULAR_IP. When the address services themselves
// gave no address over a working data path, it ends without a score and names them. Started on
// Wi-Fi it asks for Wi-Fi off; started off Wi-Fi without mobile data, it waits for mobile data to
// come and fails when none comes.
#include <cstdint>
#include <string>

#include "framework/ItemListTestViewController.h"
#include "hwtests/connection/RadioJoinWait.h"
#include "os/Timer.h"

class CellularTestViewController : public ItemListTestViewController {
  public:
    static constexpr uint64_t kMaxErrors = 10;

    void viewDidLoad() override;
    void startPressed() override;
    void endPressed() override;
    void stopTest() override;
    void chkNetworkType();
    int32_t stageCountForTests() const { return stageCount(); }

    const std::string& IP() const { return IP_; }
    // The services that gave no address over a working data path, as the notice names them.
    const std::string& unansweredServices() const { return unansweredServices_; }

  protected:
    void initString() override;
    int32_t stageCount() const override { return 3; }
    void runStage(int32_t stage) override;
    bool isPassed() const override;

  private:
    os::TimerSlot cellularTimer_;
    RadioJoinWait joinWait_;
    bool hasEnabled_ = false;
    bool isNetAvail_ = false;
    std::string IP_ = "-";
    std::string unansweredServices_;
    uint64_t errPacket_ = 0;
};
