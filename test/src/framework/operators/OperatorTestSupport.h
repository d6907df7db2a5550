#pragma once
// Runs a test operator the way the professional audio screen does: the factory with the screen as
// delegate, the permission, the preparation and the start, then the main loop until the operator
// ends. Exam logs posted to the server are kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "audio/AudioSession.h"
#include "core/CoreLinks.h"
#include "core/CustomSetting.h"
#include "framework/CheckOperator.h"
#include "framework/audio/AudioController.h"
#include "os/Random.h"
#include "os/RunLoop.h"

namespace kvtest {

class ExamLogs : public ServerLink {
  public:
    void postExamLog(const os::Value& examLog) override { logs.push_back(examLog); }
    bool postCrashLog(const os::Value&) override { return true; }
    void postAsyncCrashLog(const os::Value&) override {}
    std::vector<os::Value> logs;
};

class OperatorScreen : public CheckOperatorDelegate {};

struct OperatorOutcome {
    int completions = 0;
    CheckType type = 0;
    CheckScore score = CheckScoreNotTested;
    std::string comment;
    std::vector<int32_t> processes;  // sub-completions, in order
    std::vector<std::string> initializationFailures;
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

    std::shared_ptr<CheckOperator> make(CheckType type) {
        op = CheckOperator::operatorWithCheckType_delegate_completion(
            type, screen, [this](CheckType t, CheckScore s, const std::string& c) {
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
            op->setSkipBlock([](const std::string&) {});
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

    std::shared_ptr<OperatorScreen> screen = std::make_shared<OperatorScreen>();
    std::shared_ptr<ExamLogs> examLogs = std::make_shared<ExamLogs>();
    std::shared_ptr<CheckOperator> op;
    OperatorOutcome outcome;
};

}  // namespace kvtest
