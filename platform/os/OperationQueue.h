#pragma once
// An operation queue: blocks run one at a time, in order, on a serial queue of their own; the
// operations not yet started can be cancelled together.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "os/CallSite.h"

namespace os {

class Queue;

class OperationQueue {
  public:
    explicit OperationQueue(const std::string& name = "operation queue");
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(std::function<void()> block, CallSite where = CallSite::current());
    // Drops what has not started; the running operation finishes.
    void cancelAllOperations();
    // Added and neither finished nor cancelled.
    size_t operationCount() const;
    const std::string& name() const { return name_; }

  private:
    struct State {
        std::mutex mutex;
        uint64_t generation = 0;
        size_t pending = 0;
    };
    std::string name_;
    std::shared_ptr<Queue> queue_;
    std::shared_ptr<State> state_;
};

}  // namespace os
