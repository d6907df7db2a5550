#include "flows/CheckFlowHooks.h"

#include "core/CustomSetting.h"
#include "flows/Stopwatch.h"
#include "framework/TestViewController.h"
#include "os/EnvironmentSlot.h"
#include "partner/PartnerToken.h"

namespace {

class StoredTokenGate final : public ProfessionalMemberGate {
  public:
    bool checkMemberForProfessionalTestInViewController_alertViewCompletion(
        const std::shared_ptr<ui::ViewController>&, std::function<void(bool)>) override {
        if (CustomSetting::sharedInstance().ignoreProfessionalTestLimit() || PartnerToken::get())
            return true;
        CustomSetting::showInfoOnMonitorWithType_info(
            5, "A professional test needs the partner member's sign-in");
        return false;
    }
};

}  // namespace

CheckFlowHooks& CheckFlowHooks::shared() {
    return os::shared<CheckFlowHooks>();
}

CheckFlowHooks::CheckFlowHooks()
    : gate_(std::make_shared<StoredTokenGate>()), stopwatch_(Stopwatch::steady()) {}

void CheckFlowHooks::registerScreen(std::initializer_list<CheckType> types, ScreenFactory factory) {
    std::lock_guard lock(mutex_);
    for (CheckType type : types) screens_[type] = factory;
}

void CheckFlowHooks::removeScreen(CheckType type) {
    std::lock_guard lock(mutex_);
    screens_.erase(type);
}

std::shared_ptr<TestViewController> CheckFlowHooks::makeScreen(CheckType type) const {
    ScreenFactory factory;
    {
        std::lock_guard lock(mutex_);
        auto it = screens_.find(type);
        if (it == screens_.end()) return nullptr;
        factory = it->second;
    }
    // Made outside the lock: a screen's constructor may reach the hooks itself.
    return factory ? factory(type) : nullptr;
}

bool CheckFlowHooks::hasScreen(CheckType type) const {
    std::lock_guard lock(mutex_);
    return screens_.count(type) != 0;
}

std::shared_ptr<ProfessionalMemberGate> CheckFlowHooks::memberGate() const {
    std::lock_guard lock(mutex_);
    return gate_;
}

void CheckFlowHooks::setMemberGate(std::shared_ptr<ProfessionalMemberGate> gate) {
    std::lock_guard lock(mutex_);
    gate_ = gate ? std::move(gate) : std::make_shared<StoredTokenGate>();
}

std::shared_ptr<Stopwatch> CheckFlowHooks::stopwatch() const {
    std::lock_guard lock(mutex_);
    return stopwatch_;
}

void CheckFlowHooks::setStopwatch(std::shared_ptr<Stopwatch> stopwatch) {
    std::lock_guard lock(mutex_);
    stopwatch_ = stopwatch ? std::move(stopwatch) : Stopwatch::steady();
}
