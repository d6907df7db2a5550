#pragma once
// The device's biometric sensor (fingerprint or face, as the model has) and its passcode: who is
// enrolled, whether a passcode is set, the lock-out after five failed attempts in a row, and the
// replies of the next evaluations (the profile's `biometrics.replies`, then a test's). Once the
// script is used up, a working sensor recognises its owner; a dead "touchID" / "faceID" never does.
// Once a person holds the device, an evaluation's prompt waits for them instead: their finger (or
// face) on the sensor, or Cancel.
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "hw/Device.h"

namespace biometrics {

// Policies.
inline constexpr int kPolicyDeviceOwnerAuthenticationWithBiometrics = 1;
inline constexpr int kPolicyDeviceOwnerAuthentication = 2;

// Error codes.
inline constexpr int kErrorAuthenticationFailed = -1;
inline constexpr int kErrorUserCancel = -2;
inline constexpr int kErrorUserFallback = -3;
inline constexpr int kErrorSystemCancel = -4;
inline constexpr int kErrorPasscodeNotSet = -5;
inline constexpr int kErrorBiometryNotAvailable = -6;
inline constexpr int kErrorBiometryNotEnrolled = -7;
inline constexpr int kErrorBiometryLockout = -8;
inline constexpr int kErrorAppCancel = -9;
inline constexpr int kErrorInvalidContext = -10;

enum class BiometryType { None = 0, TouchID = 1, FaceID = 2 };

class Biometry : public hw::DeviceService {
  public:
    static constexpr int kAttemptsBeforeLockout = 5;

    explicit Biometry(hw::Device& device);
    void load(const hw::Profile& profile) override;

    BiometryType type() const;
    bool isEnrolled() const;
    void setEnrolled(bool enrolled);
    bool isPasscodeSet() const;
    void setPasscodeSet(bool set);
    bool isLockedOut() const;
    void setLockedOut(bool locked);
    double replyDelay() const;
    void setReplyDelay(double seconds);
    // Adds a reply for a coming evaluation: "success", "failed", "cancel", "fallback",
    // "systemCancel".
    void queueReply(const std::string& reply);
    int evaluations() const;

    // 0 when the policy can be evaluated now, else the error code.
    int check(int policy) const;
    // One evaluation's outcome (0: success), taking the next scripted reply.
    int evaluate(int policy);

    // A person holds the device: prompts wait for them rather than taking the scripted replies.
    void setPersonAnswers(bool person);
    bool personAnswers() const;
    // An evaluation's prompt waits for the person. `isOpen` says whether its evaluation still
    // waits (the app may cancel it); `answer` gets the outcome's code once. It replaces any
    // earlier prompt.
    void showPrompt(int policy, std::function<bool()> isOpen, std::function<void(int)> answer);
    bool isPromptShown() const;
    // The person's finger on the sensor (or face before it): enrolled, or someone else's. False
    // when no prompt is up.
    bool presentToSensor(bool enrolled);
    // The person taps the prompt's Cancel; false when no prompt is up.
    bool cancelPrompt();

  private:
    struct Prompt {
        int policy = 0;
        std::function<bool()> isOpen;
        std::function<void(int)> answer;
    };
    // The outcome of an evaluation whose reply is `told` (nullopt: the next scripted one).
    int conclude(int policy, std::optional<int> told);
    // The prompt that still waits, taken down; nullopt when none does.
    std::optional<Prompt> takePrompt();

    hw::Device& device_;
    mutable std::mutex mutex_;
    bool enrolled_ = true;
    bool passcodeSet_ = true;
    bool lockedOut_ = false;
    int failures_ = 0;
    int evaluations_ = 0;
    double replyDelay_ = 1.0;
    std::deque<std::string> replies_;
    bool personAnswers_ = false;
    std::optional<Prompt> prompt_;
};

}  // namespace biometrics
