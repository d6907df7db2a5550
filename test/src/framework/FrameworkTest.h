#pragma once
// Shared fixture of the test framework's tests: a fresh environment with a scripted device whose
// screen the UI follows, a key window whose root is the flow that opens test screens and records
// what they report, and the generic test screen to drive through the Tester.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "GenericTestScreen.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/TestViewController.h"
#include "hw/Device.h"
#include "os/Queue.h"
#include "os/RunLoop.h"
#include "tester/Tester.h"
#include "ui/DeviceScreen.h"
#include "ui/Screen.h"
#include "ui/SystemSheets.h"
#include "ui/Window.h"

// The flow that opened a screen: records every report with the clock's time.
class RecordingFlow : public ui::ViewController,
                      public TestViewControllerDelegate,
                      public ui::MailComposeViewControllerDelegate {
  public:
    struct Report {
        std::string kind;  // "single", "passed", "failed", "skipped", "unavailable"
        CheckType type = 0;
        CheckScore score = 0;
        bool screenPresented = false;  // the screen was still presented when it came
        bool onMain = true;
        std::string reason;  // of an "unavailable" report
    };
    void finishTest_updatedScore(CheckType type, CheckScore score) override {
        add("single", type, score);
    }
    void OneTapPassed(CheckType type) override { add("passed", type, 0); }
    void OneTapFailed(CheckType type) override { add("failed", type, 0); }
    void oneTapSkipped(CheckType type) override { add("skipped", type, 0); }
    void oneTapUnavailable(CheckType type, const std::string& reason) override {
        add("unavailable", type, 0, reason);
    }
    void mailComposeController_didFinishWithResult_error(ui::MailComposeViewController& composer,
                                                         ui::MailComposeResult,
                                                         const std::string*) override {
        composer.dismissViewControllerAnimated(true);
    }

    std::vector<Report> reports;

  private:
    void add(const std::string& kind, CheckType type, CheckScore score,
             const std::string& reason = {}) {
        reports.push_back(
            {kind, type, score, presentedViewController() != nullptr, os::isMainThread(), reason});
    }
};

using kvtest::GenericTestScreen;

// A generic screen set up as the hardware tests set theirs up: over the main screen, texts from a
// dictionary, then one layout.
inline std::shared_ptr<GenericTestScreen> makeGenericScreen(
    TestViewController::TestStrings strings,
    GenericTestScreen::Layout layout = GenericTestScreen::Layout::Action) {
    return std::make_shared<GenericTestScreen>(
        kvtest::GenericScreenSetup{std::move(strings), layout, false, ui::Screen::main().bounds()});
}

class FrameworkTest : public kvtest::DeviceTest {
  protected:
    void SetUp() override {
        ui::followDeviceScreen();
        makeWindow();
    }
    void makeWindow() {
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(gfx::Color::white());
        flow = std::make_shared<RecordingFlow>();
        window->setRootViewController(flow);
        window->makeKeyAndVisible();
        CustomSetting::sharedInstance().setupAfterInitialization();
        settle();
    }
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }
    static void settle() { os::RunLoop::main().runFor(0.01); }

    static TestViewController::TestStrings basicStrings() {
        return {{"TITLE", "Flashlight"},
                {"HINT_MESSAGE", "Point the torch at a wall"},
                {"FAILED_TITLE", "The torch did not light"},
                {"FAILED_MESSAGE", "No light reached the camera."}};
    }
    // A screen set up as the single-test list does and presented full screen.
    std::shared_ptr<GenericTestScreen> presentSingle(
        TestViewController::TestStrings strings = basicStrings(),
        GenericTestScreen::Layout layout = GenericTestScreen::Layout::Action,
        CheckType type = CheckTypeFlashlight) {
        auto screen = makeGenericScreen(std::move(strings), layout);
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        CustomSetting::sharedInstance().setTestingID(type);
        flow->presentViewController(screen, true);
        runFor(0.6);  // the presentation's transition
        return screen;
    }
    // A screen embedded in the runner's page as a one-tap run does.
    std::shared_ptr<GenericTestScreen> embedOneTap(
        TestViewController::TestStrings strings = basicStrings(),
        GenericTestScreen::Layout layout = GenericTestScreen::Layout::Action,
        CheckType type = CheckTypeFlashlight) {
        auto screen = makeGenericScreen(std::move(strings), layout);
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        screen->setIsOneTap(true);
        screen->view()->setFrame(flow->view()->bounds());
        flow->view()->addSubview(screen->view());
        screen->showHint();
        settle();
        return screen;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<RecordingFlow> flow;
};
