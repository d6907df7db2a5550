#pragma once
// How a test screen reports its outcome to the flow that opened it: a single test gets the score,
// a one-tap run one call per outcome. Every operation is optional; a flow implements those of the
// mode it runs screens in.
#include <string>

#include "core/CheckTypes.h"

class TestViewControllerDelegate {
  public:
    virtual ~TestViewControllerDelegate() = default;
    // A single test ended: 100 passed, 0 failed (once the failure view is closed), -1 declined.
    virtual void finishTest_updatedScore(CheckType testId, CheckScore score) {
        (void)testId, (void)score;
    }
    virtual void OneTapPassed(CheckType testId) { (void)testId; }
    // Failed, closed or cancelled.
    virtual void OneTapFailed(CheckType testId) { (void)testId; }
    // Skipped, or the preparation declined.
    virtual void oneTapSkipped(CheckType testId) { (void)testId; }
    // The device lacks the part the test needs; `reason` says which. Counted as not tested.
    virtual void oneTapUnavailable(CheckType testId, const std::string& reason) {
        (void)reason;
        oneTapSkipped(testId);
    }
};
