/*
 * Starts evaluations against the device's Biometry and calls each reply at most once. The reply
 * sits in a shared Pending, and whichever comes first claims it: the delayed evaluation, the
 * person's answer, a newer evaluation, invalidation or destruction. Those that come later get an
 * empty function and do nothing. Replies run from the global queue, not inside evaluatePolicy or
 * invalidate.
 */
#include "biometrics/AuthenticationContext.h"

#include <mutex>

#include "hw/Device.h"
#include "os/Queue.h"

namespace biometrics {

struct AuthenticationContext::Pending {
    std::mutex mutex;
    Reply reply;
    bool done = false;

    // The reply, once: whoever claims it first answers.
    Reply claim() {
        std::lock_guard lock(mutex);
        if (done) return {};
        done = true;
        // The reply is handed out to be called after the lock is released, so it may itself cause
        // another claim without deadlock.
        return std::move(reply);
    }
    bool isDone() {
        std::lock_guard lock(mutex);
        return done;
    }
};

AuthenticationContext::AuthenticationContext() = default;

AuthenticationContext::~AuthenticationContext() {
    if (pending_) pending_->claim();  // a reply after the context is gone is dropped
}

bool AuthenticationContext::canEvaluatePolicy(int policy, int* error) {
    Biometry& biometry = hw::Device::current().service<Biometry>();
    type_ = biometry.type();
    int code = invalid_ ? kErrorInvalidContext : biometry.check(policy);
    if (error) *error = code;
    return code == 0;
}

void AuthenticationContext::evaluatePolicy(int policy, const std::string& localizedReason,
                                           Reply reply) {
    reason_ = localizedReason;
    auto pending = std::make_shared<Pending>();
    pending->reply = std::move(reply);
    int error = 0;
    // A refused evaluation never reaches pending_, so one that is already waiting carries on
    // undisturbed.
    if (invalid_) {
        error = kErrorInvalidContext;
    } else if (!canEvaluatePolicy(policy, &error)) {
        // Refused at once, still off main.
    } else {
        // An evaluation that has already answered yields an empty reply here, so only one still
        // waiting is told of the cancel.
        if (pending_) {
            if (Reply earlier = pending_->claim()) {
                os::Queue::global().async([earlier] { earlier(false, kErrorSystemCancel); });
            }
        }
        pending_ = pending;
        Biometry& biometry = hw::Device::current().service<Biometry>();
        if (biometry.personAnswers()) {
            // The prompt stays up until the person touches the sensor or cancels.
            std::weak_ptr<Pending> weak = pending;
            // The callbacks hold the Pending weakly, leaving pending_ as its owner: once the
            // context lets go of it, the prompt counts as closed and an answer goes nowhere.
            biometry.showPrompt(
                policy,
                [weak] {
                    auto open = weak.lock();
                    return open && !open->isDone();
                },
                [weak](int code) {
                    if (auto open = weak.lock()) {
                        if (Reply r = open->claim())
                            os::Queue::global().async([r, code] { r(code == 0, code); });
                    }
                });
            return;
        }
        const double delay = biometry.replyDelay();
        // Captures the Pending itself and not the context, which may be gone when the delay ends.
        os::Queue::global().after(delay, [pending, policy] {
            // Leaving before evaluate keeps a cancelled evaluation from using up a scripted reply
            // or being counted.
            if (pending->isDone()) return;  // cancelled: no finger was asked for
            const int code = hw::Device::current().service<Biometry>().evaluate(policy);
            if (Reply r = pending->claim()) r(code == 0, code);
        });
        return;
    }
    os::Queue::global().async([pending, error] {
        if (Reply r = pending->claim()) r(false, error);
    });
}

void AuthenticationContext::invalidate() {
    invalid_ = true;
    if (!pending_) return;
    if (Reply r = pending_->claim()) {
        os::Queue::global().async([r] { r(false, kErrorAppCancel); });
    }
    pending_.reset();
}

}  // namespace biometrics
