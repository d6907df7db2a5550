/*
 * Holds the state of the sensor and the passcode behind one mutex and decides how each evaluation
 * ends. Scripted evaluations and a person's touch both go through conclude, which asks check
 * first, then settles the code and updates the failure count and lock-out. A prompt is stored by
 * showPrompt and removed by takePrompt before it is answered. Its callbacks run with the mutex
 * released, as it is not recursive and they lead into other code.
 */
#include "biometrics/Biometry.h"

namespace biometrics {

namespace {

// Text that matches none of the names, "success" included, gives 0 and so counts as success.
int replyCode(const std::string& reply) {
    if (reply == "failed") return kErrorAuthenticationFailed;
    if (reply == "cancel") return kErrorUserCancel;
    if (reply == "fallback") return kErrorUserFallback;
    if (reply == "systemCancel") return kErrorSystemCancel;
    return 0;
}

}  // namespace

Biometry::Biometry(hw::Device& device) : device_(device) {}

// Replaces the script and clears what earlier evaluations left behind, so counts and lock-out
// start afresh with the profile.
void Biometry::load(const hw::Profile& profile) {
    std::lock_guard lock(mutex_);
    enrolled_ = profile.biometrics.enrolled;
    passcodeSet_ = profile.biometrics.passcodeSet;
    replyDelay_ = profile.biometrics.replyDelay;
    replies_.assign(profile.biometrics.replies.begin(), profile.biometrics.replies.end());
    lockedOut_ = false;
    failures_ = 0;
    evaluations_ = 0;
    personAnswers_ = false;
    prompt_.reset();
}

// Face ID wins if the device has both components.
BiometryType Biometry::type() const {
    if (device_.hasComponent(hw::Component::FaceID)) return BiometryType::FaceID;
    if (device_.hasComponent(hw::Component::TouchID)) return BiometryType::TouchID;
    return BiometryType::None;
}

bool Biometry::isEnrolled() const {
    std::lock_guard lock(mutex_);
    return enrolled_;
}

void Biometry::setEnrolled(bool enrolled) {
    std::lock_guard lock(mutex_);
    enrolled_ = enrolled;
}

bool Biometry::isPasscodeSet() const {
    std::lock_guard lock(mutex_);
    return passcodeSet_;
}

void Biometry::setPasscodeSet(bool set) {
    std::lock_guard lock(mutex_);
    passcodeSet_ = set;
}

bool Biometry::isLockedOut() const {
    std::lock_guard lock(mutex_);
    return lockedOut_;
}

void Biometry::setLockedOut(bool locked) {
    std::lock_guard lock(mutex_);
    lockedOut_ = locked;
    // Setting or lifting the lock-out starts the count again, so after lifting it five new
    // failures are needed.
    failures_ = 0;
}

double Biometry::replyDelay() const {
    std::lock_guard lock(mutex_);
    return replyDelay_;
}

void Biometry::setReplyDelay(double seconds) {
    std::lock_guard lock(mutex_);
    replyDelay_ = seconds < 0 ? 0 : seconds;
}

void Biometry::queueReply(const std::string& reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(reply);
}

int Biometry::evaluations() const {
    std::lock_guard lock(mutex_);
    return evaluations_;
}

// The order of the tests decides which error is reported: with neither a passcode nor an
// enrolment, a biometric policy gives kErrorPasscodeNotSet. The owner policy looks at the passcode
// alone, so it works without a sensor and during a lock-out.
int Biometry::check(int policy) const {
    const BiometryType kind = type();
    std::lock_guard lock(mutex_);
    if (policy == kPolicyDeviceOwnerAuthentication) {
        return passcodeSet_ ? 0 : kErrorPasscodeNotSet;
    }
    if (policy != kPolicyDeviceOwnerAuthenticationWithBiometrics) return kErrorInvalidContext;
    if (kind == BiometryType::None) return kErrorBiometryNotAvailable;
    if (!passcodeSet_) return kErrorPasscodeNotSet;
    if (!enrolled_) return kErrorBiometryNotEnrolled;
    if (lockedOut_) return kErrorBiometryLockout;
    return 0;
}

int Biometry::evaluate(int policy) {
    return conclude(policy, std::nullopt);
}

int Biometry::conclude(int policy, std::optional<int> told) {
    // A refusal returns here, uncounted and with the script untouched. check takes the mutex
    // itself, so it has to run before the lock below.
    if (int error = check(policy)) return error;
    const BiometryType kind = type();
    const char* part = kind == BiometryType::FaceID ? "faceID" : "touchID";
    const bool sensorWorks =
        policy == kPolicyDeviceOwnerAuthentication || !device_.fault(part).dead;
    std::lock_guard lock(mutex_);
    ++evaluations_;
    if (policy == kPolicyDeviceOwnerAuthentication) {
        // The passcode unlocks a locked-out sensor.
        lockedOut_ = false;
        failures_ = 0;
        return 0;
    }
    // A told outcome leaves the script alone; with nothing told and the script empty, 0 stands and
    // the evaluation succeeds.
    int code = told.value_or(0);
    if (!told && !replies_.empty()) {
        code = replyCode(replies_.front());
        replies_.pop_front();
    }
    // A dead sensor only turns success into failure; a scripted cancel or fallback keeps its own
    // code.
    if (code == 0 && !sensorWorks) code = kErrorAuthenticationFailed;
    if (code == kErrorAuthenticationFailed) {
        // The fifth failure in a row still returns kErrorAuthenticationFailed; the next biometric
        // evaluation is refused by check with kErrorBiometryLockout. Cancels and fallbacks neither
        // add to the count nor reset it.
        if (++failures_ >= kAttemptsBeforeLockout) lockedOut_ = true;
    } else if (code == 0) {
        failures_ = 0;
    }
    return code;
}

void Biometry::setPersonAnswers(bool person) {
    std::lock_guard lock(mutex_);
    personAnswers_ = person;
}

bool Biometry::personAnswers() const {
    std::lock_guard lock(mutex_);
    return personAnswers_;
}

void Biometry::showPrompt(int policy, std::function<bool()> isOpen,
                          std::function<void(int)> answer) {
    std::lock_guard lock(mutex_);
    prompt_ = Prompt{policy, std::move(isOpen), std::move(answer)};
}

std::optional<Biometry::Prompt> Biometry::takePrompt() {
    std::optional<Prompt> prompt;
    {
        std::lock_guard lock(mutex_);
        // Swapping under the lock gives the prompt to one caller only, so two touches cannot both
        // answer it.
        prompt.swap(prompt_);
    }
    // The app may have cancelled it meanwhile.
    if (prompt && prompt->isOpen && !prompt->isOpen()) prompt.reset();
    return prompt;
}

bool Biometry::isPromptShown() const {
    std::function<bool()> isOpen;
    {
        std::lock_guard lock(mutex_);
        if (!prompt_) return false;
        // Copied so that it can be called after the lock is released.
        isOpen = prompt_->isOpen;
    }
    // A prompt without an isOpen function counts as open.
    return !isOpen || isOpen();
}

// True means a prompt was up, not that the person was recognised. Someone else's finger counts
// towards the lock-out, and if check now refuses the policy, its error becomes the answer.
bool Biometry::presentToSensor(bool enrolled) {
    auto prompt = takePrompt();
    if (!prompt) return false;
    const int code = conclude(prompt->policy, enrolled ? 0 : kErrorAuthenticationFailed);
    if (prompt->answer) prompt->answer(code);
    return true;
}

// Bypasses conclude, so a cancel changes neither the evaluation count nor the failures.
bool Biometry::cancelPrompt() {
    auto prompt = takePrompt();
    if (!prompt) return false;
    if (prompt->answer) prompt->answer(kErrorUserCancel);
    return true;
}

}  // namespace biometrics
