#include "os/OperationQueue.h"

#include "os/Queue.h"

namespace os {

OperationQueue::OperationQueue(const std::string& name)
    : name_(name), queue_(Queue::serial(name)), state_(std::make_shared<State>()) {}

void OperationQueue::addOperation(std::function<void()> block, CallSite where) {
    uint64_t generation;
    {
        std::lock_guard lock(state_->mutex);
        generation = state_->generation;
        ++state_->pending;
    }
    queue_->async(
        [state = state_, generation, block = std::move(block)] {
            {
                std::lock_guard lock(state->mutex);
                if (generation != state->generation) return;  // cancelled
            }
            block();
            std::lock_guard lock(state->mutex);
            if (generation == state->generation && state->pending > 0) --state->pending;
        },
        where);
}

void OperationQueue::cancelAllOperations() {
    std::lock_guard lock(state_->mutex);
    ++state_->generation;
    state_->pending = 0;
}

size_t OperationQueue::operationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->pending;
}

}  // namespace os
