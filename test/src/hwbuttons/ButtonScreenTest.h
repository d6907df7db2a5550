#pragma once
// Shared fixture of the button, plug, screen and touch test screens: the framework's recording
// flow in a key window, a launched application (so that the home and side buttons send it to the
// background), the screens registered as the app registers them, and a screen opened as a one-tap
// run embeds or places it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../framework/FrameworkTest.h"
#include "flows/CheckFlowHooks.h"
#include "hwtests/buttons/ButtonTestScreens.h"
#include "ui/Application.h"

class ButtonScreenTest : public FrameworkTest {
  protected:
    class Launch : public ui::ApplicationDelegate {
      public:
        bool application_didFinishLaunchingWithOptions(ui::Application&,
                                                       const os::Value&) override {
            return true;
        }
    };

    void SetUp() override {
        FrameworkTest::SetUp();
        registerButtonTestScreens();
        relaunch();
    }
    void relaunch() {
        ui::Application::shared().reset();
        EXPECT_TRUE(ui::Application::shared().launch(std::make_shared<Launch>()));
        window->makeKeyAndVisible();
        settle();
    }
    void TearDown() override { ui::Application::shared().reset(); }

    void loadProfile(const std::string& profile) {
        loadDevice(profile);
        ui::followDeviceScreen();
        makeWindow();
        relaunch();
    }

    // The screen of the type, opened alone from the single-test list.
    std::shared_ptr<TestViewController> presentAlone(CheckType type) {
        auto screen = CheckFlowHooks::shared().makeScreen(type);
        EXPECT_TRUE(screen) << type;
        if (!screen) return nullptr;
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        flow->presentViewController(screen, true);
        runFor(0.6);
        return screen;
    }

    // The screen of the type, opened as the runner opens it: embedded in its panel with the
    // hint, or over the whole window.
    template <typename Screen = TestViewController>
    std::shared_ptr<Screen> open(CheckType type) {
        auto screen = CheckFlowHooks::shared().makeScreen(type);
        EXPECT_TRUE(screen) << type;
        if (!screen) return nullptr;
        const auto stage = CheckFlowHooks::shared().oneTapStageOf(type);
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        screen->setIsOneTap(true);
        if (stage && stage->placement == OneTapStage::Placement::FullScreen) {
            screen->setIsFullScreen(true);
            screen->view()->setFrame(ui::Screen::main().bounds());
            window->addSubview(screen->view());
        } else {
            screen->view()->setFrame(flow->view()->bounds());
            flow->view()->addSubview(screen->view());
            if (stage && stage->hint) screen->showHint();
        }
        settle();
        return std::dynamic_pointer_cast<Screen>(screen);
    }

    // "passed", "failed", or "" while nothing was reported.
    std::string outcome() const {
        if (flow->reports.empty()) return "";
        return flow->reports.back().kind;
    }

    static std::filesystem::path shotPath(const std::string& name) {
        return kvtest::Environment::outputDir() / name;
    }
};
