// The test operator base: which check types get an operator, each ending delivered once on the
// main queue, nothing after a destroy, the microphone permission granted, denied and asked, the
// skip button, and the queries of the one-tap runner.
#include "framework/CheckOperator.h"

#include <gtest/gtest.h>

#include <atomic>

#include "DeviceFixture.h"
#include "audio/AudioSession.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"
#include "os/Queue.h"
#include "os/RunLoop.h"

namespace {

// An operator whose measurement runs on the global queue, as the audio operators' does, and whose
// permission is the microphone's.
class MeasuringOperator : public CheckOperator {
  public:
    // Hands run() over as the success operation: when the user has to be asked, the grant calls it
    // a second time, and that second call finds the permission allowed and starts the measurement.
    int32_t getPermission() override {
        return getPermissionMicrophoneWithSuccessMethod([](CheckOperator& op) { op.run(); });
    }
    int32_t getPermissionWithoutSuccessMethod() override {
        return getPermissionMicrophoneWithSuccessMethod(nullptr);
    }
    // A refusal by the base class is passed on. While the question is still open it returns true
    // without scheduling anything, so a true result means started or waiting, not measured.
    bool run() override {
        if (!CheckOperator::run()) return false;
        // Asked: the grant's success operation runs it again.
        if (!isPermissionAllowed()) return true;
        // The delayed block holds the operator weakly, so a pending measurement does not keep a
        // released one alive. The result is copied here: changing resultToGive after run() does
        // not affect the measurement under way.
        std::weak_ptr<CheckOperator> weak = weak_from_this();
        const CheckScore result = resultToGive;
        os::Queue::global().after(measureSeconds, [weak, result] {
            auto self = std::static_pointer_cast<MeasuringOperator>(weak.lock());
            if (!self) return;
            // These calls run on the global queue. Score and comment go in before
            // operationComplete(), since that call ends the run; the hop to the main queue is left
            // to the operator.
            self->setScore(result);
            self->setComment(result == CheckScorePassed ? "" : "too quiet");
            self->operationComplete();
        });
        return true;
    }
    // An empty comment is not stored, and the operator then falls back on the failure text. Both
    // strings have to be in place before operationInitializationFail() reports the failure.
    void failInitialization(const std::string& comment, const std::string& text) {
        if (!comment.empty()) setComment(comment);
        setInitializationFailString(text);
        operationInitializationFail();
    }

    CheckScore resultToGive = CheckScorePassed;
    double measureSeconds = 0.5;
};

struct Delivered {
    int completions = 0, permissionBlocks = 0, initBlocks = 0, skips = 0;
    CheckScore score = -5;
    std::string comment, text;
    // The completion and permission blocks AND their thread into it, so one arrival off the main
    // thread keeps it false. It also stays true when nothing arrives, so the counters have to be
    // checked beside it.
    bool allOnMain = true;
};

class CheckOperatorTest : public kvtest::DeviceTest {
  protected:
    std::shared_ptr<MeasuringOperator> make(CheckType type = CheckTypeSpeakerPro) {
        auto op = std::make_shared<MeasuringOperator>();
        op->initWithCheckType_completion(
            type, [this](CheckType, CheckScore score, const std::string& comment) {
                ++got.completions;
                got.score = score;
                got.comment = comment;
                got.allOnMain = got.allOnMain && os::isMainThread();
            });
        return op;
    }
    void withPermissionBlock(CheckOperator& op) {
        op.setPermissionDeniedBlock([this](const std::string& text) {
            ++got.permissionBlocks;
            got.text = text;
            got.allOnMain = got.allOnMain && os::isMainThread();
        });
    }
    // Edits a copy of the current profile and loads it again; the acoustics section is replaced as
    // a whole. A question is answered 0.5 seconds after it is asked, the figure the tests' waits
    // are measured against.
    void scriptMicrophone(const char* permission, const char* answer) {
        os::Value json = device().profile().json;
        json["acoustics"] = {{"recordPermission", permission},
                             {"recordPermissionAnswer", answer},
                             {"answerDelay", 0.5}};
        device().loadProfile(json);
    }
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }

    Delivered got;
};

TEST_F(CheckOperatorTest, TheFactoryKnowsWhichTypesHaveAnOperator) {
    using Kind = CheckOperator::Kind;
    for (CheckType t : {4, 25, 31, 32, 36, 37, 98})
        EXPECT_EQ(CheckOperator::kindForCheckType(t), Kind::Sound) << t;
    for (CheckType t : {55, 56, 57, 58, 59, 60, 99})
        EXPECT_EQ(CheckOperator::kindForCheckType(t), Kind::FrequencyTest) << t;
    // These sit beside the accepted numbers: 3 below 4, 54 and 61 around 55 to 60, 97 and 100
    // around 98 and 99. The factory returns null for them, so a caller has to test its result.
    for (CheckType t : {3, 54, 61, 97, 100, -1, -999}) {
        EXPECT_EQ(CheckOperator::kindForCheckType(t), Kind::None) << t;
        EXPECT_EQ(CheckOperator::operatorWithCheckType_completion(t, nullptr), nullptr) << t;
    }
}

TEST_F(CheckOperatorTest, ACompletedMeasurementIsDeliveredOnceOnTheMainQueue) {
    scriptMicrophone("granted", "granted");
    auto op = make();
    EXPECT_EQ(op->score(), CheckScoreNotTested);
    EXPECT_EQ(op->basicCheckType(), CheckTypeSpeaker);
    EXPECT_TRUE(op->run());
    EXPECT_TRUE(op->isRunning());
    EXPECT_TRUE(op->isPermissionAllowed());
    EXPECT_TRUE(op->isInitialized());
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return got.completions > 0; }, 5));
    // A second ending of the same run is dropped.
    op->operationComplete();
    op->operationInitializationFail();
    runFor(1);
    EXPECT_EQ(got.completions, 1);
    EXPECT_EQ(got.score, CheckScorePassed);
    EXPECT_TRUE(got.allOnMain);
    EXPECT_TRUE(op->isCompleted());
    EXPECT_FALSE(op->isRunning());
}

TEST_F(CheckOperatorTest, ADestroyedOperatorNeverCompletes) {
    scriptMicrophone("granted", "granted");
    for (const double destroyAt : {0.0, 0.1, 0.45}) {
        SCOPED_TRACE(destroyAt);
        got = {};
        auto op = make();
        op->measureSeconds = 0.5;
        op->run();
        runFor(destroyAt);
        op->destroy();
        // The test still holds op, so the weak pointer in run() locks and operationComplete() is
        // called after the destroy. The operator itself has to drop that ending; an expired
        // pointer does not hide it.
        runFor(2);
        EXPECT_EQ(got.completions, 0);
        EXPECT_TRUE(op->isCancelled());
        EXPECT_FALSE(op->isRunning());
        EXPECT_EQ(op->operatorDelegate(), nullptr);
    }
}

TEST_F(CheckOperatorTest, TheMicrophonePermissionGrantedDeniedOrAsked) {
    struct Case {
        const char* permission;
        const char* answer;
        bool block;
        // What the call returns at once: 1 for granted, 0 for denied, 2 when the user is being
        // asked and the outcome follows later.
        int32_t firstAnswer;
        int completions, blocks;
        CheckScore score;
    };
    // A denial ends in exactly one place: the permission block if there is one, with the score
    // left untested, otherwise the completion with a failed score. In the rows that start as
    // denied nobody is asked, so their answer of granted has no effect.
    const Case cases[] = {
        {"granted", "granted", true, 1, 0, 0, CheckScoreNotTested},
        {"undetermined", "granted", true, 2, 0, 0, CheckScoreNotTested},
        {"denied", "granted", true, 0, 0, 1, CheckScoreNotTested},
        {"undetermined", "denied", true, 2, 0, 1, CheckScoreNotTested},
        {"denied", "granted", false, 0, 1, 0, CheckScoreFailed},
        {"undetermined", "denied", false, 2, 1, 0, CheckScoreFailed},
    };
    const std::string refused = CustomUtil::langStr("LOCALIZE_MIC_FAILED_NO_PERMISSION");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.permission) + " / answer " + c.answer +
                     (c.block ? " with block" : " without block"));
        got = {};
        scriptMicrophone(c.permission, c.answer);
        auto op = make();
        if (c.block) withPermissionBlock(*op);
        EXPECT_EQ(op->getPermissionWithoutSuccessMethod(), c.firstAnswer);
        // Longer than the 0.5 second answer delay, so the rows that ask are settled before the
        // checks below.
        runFor(1);
        EXPECT_EQ(got.completions, c.completions);
        EXPECT_EQ(got.permissionBlocks, c.blocks);
        EXPECT_EQ(op->score(), c.score);
        EXPECT_TRUE(got.allOnMain);
        const bool denied = c.completions + c.blocks > 0;
        EXPECT_EQ(op->isPermissionDenied(), denied);
        EXPECT_EQ(op->isPermissionAllowed(), !denied);
        if (denied) {
            EXPECT_TRUE(op->isCompleted());
            EXPECT_EQ(c.block ? got.text : got.comment, refused);
            EXPECT_EQ(op->examLogReason(), "LOCALIZE_MIC_FAILED_NO_PERMISSION");
        }
    }
}

TEST_F(CheckOperatorTest, AGrantAnsweredLaterStartsTheRunOnTheMainThread) {
    scriptMicrophone("undetermined", "granted");
    auto op = make();
    EXPECT_TRUE(op->run());
    // Stops 0.1 seconds short of the answer. The grant's second run() then needs another 0.5
    // seconds to measure, so the completion is due about 1 second after the first run().
    runFor(0.4);
    EXPECT_FALSE(op->isPermissionAllowed()) << "the user has not answered yet";
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return got.completions > 0; }, 5));
    runFor(1);
    EXPECT_EQ(got.completions, 1);
    EXPECT_EQ(got.score, CheckScorePassed);
    EXPECT_TRUE(got.allOnMain);
}

TEST_F(CheckOperatorTest, AnInitialisationFailureKeepsACommentAlreadySet) {
    struct Case {
        const char* comment;
        const char* failText;
        std::string expected;
    };
    // Order of preference: a comment already set, then the failure text, then the general
    // translated message when both are empty.
    const Case cases[] = {
        {"route busy", "no input", "route busy"},
        {"", "no input", "no input"},
        {"", "", CustomUtil::langStr("LOCALIZE_OPERATOR_FAILED_INITIALIZATION")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        got = {};
        auto op = make();
        op->failInitialization(c.comment, c.failText);
        runFor(0.1);
        EXPECT_EQ(got.completions, 1);
        EXPECT_EQ(got.score, CheckScoreFailed);
        EXPECT_EQ(got.comment, c.expected);
        EXPECT_TRUE(op->isInitializationFailed());
    }
    // With its block the failure goes there instead of the completion.
    got = {};
    auto op = make();
    op->setInitializationFailBlock([this](const std::string& text) {
        ++got.initBlocks;
        got.text = text;
    });
    op->failInitialization("", "no input");
    runFor(0.1);
    EXPECT_EQ(got.completions, 0);
    EXPECT_EQ(got.initBlocks, 1);
    EXPECT_EQ(got.text, "no input");
    EXPECT_EQ(op->score(), CheckScoreNotTested);
}

TEST_F(CheckOperatorTest, SkipIsDeliveredOnceAndDropsTheOperatorsNotices) {
    auto op = make();
    op->setSkipBlock([this](const std::string&) { ++got.skips; });
    op->skipTestMethod();
    op->skipTestMethod();
    runFor(0.1);
    EXPECT_EQ(got.skips, 1);
    EXPECT_TRUE(op->isCompleted());
    op->operationComplete();
    runFor(0.1);
    EXPECT_EQ(got.completions, 0) << "a skipped operator does not complete";
}

TEST_F(CheckOperatorTest, ThePermissionBlockOutlivesADestroy) {
    scriptMicrophone("undetermined", "denied");
    auto op = make();
    withPermissionBlock(*op);
    op->getPermissionWithoutSuccessMethod();
    // Destroyed while the question is still open. Unlike a completion, the denial that comes 0.5
    // seconds after the asking is still delivered to its block.
    op->destroy();
    runFor(1);
    // The screen that stopped drops it as its first-outcome rule says.
    EXPECT_EQ(got.permissionBlocks, 1);
    EXPECT_EQ(got.completions, 0);
}

// Answers from a fixed table: 100 is passed, 0 failed, and a type missing from the table or
// holding another score is neither. hasTest() comes first because at() throws for a missing key.
class FakeRunner : public CheckOperatorOneTapRunner {
  public:
    std::map<CheckType, CheckScore> scores;
    bool hasTest(CheckType t) const override { return scores.count(t) > 0; }
    bool isTestPassed(CheckType t) const override { return hasTest(t) && scores.at(t) == 100; }
    bool isTestFailed(CheckType t) const override { return hasTest(t) && scores.at(t) == 0; }
};

TEST_F(CheckOperatorTest, OnlyTheOneTapRunnerAnswersForTheRunsOtherTests) {
    auto op = make(CheckTypeSpeakerPro);
    auto screen = std::make_shared<CheckOperatorDelegate>();
    op->setOperatorDelegate(screen);
    EXPECT_TRUE(op->isSingleTest());
    EXPECT_TRUE(CheckOperator::isSingleTestWithDelegate(nullptr));
    EXPECT_FALSE(op->isTestPassed(CheckTypeSpeaker));
    EXPECT_FALSE(op->hasTest(CheckTypeSpeaker));

    auto runner = std::make_shared<FakeRunner>();
    runner->scores = {{CheckTypeSpeaker, 100}, {CheckTypeReceiverPro, 0}};
    op->setOperatorDelegate(runner);
    EXPECT_FALSE(op->isSingleTest());
    // 55 asks about 55 and 4; 4 about 4 and 55; 3 has no variant.
    EXPECT_TRUE(op->isTestPassedInBasicOrStrict(CheckTypeSpeakerPro));
    EXPECT_TRUE(op->isTestPassedInBasicOrStrict(CheckTypeSpeaker));
    EXPECT_FALSE(op->isTestPassedInBasicOrStrict(CheckTypeEarphone));
    // The table holds only the professional receiver, with 0, yet the basic type reports the
    // failure. The speaker's 100 keeps the next query false.
    EXPECT_TRUE(op->isTestFailedInBasicOrStrict(CheckTypeReceiver));
    EXPECT_FALSE(op->isTestFailedInBasicOrStrict(CheckTypeSpeaker));
}

TEST_F(CheckOperatorTest, TheCountdownTickerFailsOnceItRunsOut) {
    auto op = make();
    op->startTestCountDown();
    EXPECT_EQ(op->remainTime(), -1);
    // The ticker is called by hand once, with -1 remaining, and that one call fails the run with
    // the time-out text.
    op->countdownTimerTicker();
    runFor(0.2);
    EXPECT_EQ(got.completions, 1);
    EXPECT_EQ(got.score, CheckScoreFailed);
    EXPECT_EQ(got.comment, CustomUtil::langStr("LOCALIZE_COMMON_FAILED_TIME_OUT"));
}

}  // namespace
