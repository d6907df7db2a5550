/*
 * Takes the shared application object through launch, backgrounding, fetching, URL opening and
 * termination, and checks what its delegate and observers hear and in which order. A recording
 * delegate turns callbacks into strings, so a test can compare a whole sequence at once. The state
 * changes are driven both directly on the application and through the tester's home button. Two
 * further tests cover the screen's link to the loaded device profile and the run loop that blocks
 * until termination.
 */
#include "ui/Application.h"

#include "ControllerTest.h"
#include "DeviceFixture.h"
#include "hw/Device.h"
#include "hw/UrlOpener.h"
#include "os/NotificationCenter.h"
#include "ui/Screen.h"
#include "ui/SystemSheets.h"

using namespace ui;

namespace {
class Delegate : public ApplicationDelegate {
  public:
    Log calls;
    std::shared_ptr<Window> window;
    // Makes the fetch callback answer a second time, with a different result, so that a second
    // answer getting through would show in both the count and the value.
    bool answerFetchTwice = false;
    bool application_didFinishLaunchingWithOptions(Application& app,
                                                   const os::Value& options) override {
        // Launching without options and launching without a "source" key both log "-"; the run
        // loop test relies on this with "launch -".
        calls.push_back("launch " + (options.is_object() ? options.value("source", std::string("-"))
                                                         : std::string("-")));
        // Held in a member so that the window outlives this callback; the test later compares its
        // address with the application's key window.
        window = std::make_shared<Window>();
        window->setBackgroundColor(Color::white());
        window->makeKeyAndVisible();
        app.setIdleTimerDisabled(false);
        app.setStatusBarStyle(StatusBar::Style::DarkContent);
        return true;
    }
    void applicationWillResignActive(Application&) override { calls.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { calls.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { calls.push_back("foreground"); }
    void applicationDidBecomeActive(Application&) override { calls.push_back("active"); }
    void applicationWillTerminate(Application&) override { calls.push_back("terminate"); }
    void application_performFetchWithCompletionHandler(
        Application&, std::function<void(BackgroundFetchResult)> done) override {
        calls.push_back("fetch");
        done(BackgroundFetchResult::NewData);
        if (answerFetchTwice) done(BackgroundFetchResult::Failed);
    }
    bool application_openURL_options(Application&, const std::string& url,
                                     const os::Value& options) override {
        calls.push_back(
            "open " + url + " from " +
            options.value(kApplicationOpenURLOptionsSourceApplicationKey, std::string("?")));
        return true;
    }
    // Logs a different prefix from the options form, which lets a test tell which of the two
    // callbacks received the URL.
    bool application_openURL_sourceApplication_annotation(Application&, const std::string& url,
                                                          const std::string& source,
                                                          const os::Value&) override {
        calls.push_back("open (older) " + url + " from " + source);
        return true;
    }
};

class ApplicationTest : public ControllerTest {};
}  // namespace

TEST_F(ApplicationTest, LaunchesAndMovesThroughItsLifeCycle) {
    auto delegate = std::make_shared<Delegate>();
    Log notes;
    std::vector<os::NotificationCenter::Token> tokens;
    // Observers are added before the launch because becoming active during launch already posts a
    // notification that the test expects.
    for (const char* n :
         {kApplicationDidEnterBackgroundNotification, kApplicationDidBecomeActiveNotification,
          kApplicationWillResignActiveNotification})
        tokens.push_back(os::NotificationCenter::defaultCenter().addObserver(
            n, nullptr, [&](const os::Notification& note) { notes.push_back(note.name); }));

    Application& app = Application::shared();
    EXPECT_TRUE(app.launch(delegate, {{"source", "test"}}));
    EXPECT_FALSE(app.launch(delegate));  // once only
    EXPECT_EQ(app.delegate(), delegate);
    EXPECT_EQ(app.applicationState(), ApplicationState::Active);
    EXPECT_EQ(app.keyWindow(), delegate->window.get());
    EXPECT_EQ(delegate->window->statusBar().style, StatusBar::Style::DarkContent);
    // The responder chain goes on from the window to the application.
    EXPECT_EQ(delegate->window->nextResponder(), &app);
    EXPECT_FALSE(app.isIdleTimerDisabled());

    Tester t;
    t.pressHomeButton();
    EXPECT_EQ(app.applicationState(), ApplicationState::Background);
    // Starts as Failed, so that NewData can come only from the delegate's first answer.
    BackgroundFetchResult result = BackgroundFetchResult::Failed;
    int answers = 0;
    delegate->answerFetchTwice = true;
    app.performBackgroundFetch([&](BackgroundFetchResult r) {
        result = r;
        ++answers;
    });
    EXPECT_EQ(result, BackgroundFetchResult::NewData);
    EXPECT_EQ(answers, 1);
    t.returnToApp();
    // Losing and regaining activity without entering the background gives "resign", "active" and
    // no "foreground".
    app.resignActive();
    app.becomeActive();
    app.terminate();
    app.enterBackground();  // nothing after termination
    // Launch gives the first two entries, the home button "resign" and "background", the return
    // "foreground" and "active". The refused second launch and the call after termination add
    // nothing.
    EXPECT_EQ(delegate->calls, (Log{"launch test", "active", "resign", "background", "fetch",
                                    "foreground", "active", "resign", "active", "terminate"}));
    // Three names are observed, so launch, foreground and termination leave no entry of their own:
    // six notes against ten delegate calls.
    EXPECT_EQ(
        notes,
        (Log{kApplicationDidBecomeActiveNotification, kApplicationWillResignActiveNotification,
             kApplicationDidEnterBackgroundNotification, kApplicationDidBecomeActiveNotification,
             kApplicationWillResignActiveNotification, kApplicationDidBecomeActiveNotification}));
}

TEST_F(ApplicationTest, URLsInBothDirections) {
    auto delegate = std::make_shared<Delegate>();
    Application& app = Application::shared();
    app.launch(delegate);
    EXPECT_TRUE(app.openURLFromOtherApplication(
        "fb123://authorize", {{kApplicationOpenURLOptionsSourceApplicationKey, "com.other"}}));
    EXPECT_TRUE(app.openURLFromOtherApplication("fb123://old", "com.older", nullptr));
    EXPECT_EQ(delegate->calls.back(), "open (older) fb123://old from com.older");

    // Opening goes through the device: settings and phone calls (this profile has a phone).
    auto& urls = hw::Device::current().urls();
    // Drops earlier entries so that the count of 3 and index 1 below refer to this test's URLs.
    urls.clearOpened();
    EXPECT_TRUE(app.canOpenURL(Application::kOpenSettingsURLString));
    std::vector<bool> results;
    app.openURL(Application::kOpenSettingsURLString, {}, [&](bool ok) { results.push_back(ok); });
    app.openURL("tel://0800123456", {}, [&](bool ok) { results.push_back(ok); });
    app.openURL("nosuchapp://compose", {}, [&](bool ok) { results.push_back(ok); });
    // The answers are read after the pending work has run, not straight after the calls.
    settle();
    EXPECT_EQ(results, (std::vector<bool>{true, true, false}));
    // The refused address is recorded as well, hence three entries for two successes. The
    // assertion also guards the index on the next line.
    ASSERT_EQ(urls.openedURLs().size(), 3u);
    EXPECT_EQ(urls.openedURLs()[1].url, "tel://0800123456");
}

TEST_F(ApplicationTest, TheScreenFollowsTheDeviceProfile) {
    kvtest::DeviceFixture device("iphone-8");
    Application::shared().launch(std::make_shared<Delegate>());
    EXPECT_EQ(Screen::main().bounds(), (Rect{0, 0, 375, 667}));
    EXPECT_EQ(Screen::main().scale(), 2);
    EXPECT_EQ(Screen::main().statusBarHeight(), 20);
    // Swaps the profile while the application is running; the same screen object must report the
    // new size without another launch.
    device.load("ipad-air-wifi");
    EXPECT_EQ(Screen::main().bounds(), (Rect{0, 0, 820, 1180}));
    EXPECT_EQ(Screen::main().safeAreaInsets(), (EdgeInsets{24, 0, 20, 0}));
}

TEST_F(ApplicationTest, RunStartsTheMainRunLoopUntilTermination) {
    auto delegate = std::make_shared<Delegate>();
    // Queued before run() because that call does not return until the application terminates;
    // posted afterwards, it would never be reached.
    os::RunLoop::main().postAfter(5, [] { Application::shared().terminate(); });
    EXPECT_EQ(Application::run(delegate), 0);
    EXPECT_EQ(delegate->calls, (Log{"launch -", "active", "terminate"}));
    EXPECT_TRUE(Application::shared().isTerminated());
}
