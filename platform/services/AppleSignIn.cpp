/*
 * Answers sign-in requests from a script instead of a real account. performRequests copies the
 * script under its lock, trims the credential to the requested scopes and posts the answer to the
 * main run loop after a delay. The controllers share one script, so setNextOutcome and reset reach
 * beyond a single controller, but a request already waiting keeps the outcome it copied.
 */
#include "services/AppleSignIn.h"

#include "os/EnvironmentSlot.h"
#include "os/RunLoop.h"

namespace services {

namespace {

constexpr double kDelay = 0.5;

AppleIDCredential defaultCredential() {
    return {"001234.abcdef0123456789.0042",
            "Yu",
            "Wang",
            "yu.wang@example.test",
            "c0de.7f3a9e1b",
            "eyJraWQiOiJzaW0ifQ.eyJzdWIiOiIwMDEyMzQifQ.c2ln"};
}

}  // namespace

struct AuthorizationController::Script {
    std::mutex mutex;
    std::optional<AppleIDCredential> credential = defaultCredential();
    int error = 0;
    int performed = 0;
    // Goes up by one at each reset; a waiting answer that carries an older number is dropped.
    uint64_t generation = 0;
};

// Script is complete only in this file, so code elsewhere must call this to create one.
std::shared_ptr<AuthorizationController::Script> AuthorizationController::makeScript() {
    return std::make_shared<Script>();
}

AuthorizationController::Script& AuthorizationController::script() {
    return os::shared<Script>();
}

AuthorizationController::AuthorizationController(std::vector<std::string> requestedScopes)
    : scopes_(std::move(requestedScopes)) {}

void AuthorizationController::setDelegate(std::weak_ptr<AuthorizationControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
}

void AuthorizationController::performRequests() {
    Script& s = script();
    std::optional<AppleIDCredential> credential;
    int error;
    uint64_t generation;
    {
        std::lock_guard lock(s.mutex);
        ++s.performed;
        credential = s.credential;
        error = s.error;
        generation = s.generation;
    }
    // Neither credential nor error would leave nothing to deliver, so that pair becomes error
    // 1000. The callback can then dereference the credential whenever the error is 0.
    if (!credential && error == 0) error = kErrorUnknown;
    if (credential) {
        // Names and e-mail come only when their scopes were asked for.
        bool email = false, name = false;
        for (const auto& scope : scopes_) {
            email = email || scope == kScopeEmail;
            name = name || scope == kScopeFullName;
        }
        // Clears the local copy only; the script keeps the full credential for later requests.
        if (!email) credential->email.clear();
        if (!name) {
            credential->givenName.clear();
            credential->familyName.clear();
        }
    }
    os::RunLoop::main().postAfter(kDelay, [delegate = delegate_, credential, error, generation] {
        {
            Script& s = script();
            std::lock_guard lock(s.mutex);
            if (generation != s.generation) return;
        }
        auto target = delegate.lock();
        if (!target) return;
        // The error wins when the script holds both a credential and an error.
        if (error != 0) {
            target->authorizationController_didCompleteWithError(error);
        } else {
            target->authorizationController_didCompleteWithAuthorization(*credential);
        }
    });
}

void AuthorizationController::setNextOutcome(std::optional<AppleIDCredential> credential,
                                             int error) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    // The outcome stays in force for later requests until it is set again or reset.
    s.credential = std::move(credential);
    s.error = error;
}

int AuthorizationController::performed() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.performed;
}

void AuthorizationController::reset() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.credential = defaultCredential();
    s.error = 0;
    s.performed = 0;
    ++s.generation;
}

}  // namespace services
