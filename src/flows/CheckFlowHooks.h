#pragma once
// What the check flows take from subsystems built beside or after them, as one environment holds
// it: the test screens by check type with their place in a one-tap run (each hardware-test
// subsystem registers its own; a type with none is "not available"), the partner member gate of the
// professional tests, and the stopwatch of the benchmarks.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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

// Where a registered screen sits when a one-tap run reaches its check type.
struct OneTapStage {
    enum class Placement {
        ListOnly,    // opened from the single-test list only; a run checks the type itself
        Embedded,    // inside the runner's panel
        FullScreen,  // over the whole window
    };
    Placement placement = Placement::ListOnly;
    bool hint = false;         // an embedded screen shows its hint bubble when placed
    bool needsCamera = false;  // the camera permission is settled before the screen opens

    static constexpr OneTapStage listOnly() { return {}; }
    static constexpr OneTapStage embedded(bool hint) { return {Placement::Embedded, hint, false}; }
    static constexpr OneTapStage fullScreen() { return {Placement::FullScreen, false, false}; }
    // An embedded screen with its hint that films: the run asks for the camera first.
    static constexpr OneTapStage embeddedCamera() { return {Placement::Embedded, true, true}; }
    bool opensInRun() const { return placement != Placement::ListOnly; }
};

class CheckFlowHooks {
  public:
    // A new screen for the check type, made with the initialiser that type needs.
    using ScreenFactory = std::function<std::shared_ptr<TestViewController>(CheckType)>;

    static CheckFlowHooks& shared();
    CheckFlowHooks();  // made by the environment

    // Registers (or replaces) the screen of each given check type and its place in a run.
    void registerScreen(std::initializer_list<CheckType> types, OneTapStage oneTap,
                        ScreenFactory factory);
    void registerScreen(const std::vector<CheckType>& types, OneTapStage oneTap,
                        ScreenFactory factory);
    void removeScreen(CheckType type);
    // A new screen, or null when no subsystem offers one for the type.
    std::shared_ptr<TestViewController> makeScreen(CheckType type) const;
    bool hasScreen(CheckType type) const;
    // How a run places the type's screen; nullopt when none is registered.
    std::optional<OneTapStage> oneTapStageOf(CheckType type) const;

    // Until the app installs the account gate: closed, with a log line and no prompt.
    std::shared_ptr<ProfessionalMemberGate> memberGate() const;
    void setMemberGate(std::shared_ptr<ProfessionalMemberGate> gate);
    // The partner accounts' gate: open when the limit is ignored or the member is signed in,
    // otherwise it shows the sign-in prompt. The app installs it at launch.
    static std::shared_ptr<ProfessionalMemberGate> accountGate();

    std::shared_ptr<Stopwatch> stopwatch() const;
    void setStopwatch(std::shared_ptr<Stopwatch> stopwatch);

  private:
    mutable std::mutex mutex_;
    struct Registration {
        ScreenFactory factory;
        OneTapStage oneTap;
    };
    std::map<CheckType, Registration> screens_;
    std::shared_ptr<ProfessionalMemberGate> gate_;
    std::shared_ptr<Stopwatch> stopwatch_;
};
