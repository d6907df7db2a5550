/*
 * Keeps a registry, guarded by one mutex, that the check flows ask for a test screen, a sign-in
 * gate or a stopwatch. Subsystems put a factory under a check type, and a flow later turns the
 * type into a new screen through that factory. The gate and the stopwatch always have a stand-by:
 * the constructor fills both, and their setters put the default back when given null. Their
 * getters copy the shared pointer under the lock, so a caller keeps its object even when another
 * thread replaces it.
 */
#include "flows/CheckFlowHooks.h"

#include "core/CustomSetting.h"
#include "framework/TestViewController.h"
#include "framework/benchmarks/Stopwatch.h"
#include "os/EnvironmentSlot.h"
#include "partner/PartnerUtil.h"

namespace {

// Holds the professional tests shut until the app installs the account gate.
class ClosedGate final : public ProfessionalMemberGate {
  public:
    bool checkMemberForProfessionalTestInViewController_alertViewCompletion(
        const std::shared_ptr<ui::ViewController>&, std::function<void(bool)>) override {
        CustomSetting::showInfoOnMonitorWithType_info(
            5, "A professional test needs the partner member's sign-in");
        // No prompt is shown here, so the completion is never called; a caller must not wait for
        // it.
        return false;
    }
};

class AccountGate final : public ProfessionalMemberGate {
  public:
    bool checkMemberForProfessionalTestInViewController_alertViewCompletion(
        const std::shared_ptr<ui::ViewController>& controller,
        std::function<void(bool)> completion) override {
        return PartnerUtil::checkMemberForProfessionalTestInViewController_alertViewCompletion(
            controller, std::move(completion));
    }
};

}  // namespace

CheckFlowHooks& CheckFlowHooks::shared() {
    return os::shared<CheckFlowHooks>();
}

CheckFlowHooks::CheckFlowHooks()
    : gate_(std::make_shared<ClosedGate>()), stopwatch_(Stopwatch::workersOwnTime()) {}

void CheckFlowHooks::registerScreen(std::initializer_list<CheckType> types, OneTapStage oneTap,
                                    ScreenFactory factory) {
    // Takes no lock itself: the overload it forwards to locks mutex_, which is not recursive.
    registerScreen(std::vector<CheckType>(types), oneTap, std::move(factory));
}

void CheckFlowHooks::registerScreen(const std::vector<CheckType>& types, OneTapStage oneTap,
                                    ScreenFactory factory) {
    std::lock_guard lock(mutex_);
    // Each type gets its own copy of the factory, so one of them can be replaced or removed
    // without touching the others.
    for (CheckType type : types) screens_[type] = Registration{factory, oneTap};
}

void CheckFlowHooks::removeScreen(CheckType type) {
    std::lock_guard lock(mutex_);
    screens_.erase(type);
}

std::shared_ptr<TestViewController> CheckFlowHooks::makeScreen(CheckType type) const {
    // A copy, so that the factory stays valid if another thread removes or replaces the type once
    // the lock is released.
    ScreenFactory factory;
    {
        std::lock_guard lock(mutex_);
        auto it = screens_.find(type);
        if (it == screens_.end()) return nullptr;
        factory = it->second.factory;
    }
    // Made outside the lock: a screen's constructor may reach the hooks itself.
    return factory ? factory(type) : nullptr;
}

bool CheckFlowHooks::hasScreen(CheckType type) const {
    std::lock_guard lock(mutex_);
    // Also true for a type registered with an empty factory, for which makeScreen still returns
    // null.
    return screens_.count(type) != 0;
}

std::optional<OneTapStage> CheckFlowHooks::oneTapStageOf(CheckType type) const {
    std::lock_guard lock(mutex_);
    auto it = screens_.find(type);
    if (it == screens_.end()) return std::nullopt;
    return it->second.oneTap;
}

std::shared_ptr<ProfessionalMemberGate> CheckFlowHooks::memberGate() const {
    std::lock_guard lock(mutex_);
    return gate_;
}

void CheckFlowHooks::setMemberGate(std::shared_ptr<ProfessionalMemberGate> gate) {
    std::lock_guard lock(mutex_);
    gate_ = gate ? std::move(gate) : std::make_shared<ClosedGate>();
}

std::shared_ptr<ProfessionalMemberGate> CheckFlowHooks::accountGate() {
    return std::make_shared<AccountGate>();
}

std::shared_ptr<Stopwatch> CheckFlowHooks::stopwatch() const {
    std::lock_guard lock(mutex_);
    return stopwatch_;
}

void CheckFlowHooks::setStopwatch(std::shared_ptr<Stopwatch> stopwatch) {
    std::lock_guard lock(mutex_);
    stopwatch_ = stopwatch ? std::move(stopwatch) : Stopwatch::workersOwnTime();
}
