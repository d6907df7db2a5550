/*
 * Plays out account sign-ins from a scripted user or error. signIn settles the result at once, but
 * the current user changes and the delegate hears of it only after a delay, on the main run loop.
 * The mutex is released before the delegate is called, so the delegate may use the kit's methods.
 */
#include "services/GoogleSignIn.h"

#include "os/EnvironmentSlot.h"
#include "os/RunLoop.h"

namespace services {

namespace {
constexpr double kGoogleDelay = 0.5;

GoogleUser defaultUser() {
    return {"108000000000000000001", "Mei Chen", "mei.chen@example.test",
            "https://images.example.test/mei"};
}
}  // namespace

// The size is a suffix on the base address: dimension 96 appends "=s96".
std::string GoogleUser::imageURL(unsigned dimension) const {
    if (imageBaseURL.empty()) return {};
    return imageBaseURL + "=s" + std::to_string(dimension);
}

GoogleSignIn& GoogleSignIn::shared() {
    return os::shared<GoogleSignIn>();
}

GoogleSignIn::GoogleSignIn() : nextUser_(defaultUser()) {}

void GoogleSignIn::setClientID(const std::string& clientID) {
    std::lock_guard lock(mutex_);
    clientID_ = clientID;
}

std::string GoogleSignIn::clientID() const {
    std::lock_guard lock(mutex_);
    return clientID_;
}

void GoogleSignIn::setDelegate(std::weak_ptr<GoogleSignInDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void GoogleSignIn::setPresentingViewController(const void* viewController) {
    std::lock_guard lock(mutex_);
    presenting_ = viewController;
}

const void* GoogleSignIn::presentingViewController() const {
    std::lock_guard lock(mutex_);
    return presenting_;
}

void GoogleSignIn::signIn() {
    std::optional<GoogleUser> user;
    int error;
    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        ++attempts_;
        user = nextUser_;
        error = nextError_;
        // A missing client ID overrides the script, even a scripted error: the result is -1 and no
        // user.
        if (clientID_.empty()) {
            user.reset();
            error = kErrorUnknown;
        }
        // From here exactly one of user and error is set. A scripted user with error -5 loses the
        // user, and no user with error 0 becomes -1.
        if (error != 0) user.reset();
        if (!user && error == 0) error = kErrorUnknown;
        generation = generation_;
    }
    os::RunLoop::main().postAfter(kGoogleDelay, [this, user, error, generation] {
        std::shared_ptr<GoogleSignInDelegate> delegate;
        {
            std::lock_guard lock(mutex_);
            // A reset since the call drops this sign-in silently.
            if (generation != generation_) return;
            // A failed attempt leaves the user who was already signed in.
            if (user) user_ = user;
            // Looked up on delivery, so a delegate set during the delay is the one that hears. The
            // shared pointer keeps it alive through the call.
            delegate = delegate_.lock();
        }
        if (delegate) delegate->signIn_didSignInForUser_withError(user, error);
    });
}

void GoogleSignIn::signOut() {
    std::lock_guard lock(mutex_);
    user_.reset();
}

// Signs out at once and tells the delegate later. The posted call holds the delegate and the
// former user itself, so it still arrives after a reset; the user is empty if nobody was signed
// in.
void GoogleSignIn::disconnect() {
    std::optional<GoogleUser> user;
    std::shared_ptr<GoogleSignInDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        user = user_;
        user_.reset();
        delegate = delegate_.lock();
    }
    if (delegate) {
        os::RunLoop::main().post(
            [delegate, user] { delegate->signIn_didDisconnectWithUser(user, 0); });
    }
}

std::optional<GoogleUser> GoogleSignIn::currentUser() const {
    std::lock_guard lock(mutex_);
    return user_;
}

int GoogleSignIn::signInAttempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
}

void GoogleSignIn::setNextOutcome(std::optional<GoogleUser> user, int error) {
    std::lock_guard lock(mutex_);
    // Stays in force for later sign-ins until it is set again or reset.
    nextUser_ = std::move(user);
    nextError_ = error;
}

void GoogleSignIn::reset() {
    std::lock_guard lock(mutex_);
    clientID_.clear();
    delegate_.reset();
    presenting_ = nullptr;
    user_.reset();
    nextUser_ = defaultUser();
    nextError_ = 0;
    attempts_ = 0;
    ++generation_;
}

}  // namespace services
