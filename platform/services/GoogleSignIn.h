#pragma once
// The Google account sign-in kit: a client identifier, a delegate that hears the outcome of a
// sign-in, and scripted outcomes. Callbacks run on main.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace services {

struct GoogleUser {
    std::string userID;
    std::string name;
    std::string email;
    std::string imageBaseURL;
    // The profile image at `dimension` pixels; empty without an image.
    std::string imageURL(unsigned dimension) const;
};

class GoogleSignInDelegate {
  public:
    virtual ~GoogleSignInDelegate() = default;
    // `error` 0: signed in; otherwise one of the kit's codes and no user.
    virtual void signIn_didSignInForUser_withError(const std::optional<GoogleUser>& user,
                                                   int error) = 0;
    virtual void signIn_didDisconnectWithUser(const std::optional<GoogleUser>&, int) {}
};

class GoogleSignIn {
  public:
    static constexpr int kErrorUnknown = -1;
    static constexpr int kErrorHasNoAuthInKeychain = -4;
    static constexpr int kErrorCanceled = -5;

    static GoogleSignIn& shared();

    GoogleSignIn();  // made by the environment

    void setClientID(const std::string& clientID);
    std::string clientID() const;
    void setDelegate(std::weak_ptr<GoogleSignInDelegate> delegate);
    void setPresentingViewController(const void* viewController);
    const void* presentingViewController() const;

    // Fails with kErrorUnknown when no client identifier was set.
    void signIn();
    void signOut();
    void disconnect();
    std::optional<GoogleUser> currentUser() const;
    int signInAttempts() const;

    // Scripting: the next sign-ins succeed as `user`, or fail with `error`.
    void setNextOutcome(std::optional<GoogleUser> user, int error = 0);
    void reset();

  private:
    mutable std::mutex mutex_;
    std::string clientID_;
    std::weak_ptr<GoogleSignInDelegate> delegate_;
    const void* presenting_ = nullptr;
    std::optional<GoogleUser> user_;
    std::optional<GoogleUser> nextUser_;
    int nextError_ = 0;
    int attempts_ = 0;
    uint64_t generation_ = 0;
};

}  // namespace services
