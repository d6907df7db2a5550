#pragma once
// Shared fixture of the benchmark, calling and quiz screens' tests: a fresh environment and
// device, a key window whose root opens a screen as the single-test list does and records its
// report, and a stopwatch that answers scripted durations.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "TestEnvironment.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "flows/CheckFlowHooks.h"
#include "framework/ItemListTestViewController.h"
#include "framework/TestViewControllerDelegate.h"
#include "framework/benchmarks/Stopwatch.h"
#include "hwtests/SystemTestScreens.h"
#include "os/RunLoop.h"
#include "tester/Tester.h"
#include "ui/DeviceScreen.h"
#include "ui/Label.h"
#include "ui/Window.h"

// Answers scripted durations, one per timed part, then `rest`.
class ScriptedDurations : public Stopwatch {
  public:
    explicit ScriptedDurations(std::vector<double> durations, double rest = 1)
        : durations_(std::move(durations)), rest_(rest) {}
    double start() override { return 0; }
    double secondsSince(double) override {
        ++asked;
        if (next_ < durations_.size()) return durations_[next_++];
        return rest_;
    }
    int asked = 0;

  private:
    std::vector<double> durations_;
    double rest_;
    size_t next_ = 0;
};

// Opens screens and keeps the single test's score.
class SingleTestHost : public ui::ViewController, public TestViewControllerDelegate {
  public:
    void finishTest_updatedScore(CheckType, CheckScore score) override { scores.push_back(score); }
    void OneTapPassed(CheckType) override {}
    void OneTapFailed(CheckType) override {}
    void oneTapSkipped(CheckType) override {}
    std::vector<CheckScore> scores;
};

class SystemScreensTest : public kvtest::DeviceTest {
  protected:
    void SetUp() override {
        ui::followDeviceScreen();
        registerSystemTestScreens();
        makeWindow();
        // The work is real: under the sanitizers a run may keep the loop idle for a while.
        os::RunLoop::main().setGuard({120, 900});
    }
    void makeWindow() {
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(gfx::Color::white());
        host = std::make_shared<SingleTestHost>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        CustomSetting::sharedInstance().setupAfterInitialization();
        runFor(0.01);
    }
    std::shared_ptr<ScriptedDurations> scriptDurations(std::vector<double> durations,
                                                       double rest = 1) {
        auto stopwatch = std::make_shared<ScriptedDurations>(std::move(durations), rest);
        CheckFlowHooks::shared().setStopwatch(stopwatch);
        return stopwatch;
    }
    // The registered screen of the type, opened as the single-test list opens it.
    template <typename Screen>
    std::shared_ptr<Screen> open(CheckType type) {
        auto made = CheckFlowHooks::shared().makeScreen(type);
        auto screen = std::dynamic_pointer_cast<Screen>(made);
        EXPECT_TRUE(screen) << "no screen of its kind for " << type;
        if (!screen) return nullptr;
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(host);
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        CustomSetting::sharedInstance().setTestingID(type);
        host->presentViewController(screen, true);
        runFor(0.6);
        return screen;
    }
    // Taps START and lets the stages run to the DONE button.
    void runToDone(ItemListTestViewController& screen) {
        ui::Tester tester(window);
        ASSERT_TRUE(tester.tap(*screen.nextBtnView()));
        ASSERT_TRUE(os::RunLoop::main().runUntil(
            [&] {
                return screen.nextBtnLabel()->text() ==
                       CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_DONE");
            },
            900));
        runFor(0.5);
    }
    // Taps DONE; the single test's score (a failure is reported once its view is closed).
    std::optional<CheckScore> finish(ItemListTestViewController& screen) {
        ui::Tester tester(window);
        tester.tap(*screen.nextBtnView());
        runFor(1);
        if (screen.isFailed()) {
            screen.closePressed();
            runFor(1);
        }
        if (host->scores.empty()) return std::nullopt;
        return host->scores.back();
    }
    static std::optional<std::string> phoneInfo(const char* key) {
        auto statement = DBHelper::getInstance().rawQuery(
            "SELECT value FROM phone_info WHERE key=?", {std::string(key)});
        return statement.next() ? statement.columnText(0) : std::nullopt;
    }
    void shoot(const std::string& file) {
        ui::Tester(window).writeScreenshot(kvtest::Environment::outputDir() / file);
    }
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<SingleTestHost> host;
};
