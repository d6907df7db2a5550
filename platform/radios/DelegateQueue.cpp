/*
 * Sends a delegate's block to the borrowed queue while that queue lives, to the held queue if
 * there is one, and otherwise to main; a negative delay counts as zero.
 */
#include "radios/DelegateQueue.h"

#include "os/RunLoop.h"

namespace radios {

void DelegateQueue::async(std::function<void()> block) const {
    if (isBorrowed_) {
        if (auto queue = borrowed_.lock()) queue->async(std::move(block));
    } else if (queue_) {
        queue_->async(std::move(block));
    } else {
        os::Queue::main().async(std::move(block));
    }
}

void DelegateQueue::after(double delay, std::function<void()> block) const {
    os::RunLoop::main().postAfter(
        delay < 0 ? 0 : delay,
        [queue = *this, block = std::move(block)]() mutable { queue.async(std::move(block)); });
}

}  // namespace radios
