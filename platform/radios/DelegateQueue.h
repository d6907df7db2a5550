#pragma once
// Where a radio object's delegate hears: the main queue or a serial queue. Delays are clock
// seconds on the main run loop; the call then hops onto the queue. A queue of the platform's own is
// only borrowed: its owner (a device service, the peer medium) ends it on main, never a block on
// the queue that lets go of the last object holding it.
#include <functional>
#include <memory>

#include "os/Queue.h"

namespace radios {

class DelegateQueue {
  public:
    // Null: the main queue.
    explicit DelegateQueue(std::shared_ptr<os::Queue> queue = nullptr) : queue_(std::move(queue)) {}
    // Blocks for a queue whose owner has gone are dropped.
    static DelegateQueue borrowed(const std::shared_ptr<os::Queue>& queue) {
        DelegateQueue q;
        q.borrowed_ = queue;
        q.isBorrowed_ = true;
        return q;
    }

    void async(std::function<void()> block) const;
    void after(double delay, std::function<void()> block) const;

  private:
    std::shared_ptr<os::Queue> queue_;
    std::weak_ptr<os::Queue> borrowed_;
    bool isBorrowed_ = false;
};

}  // namespace radios
