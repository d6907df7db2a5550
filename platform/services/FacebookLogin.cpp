/*
 * Simulates log-in and the profile request from a script, holding the current access token in
 * between. Both requests copy the script when called and answer on the main run loop after a
 * delay; a successful log-in stores the token that graphRequest needs. One mutex guards the state,
 * and handlers run after it is released, so they may call back into the kit. A reset drops answers
 * still waiting, without calling their handlers.
 */
#include "services/FacebookLogin.h"

#include "os/EnvironmentSlot.h"
#include "os/RunLoop.h"
#include "services/Crypto.h"

namespace services {

namespace {
// The simulated log-in sheet and network take this long.
constexpr double kFacebookDelay = 0.5;
}  // namespace

FacebookLogin& FacebookLogin::shared() {
    return os::shared<FacebookLogin>();
}

void FacebookLogin::setAppID(const std::string& appID) {
    std::lock_guard lock(mutex_);
    appID_ = appID;
}

bool FacebookLogin::application_didFinishLaunchingWithOptions(const os::Value&) {
    std::lock_guard lock(mutex_);
    launched_ = true;
    return true;
}

void FacebookLogin::activateApp() {
    std::lock_guard lock(mutex_);
    ++activations_;
}

int FacebookLogin::activations() const {
    std::lock_guard lock(mutex_);
    return activations_;
}

bool FacebookLogin::application_openURL_sourceApplication_annotation(const std::string& url,
                                                                     const std::string&,
                                                                     const os::Value&) {
    std::lock_guard lock(mutex_);
    handed_.push_back(url);
    std::string scheme = "fb" + appID_ + "://";
    return url.rfind(scheme, 0) == 0;
}

std::vector<std::string> FacebookLogin::handedURLs() const {
    std::lock_guard lock(mutex_);
    return handed_;
}

// Cancelling is not an error: the handler then gets isCancelled with error 0. Cancelled and failed
// log-ins leave an earlier token in place.
void FacebookLogin::logInWithPermissions(const std::vector<std::string>& permissions, const void*,
                                         LoginHandler handler) {
    Script script;
    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        requested_ = permissions;
        // The outcome is fixed at this point; a setScript during the delay affects later calls
        // only.
        script = script_;
        generation = generation_;
    }
    os::RunLoop::main().postAfter(kFacebookDelay, [this, permissions, script, generation, handler] {
        FacebookLoginResult result;
        int error = 0;
        {
            std::lock_guard lock(mutex_);
            // The generation differs once reset has run, so an old log-in cannot put a token into
            // the fresh state.
            if (generation != generation_) return;
            if (script.outcome == Outcome::Error) {
                error = script.errorCode;
            } else if (script.outcome == Outcome::Cancel) {
                result.isCancelled = true;
            } else {
                // Splits the request by the script's refusals: asking for "name" and "email" with
                // "email" declined grants "name" alone. The log-in still succeeds if everything is
                // declined, with a token that has no permissions.
                for (const auto& p : permissions) {
                    (script.declined.count(p) ? result.declinedPermissions
                                              : result.grantedPermissions)
                        .insert(p);
                }
                FacebookAccessToken token;
                // 24 random bytes become 48 hex characters, new for each log-in.
                token.tokenString = Crypto::hex(Crypto::randomBytes(24));
                token.userID = script.userID;
                token.permissions = result.grantedPermissions;
                token_ = token;
                result.token = token;
            }
        }
        if (handler) handler(result, error);
    });
}

void FacebookLogin::logOut() {
    std::lock_guard lock(mutex_);
    token_.reset();
}

std::optional<FacebookAccessToken> FacebookLogin::currentAccessToken() const {
    std::lock_guard lock(mutex_);
    return token_;
}

// Whether a token exists is decided at the call, not when the answer comes, so logging out during
// the delay does not fail the request. The parameters are only recorded and do not shape the
// result.
void FacebookLogin::graphRequest(const std::string& path, const os::Value& parameters,
                                 GraphHandler handler) {
    Script script;
    bool signedIn;
    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        graphParameters_ = parameters;
        script = script_;
        signedIn = token_.has_value();
        generation = generation_;
    }
    std::string userID = signedIn ? currentAccessToken()->userID : std::string();
    os::RunLoop::main().postAfter(kFacebookDelay,
                                  [this, path, script, signedIn, userID, generation, handler] {
                                      {
                                          std::lock_guard lock(mutex_);
                                          if (generation != generation_) return;
                                      }
                                      os::Value result;
                                      int error = 0;
                                      if (!signedIn || path != "me" || script.graphFails) {
                                          // No token, a path other than "me" and a scripted
                                          // failure look the same to the handler: error 1 and a
                                          // null result.
                                          error = 1;
                                      } else {
                                          result = script.profile;
                                          // The ID comes from the token, replacing one in the
                                          // scripted profile. It therefore stays the ID of the
                                          // log-in even if the script has since named another
                                          // user.
                                          result["id"] = userID;
                                      }
                                      if (handler) handler(result, error);
                                  });
}

void FacebookLogin::setScript(Script script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
}

std::vector<std::string> FacebookLogin::lastRequestedPermissions() const {
    std::lock_guard lock(mutex_);
    return requested_;
}

os::Value FacebookLogin::lastGraphParameters() const {
    std::lock_guard lock(mutex_);
    return graphParameters_;
}

void FacebookLogin::reset() {
    std::lock_guard lock(mutex_);
    appID_ = "0";
    launched_ = false;
    activations_ = 0;
    handed_.clear();
    // Brings back the default script, which succeeds and declines nothing.
    script_ = Script{};
    token_.reset();
    requested_.clear();
    graphParameters_ = nullptr;
    // Must change under the same lock as the rest, so that a waiting answer sees either the old
    // state or the reset.
    ++generation_;
}

}  // namespace services
