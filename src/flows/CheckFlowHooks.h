#pragma once
// What the check flows take from subsystems built beside or after them, as one environment holds
// it: the test screens by check type (each hardware-test subsystem registers its own; a type with
// none is "not available"), the partner member gate of the professional tests, and the stopwatch
// of the benchmarks.
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "core/CheckTypes.h"

class Stopwatch;
class TestViewController;

namespace ui {
class ViewController;
}

// The partner member check of the professional tests. True at once when the member may go on;
// false after it has shown its own sign-in prompt over `controller`, whose completion (when
// given) later reports whether the sign-in succeeded.
class ProfessionalMemberGate {
  public:
    virtual ~ProfessionalMemberGate() = default;
    virtual bool checkMemberForProfessionalTestInViewController_alertViewCompletion(
        const std::shared_ptr<ui::ViewController>& controller,
        std::function<void(bool signedIn)> completion) = 0;
};

class CheckFlowHooks {
  public:
    // A new screen for the check type, made with the initialiser that type needs.
    using ScreenFactory = std::function<std::shared_ptr<TestViewController>(CheckType)>;

    static CheckFlowHooks& shared();
    CheckFlowHooks();  // made by the environment

    // Registers (or replaces) the screen of each given check type.
    void registerScreen(std::initializer_list<CheckType> types, ScreenFactory factory);
    void removeScreen(CheckType type);
    // A new screen, or null when no subsystem offers one for the type.
    std::shared_ptr<TestViewController> makeScreen(CheckType type) const;
    bool hasScreen(CheckType type) const;

    // Until the partner screens install theirs: open when the settings object ignores the limit
    // or a member token is stored; otherwise closed, with a log line and no prompt.
    std::shared_ptr<ProfessionalMemberGate> memberGate() const;
    void setMemberGate(std::shared_ptr<ProfessionalMemberGate> gate);

    std::shared_ptr<Stopwatch> stopwatch() const;
    void setStopwatch(std::shared_ptr<Stopwatch> stopwatch);

  private:
    mutable std::mutex mutex_;
    std::map<CheckType, ScreenFactory> screens_;
    std::shared_ptr<ProfessionalMemberGate> gate_;
    std::shared_ptr<Stopwatch> stopwatch_;
};
