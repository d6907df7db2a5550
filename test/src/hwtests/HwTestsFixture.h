#pragma once
// Shared fixture of the hardware test screens' tests: a fresh environment with a scripted device
// whose screen the UI follows, a key window whose root is the flow that opens a screen and records
// what it reports, and the Tester that plays the person.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "core/CustomSetting.h"
#include "framework/TestViewController.h"
#include "framework/TestViewControllerDelegate.h"
#include "os/Queue.h"
#include "os/RunLoop.h"
#include "tester/Tester.h"
#include "ui/DeviceScreen.h"
#include "ui/Window.h"

// The flow that opened a screen: records every report.
class ReportingFlow : public ui::ViewController, public TestViewControllerDelegate {
  public:
    struct Report {
        std::string kind;  // "single", "passed", "failed", "skipped"
        CheckType type = 0;
        CheckScore score = 0;
        std::string reason;  // why a one-tap test was not taken
    };
    void finishTest_updatedScore(CheckType type, CheckScore score) override {
        reports.push_back({"single", type, score, ""});
    }
    void OneTapPassed(CheckType type) override { reports.push_back({"passed", type, 0, ""}); }
    void OneTapFailed(CheckType type) override { reports.push_back({"failed", type, 0, ""}); }
    void oneTapSkipped(CheckType type) override { reports.push_back({"skipped", type, 0, ""}); }
    void oneTapUnavailable(CheckType type, const std::string& reason) override {
        reports.push_back({"skipped", type, 0, reason});
    }

    std::vector<Report> reports;
};

class HwTestsTest : public kvtest::DeviceTest {
  protected:
    // The maker's server, as the scripted transport answers it.
    static constexpr const char* kAPI = "https://api.test.example/";

    void SetUp() override {
        ui::followDeviceScreen();
        openWindow();
    }
    void openWindow() {
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(gfx::Color::white());
        flow = std::make_shared<ReportingFlow>();
        window->setRootViewController(flow);
        window->makeKeyAndVisible();
        CustomSetting::sharedInstance().setupAfterInitialization();
        settle();
        tester = std::make_unique<ui::Tester>(window);
    }
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }
    static void settle() { os::RunLoop::main().runFor(0.01); }

    // The screen as the single-test list opens it: presented over the whole window.
    void presentSingle(const std::shared_ptr<TestViewController>& screen, CheckType type) {
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        CustomSetting::sharedInstance().setTestingID(type);
        flow->presentViewController(screen, true);
        runFor(0.6);
    }
    // The screen inside the runner's page, as a one-tap run places it.
    void embedOneTap(const std::shared_ptr<TestViewController>& screen, CheckType type) {
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        screen->setIsOneTap(true);
        screen->view()->setFrame(flow->view()->bounds());
        flow->view()->addSubview(screen->view());
        screen->showHint();
        settle();
    }
    // Writes the window for a person to look at.
    void snapshot(const std::string& name) {
        const auto dir = kvtest::Environment::outputDir() / "hwtests";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(tester->writeScreenshot(dir / (name + ".png")));
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ReportingFlow> flow;
    std::unique_ptr<ui::Tester> tester;
};
