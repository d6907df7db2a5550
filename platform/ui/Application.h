#pragma once
// The application object: its delegate and life cycle (launch, active, background, foreground,
// termination), background fetch, URLs opened by or for the app, the idle-timer switch and the
// status-bar style. `Application::run` launches and runs the main run loop; tests and scripted
// runs move the app through its life cycle with the simulated events below.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os/Value.h"
#include "ui/Responder.h"
#include "ui/Window.h"

namespace ui {

class Application;

enum class ApplicationState { Active, Inactive, Background };
enum class BackgroundFetchResult { NewData = 0, NoData = 1, Failed = 2 };

inline constexpr const char* kApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillTerminateNotification =
    "UIApplicationWillTerminateNotification";
// Posted as the device locks (the side button), before the app leaves the foreground.
inline constexpr const char* kApplicationProtectedDataWillBecomeUnavailable =
    "UIApplicationProtectedDataWillBecomeUnavailable";
inline constexpr const char* kApplicationUserDidTakeScreenshotNotification =
    "UIApplicationUserDidTakeScreenshotNotification";

// Keys of the open-URL options.
inline constexpr const char* kApplicationOpenURLOptionsSourceApplicationKey =
    "UIApplicationOpenURLOptionsSourceApplicationKey";
inline constexpr const char* kApplicationOpenURLOptionsAnnotationKey =
    "UIApplicationOpenURLOptionsAnnotationKey";

class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    virtual bool application_didFinishLaunchingWithOptions(Application& application,
                                                           const os::Value& launchOptions) {
        (void)application, (void)launchOptions;
        return true;
    }
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    // The delegate must call `completion` once.
    virtual void application_performFetchWithCompletionHandler(
        Application&, std::function<void(BackgroundFetchResult)> completion) {
        completion(BackgroundFetchResult::NoData);
    }
    // Another app asks this one to open `url`.
    virtual bool application_openURL_options(Application&, const std::string& url,
                                             const os::Value& options) {
        (void)url, (void)options;
        return false;
    }
    virtual bool application_openURL_sourceApplication_annotation(
        Application&, const std::string& url, const std::string& sourceApplication,
        const os::Value& annotation) {
        (void)url, (void)sourceApplication, (void)annotation;
        return false;
    }
};

class Application : public Responder {
  public:
    // The address of this app's page in the system settings.
    static constexpr const char* kOpenSettingsURLString = "app-settings:";

    static Application& shared();

    Application() = default;  // made by the environment

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    ApplicationState applicationState() const { return state_; }
    bool isLaunched() const { return launched_; }
    bool isTerminated() const { return terminated_; }

    // Whether the screen may dim and lock while the app is in front.
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }

    // The app-wide status-bar look, applied to every window.
    StatusBar::Style statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBar::Style style, bool animated = false);
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden);

    Window* keyWindow() const;
    std::vector<Window*> windows() const;

    // Opening addresses in other apps goes through the simulated device's opener.
    bool canOpenURL(const std::string& url) const;
    void openURL(const std::string& url, const os::Value& options = {},
                 std::function<void(bool success)> completion = {});

    // ---- life ----
    // Makes `delegate` the app's delegate, finishes launching with the options and becomes
    // active. Also makes the main screen follow the simulated device's profile. Launching twice
    // is refused (false).
    bool launch(std::shared_ptr<ApplicationDelegate> delegate, const os::Value& launchOptions = {});
    // Launches and runs the main run loop until terminate(); returns 0.
    static int run(std::shared_ptr<ApplicationDelegate> delegate,
                   const os::Value& launchOptions = {});
    // Tells the delegate and stops the run loop started by run().
    void terminate();

    // ---- simulated events ----
    void resignActive();     // an incoming call, a notification centre pulled down
    void becomeActive();     // back from that
    void enterBackground();  // the home button: resign active, then background
    void lockDevice();       // the side button: protected data goes, then background
    void enterForeground();  // back to the app: will enter foreground, then active
    // Asks the delegate to fetch; `done` gets its result.
    void performBackgroundFetch(std::function<void(BackgroundFetchResult)> done = {});
    // Another app hands this one a URL, in the newer and in the older form.
    bool openURLFromOtherApplication(const std::string& url, const os::Value& options);
    bool openURLFromOtherApplication(const std::string& url, const std::string& sourceApplication,
                                     const os::Value& annotation);
    // The user took a screenshot.
    void userTookScreenshot();

    // Forgets the delegate, the state and the page controls' appearance (a fresh start for the
    // next test).
    void reset();

    Responder* nextResponder() const override { return nullptr; }

  private:
    void post(const char* name);

    std::shared_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::Inactive;
    bool launched_ = false, terminated_ = false, running_ = false;
    bool idleTimerDisabled_ = false;
    StatusBar::Style statusBarStyle_ = StatusBar::Style::Default;
    bool statusBarHidden_ = false;
};

}  // namespace ui
