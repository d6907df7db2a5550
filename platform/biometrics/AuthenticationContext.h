#pragma once
// What the app asks to authenticate its user: whether a policy can be evaluated now and one
// evaluation, whose reply comes after the device's reply delay on a background queue (never on
// main). Invalidating the context cancels a pending evaluation (its reply says so at once) and
// refuses later ones.
#include <functional>
#include <memory>
#include <string>

#include "biometrics/Biometry.h"

namespace biometrics {

class AuthenticationContext {
  public:
    using Reply = std::function<void(bool success, int error)>;  // error 0 on success

    AuthenticationContext();
    ~AuthenticationContext();
    AuthenticationContext(const AuthenticationContext&) = delete;
    AuthenticationContext& operator=(const AuthenticationContext&) = delete;

    // True when it can; else false and the reason in `error` (when given).
    bool canEvaluatePolicy(int policy, int* error = nullptr);
    void evaluatePolicy(int policy, const std::string& localizedReason, Reply reply);
    void invalidate();

    // Known after canEvaluatePolicy, as on the phone.
    BiometryType biometryType() const { return type_; }
    const std::string& lastReason() const { return reason_; }

  private:
    struct Pending;
    bool invalid_ = false;
    BiometryType type_ = BiometryType::None;
    std::string reason_;
    std::shared_ptr<Pending> pending_;
};

}  // namespace biometrics
