#pragma once
// Shared fixture of the hardware-test screens' tests: a fresh environment with a scripted device,
// a key window whose root is the flow that opens a screen and records what it reports, and the
// simulated person who holds the phone and does what the screen asks through their skills.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "TestEnvironment.h"
#include "core/CustomSetting.h"
#include "framework/TestViewController.h"
#include "framework/TestViewControllerDelegate.h"
#include "hw/Device.h"
#include "os/Locale.h"
#include "os/RunLoop.h"
#include "simuser/SimulatedUser.h"
#include "simuser/Skill.h"
#include "simuser/Vocabulary.h"
#include "tester/Tester.h"
#include "ui/DeviceScreen.h"
#include "ui/Window.h"

namespace kvtest {

// The flow that opened a screen: records every report.
class ReportingFlow : public ui::ViewController, public TestViewControllerDelegate {
  public:
    void finishTest_updatedScore(CheckType, CheckScore score) override {
        reports.push_back(score == CheckScorePassed ? "passed" : "failed");
    }
    void OneTapPassed(CheckType) override { reports.push_back("passed"); }
    void OneTapFailed(CheckType) override { reports.push_back("failed"); }
    void oneTapSkipped(CheckType) override { reports.push_back("skipped"); }
    std::vector<std::string> reports;
};

// How a screen ended, as the person and the flow see it.
enum class Seen { Passed, Failed, Running };

class ScreenTest : public DeviceTest {
  protected:
    void SetUp() override { prepare("iphone-15-pro"); }

    // The device of `profile`, English texts and a fresh window.
    void prepare(const std::string& profile) {
        loadDevice(profile);
        os::Locale::current().setPreferredLanguages({"en"});
        ui::followDeviceScreen();
        window = std::make_shared<ui::Window>();
        flow = std::make_shared<ReportingFlow>();
        window->setRootViewController(flow);
        window->makeKeyAndVisible();
        CustomSetting::sharedInstance().setupAfterInitialization();
        os::RunLoop::main().runFor(0.01);
        tester = std::make_unique<ui::Tester>(window);
        person = std::make_unique<simuser::SimulatedUser>(*tester,
                                                          *simuser::Vocabulary::forLanguage("en"));
    }

    // Opens the screen alone (presented over the flow) or embedded as a one-tap run does.
    void open(const std::shared_ptr<TestViewController>& screen, CheckType type, bool oneTap) {
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        if (oneTap) {
            screen->setIsOneTap(true);
            screen->view()->setFrame(flow->view()->bounds());
            flow->view()->addSubview(screen->view());
            screen->showHint();
        } else {
            screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
            CustomSetting::sharedInstance().setTestingID(type);
            flow->presentViewController(screen, true);
        }
        os::RunLoop::main().runFor(0.6);
    }

    // The person looks at the screen every quarter second and does what their skill knows, for
    // at most `seconds` or until the screen ends; `acts` false: they only watch.
    Seen follow(const TestViewController& screen, simuser::Skill* skill, double seconds) {
        for (double t = 0; t < seconds && !screen.hasEnded(); t += 0.25) {
            if (skill) skill->answer(*person);
            os::RunLoop::main().runFor(0.25);
        }
        os::RunLoop::main().runFor(1.5);  // a pass reported after its closing animation
        if (!screen.hasEnded()) return Seen::Running;
        return screen.isFailed() || (!flow->reports.empty() && flow->reports.back() == "failed")
                   ? Seen::Failed
                   : Seen::Passed;
    }

    // Writes the window as a PNG for a person to look at, in the tests' output folder.
    std::filesystem::path shoot(const std::string& name) {
        const auto path = Environment::outputDir() / (name + ".png");
        EXPECT_TRUE(tester->writeScreenshot(path));
        return path;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ReportingFlow> flow;
    std::unique_ptr<ui::Tester> tester;
    std::unique_ptr<simuser::SimulatedUser> person;
};

}  // namespace kvtest
