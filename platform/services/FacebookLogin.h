#pragma once
// The Facebook login kit: the app's launch, activation and open-URL hand-overs, log-in with read
// permissions and the Graph "me" request. Outcomes are scripted; results reach the app on main.
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "os/Value.h"

namespace services {

struct FacebookAccessToken {
    std::string tokenString;  // a secret: never logged
    std::string userID;
    std::set<std::string> permissions;
};

struct FacebookLoginResult {
    bool isCancelled = false;
    std::set<std::string> grantedPermissions;
    std::set<std::string> declinedPermissions;
    std::optional<FacebookAccessToken> token;
};

class FacebookLogin {
  public:
    using LoginHandler =
        std::function<void(const FacebookLoginResult&, int error)>;  // error 0: none
    using GraphHandler = std::function<void(const os::Value& result, int error)>;

    enum class Outcome { Success, Cancel, Error };
    struct Script {
        Outcome outcome = Outcome::Success;
        int errorCode = 1;
        std::set<std::string> declined;  // permissions the user refuses
        std::string userID = "100000000000001";
        // The "me" result: "id", "name", "email", "picture" -> "data" -> "url".
        os::Value profile = {
            {"name", "Kai Lin"},
            {"email", "kai.lin@example.test"},
            {"picture", {{"data", {{"url", "https://graph.example.test/kai/picture"}}}}}};
        bool graphFails = false;
    };

    static FacebookLogin& shared();

    FacebookLogin() = default;  // made by the environment

    void setAppID(const std::string& appID);  // links "fb<appID>://" come back to the kit
    bool application_didFinishLaunchingWithOptions(const os::Value& launchOptions);
    void activateApp();
    int activations() const;
    // YES for the kit's own "fb<appID>" links; every URL handed over is recorded.
    bool application_openURL_sourceApplication_annotation(const std::string& url,
                                                          const std::string& source,
                                                          const os::Value& annotation);
    std::vector<std::string> handedURLs() const;

    void logInWithPermissions(const std::vector<std::string>& permissions,
                              const void* fromViewController, LoginHandler handler);
    void logOut();
    std::optional<FacebookAccessToken> currentAccessToken() const;
    // The Graph request; only "me" is known. Needs a current access token.
    void graphRequest(const std::string& path, const os::Value& parameters, GraphHandler handler);

    void setScript(Script script);
    std::vector<std::string> lastRequestedPermissions() const;
    os::Value lastGraphParameters() const;
    void reset();

  private:
    mutable std::mutex mutex_;
    std::string appID_ = "0";
    bool launched_ = false;
    int activations_ = 0;
    std::vector<std::string> handed_;
    Script script_;
    std::optional<FacebookAccessToken> token_;
    std::vector<std::string> requested_;
    os::Value graphParameters_;
    uint64_t generation_ = 0;
};

}  // namespace services
