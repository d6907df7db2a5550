/*
 * Waits for a condition by polling it on a repeating timer, then reports once through a stored
 * callback that either restarts the screen's test or fails it.
 */
#include "hwtests/connection/RadioJoinWait.h"

#include <utility>

#include "core/CustomUtil.h"
#include "framework/ItemListTestViewController.h"
#include "os/Clock.h"

void RadioJoinWait::startTestOnceJoined(const std::shared_ptr<ItemListTestViewController>& screen,
                                        std::function<bool()> joined, std::string failure) {
    screen->setNextBtnText_isEnabled_toMethod_target(
        CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_PROCESSING"), false,
        ItemListTestViewController::Block());
    std::weak_ptr<ItemListTestViewController> weak = screen;
    joined_ = std::move(joined);
    // Holds the screen weakly, so a wait does not keep it alive, and a screen that has ended is
    // left alone.
    done_ = [weak, failure = std::move(failure)](bool ok) {
        auto self = weak.lock();
        if (!self || self->hasEnded()) return;
        if (ok)
            self->startPressed();
        else
            self->testFailedWithFailureMessage(failure);
    };
    since_ = os::Clock::shared().now();
    // The timer belongs to this object; the screen owning it stops it before it goes.
    timer_ = os::Timer::repeating(kPoll, [this](os::Timer&) { poll(); });
    // Spares a radio that has already joined the first interval. The timer must exist by now,
    // because poll returns at once without one.
    poll();
}

void RadioJoinWait::poll() {
    if (!timer_.isValid()) return;
    const bool joined = joined_();
    if (!joined && os::Clock::shared().now() - since_ < kSeconds) return;
    // Stopped before the callback runs: the restarted test checks waiting() and would otherwise
    // ignore its own start.
    timer_.reset();
    auto done = std::move(done_);
    done(joined);
}
