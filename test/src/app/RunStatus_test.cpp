// What a driven run reached gives its exit status and its line together: the statuses a run
// cannot be brought to from outside (an app that did not launch, a run that could not start or did
// not end in its time) are held here, and each reason outranks those after it.
#include "app/RunStatus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RunStatusTest, WhatARunReachedGivesItsStatusAndItsLine) {
    const std::string heldUp = "the one-tap run could not be operated: \"Agree\" …";
    const std::string atGate = "the professional run stopped at the member gate: no account";
    const std::string notShown =
        "--test: the model has \"Compass\", but the list of tests did not show it";
    const struct {
        const char* name;
        RunStatus::Run run;
        int status;  // as the README's table gives it
        std::string line;
    } cases[] = {
        {"not-launched",
         {.launched = false, .name = "the one-tap run", .heldUp = heldUp},
         1,
         "the app did not launch"},
        {"held-up-at-the-gate",
         {.name = "the professional run", .heldUp = heldUp, .atGate = atGate},
         16,
         heldUp},
        {"held-up-after-a-test-not-shown",
         {.name = "--test: the tests", .started = true, .unfinished = notShown, .heldUp = heldUp},
         16,
         heldUp},
        {"at-the-gate", {.name = "the professional run", .atGate = atGate}, 12, atGate},
        {"not-started", {.name = "the one-tap run"}, 9, "the one-tap run could not be started"},
        // Every test that opened ended; one the list did not show was never run.
        {"test-not-shown",
         {.name = "--test: the tests", .started = true, .ended = true, .unfinished = notShown},
         9,
         notShown},
        {"test-not-ended",
         {.name = "--test: the tests", .started = true, .unfinished = "a test did not end in time"},
         9,
         "a test did not end in time"},
        {"not-ended",
         {.name = "--recycle: the kiosk check's one-tap run", .started = true},
         9,
         "--recycle: the kiosk check's one-tap run did not end in time"},
        {"ended", {.name = "the one-tap run", .started = true, .ended = true}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunStatus reached = RunStatus::of(c.run);
        EXPECT_EQ(static_cast<int>(reached.status), c.status);
        EXPECT_EQ(reached.line, c.line);
    }
}

}  // namespace
