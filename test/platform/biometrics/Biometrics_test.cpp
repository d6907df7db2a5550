/*
 * Checks biometric authentication on simulated device profiles: which policies can be evaluated,
 * how replies are scripted, and how lockout and cancelling behave. A test sets up the device, asks
 * a context to evaluate a policy, then runs the main run loop until the reply lands in a shared
 * record. Replies are expected off the main thread, so the record carries a mutex. A helper wraps
 * that whole path for a single reply; tests that look at timing, or at a reply that must not come,
 * drive the record themselves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "DeviceFixture.h"
#include "biometrics/AuthenticationContext.h"
#include "biometrics/Biometry.h"
#include "hw/Device.h"
#include "os/Clock.h"
#include "os/Queue.h"
#include "os/RunLoop.h"

namespace {

using namespace biometrics;

// Held through a shared_ptr by both the test and the reply callback, so a reply that comes after
// its context has gone still has somewhere to write.
struct Answer {
    std::mutex mutex;
    std::vector<std::pair<bool, int>> replies;
    // Seconds from the making of the callback to the reply, not absolute clock times.
    std::vector<double> at;
    // Sticky: one reply on the main thread sets it for good.
    bool onMain = false;
    size_t size() {
        std::lock_guard lock(mutex);
        return replies.size();
    }
};

class BiometricsTest : public kvtest::DeviceTest {
  protected:
    Biometry& biometry() { return device().service<Biometry>(); }
    AuthenticationContext::Reply recordInto(std::shared_ptr<Answer> answer) {
        // The start time is taken when the callback is made, so make it in the evaluatePolicy call
        // itself if the delay is to be measured.
        const double start = os::Clock::shared().now();
        return [answer, start](bool ok, int error) {
            std::lock_guard lock(answer->mutex);
            answer->onMain = answer->onMain || os::isMainThread();
            answer->replies.emplace_back(ok, error);
            answer->at.push_back(os::Clock::shared().now() - start);
        };
    }
    // Evaluates once and waits (on the clock) for the reply.
    std::pair<bool, int> evaluate(AuthenticationContext& context, int policy) {
        auto answer = std::make_shared<Answer>();
        context.evaluatePolicy(policy, "Unlock", recordInto(answer));
        // The predicate takes the record's mutex through size(), so the mutex must not be held
        // here; it is locked once the wait is over.
        EXPECT_TRUE(os::RunLoop::main().runUntil([&] { return answer->size() == 1; }, 10));
        std::lock_guard lock(answer->mutex);
        EXPECT_FALSE(answer->onMain);
        // A failed EXPECT doesn't leave the function, so a timeout gets here with no replies, and
        // front() on an empty vector would be undefined.
        return answer->replies.empty() ? std::pair{false, 1} : answer->replies.front();
    }
};

TEST_F(BiometricsTest, WhatCanBeEvaluated) {
    struct Case {
        const char* name;
        const char* profile;
        bool enrolled, passcode, lockedOut;
        // Expected error for the biometric policy and for the one that also takes a passcode; 0
        // means the policy can be evaluated.
        int biometricError, passcodeError;
        BiometryType type;
    };
    // A missing passcode blocks both policies, even with a finger enrolled. Lockout, no enrolment
    // and no sensor block the biometric one alone.
    const Case cases[] = {
        {"face", "iphone-15-pro", true, true, false, 0, 0, BiometryType::FaceID},
        {"fingerprint", "iphone-8", true, true, false, 0, 0, BiometryType::TouchID},
        {"nobody enrolled", "iphone-8", false, true, false, kErrorBiometryNotEnrolled, 0,
         BiometryType::TouchID},
        {"no passcode", "iphone-8", true, false, false, kErrorPasscodeNotSet, kErrorPasscodeNotSet,
         BiometryType::TouchID},
        {"locked out", "iphone-8", true, true, true, kErrorBiometryLockout, 0,
         BiometryType::TouchID},
        {"no sensor", "ipod-touch-7", true, true, false, kErrorBiometryNotAvailable, 0,
         BiometryType::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadDevice(c.profile);
        // The service is fetched from the device on each call, so these settings must follow
        // loadDevice to reach the profile under test.
        biometry().setEnrolled(c.enrolled);
        biometry().setPasscodeSet(c.passcode);
        biometry().setLockedOut(c.lockedOut);
        AuthenticationContext context;
        // Starts at a value no case expects, so a match with 0 shows that success writes the error
        // too.
        int error = 99;
        EXPECT_EQ(context.canEvaluatePolicy(kPolicyDeviceOwnerAuthenticationWithBiometrics, &error),
                  c.biometricError == 0);
        EXPECT_EQ(error, c.biometricError);
        EXPECT_EQ(context.biometryType(), c.type);
        EXPECT_EQ(context.canEvaluatePolicy(kPolicyDeviceOwnerAuthentication, &error),
                  c.passcodeError == 0);
        EXPECT_EQ(error, c.passcodeError);
        // Evaluating what cannot be evaluated replies at once with the same error.
        if (c.biometricError != 0) {
            EXPECT_EQ(evaluate(context, kPolicyDeviceOwnerAuthenticationWithBiometrics),
                      (std::pair{false, c.biometricError}));
        }
    }
}

TEST_F(BiometricsTest, ScriptedRepliesThenTheSensorDecides) {
    os::Value json = device().profile().json;
    // Four scripted replies for six evaluations: the first four take them in order, and the last
    // two find the list used up and succeed through the sensor.
    json["biometrics"] = {{"replies", {"failed", "cancel", "fallback", "systemCancel"}},
                          {"replyDelay", 2.0}};
    device().loadProfile(json);
    AuthenticationContext context;
    auto answer = std::make_shared<Answer>();
    context.evaluatePolicy(kPolicyDeviceOwnerAuthenticationWithBiometrics, "Unlock",
                           recordInto(answer));
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return answer->size() == 1; }, 10));
    EXPECT_NEAR(answer->at.front(), 2.0, 0.01);  // the profile's delay
    EXPECT_EQ(answer->replies.front(), (std::pair{false, kErrorAuthenticationFailed}));
    const std::pair<bool, int> expected[] = {{false, kErrorUserCancel},
                                             {false, kErrorUserFallback},
                                             {false, kErrorSystemCancel},
                                             {true, 0},
                                             {true, 0}};
    // Starts at the second scripted reply, since the first was used above to measure the delay.
    for (const auto& e : expected) {
        EXPECT_EQ(evaluate(context, kPolicyDeviceOwnerAuthenticationWithBiometrics), e);
    }
    // One evaluation before the loop and five in it.
    EXPECT_EQ(biometry().evaluations(), 6);
}

TEST_F(BiometricsTest, ADeadSensorFailsAndLocksOutUntilThePasscode) {
    for (const char* profile : {"iphone-8-worn", "iphone-15-pro-worn"}) {
        SCOPED_TRACE(profile);
        loadDevice(profile);
        AuthenticationContext context;
        // Uses up exactly the allowed attempts; each still reports a plain failure, and the
        // lockout shows in the query that follows.
        for (int i = 0; i < Biometry::kAttemptsBeforeLockout; ++i) {
            EXPECT_EQ(evaluate(context, kPolicyDeviceOwnerAuthenticationWithBiometrics),
                      (std::pair{false, kErrorAuthenticationFailed}));
        }
        int error = 0;
        EXPECT_FALSE(
            context.canEvaluatePolicy(kPolicyDeviceOwnerAuthenticationWithBiometrics, &error));
        EXPECT_EQ(error, kErrorBiometryLockout);
        // The passcode policy still succeeds during lockout, and that success clears it, as the
        // next check shows.
        EXPECT_EQ(evaluate(context, kPolicyDeviceOwnerAuthentication), (std::pair{true, 0}));
        EXPECT_TRUE(context.canEvaluatePolicy(kPolicyDeviceOwnerAuthenticationWithBiometrics));
    }
}

TEST_F(BiometricsTest, InvalidatingCancelsThePendingEvaluation) {
    AuthenticationContext context;
    auto answer = std::make_shared<Answer>();
    context.evaluatePolicy(kPolicyDeviceOwnerAuthenticationWithBiometrics, "Unlock",
                           recordInto(answer));
    // Long enough for the evaluation to be under way, short enough that its reply is still
    // pending.
    os::RunLoop::main().runFor(0.5);
    context.invalidate();
    // Runs past the time a reply would have come, so a second one after the cancel would raise the
    // count above 1.
    os::RunLoop::main().runFor(3);
    ASSERT_EQ(answer->size(), 1u);
    EXPECT_EQ(answer->replies.front(), (std::pair{false, kErrorAppCancel}));
    EXPECT_EQ(biometry().evaluations(), 0);  // no finger was asked for
    EXPECT_EQ(evaluate(context, kPolicyDeviceOwnerAuthenticationWithBiometrics),
              (std::pair{false, kErrorInvalidContext}));
}

TEST_F(BiometricsTest, AContextGoneBeforeItsReplyDropsIt) {
    auto answer = std::make_shared<Answer>();
    {
        // The context is destroyed at the end of this block with its reply pending. Unlike
        // invalidate(), which answers with kErrorAppCancel, destruction sends nothing.
        AuthenticationContext context;
        context.evaluatePolicy(kPolicyDeviceOwnerAuthenticationWithBiometrics, "Unlock",
                               recordInto(answer));
    }
    os::RunLoop::main().runFor(3);
    EXPECT_EQ(answer->size(), 0u);
}

}  // namespace
