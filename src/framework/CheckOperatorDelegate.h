#pragma once
// Who created a test operator: a test screen, or the one-tap runner. Only the runner answers the
// operator's questions about the run's other tests; any other creator is a single test.
#include "core/CheckTypes.h"

class CheckOperatorDelegate {
  public:
    virtual ~CheckOperatorDelegate() = default;
};

// The one-tap runner's side: which tests its list holds and how they scored.
class CheckOperatorOneTapRunner : public CheckOperatorDelegate {
  public:
    virtual bool hasTest(CheckType type) const = 0;
    // The list has the test and its score is 100.
    virtual bool isTestPassed(CheckType type) const = 0;
    // The list has the test and its score is 0.
    virtual bool isTestFailed(CheckType type) const = 0;
};
