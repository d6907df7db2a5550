#pragma once
// Shared fixture of the check flows' tests: a fresh environment and device, the catalogue rebuilt
// for the model, a scripted transport, a key window whose root hosts the flow's pages, and generic
// test screens registered for the check types a test names. The simulated user ends a screen by
// tapping its "Works", "Broken" or "Skip" button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "GenericTestScreen.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "flows/CheckFlowHooks.h"
#include "framework/TestViewController.h"
#include "framework/benchmarks/Stopwatch.h"
#include "net/FakeTransport.h"
#include "os/Format.h"
#include "os/RunLoop.h"
#include "tester/Tester.h"
#include "ui/Button.h"
#include "ui/DeviceScreen.h"
#include "ui/Screen.h"
#include "ui/Window.h"

// Answers scripted durations, one per timed part, then `rest`.
class ScriptedStopwatch : public Stopwatch {
  public:
    explicit ScriptedStopwatch(std::vector<double> durations, double rest = 1)
        : durations_(std::move(durations)), rest_(rest) {}
    double start() override { return 0; }
    double secondsSince(double) override {
        if (next_ < durations_.size()) return durations_[next_++];
        return rest_;
    }

  private:
    std::vector<double> durations_;
    double rest_;
    size_t next_ = 0;
};

class FlowsTest : public kvtest::DeviceTest {
  protected:
    static constexpr const char* kAPI = "https://api.test.example/";

    void SetUp() override {
        ui::followDeviceScreen();
        net::Transport::setShared(transport);
        auto& settings = CustomSetting::sharedInstance();
        settings.setApiServerURL(kAPI);
        CustomSetting::loadTestItemConfiguration();
        CustomSetting::hideUnsupportedTestItem();
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(gfx::Color::white());
        host = std::make_shared<ui::ViewController>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        settings.setupAfterInitialization();
        settle();
    }

    // Only these rows are enabled.
    static void onlyTests(const std::vector<CheckType>& types) {
        std::string list;
        for (CheckType t : types) list += (list.empty() ? "" : ",") + std::to_string(t);
        ASSERT_TRUE(
            DBHelper::getInstance().exeSQL("UPDATE checkup SET isEnabled = CASE WHEN id IN (" +
                                           list + ") THEN 1 ELSE 0 END, isSupported = 1"));
    }
    // Generic screens with the user's answers, placed in a run as `oneTap` says.
    static void registerGeneric(std::initializer_list<CheckType> types,
                                OneTapStage oneTap = OneTapStage::embedded(true)) {
        CheckFlowHooks::shared().registerScreen(types, oneTap, [](CheckType) {
            return std::make_shared<kvtest::GenericTestScreen>(
                kvtest::GenericScreenSetup::withAnswers());
        });
    }
    static int64_t rowValue(CheckType type, const char* column) {
        auto statement = DBHelper::getInstance().rawQuery(
            os::format("SELECT %@ FROM checkup WHERE id=?", std::string(column)), {int64_t{type}});
        return statement.next() ? statement.columnInt(0) : -999;
    }
    static std::optional<std::string> phoneInfo(const char* key) {
        auto statement = DBHelper::getInstance().rawQuery(
            "SELECT value FROM phone_info WHERE key=?", {std::string(key)});
        return statement.next() ? statement.columnText(0) : std::nullopt;
    }
    static bool logged(const std::string& part) {
        for (const auto& m : CustomSetting::sharedInstance().customMessages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }
    static void settle() { os::RunLoop::main().runFor(0.01); }

    std::shared_ptr<net::FakeTransport> transport = std::make_shared<net::FakeTransport>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> host;
};
