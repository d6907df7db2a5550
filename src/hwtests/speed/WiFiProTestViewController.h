#pragma once
// The Wi-Fi speed test (check type 522): asks the maker's server for the download sites, downloads
// each once through the speed-test engine while a 0.1-s watch checks that the device stays on
// Wi-Fi, and shows each site's speed; Complete passes when a site reached the standard. A second
// page shows the public address and provider the server reports. Every stop posts the exam log.
// The cellular speed test is this screen with the cellular network's condition, standard and
// facts (CellularProTestViewController).
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/TestProViewController.h"
#include "hwtests/speed/SpeedTestEngine.h"
#include "os/Timer.h"
#include "os/Value.h"
#include "shell/MCPageIndicator.h"

namespace ui {
class ImageView;
class ScrollView;
}  // namespace ui

class WiFiProTestViewController : public TestProViewController, public MCPageIndicatorDelegate {
  public:
    static constexpr double kPageDelay = 2.0;
    static constexpr double kWatchInterval = 0.1;
    static constexpr double kOneTapWait = 10.0;

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void stopTest() override;
    void closePressed() override;

    virtual void setupView();
    void initString();
    void initializeObjectsForEarthOnly();
    void getTestInformationFromServerWithInitialization(bool initialization);
    void getTestInformationFromServerReplied(const os::Value& reply);
    void initializeObjects();
    void mcPageIndicator_didChangePage_fromPage(MCPageIndicator& indicator, uint64_t page,
                                                uint64_t fromPage) override;
    virtual void refreshDeviceInfoWithAPI(bool withAPI);
    void startDonwloading();
    void networkCheckTimerTicker();
    void environmentCheck();
    void testCancelledWithMessage(const std::string& message);
    void stopDownloading();
    void oneTapSkip();
    void sendExamLog();
    bool respondsToMonitorExamSetting() const override { return true; }
    void monitorExamSetting(const std::string& setting) override;
    std::optional<std::string> stringForExamSettingInfo() const override;

    // ---- for tests ----
    const SpeedTestEngine& engine() const { return *engine_; }
    const os::Value& examLogData() const { return examLogData_; }
    const std::vector<std::shared_ptr<ui::Label>>& siteStatusLabels() const {
        return siteStatusLabels_;
    }
    const std::shared_ptr<ui::Label>& ipLabel() const { return ipLabel_; }
    const std::shared_ptr<ui::Label>& providerLabel() const { return providerLabel_; }
    bool isMainObjectsInitialized() const { return isMainObjectsInitialized_; }
    const std::shared_ptr<MCPageIndicator>& pageIndicator() const { return pageIndicator_; }

  protected:
    // What differs on the cellular screen.
    virtual bool isOnNetwork() const;
    virtual std::string networkWarningKey() const { return "LOCALIZE_WIFI_PRO_WARN_TURN_WIFI_ON"; }
    // Why the one-tap wait for the network ended in vain, as the run's row gives it.
    virtual std::string noNetworkReasonKey() const { return networkWarningKey(); }
    virtual std::string connectingKey() const { return "LOCALIZE_WIFI_PRO_CONNETING"; }
    virtual std::string standardRule() const { return "kCheckRuleWiFiProSpeedStandard"; }
    virtual std::string examName() const { return "speedwifi"; }
    // Rows of the device page after "IP" and the provider.
    virtual void addDeviceRows(ui::View& page, double& y) { (void)page, (void)y; }
    // Adds what the screen knows to a site's entry after a success.
    virtual void addSuccessFacts(os::Value& entry) { (void)entry; }
    // Location and other clean-up of the stop.
    virtual void stopExtras() {}

    // A row of a page: the title band and its value label.
    std::shared_ptr<ui::Label> addRow(ui::View& page, double& y, const std::string& title,
                                      gfx::TextAlignment titleAlignment);
    double speedStandard() const;
    // The one lock of every speed-test screen, over their server facts and exam logs.
    static std::mutex& dataAccessBarrier();

    std::string publicIP_ = "-";
    std::string networkName_ = "-";

  private:
    void siteProgressed(size_t index);
    void siteFinished(size_t index);
    void siteFailed(size_t index, const std::string& why);
    void runEnded();
    void buttonPressed(int32_t number);
    // Why Complete fails the test, in words the person reads on the failure page.
    std::string failureMessage() const;
    void appendEntry(os::Value entry);

    std::shared_ptr<SpeedTestEngine> engine_ = std::make_shared<SpeedTestEngine>();
    std::optional<double> infoAPICallingDate_, infoAPIFinishingDate_;
    os::Value examLogData_ = os::Value::array();
    bool setUp_ = false;
    bool isMainObjectsInitialized_ = false;
    bool isCancelled_ = false;
    bool examLogSent_ = false;
    bool cancelWhenShown_ = false;
    double waitStartedAt_ = 0;
    os::TimerSlot networkCheckTimer_;
    std::vector<std::shared_ptr<ui::Label>> siteStatusLabels_;
    std::shared_ptr<ui::ImageView> earthImageView_, earthImageView2_;
    std::shared_ptr<ui::Label> noticeLabel_;
    std::shared_ptr<MCPageIndicator> pageIndicator_;
    std::shared_ptr<ui::ScrollView> pageScrollView_;
    std::shared_ptr<ui::View> container_;
    std::shared_ptr<ui::Label> ipLabel_, providerLabel_;
    std::shared_ptr<ui::Button> againButton_, completeButton_;
};
