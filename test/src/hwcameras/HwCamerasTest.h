#pragma once
// Shared fixture of the camera and radio screens' tests: a device profile, a key window and the
// app's screens registered; a one-tap run of chosen check types that the simulated user follows;
// and a single test presented from a recording flow.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "app/ScoreTable.h"
#include "audio/AudioSession.h"
#include "camera/CameraSystem.h"
#include "core/CustomSetting.h"
#include "core/DBHelper.h"
#include "flows/CheckOneTapViewController.h"
#include "framework/TestViewController.h"
#include "framework/TestViewControllerDelegate.h"
#include "hwtests/HardwareTestScreens.h"
#include "net/FakeTransport.h"
#include "os/Locale.h"
#include "os/RunLoop.h"
#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"
#include "ui/DeviceScreen.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace hwcamtest {

// The flow that opened a single test: records the score it reports.
class ScoreFlow : public ui::ViewController, public TestViewControllerDelegate {
  public:
    void finishTest_updatedScore(CheckType, CheckScore score) override { scores.push_back(score); }
    std::vector<CheckScore> scores;
};

class HwCamerasTest : public kvtest::DeviceTest {
  protected:
    void SetUp() override {
        ui::followDeviceScreen();
        net::Transport::setShared(transport);
        CustomSetting::sharedInstance().setApiServerURL("https://api.test.example/");
    }

    void load(const char* profile) {
        loadDevice(profile);
        os::Locale::current().setPreferredLanguages({"en"});
        registerHardwareTestScreens();
    }

    // The one-tap page of a general run over `types` on `profile`, in a key window.
    std::shared_ptr<CheckOneTapViewController> showRun(const char* profile,
                                                       const std::vector<CheckType>& types) {
        load(profile);
        audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
        // As in a whole run, where the flashlight check has asked for the camera by then.
        camera::CameraSystem::shared().setAuthorizationStatus(
            camera::AuthorizationStatus::Authorized);
        CustomSetting::loadTestItemConfiguration();
        CustomSetting::hideUnsupportedTestItem();
        std::string list;
        for (CheckType t : types) list += (list.empty() ? "" : ",") + std::to_string(t);
        EXPECT_TRUE(
            DBHelper::getInstance().exeSQL("UPDATE checkup SET isEnabled = CASE WHEN id IN (" +
                                           list + ") THEN 1 ELSE 0 END, isSupported = 1"));
        window = std::make_shared<ui::Window>();
        auto host = std::make_shared<ui::ViewController>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        CustomSetting::sharedInstance().setupAfterInitialization();
        auto page = std::make_shared<CheckOneTapViewController>();
        page->setViewHeight(static_cast<float>(host->view()->bounds().height()));
        host->addChildViewController(page);
        page->view()->setFrame(host->view()->bounds());
        host->view()->addSubview(page->view());
        os::RunLoop::main().runFor(0.01);
        return page;
    }

    // A single test presented full screen from a recording flow, as the check list does; the
    // camera is allowed.
    template <typename Screen>
    std::shared_ptr<Screen> presentSingle(const char* profile, std::shared_ptr<Screen> screen,
                                          CheckType type) {
        prepareSingle(profile);
        return presentPrepared(std::move(screen), type);
    }

    // The device of a single test: the camera allowed, or not asked for yet (the system's prompt
    // then waits for the person's answer).
    void prepareSingle(const char* profile, bool cameraAllowed = true) {
        load(profile);
        auto& cameras = camera::CameraSystem::shared();
        if (cameraAllowed) {
            cameras.setAuthorizationStatus(camera::AuthorizationStatus::Authorized);
        } else {
            cameras.setAuthorizationStatus(camera::AuthorizationStatus::NotDetermined);
            cameras.setAuthorizationAnswer(std::nullopt);
        }
    }

    // The screen presented over a recording flow on the prepared device, `settle` seconds on.
    template <typename Screen>
    std::shared_ptr<Screen> presentPrepared(std::shared_ptr<Screen> screen, CheckType type,
                                            double settle = 0.6) {
        window = std::make_shared<ui::Window>();
        flow = std::make_shared<ScoreFlow>();
        window->setRootViewController(flow);
        window->makeKeyAndVisible();
        CustomSetting::sharedInstance().setupAfterInitialization();
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        CustomSetting::sharedInstance().setTestingID(type);
        flow->presentViewController(screen, true);
        os::RunLoop::main().runFor(settle);
        return screen;
    }

    simuser::SimulatedUser person(ui::Tester& tester) {
        return simuser::SimulatedUser(tester, *simuser::Vocabulary::forLanguage("en"));
    }
    // Lets the person look at the screen `looks` times, a quarter of a second apart; a camera
    // prompt they see first is allowed.
    static void follow(simuser::SimulatedUser& user, ui::Tester& tester, int looks) {
        auto skills = simuser::everySkill();
        for (int i = 0; i < looks; ++i) {
            if (tester.isCameraPromptShowing()) tester.answerCameraPrompt(true);
            for (auto& skill : skills) skill->answer(user);
            tester.wait(0.25);
        }
    }

    static void writeShot(const ui::Tester& tester, const std::string& name) {
        tester.writeScreenshot(kvtest::Environment::outputDir() / name);
    }

    std::shared_ptr<net::FakeTransport> transport = std::make_shared<net::FakeTransport>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ScoreFlow> flow;
};

}  // namespace hwcamtest
