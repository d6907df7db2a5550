#pragma once
// A connection test started where the person has done what it asks (Wi-Fi switched as its notice
// said): the connection is given a while to come, and a radio that joins nothing by then has
// failed, as the one-tap run judges it. Without this the notice would come back at every start and
// a dead radio would never be failed.
#include <functional>
#include <memory>
#include <string>

#include "os/Timer.h"

class ItemListTestViewController;

class RadioJoinWait {
  public:
    static constexpr double kSeconds = 10;
    static constexpr double kPoll = 0.5;

    // Shows `screen` busy and polls `joined`: once it holds, starts the test again (its own
    // START, which now finds the network); after kSeconds without it, fails the test with
    // `failure`, what was measured.
    void startTestOnceJoined(const std::shared_ptr<ItemListTestViewController>& screen,
                             std::function<bool()> joined, std::string failure);
    void cancel() { timer_.reset(); }
    bool waiting() const { return timer_.isValid(); }

  private:
    void poll();

    os::TimerSlot timer_;
    double since_ = 0;
    std::function<bool()> joined_;
    std::function<void(bool)> done_;
};
