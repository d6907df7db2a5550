#pragma once
// Runs a test operator the way the professional audio screen does: the factory with the screen as
// delegate, the permission, the preparation and the start, then the main loop until the operator
// ends. Exam logs posted to the server are kept.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "audio/AudioSession.h"
#include "core/CoreLinks.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/CheckOperator.h"
#include "framework/audio/AudioController.h"
#include "framework/audio/PitchDetector.h"
#include "os/Random.h"
#include "os/RunLoop.h"
#include "shell/HUDView.h"

namespace kvtest {

class ExamLogs : public ServerLink {
  public:
    void postExamLog(const os::Value& examLog) override { logs.push_back(examLog); }
    bool postCrashLog(const os::Value&) override { return true; }
    void postAsyncCrashLog(const os::Value&) override {}
    std::vector<os::Value> logs;
};

class OperatorScreen : public CheckOperatorDelegate {};

// A one-tap run that holds no other results.
class OperatorRunner : public CheckOperatorOneTapRunner {
  public:
    bool hasTest(CheckType) const override { return false; }
    bool isTestPassed(CheckType) const override { return false; }
    bool isTestFailed(CheckType) const override { return false; }
};

struct OperatorOutcome {
    int completions = 0;
    CheckType type = 0;
    CheckScore score = CheckScoreNotTested;
    std::string comment;
    std::vector<int32_t> processes;  // sub-completions, in order
    std::vector<std::string> initializationFailures;
    std::vector<std::string> skips;  // texts handed to the skip block
};

class OperatorTest : public DeviceTest {
  protected:
    OperatorTest() {
        audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
        os::Random::shared().seed(11);
        CustomSetting::sharedInstance().setServerLink(examLogs);
    }
    ~OperatorTest() override {
        if (op) op->destroy();
        op.reset();
        // Whatever the operator left queued ends before the environment does.
        os::RunLoop::main().runUntilIdle(5);
    }

    // Loads `profile` with `faults` laid over its own (a JSON object keyed by part).
    void loadWorn(const std::string& profile, const os::Value& faults) {
        loadDevice(profile);
        for (const auto& [part, fault] : faults.items()) {
            hw::Fault f;
            f.dead = fault.value("dead", false);
            f.gainDb = fault.value("gainDb", 0.0);
            f.distortion = fault.value("distortion", 0.0);
            f.noise = fault.value("noise", 0.0);
            device().setFault(part, f);
        }
    }

    // Made by the screen (a single test), or by `creator` (the one-tap runner).
    std::shared_ptr<CheckOperator> make(CheckType type,
                                        std::shared_ptr<CheckOperatorDelegate> creator = nullptr) {
        op = CheckOperator::operatorWithCheckType_delegate_completion(
            type, creator ? creator : std::shared_ptr<CheckOperatorDelegate>(screen),
            [this](CheckType t, CheckScore s, const std::string& c) {
                ++outcome.completions;
                outcome.type = t;
                outcome.score = s;
                outcome.comment = c;
            });
        if (op) {
            op->setSubCompletion(
                [this](CheckType, int32_t process) { outcome.processes.push_back(process); });
            op->setInitializationFailBlock([this](const std::string& text) {
                outcome.initializationFailures.push_back(text);
            });
            op->setSkipBlock([this](const std::string& text) { outcome.skips.push_back(text); });
        }
        return op;
    }

    // Permission, preparation and start, as the screen calls them; then runs until the end.
    bool runToEnd(double limitSeconds = 600) {
        op->getPermissionWithoutSuccessMethod();
        if (!op->isPermissionDenied() && !op->initialize()) return false;
        op->run();
        return os::RunLoop::main().runUntil([this] { return outcome.completions > 0; },
                                            limitSeconds);
    }

    // Stops the capture once the ambient check runs, so that from then on the test alone gives the
    // check its levels (feedAmbient); the clock stands half-way between two of its ticks.
    void takeOverAmbientCheck(const std::function<bool()>& checking) {
        op->getPermissionWithoutSuccessMethod();
        ASSERT_TRUE(op->initialize());
        ASSERT_TRUE(op->run());
        ASSERT_TRUE(os::RunLoop::main().runUntil(checking, 10));
        AudioController::sharedAudioManager()->stopAudio();
        os::RunLoop::main().runFor(0.025);
    }
    // One ambient level as the detector would report it, then the check's next tick.
    void feedAmbient(float decibel, double interval = 0.05) {
        std::dynamic_pointer_cast<PitchDetectorDelegate>(op)->updatedPitch_decibel(1000, decibel);
        os::RunLoop::main().runFor(interval);
    }

    // Feeds `levels` one per tick; the tick (from 1) on which the check let the first tone play, or
    // 0 when it was still checking after the last.
    int feedUntilQuiet(const std::vector<float>& levels, const std::function<bool()>& checking) {
        for (size_t i = 0; i < levels.size(); ++i) {
            feedAmbient(levels[i]);
            if (!checking()) return static_cast<int>(i) + 1;
        }
        return 0;
    }

    // A fresh operator of `type` for the next case of a table.
    void remake(CheckType type, std::shared_ptr<CheckOperatorDelegate> creator = nullptr) {
        if (op) op->destroy();
        os::RunLoop::main().runUntilIdle(5);
        outcome = {};
        ASSERT_TRUE(make(type, std::move(creator)));
    }

    // The ambient check needs `n` quiet levels in a row; a level above the ceiling holds it until n
    // quiet levels have followed and it has left the window (n + 1 ticks later); at the ceiling a
    // level is quiet.
    void expectAmbientWindow(CheckType type, int n, const std::function<bool()>& checking) {
        constexpr float q = 40, loud = 95;
        struct Case {
            const char* name;
            std::vector<float> levels;
            int passesAt;
        };
        std::vector<float> quiet(3 * n, q);
        std::vector<float> loudFirst{loud};
        loudFirst.insert(loudFirst.end(), quiet.begin(), quiet.end());
        std::vector<float> loudLast(n - 1, q);
        loudLast.push_back(loud);
        loudLast.insert(loudLast.end(), quiet.begin(), quiet.end());
        std::vector<float> atCeiling{90};
        atCeiling.insert(atCeiling.end(), quiet.begin(), quiet.end());
        const Case cases[] = {{"quiet", quiet, n},
                              {"loud first", loudFirst, n + 2},
                              {"loud as the window fills", loudLast, 2 * n + 1},
                              {"at the ceiling", atCeiling, n}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            remake(type);
            takeOverAmbientCheck(checking);
            EXPECT_EQ(feedUntilQuiet(c.levels, checking), c.passesAt);
        }
    }

    // Too noisy: once the window is full the notice shows, with Cancel for a single test and Skip
    // in a one-tap run, and stays while it is loud; its button gives the test up through the skip
    // block with the notice's text, and quiet afterwards plays no tone.
    void expectLoudNoticeGivesUp(CheckType type, int n, const std::function<bool()>& checking) {
        constexpr float loud = 95, quiet = 40;
        const std::string notice = CustomUtil::langStr("LOCALIZE_AUDIO_ENVIR_NOTICE");
        for (bool oneTap : {false, true}) {
            SCOPED_TRACE(oneTap ? "one-tap run" : "single test");
            remake(type, oneTap ? std::shared_ptr<CheckOperatorDelegate>(runner) : nullptr);
            takeOverAmbientCheck(checking);
            auto hud = HUDView::sharedInstance();
            ASSERT_TRUE(hud);
            auto noticesShown = [&] {
                std::vector<std::string> buttons;
                for (const auto& info : hud->infoArray())
                    if (info.labelTitle == notice) buttons.push_back(info.buttonTitle);
                return buttons;
            };
            for (int i = 1; i < n; ++i) feedAmbient(loud);
            EXPECT_TRUE(noticesShown().empty()) << "not before the window is full";
            for (int i = 0; i < 2 * n; ++i) feedAmbient(loud);
            const std::string button =
                CustomUtil::langStr(oneTap ? "LOCALIZE_COMMON_SKIP" : "LOCALIZE_COMMON_CANCEL");
            EXPECT_EQ(noticesShown(), std::vector<std::string>{button});
            EXPECT_TRUE(checking()) << "the check goes on while it is loud";
            ASSERT_EQ(hud->hudLabel()->text(), notice);
            hud->skipButtonPressed();
            os::RunLoop::main().runUntilIdle(5);
            EXPECT_EQ(outcome.skips, std::vector<std::string>{notice});
            EXPECT_TRUE(noticesShown().empty());
            for (int i = 0; i < 2 * n; ++i) feedAmbient(quiet);
            EXPECT_TRUE(checking()) << "given up: no tone follows";
            EXPECT_EQ(outcome.completions, 0);
        }
    }

    std::shared_ptr<OperatorScreen> screen = std::make_shared<OperatorScreen>();
    std::shared_ptr<OperatorRunner> runner = std::make_shared<OperatorRunner>();
    std::shared_ptr<ExamLogs> examLogs = std::make_shared<ExamLogs>();
    std::shared_ptr<CheckOperator> op;
    OperatorOutcome outcome;
};

}  // namespace kvtest
