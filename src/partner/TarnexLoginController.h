#pragma once
// The one object through which the partner account screens sign a user up or in (e-mail and
// password, or one of the three sign-in kits) and ask for a password-reset mail. It checks the
// typed values, builds the request bodies, sends them through the request layer, reads the
// partner server's reply, stores the member's sign-in record and reports through blocks.
//
// Each operation keeps its own blocks: a reply runs the blocks of the operation that sent it,
// also when a later operation has started meanwhile.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "os/Value.h"
#include "server/APITarget.h"
#include "services/AppleSignIn.h"
#include "services/GoogleSignIn.h"

namespace ui {
class Control;
class ViewController;
class Window;
}  // namespace ui

// The user-info key of the password-reset request's completion.
inline constexpr const char* kUserInfoCompletion = "kUserInfoCompletion";

// Sign-in keys of the standard user defaults (the token itself is kept by PartnerToken).
inline constexpr const char* kUserDefaultTarnexMemberID = "UserDefaultTarnexMemberID";
inline constexpr const char* kUserDefaultTarnexMemberEmail = "UserDefaultTarnexMemberEmail";
inline constexpr const char* kUserDefaultTarnexMemberLoginStatus =
    "UserDefaultTarnexMemberLoginStatus";

class TarnexLoginController : public services::GoogleSignInDelegate,
                              public services::AuthorizationControllerDelegate,
                              public std::enable_shared_from_this<TarnexLoginController> {
  public:
    using Block = std::function<void()>;
    using ReplyBlock = std::function<void(const os::Value& reply)>;

    static std::shared_ptr<TarnexLoginController> sharedInstance();
    TarnexLoginController();  // made by the environment
    ~TarnexLoginController() override;
    TarnexLoginController(const TarnexLoginController&) = delete;
    TarnexLoginController& operator=(const TarnexLoginController&) = delete;

    // --- E-mail ---
    void loginWithTarnexEmail_password_sender_setupBlock_finishBlock_successBlock_validateBlock(
        const std::string& email, const std::string& password,
        const std::shared_ptr<ui::Control>& sender, Block setup, Block finish, Block success,
        Block validate);
    // A missing nickname (nullopt) passes its check; an empty one does not.
    void
    registerWithTarnexEmail_password_passwordConfirmation_name_sender_setupBlock_finishBlock_successBlock(
        const std::string& email, const std::string& password, const std::string& confirmation,
        const std::optional<std::string>& name, const std::shared_ptr<ui::Control>& sender,
        Block setup, Block finish, Block success);

    // --- The sign-in kits ---
    void loginWithFBFromViewController_setupBlock_finishBlock_successBlock(
        const std::shared_ptr<ui::ViewController>& from, Block setup, Block finish, Block success);
    void registerWithFBFromViewController_setupBlock_finishBlock_successBlock(
        const std::shared_ptr<ui::ViewController>& from, Block setup, Block finish, Block success);
    void connectWithFBFromViewController_setupBlock_finishBlock_successBlock_isRegister(
        const std::shared_ptr<ui::ViewController>& from, Block setup, Block finish, Block success,
        bool isRegister);
    void loginWithGoogleFromViewController_setupBlock_finishBlock_successBlock(
        const std::shared_ptr<ui::ViewController>& from, Block setup, Block finish, Block success);
    void registerWithGoogleFromViewController_setupBlock_finishBlock_successBlock(
        const std::shared_ptr<ui::ViewController>& from, Block setup, Block finish, Block success);
    void connectWithGoogleFromViewController_setupBlock_finishBlock_successBlock_isRegister(
        const std::shared_ptr<ui::ViewController>& from, Block setup, Block finish, Block success,
        bool isRegister);
    void loginWithAppleAndSetupBlock_finishBlock_successBlock(Block setup, Block finish,
                                                              Block success);
    void registerWithAppleAndSetupBlock_finishBlock_successBlock(Block setup, Block finish,
                                                                 Block success);
    void connectWithAppleAndSetupBlock_finishBlock_successBlock_isRegister(Block setup,
                                                                           Block finish,
                                                                           Block success,
                                                                           bool isRegister);
    // Sends the "me" request of a Facebook sign-in (nothing without an access token).
    void fbLoginFetchUserInfo();

    // --- Password reset ---
    void forgetEmailPassword_completion(const std::string& email, ReplyBlock completion);
    void forgetEmailPasswordReplied_userInfo(const os::Value& reply, const os::Value& userInfo);

    // --- Replies, with the blocks of the operation started last ---
    void loginFinish(const os::Value& reply);
    void registerFinish(const os::Value& reply);

    // --- Kit callbacks ---
    void signIn_didSignInForUser_withError(const std::optional<services::GoogleUser>& user,
                                           int error) override;
    void authorizationController_didCompleteWithAuthorization(
        const services::AppleIDCredential& credential) override;
    void authorizationController_didCompleteWithError(int code) override;
    ui::Window* presentationAnchorForAuthorizationController() const;

    static void showConnectInfoWithProvider_isRegister(const std::string& provider,
                                                       bool isRegister);

    // --- Request bodies ---
    static os::Value loginBody(const std::string& email, const std::string& password);
    static os::Value registerBody(const std::string& email, const std::string& name,
                                  const std::string& password);
    // `profile`: the Graph "me" result.
    static os::Value facebookBody(const os::Value& profile);
    static os::Value googleBody(const services::GoogleUser& user);
    static os::Value appleBody(const services::AppleIDCredential& credential);

    // The partner server as the person knows it: "https://host[:port]".
    static std::string partnerServerName();

  private:
    // The blocks of one operation, and whether it is a sign-up.
    struct Operation {
        Block setup, finish, success, validate;
        bool isRegister = false;
    };
    std::shared_ptr<Operation> begin(Block setup, Block finish, Block success,
                                     std::optional<Block> validate, bool isRegister);
    // Sends a body with the operation's blocks waiting for its reply.
    void send(const std::shared_ptr<Operation>& operation, const os::Value& body,
              void (*request)(const os::Value&, const APITarget&));
    void fetchFacebookProfile(const std::shared_ptr<Operation>& operation);
    void loginFinishOf(const Operation& operation, const os::Value& reply);
    void registerFinishOf(const Operation& operation, const os::Value& reply);
    static void storeSignInRecord(const os::Value& reply, bool memberIDAsText);
    static void showAlert(const std::string& titleKey, const std::string& message);

    // The blocks of the operation started last, for the reply entry points (loginFinish,
    // registerFinish) that carry no operation of their own.
    Block loginSetupBlock_, loginFinishBlock_, loginSuccessBlock_, loginValidateBlock_;
    bool loginCompletionIsRegister_ = false;
    // The external sign-in waiting for its kit.
    std::shared_ptr<Operation> pendingExternal_;
    std::shared_ptr<services::AuthorizationController> appleController_;
    // Password-reset completions by the number in their request's user info.
    std::map<int64_t, ReplyBlock> resetCompletions_;
    int64_t nextResetID_ = 1;
};
