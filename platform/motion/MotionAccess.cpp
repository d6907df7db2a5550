/*
 * Holds the permission state behind one mutex and plays the user's part in the prompt. A request
 * raises the prompt, and the scripted answer settles the status later through the timeline. If no
 * answer is set, the prompt waits until setAnswer supplies one.
 */
#include "motion/MotionAccess.h"

namespace motion {

MotionAccess::MotionAccess(hw::Device&) {}

void MotionAccess::load(const hw::Profile& profile) {
    // Otherwise an answer scheduled under the previous profile could settle the status loaded
    // below.
    timeline_.cancel();
    std::lock_guard lock(mutex_);
    status_ = static_cast<MotionAuthorization>(profile.motion.authorization);
    answer_ = static_cast<MotionAuthorization>(profile.motion.answer);
    answerDelay_ = profile.motion.answerDelay;
    prompting_ = false;
    answering_ = false;
    prompts_ = 0;
    recordings_.clear();
}

MotionAuthorization MotionAccess::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void MotionAccess::setStatus(MotionAuthorization status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void MotionAccess::setAnswer(std::optional<MotionAuthorization> answer) {
    std::lock_guard lock(mutex_);
    // An answer already on its way keeps the value it was scheduled with.
    answer_ = answer;
    // Whenever the answer comes, it answers the prompt that waits for it.
    if (answer && prompting_ && !answering_) scheduleAnswerLocked(*answer);
}

void MotionAccess::request() {
    std::lock_guard lock(mutex_);
    if (status_ != MotionAuthorization::NotDetermined || prompting_) return;
    prompting_ = true;
    ++prompts_;
    // Without an answer the prompt stays up until one is given.
    if (answer_) scheduleAnswerLocked(*answer_);
}

// The caller must hold mutex_, which is not recursive. The block runs later and takes the lock
// itself.
void MotionAccess::scheduleAnswerLocked(MotionAuthorization answer) {
    answering_ = true;
    timeline_.add(answerDelay_, [this, answer] {
        std::lock_guard lock(mutex_);
        prompting_ = false;
        answering_ = false;
        // A status set while the prompt was up wins over the prompt's answer.
        if (status_ == MotionAuthorization::NotDetermined) status_ = answer;
    });
}

int MotionAccess::prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

void MotionAccess::addRecording(double from, double to) {
    std::lock_guard lock(mutex_);
    recordings_.emplace_back(from, to);
}

std::vector<std::pair<double, double>> MotionAccess::recordings() const {
    std::lock_guard lock(mutex_);
    return recordings_;
}

}  // namespace motion
