/*
 * Drives the application object through its life cycle and tells both the delegate and the
 * notification centre about it. A transition first checks launched_, terminated_ and state_ and
 * does nothing from the wrong state; it then stores the new state, calls the delegate and posts
 * the notification, in that order. launch() has to come first, and after terminate() the
 * transitions stay without effect until reset() clears the flags. Window queries go to the main
 * screen, and outgoing URLs go to the current device's opener.
 */
#include "ui/Application.h"

#include "hw/Device.h"
#include "hw/UrlOpener.h"
#include "os/EnvironmentSlot.h"
#include "os/NotificationCenter.h"
#include "os/RunLoop.h"
#include "ui/DeviceScreen.h"
#include "ui/PageControl.h"
#include "ui/Screen.h"

namespace ui {

Application& Application::shared() {
    return os::shared<Application>();
}

void Application::post(const char* name) {
    os::NotificationCenter::defaultCenter().post(name, this);
}

// The unnamed flag is the header's `animated`, which has no effect here. The style is kept for
// statusBarStyle() and copied at once into the windows the main screen lists now.
void Application::setStatusBarStyle(StatusBar::Style style, bool) {
    statusBarStyle_ = style;
    for (Window* w : windows()) w->statusBar().style = style;
}

void Application::setStatusBarHidden(bool hidden) {
    statusBarHidden_ = hidden;
    for (Window* w : windows()) w->statusBar().hidden = hidden;
}

Window* Application::keyWindow() const {
    return Screen::main().keyWindow();
}

std::vector<Window*> Application::windows() const {
    return Screen::main().windows();
}

bool Application::canOpenURL(const std::string& url) const {
    return hw::Device::current().urls().canOpenURL(url);
}

// The options are ignored; the URL and the completion go to the device's opener.
void Application::openURL(const std::string& url, const os::Value&,
                          std::function<void(bool)> completion) {
    hw::Device::current().urls().openURL(url, std::move(completion));
}

bool Application::launch(std::shared_ptr<ApplicationDelegate> delegate,
                         const os::Value& launchOptions) {
    if (launched_ || !delegate) return false;
    // Done before the delegate's launch callback, so windows built there already meet the screen
    // that follows the device.
    followDeviceScreen();
    delegate_ = std::move(delegate);
    // Set before the delegate is called, so a nested launch() from its callback is refused.
    launched_ = true;
    terminated_ = false;
    state_ = ApplicationState::Inactive;
    // A second owner keeps the delegate alive through its callback, even if that callback calls
    // reset() and drops delegate_.
    auto keep = delegate_;
    bool ok = keep->application_didFinishLaunchingWithOptions(*this, launchOptions);
    post(kApplicationDidFinishLaunchingNotification);
    // Comes after the delegate's callback so that windows created there are linked too. The
    // application's own nextResponder() is null, so the responder chain ends here.
    for (Window* w : windows()) w->setNextResponder(this);
    // Works because state_ was set to Inactive above; becomeActive() returns early from any other
    // state. A false answer from the delegate does not stop this step, it is just handed back to
    // the caller.
    becomeActive();
    return ok;
}

int Application::run(std::shared_ptr<ApplicationDelegate> delegate,
                     const os::Value& launchOptions) {
    Application& app = shared();
    // Covers both a refused launch and a delegate that answered false; either way the loop is not
    // entered and the result is 1.
    if (!app.launch(std::move(delegate), launchOptions)) return 1;
    app.running_ = true;
    os::RunLoop::main().run();
    app.running_ = false;
    return 0;
}

void Application::terminate() {
    if (!launched_ || terminated_) return;
    // Set before the callbacks, so a terminate() made from inside them returns at once and the
    // delegate is told a single time.
    terminated_ = true;
    if (auto d = delegate_) d->applicationWillTerminate(*this);
    post(kApplicationWillTerminateNotification);
    // With launch() alone, as in tests, running_ is false and the main loop is left untouched.
    if (running_) os::RunLoop::main().stop();
}

// Acts just from Active. The state changes before the delegate is called, so applicationState()
// already reads Inactive inside the callback and a nested call does nothing.
void Application::resignActive() {
    if (!launched_ || terminated_ || state_ != ApplicationState::Active) return;
    state_ = ApplicationState::Inactive;
    if (auto d = delegate_) d->applicationWillResignActive(*this);
    post(kApplicationWillResignActiveNotification);
}

void Application::becomeActive() {
    if (!launched_ || terminated_ || state_ != ApplicationState::Inactive) return;
    state_ = ApplicationState::Active;
    if (auto d = delegate_) d->applicationDidBecomeActive(*this);
    post(kApplicationDidBecomeActiveNotification);
}

void Application::enterBackground() {
    if (!launched_ || terminated_ || state_ == ApplicationState::Background) return;
    // From Active this gives the delegate the resign call before the background call. From
    // Inactive it returns early, and the delegate hears of the background alone.
    resignActive();
    state_ = ApplicationState::Background;
    if (auto d = delegate_) d->applicationDidEnterBackground(*this);
    post(kApplicationDidEnterBackgroundNotification);
}

void Application::lockDevice() {
    if (!launched_ || terminated_ || state_ == ApplicationState::Background) return;
    // Posted while the app is still in its old state, so observers can finish work on protected
    // data before the background callbacks run.
    post(kApplicationProtectedDataWillBecomeUnavailable);
    enterBackground();
}

void Application::enterForeground() {
    if (!launched_ || terminated_ || state_ != ApplicationState::Background) return;
    // The app passes through Inactive on its way back: the delegate hears "will enter foreground"
    // in that state, and becomeActive() requires it.
    state_ = ApplicationState::Inactive;
    if (auto d = delegate_) d->applicationWillEnterForeground(*this);
    post(kApplicationWillEnterForegroundNotification);
    becomeActive();
}

// Without a launched, unterminated app and a delegate this returns without calling `done`, so a
// caller must not wait for an answer in that case.
void Application::performBackgroundFetch(std::function<void(BackgroundFetchResult)> done) {
    auto d = delegate_;
    if (!launched_ || terminated_ || !d) return;
    // The delegate calls its completion once; a second call is ignored.
    auto called = std::make_shared<bool>(false);
    // The flag is shared on the heap because std::function may be copied: each copy of the
    // completion sees the same flag. If the delegate reports NewData and then Failed, `done` gets
    // NewData alone.
    d->application_performFetchWithCompletionHandler(
        *this, [called, done = std::move(done)](BackgroundFetchResult result) {
            if (*called) return;
            *called = true;
            if (done) done(result);
        });
}

// False when there is no delegate or the app is not launched; otherwise the delegate's own answer,
// which is false unless it overrides the method.
bool Application::openURLFromOtherApplication(const std::string& url, const os::Value& options) {
    auto d = delegate_;
    return d && launched_ && d->application_openURL_options(*this, url, options);
}

bool Application::openURLFromOtherApplication(const std::string& url,
                                              const std::string& sourceApplication,
                                              const os::Value& annotation) {
    auto d = delegate_;
    return d && launched_ &&
           d->application_openURL_sourceApplication_annotation(*this, url, sourceApplication,
                                                               annotation);
}

void Application::userTookScreenshot() {
    post(kApplicationUserDidTakeScreenshotNotification);
}

// Clears the flags silently: no delegate call and no notification. With launched_ false again,
// launch() accepts a new delegate.
void Application::reset() {
    delegate_.reset();
    state_ = ApplicationState::Inactive;
    launched_ = terminated_ = running_ = false;
    idleTimerDisabled_ = false;
    statusBarStyle_ = StatusBar::Style::Default;
    statusBarHidden_ = false;
    PageControl::resetAppearance();
}

}  // namespace ui
