#pragma once
// Sign in with Apple: an authorisation controller runs a request for the e-mail and full-name
// scopes and tells its delegate of the credential or the error. Outcomes are scripted; callbacks
// run on main.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace services {

struct AppleIDCredential {
    std::string user;  // the stable user identifier
    std::string givenName;
    std::string familyName;
    std::string email;  // given only at the first sign-in
    // Proof for the app's server, as UTF-8 text; secrets, never logged. Empty when not given.
    std::string authorizationCode;
    std::string identityToken;
};

class AuthorizationControllerDelegate {
  public:
    virtual ~AuthorizationControllerDelegate() = default;
    virtual void authorizationController_didCompleteWithAuthorization(const AppleIDCredential&) {}
    virtual void authorizationController_didCompleteWithError(int /*code*/) {}
};

class AuthorizationController {
  public:
    static constexpr int kErrorUnknown = 1000;
    static constexpr int kErrorCanceled = 1001;
    static constexpr const char* kScopeEmail = "email";
    static constexpr const char* kScopeFullName = "fullName";

    explicit AuthorizationController(std::vector<std::string> requestedScopes);
    void setDelegate(std::weak_ptr<AuthorizationControllerDelegate> delegate);
    void performRequests();
    const std::vector<std::string>& requestedScopes() const { return scopes_; }

    // Scripting, for every controller: the next outcome (a credential, or an error code).
    static void setNextOutcome(std::optional<AppleIDCredential> credential, int error = 0);
    static int performed();  // requests run so far
    static void reset();

    // What the scripting calls set, as one environment holds it.
    struct Script;
    static std::shared_ptr<Script> makeScript();

  private:
    static Script& script();
    std::vector<std::string> scopes_;
    std::weak_ptr<AuthorizationControllerDelegate> delegate_;
};

}  // namespace services
