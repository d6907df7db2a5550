/*
 * Passes changes of the switch to the installed block through the main queue, holding the block
 * weakly while a call waits there.
 */
#include "buttons/MuteSwitchDetector.h"

#include "os/Queue.h"

namespace buttons {

MuteSwitchDetector::MuteSwitchDetector(hw::Device&) {}

void MuteSwitchDetector::load(const hw::Profile&) {}

MuteSwitchDetector& MuteSwitchDetector::sharedDetector() {
    return hw::Device::current().service<MuteSwitchDetector>();
}

void MuteSwitchDetector::setChangeBlock(ChangeBlock block) {
    std::lock_guard lock(mutex_);
    // An empty function is stored as null, so the other methods need only test the pointer.
    block_ = block ? std::make_shared<ChangeBlock>(std::move(block)) : nullptr;
}

bool MuteSwitchDetector::hasChangeBlock() const {
    std::lock_guard lock(mutex_);
    return block_ != nullptr;
}

void MuteSwitchDetector::switched(bool silent) {
    std::weak_ptr<ChangeBlock> weak;
    {
        std::lock_guard lock(mutex_);
        weak = block_;
    }
    if (weak.expired()) return;
    // A block replaced or removed before main gets to it is not called.
    os::runOnMain([weak, silent] {
        // The locked pointer keeps the block alive while it runs.
        if (auto block = weak.lock()) (*block)(silent);
    });
}

}  // namespace buttons
