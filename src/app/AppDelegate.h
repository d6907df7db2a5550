#pragma once
// The application delegate: builds the window and the tab shell, runs the launch sequence that
// puts the settings object, crash handler, database, catalogue, recorders and server posts in
// place, polls the server configuration, tracks the network type for the whole app and answers
// the life-cycle events. Everything here runs on the main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/LaunchLinks.h"
#include "gfx/Geometry.h"
#include "gfx/Image.h"
#include "os/Timer.h"
#include "os/Value.h"
#include "ui/Application.h"

namespace ui {
class Window;
}

class AppDelegate : public ui::ApplicationDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
  public:
    explicit AppDelegate(LaunchLinks links = {});
    // Stops the configuration poll's timer (the delegate normally lives as long as the process).
    ~AppDelegate() override;

    // The shared application's delegate, when it is an AppDelegate.
    static std::shared_ptr<AppDelegate> getShareValue();

    // 0 Wi-Fi, 2 cellular, -1 none or unknown; 0 until the first reachability report.
    int32_t networkType() const { return networkType_; }
    void setNetworkType(int32_t type) { networkType_ = type; }
    float naviHeight() const { return naviHeight_; }
    void setNaviHeight(float height) { naviHeight_ = height; }
    float tabbarHeight() const { return tabbarHeight_; }
    void setTabbarHeight(float height) { tabbarHeight_ = height; }
    std::shared_ptr<ui::Window> window() const { return window_; }
    void setWindow(std::shared_ptr<ui::Window> window) { window_ = std::move(window); }

    // --- Launch ---
    bool application_didFinishLaunchingWithOptions(ui::Application& application,
                                                   const os::Value& launchOptions) override;
    void setupTabBarController();
    void startReachabilityMonitoring();

    // --- Launch posts and the configuration poll ---
    void sendInfoPost();
    void checkAPIStatus(os::Timer* timer);
    void getInformationFromServer();
    void getInformationFromServerAudioStandard(const os::Value& reply);
    // Poll states.
    static constexpr uint64_t kConfigIdle = 0, kConfigRequesting = 1,
                              kConfigApplyingWithoutAudio = 2, kConfigRetryDue = 3, kConfigDone = 4;
    uint64_t configAPIRetry() const { return configAPIRetry_; }
    uint64_t configAPIStatus() const { return configAPIStatus_; }
    // Whether the reply the poll ended on was a configuration at all (a JSON object): replies of
    // another shape leave every setting as it was.
    bool configApplied() const { return configApplied_; }
    std::shared_ptr<os::Timer> apiCheckTimer() const { return apiCheckTimer_.shared(); }
    // The report-advertisement image download refuses bodies larger than this.
    static constexpr size_t kMaxReportADImageBytes = 8 * 1024 * 1024;
    // The user-defaults key of the device facts the server sends ("DEVICE_SPEC").
    static constexpr const char* kUserDefaultDeviceSpecification = "UserDefaultDeviceSpecification";

    // --- Life cycle ---
    void applicationWillResignActive(ui::Application& application) override;
    void applicationDidEnterBackground(ui::Application& application) override;
    void applicationWillEnterForeground(ui::Application& application) override;
    void applicationDidBecomeActive(ui::Application& application) override;
    void applicationWillTerminate(ui::Application& application) override;
    void application_performFetchWithCompletionHandler(
        ui::Application& application,
        std::function<void(ui::BackgroundFetchResult)> completion) override;
    bool application_openURL_options(ui::Application& application, const std::string& url,
                                     const os::Value& options) override;
    bool application_openURL_sourceApplication_annotation(ui::Application& application,
                                                          const std::string& url,
                                                          const std::string& sourceApplication,
                                                          const os::Value& annotation) override;

    // --- Opened push notifications ---
    // The push client's handler: a trusted action URL under "custom" -> "a" -> "url" reaches the
    // action-link handler 0.5 s later with the top-most view controller.
    void notificationOpened(const os::Value& payload);
    // The URL text under "custom" -> "a" -> "url", when the chain is there.
    static std::optional<std::string> actionURLOfPayload(const os::Value& payload);
    // Whether a pushed URL may be acted on: an action link whose addresses are https on the app's
    // own or the partner's domains, or such an address itself.
    static bool isTrustedPushURL(const std::string& url);

    // Aspect-fill scaling, centred, into a bitmap of `size` at the screen's scale.
    static std::optional<gfx::Image> scaleAndCropImage_toSize(
        const std::optional<gfx::Image>& image, gfx::Size size);

    std::shared_ptr<NetworkUsageRecorder> networkManager() const { return networkManager_; }
    std::shared_ptr<ChargeRecorder> chargeManager() const { return chargeManager_; }
    const LaunchLinks& links() const { return links_; }

    // What the launch did to the database: nothing, the first launch's set-up, or a version's
    // update.
    enum class DatabaseMigration { None, FirstLaunch, VersionChange };
    DatabaseMigration databaseMigration() const { return databaseMigration_; }

    // The ten device tags sent to the push client.
    static os::Value pushTags();

  private:
    void applyServerConfiguration(const os::Value& reply);
    void applyTaiwanConfiguration(const os::Value& reply);
    void applyReportADConfiguration(const os::Value& config);

    LaunchLinks links_;
    std::shared_ptr<ui::Window> window_;
    int32_t networkType_ = 0;
    float naviHeight_ = 0;
    float tabbarHeight_ = 0;
    std::shared_ptr<NetworkUsageRecorder> networkManager_;
    std::shared_ptr<ChargeRecorder> chargeManager_;
    os::TimerSlot apiCheckTimer_;
    uint64_t configAPIRetry_ = 0;
    bool configApplied_ = false;
    uint64_t configAPIStatus_ = kConfigIdle;
    DatabaseMigration databaseMigration_ = DatabaseMigration::None;
};
