/*
 * Signs a person in or up with the partner server through e-mail, Facebook, Google or Apple, and
 * requests password-reset mails. A sign-in attempt packs the caller's blocks into an Operation in
 * begin; send then runs the setup block and posts the body, and the reply goes to loginFinishOf or
 * registerFinishOf by the operation's isRegister flag. Attempts through an outside provider wait
 * in pendingExternal_, a single slot that a later attempt replaces and that the Google and Apple
 * callbacks read. An accepted record is written to PartnerToken and the user defaults before the
 * success block runs. Password resets keep their own table of completions, keyed by a running
 * number.
 */
#include "partner/TarnexLoginController.h"

#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "net/Transport.h"
#include "net/Url.h"
#include "os/EnvironmentSlot.h"
#include "os/Format.h"
#include "os/LogSecrets.h"
#include "os/SystemLog.h"
#include "os/UserDefaults.h"
#include "partner/PartnerToken.h"
#include "partner/PartnerUtil.h"
#include "server/CustomAPI.h"
#include "services/FacebookLogin.h"
#include "ui/Control.h"
#include "ui/LegacyAlerts.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace {

// Fills in for profile fields the provider left out, and for the nickname when a registration
// passes none.
constexpr const char* kUnknown = "Unknown";

void accountLog(const std::string& line) {
    os::SystemLog::shared().write(line);
}

// A reply value compared as a number: text matches no number.
// A whole number: 0.5 is no 0.
bool numberEquals(const os::Value& reply, const char* key, int64_t expected) {
    // Null or text is neither integer nor float, so it falls through both tests and equals no
    // expected number. A float counts when its value is whole: -2.0 matches -2.
    const os::Value& value = os::valueForKey(reply, key);
    if (value.is_number_integer()) return os::intValue(value) == expected;
    return value.is_number_float() && value.get<double>() == static_cast<double>(expected);
}

// What a success reply hands over is kept for good: each part is of its type and size, or the
// reply is taken as a failure and nothing is kept.
constexpr size_t kMaxTokenBytes = 4096;
// A first bound on text ids, applied before the digits are scanned; isMemberID then narrows it to
// the 19 digits of the largest signed 64-bit number.
constexpr size_t kMaxMemberIDBytes = 128;
constexpr size_t kMaxAccountBytes = 320;

// The size is counted in bytes, so a character outside ASCII uses up more than one of maxBytes.
// The type test has to come first, because get_ref on a value that is not a string is an error.
bool isText(const os::Value& value, size_t maxBytes) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    return !text.empty() && text.size() <= maxBytes;
}

// A member the partner numbers from 1: a whole number a signed 64-bit integer holds, or its
// decimal digits as text (no sign, no leading zero). Anything else names no member.
bool isMemberID(const os::Value& value) {
    constexpr auto kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // Tested before the signed case because is_number_integer is true for unsigned values as well.
    // Read as int64_t, 9223372036854775808 would turn negative; here it is compared unsigned and
    // refused for being one above kLargest.
    if (value.is_number_unsigned())
        return value.get<uint64_t>() > 0 && value.get<uint64_t>() <= kLargest;
    // Reached by numbers held as signed; zero and negatives are refused.
    if (value.is_number_integer()) return value.get<int64_t>() > 0;
    if (!isText(value, kMaxMemberIDBytes)) return false;
    const auto& text = value.get_ref<const std::string&>();
    // With no leading zero, a shorter text is a smaller number, and two texts of equal length sort
    // as their numbers do. So "42" passes by length, "9223372036854775807" passes by comparison
    // and "9223372036854775808" fails, with no conversion that could overflow.
    const std::string largest = std::to_string(kLargest);
    // Calling front() relies on isText having refused empty text above.
    return text.front() != '0' && text.find_first_not_of("0123456789") == std::string::npos &&
           (text.size() < largest.size() || (text.size() == largest.size() && text <= largest));
}

// A sign-in names its token and its member: a success without either signs no one in.
bool isStorableRecord(const os::Value& reply) {
    // The account is optional, but if it is there it has to be usable: null passes, while an empty
    // or overlong text fails the whole record, token and member included.
    const os::Value& account = os::valueForKey(reply, "member_account");
    return isText(os::valueForKey(reply, "token"), kMaxTokenBytes) &&
           isMemberID(os::valueForKey(reply, "member_id")) &&
           (account.is_null() || isText(account, kMaxAccountBytes));
}

// Falls back on null alone; an empty text does not count as missing here, unlike in nonEmptyOr.
std::string textOr(const os::Value& value, const char* fallback) {
    return value.is_null() ? std::string(fallback) : os::stringValue(value);
}

// For provider fields that are plain strings, where empty is how a missing value shows.
std::string nonEmptyOr(const std::string& text, const char* fallback) {
    return text.empty() ? std::string(fallback) : text;
}

// Callers may leave blocks empty, and calling an empty std::function throws.
void call(const std::function<void()>& block) {
    if (block) block();
}

// A reply that answered with a result the app does not know: logged, and the person is told it
// was not used, and what it said.
std::string unknownResultMessage(const os::Value& reply, const char* what) {
    // Taken once, so the log line and the alert quote the same result. The text in what, "Sign-in"
    // or "Sign-up", goes to the log and not to the person.
    const std::string shown = CustomAPI::shownResult(reply);
    os::SystemLog::shared().write(os::format("%@ reply with an unknown %@ ignored.", what, shown));
    return os::format(CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_REPLY_UNUSABLE"),
                      TarnexLoginController::partnerServerName()) +
           " (" + shown + ")";
}

// The message for a sign-in request that brought back no reply the app could use: a reply too
// large, a reply that began and did not end (stopped in the middle, came with long gaps, never
// ended), a redirect the app did not follow and an unreadable reply are each said as what they
// were; only a server that sent nothing is said to be silent.
const char* failedRequestKey(const os::Value& reply, int64_t status) {
    // The error arrives as text and is matched against the transport's own names, so the two stay
    // in step if a name changes.
    const std::string failure = os::stringValue(os::valueForKey(reply, "error"));
    if (failure == net::errorName(net::TransportError::TooLarge))
        return "LOCALIZE_TARNEX_LOGIN_REPLY_TOO_LARGE";
    if (failure == net::errorName(net::TransportError::RedirectRefused))
        return "LOCALIZE_TARNEX_LOGIN_REDIRECT_REFUSED";
    if (failure == net::errorName(net::TransportError::BadReply))
        return "LOCALIZE_TARNEX_LOGIN_REPLY_UNREADABLE";
    if (failure == net::errorName(net::TransportError::Unfinished))
        return "LOCALIZE_TARNEX_LOGIN_REPLY_UNFINISHED";
    // The status matters when none of the four names matched: with status 200 something did
    // answer, so the reply is called unusable; with status 0 the server is called silent.
    return status > 0 ? "LOCALIZE_TARNEX_LOGIN_REPLY_UNUSABLE" : "LOCALIZE_TARNEX_LOGIN_NO_ANSWER";
}

}  // namespace

// The instance belongs to the current environment slot and is handed out as a shared pointer. That
// ownership matters: send calls shared_from_this, which throws on an object no shared pointer
// owns.
std::shared_ptr<TarnexLoginController> TarnexLoginController::sharedInstance() {
    return os::EnvironmentSlot<TarnexLoginController>::current().shared();
}

TarnexLoginController::TarnexLoginController() = default;
TarnexLoginController::~TarnexLoginController() = default;

// --- Operations ---

std::shared_ptr<TarnexLoginController::Operation> TarnexLoginController::begin(
    Block setup, Block finish, Block success, std::optional<Block> validate, bool isRegister) {
    // The blocks are moved into the operation and then copied to the members. A request in flight
    // carries its own operation, so a second attempt cannot swap the blocks of the first; the
    // members serve loginFinish and registerFinish, which receive a reply without an operation.
    auto operation = std::make_shared<Operation>();
    operation->setup = std::move(setup);
    operation->finish = std::move(finish);
    operation->success = std::move(success);
    operation->isRegister = isRegister;
    // Only the e-mail sign-in sets the validate block; the others keep the last one.
    if (validate) loginValidateBlock_ = *validate;
    // Read after the member is updated, so an e-mail sign-in gets the block it just passed, and
    // other attempts get the one from the last e-mail sign-in, or an empty one if there was none.
    operation->validate = loginValidateBlock_;
    loginSetupBlock_ = operation->setup;
    loginFinishBlock_ = operation->finish;
    loginSuccessBlock_ = operation->success;
    loginCompletionIsRegister_ = isRegister;
    return operation;
}

void TarnexLoginController::send(const std::shared_ptr<Operation>& operation, const os::Value& body,
                                 void (*request)(const os::Value&, const APITarget&)) {
    // Setup runs here and not in begin, so an attempt refused by the input checks or dropped at
    // the provider's screen runs neither setup nor finish.
    call(operation->setup);
    // The callback holds the operation strongly, which keeps the blocks alive until the reply, but
    // the controller weakly, so a waiting request does not prolong its life through this capture.
    std::weak_ptr<TarnexLoginController> weak = weak_from_this();
    request(body,
            APITarget::whileAlive(shared_from_this(),
                                  [weak, operation](const os::Value& reply, const os::Value&) {
                                      // The locked pointer keeps the controller alive while the
                                      // blocks run, even if one of them drops the last other
                                      // reference. If it is already gone, the reply is dropped and
                                      // no block runs.
                                      auto self = weak.lock();
                                      if (!self) return;
                                      if (operation->isRegister)
                                          self->registerFinishOf(*operation, reply);
                                      else
                                          self->loginFinishOf(*operation, reply);
                                  }));
}

void TarnexLoginController::showConnectInfoWithProvider_isRegister(const std::string& provider,
                                                                   bool isRegister) {
    // With "Google" and isRegister set, the line reads "Tarnex Account: Registering with Google."
    CustomSetting::showInfoOnMonitorWithFormat("Tarnex Account: %@ with %@.",
                                               isRegister ? "Registering" : "Logging in", provider);
}

void TarnexLoginController::showAlert(const std::string& titleKey, const std::string& message) {
    // The title is a language key and the message is finished text, so callers translate the
    // message themselves and a text sent by the server can be shown as it came. An empty key gives
    // an empty title. The method is static, which lets callbacks use it without capturing the
    // controller.
    auto alert = ui::AlertView::make(
        titleKey.empty() ? std::string() : CustomUtil::langStr(titleKey), message, {}, std::nullopt,
        {CustomUtil::langStr("LOCALIZE_COMMON_CONFIRM")});
    alert->show();
}

std::string TarnexLoginController::partnerServerName() {
    const std::string address = CustomSetting::sharedInstance().tarnexURL();
    const auto url = net::Url::parse(address);
    // An address that does not parse or has no host is shown whole, so the message still says what
    // is configured.
    if (!url || url->host.empty()) return address;
    // Path and query are left out of what the person sees. A port of 8443 adds ":8443"; a negative
    // port adds nothing.
    return url->scheme + "://" + url->host +
           (url->port >= 0 ? ":" + std::to_string(url->port) : "");
}

// --- E-mail ---

void TarnexLoginController::
    loginWithTarnexEmail_password_sender_setupBlock_finishBlock_successBlock_validateBlock(
        const std::string& email, const std::string& password,
        const std::shared_ptr<ui::Control>& sender, Block setup, Block finish, Block success,
        Block validate) {
    // A reply may echo the password in free text: no log line or upload shows it.
    os::LogSecrets::shared().addOwn(password);
    showConnectInfoWithProvider_isRegister("Tarnex", false);
    // Disabled before the checks to stop a second tap. The refusal below enables it again, but
    // once the request is sent this method leaves it disabled.
    if (sender) sender->setEnabled(false);
    // Comes before the address check, so a refused address still replaces the remembered blocks
    // although nothing is sent.
    auto operation =
        begin(std::move(setup), std::move(finish), std::move(success), std::move(validate), false);
    if (!PartnerUtil::emailRegEx(email)) {
        showAlert("LOCALIZE_TARNEX_LOGIN_LOGIN_FAILED_MAIL",
                  CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_LOGIN_FAILED_MESSAGE_MAIL"));
        if (sender) sender->setEnabled(true);
        return;
    }
    send(operation, loginBody(email, password), &CustomAPI::postLoginAccount_toMethod_target);
}

void TarnexLoginController::
    registerWithTarnexEmail_password_passwordConfirmation_name_sender_setupBlock_finishBlock_successBlock(
        const std::string& email, const std::string& password, const std::string& confirmation,
        const std::optional<std::string>& name, const std::shared_ptr<ui::Control>& sender,
        Block setup, Block finish, Block success) {
    // Registered before the checks and the request, so the password is already covered when a
    // reply could echo it.
    os::LogSecrets::shared().addOwn(password);
    showConnectInfoWithProvider_isRegister("Tarnex", true);
    auto operation =
        begin(std::move(setup), std::move(finish), std::move(success), std::nullopt, true);
    // Capturing sender by reference is fine because the lambda is used within this call and not
    // stored. It returns nothing, which lets the checks write "return refuse(...)" and stop at the
    // first failure, with one alert.
    auto refuse = [&sender](const char* title, const char* message) {
        showAlert(title, CustomUtil::langStr(message));
        if (sender) sender->setEnabled(true);
    };
    // A missing name and an empty one differ: without a name the check is skipped and kUnknown is
    // sent later, while a name given as empty text is refused.
    if (name && name->empty()) return refuse("", "LOCALIZE_TARNEX_REGISTER_INPUT_NICKNAME");
    if (!PartnerUtil::emailRegEx(email))
        return refuse("LOCALIZE_TARNEX_LOGIN_LOGIN_FAILED_MAIL",
                      "LOCALIZE_TARNEX_LOGIN_LOGIN_FAILED_MESSAGE_MAIL");
    if (!PartnerUtil::passwordMinLength_password(6, password))
        return refuse("LOCALIZE_TARNEX_LOGIN_LOGIN_FAILED_PASSWORD",
                      "LOCALIZE_TARNEX_LOGIN_LOGIN_FAILED_MESSAGE_PASSWORD");
    if (password != confirmation)
        return refuse("LOCALIZE_TARNEX_LOGIN_LOGIN_FAILED_PASSWORD",
                      "LOCALIZE_TARNEX_REGISTER_PASSWORD_NOT_MATCH");
    // An empty name cannot get this far, so value_or covers just the call that passed no name.
    send(operation, registerBody(email, name.value_or(kUnknown), password),
         &CustomAPI::postCreateAccount_toMethod_target);
}

// --- Facebook ---

void TarnexLoginController::loginWithFBFromViewController_setupBlock_finishBlock_successBlock(
    const std::shared_ptr<ui::ViewController>& from, Block setup, Block finish, Block success) {
    connectWithFBFromViewController_setupBlock_finishBlock_successBlock_isRegister(
        from, std::move(setup), std::move(finish), std::move(success), false);
}

void TarnexLoginController::registerWithFBFromViewController_setupBlock_finishBlock_successBlock(
    const std::shared_ptr<ui::ViewController>& from, Block setup, Block finish, Block success) {
    connectWithFBFromViewController_setupBlock_finishBlock_successBlock_isRegister(
        from, std::move(setup), std::move(finish), std::move(success), true);
}

void TarnexLoginController::
    connectWithFBFromViewController_setupBlock_finishBlock_successBlock_isRegister(
        const std::shared_ptr<ui::ViewController>& from, Block setup, Block finish, Block success,
        bool isRegister) {
    showConnectInfoWithProvider_isRegister("Facebook", isRegister);
    auto operation =
        begin(std::move(setup), std::move(finish), std::move(success), std::nullopt, isRegister);
    // Kept for fbLoginFetchUserInfo; the login callback below uses the operation it captured, so a
    // later attempt does not change which blocks it serves.
    pendingExternal_ = operation;
    auto& kit = services::FacebookLogin::shared();
    // Ends any earlier Facebook session first, so the token found by fetchFacebookProfile belongs
    // to this login and not to a previous account.
    kit.logOut();
    std::weak_ptr<TarnexLoginController> weak = weak_from_this();
    kit.logInWithPermissions(
        {"public_profile", "email", "user_friends"}, from.get(),
        [weak, operation](const services::FacebookLoginResult& result, int error) {
            auto self = weak.lock();
            if (!self) return;
            // An error, a cancelled dialog or a missing permission ends the attempt here without
            // running any of the caller's blocks; setup has not run yet either, since that happens
            // in send.
            if (error != 0) {
                accountLog(os::format("Facebook login error: %d", error));
                return;
            }
            if (result.isCancelled) {
                accountLog("Facebook login cancelled.");
                return;
            }
            // A person can decline single permissions in the Facebook dialog, so a login without
            // error may still lack the e-mail permission.
            if (result.grantedPermissions.count("email")) {
                self->fetchFacebookProfile(operation);
                return;
            }
            showAlert(
                "LOCALIZE_TARNEX_LOGIN_REGISTER_FAILED",
                CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_REGISTER_FAILED_MESSAGE_PERMISSION"));
        });
}

void TarnexLoginController::fbLoginFetchUserInfo() {
    // The slot is shared by the three providers, so this serves the latest outside attempt,
    // whichever provider started it.
    fetchFacebookProfile(pendingExternal_);
}

void TarnexLoginController::fetchFacebookProfile(const std::shared_ptr<Operation>& operation) {
    auto& kit = services::FacebookLogin::shared();
    // Without a Facebook token or a waiting operation there is nothing to ask for or to answer,
    // and the call ends quietly.
    if (!kit.currentAccessToken() || !operation) return;
    std::weak_ptr<TarnexLoginController> weak = weak_from_this();
    kit.graphRequest("me", {{"fields", " name, email,id,picture"}},
                     [weak, operation](const os::Value& profile, int error) {
                         auto self = weak.lock();
                         if (!self) return;
                         if (error != 0) {
                             accountLog(os::format("Facebook profile error: %d", error));
                             return;
                         }
                         // Facebook sign-in and sign-up post to the same endpoint; the operation's
                         // isRegister flag alone decides how the reply is handled.
                         self->send(operation, facebookBody(profile),
                                    &CustomAPI::post3DLoginAccount_toMethod_target);
                     });
}

// --- Google ---

void TarnexLoginController::loginWithGoogleFromViewController_setupBlock_finishBlock_successBlock(
    const std::shared_ptr<ui::ViewController>& from, Block setup, Block finish, Block success) {
    connectWithGoogleFromViewController_setupBlock_finishBlock_successBlock_isRegister(
        from, std::move(setup), std::move(finish), std::move(success), false);
}

void TarnexLoginController::
    registerWithGoogleFromViewController_setupBlock_finishBlock_successBlock(
        const std::shared_ptr<ui::ViewController>& from, Block setup, Block finish, Block success) {
    connectWithGoogleFromViewController_setupBlock_finishBlock_successBlock_isRegister(
        from, std::move(setup), std::move(finish), std::move(success), true);
}

void TarnexLoginController::
    connectWithGoogleFromViewController_setupBlock_finishBlock_successBlock_isRegister(
        const std::shared_ptr<ui::ViewController>& from, Block setup, Block finish, Block success,
        bool isRegister) {
    showConnectInfoWithProvider_isRegister("Google", isRegister);
    // Set before signIn, because the delegate callback brings a user and an error but no operation
    // and has to find it in this slot.
    pendingExternal_ =
        begin(std::move(setup), std::move(finish), std::move(success), std::nullopt, isRegister);
    auto& kit = services::GoogleSignIn::shared();
    // The delegate is passed as a weak pointer, so the shared Google object does not own this
    // controller. It is set before signIn so that the answer has somewhere to go.
    kit.setDelegate(weak_from_this());
    kit.setPresentingViewController(from.get());
    kit.signIn();
}

void TarnexLoginController::signIn_didSignInForUser_withError(
    const std::optional<services::GoogleUser>& user, int error) {
    // A missing user counts as a failure even without an error code, and is then logged as "Google
    // sign-in error: 0". Failures reach the log and no caller's block.
    if (error != 0 || !user) {
        if (error == services::GoogleSignIn::kErrorHasNoAuthInKeychain)
            accountLog("The user has not signed in before or they have since signed out.");
        else
            accountLog(os::format("Google sign-in error: %d", error));
        return;
    }
    // The local copy keeps this operation alive if its setup block starts another attempt and so
    // replaces the slot.
    auto operation = pendingExternal_;
    if (!operation) return;
    send(operation, googleBody(*user), &CustomAPI::post3DLoginAccount_toMethod_target);
}

// --- Sign in with Apple ---

void TarnexLoginController::loginWithAppleAndSetupBlock_finishBlock_successBlock(Block setup,
                                                                                 Block finish,
                                                                                 Block success) {
    connectWithAppleAndSetupBlock_finishBlock_successBlock_isRegister(
        std::move(setup), std::move(finish), std::move(success), false);
}

void TarnexLoginController::registerWithAppleAndSetupBlock_finishBlock_successBlock(Block setup,
                                                                                    Block finish,
                                                                                    Block success) {
    connectWithAppleAndSetupBlock_finishBlock_successBlock_isRegister(
        std::move(setup), std::move(finish), std::move(success), true);
}

void TarnexLoginController::connectWithAppleAndSetupBlock_finishBlock_successBlock_isRegister(
    Block setup, Block finish, Block success, bool isRegister) {
    showConnectInfoWithProvider_isRegister("Apple", isRegister);
    pendingExternal_ =
        begin(std::move(setup), std::move(finish), std::move(success), std::nullopt, isRegister);
    // Held in a member because the answer comes after this method returns and the request object
    // has to live until then. Each attempt makes a new one, with the e-mail and full name scopes.
    appleController_ = std::make_shared<services::AuthorizationController>(
        std::vector<std::string>{services::AuthorizationController::kScopeEmail,
                                 services::AuthorizationController::kScopeFullName});
    appleController_->setDelegate(weak_from_this());
    appleController_->performRequests();
}

void TarnexLoginController::authorizationController_didCompleteWithAuthorization(
    const services::AppleIDCredential& credential) {
    // Released before the checks, so the early returns below leave no finished request object
    // behind.
    appleController_.reset();
    auto operation = pendingExternal_;
    if (!operation) return;
    // Without its proof the partner server cannot tell the sign-in is real: nothing is sent.
    if (credential.identityToken.empty() || credential.authorizationCode.empty()) {
        accountLog("Sign in with Apple gave no identity token or authorisation code.");
        return;
    }
    // Both values go to the partner server in the body, so they are registered before the request,
    // as the password is for e-mail.
    os::LogSecrets::shared().addOwn(credential.identityToken);
    os::LogSecrets::shared().addOwn(credential.authorizationCode);
    send(operation, appleBody(credential), &CustomAPI::post3DLoginAccount_toMethod_target);
}

// The error code is unused: a cancelled or failed Apple request shows no alert, writes no log line
// and runs no block.
void TarnexLoginController::authorizationController_didCompleteWithError(int) {
    appleController_.reset();
}

ui::Window* TarnexLoginController::presentationAnchorForAuthorizationController() const {
    return ui::Screen::main().keyWindow();
}

// --- Bodies ---

os::Value TarnexLoginController::loginBody(const std::string& email, const std::string& password) {
    // A braced list made up of pairs that start with a string becomes a JSON object, not an array;
    // the other bodies rely on the same rule.
    return {{"email", email}, {"password", password}};
}

os::Value TarnexLoginController::registerBody(const std::string& email, const std::string& name,
                                              const std::string& password) {
    return {{"email", email},
            {"name", name},
            {"password", password},
            {"locale", CustomUtil::getLangForAPI()}};
}

os::Value TarnexLoginController::facebookBody(const os::Value& profile) {
    // The link sits three levels down, at picture, data, url. The reference may point into the
    // profile, which therefore has to outlive it.
    const os::Value& picture =
        os::valueForKey(os::valueForKey(os::valueForKey(profile, "picture"), "data"), "url");
    // The keys are what the server receives, the spelling avator_url included, so renaming one
    // changes the request. The Google body uses the same key.
    return {{"email", textOr(os::valueForKey(profile, "email"), kUnknown)},
            {"name", textOr(os::valueForKey(profile, "name"), kUnknown)},
            {"avator_url", textOr(picture, kUnknown)},
            {"uid", textOr(os::valueForKey(profile, "id"), kUnknown)},
            {"provider", "facebook"}};
}

os::Value TarnexLoginController::googleBody(const services::GoogleUser& user) {
    // The picture link is the one profile field here with no fallback and goes out as the user
    // object gives it.
    return {{"email", nonEmptyOr(user.email, kUnknown)},
            {"name", nonEmptyOr(user.name, kUnknown)},
            {"avator_url", user.imageURL(64)},
            {"uid", nonEmptyOr(user.userID, kUnknown)},
            {"provider", "google"}};
}

os::Value TarnexLoginController::appleBody(const services::AppleIDCredential& credential) {
    // Settled first, because the address, the uid and possibly the name are all built from it.
    // User "u1" named Ann Lee gives "apple@u1", "Ann Lee" and "u1".
    const std::string user = nonEmptyOr(credential.user, kUnknown);
    std::string name;
    if (!credential.givenName.empty()) name += credential.givenName;
    if (!credential.familyName.empty()) {
        // The space is added just between two parts: a family name alone gives "Lee", not " Lee".
        if (!name.empty()) name += " ";
        name += credential.familyName;
    }
    // Apple hands over the name on the first authorisation and not on later ones, so a missing
    // name is a normal case and the user id takes its place.
    if (name.empty()) name = user;
    return {{"email", os::format("apple@%@", user)},
            {"name", name},
            {"uid", user},
            {"provider", "apple"},
            {"authorizationCode", credential.authorizationCode},
            {"identityToken", credential.identityToken}};
}

// --- Replies ---

void TarnexLoginController::storeSignInRecord(const os::Value& reply, bool memberIDAsText) {
    // A null part clears what was stored, so no value of an earlier member stays beside the new
    // one. Both callers in this class run isStorableRecord first, so for them just the account can
    // be null.
    const os::Value& token = os::valueForKey(reply, "token");
    PartnerToken::set(token.is_null() ? std::nullopt
                                      : std::optional<std::string>(os::stringValue(token)));
    auto& defaults = os::UserDefaults::standard();
    // With memberIDAsText a member id of 42 is stored as the text "42", otherwise in the type it
    // arrived in. Sign-in asks for text and sign-up does not, so code reading this default has to
    // cope with a number as well.
    const os::Value& memberID = os::valueForKey(reply, "member_id");
    if (memberID.is_null())
        defaults.removeObjectForKey(kUserDefaultTarnexMemberID);
    else
        defaults.setValue(kUserDefaultTarnexMemberID,
                          memberIDAsText ? os::Value(os::stringValue(memberID)) : memberID);
    const os::Value& account = os::valueForKey(reply, "member_account");
    if (account.is_null())
        defaults.removeObjectForKey(kUserDefaultTarnexMemberEmail);
    else
        defaults.setValue(kUserDefaultTarnexMemberEmail, account);
    // Set after the token, member and address, so the logged-in flag is not raised before the
    // values that go with it.
    defaults.setBool(kUserDefaultTarnexMemberLoginStatus, true);
    defaults.synchronize();
}

void TarnexLoginController::loginFinish(const os::Value& reply) {
    // The values are matched to the Operation fields by position. The four blocks share one type,
    // so reordering those fields would swap blocks here without a compile error.
    Operation operation{loginSetupBlock_, loginFinishBlock_, loginSuccessBlock_,
                        loginValidateBlock_, false};
    loginFinishOf(operation, reply);
}

void TarnexLoginController::registerFinish(const os::Value& reply) {
    // Filled by position as in loginFinish; the last value marks the operation as a registration.
    Operation operation{loginSetupBlock_, loginFinishBlock_, loginSuccessBlock_,
                        loginValidateBlock_, true};
    registerFinishOf(operation, reply);
}

void TarnexLoginController::loginFinishOf(const Operation& operation, const os::Value& reply) {
    // Runs first for every reply, good or bad, so whatever the caller does there is done before an
    // alert or the success block.
    call(operation.finish);
    // Upper-case RESULT and lower-case result are different keys: the first reports a request that
    // failed, the second carries the server's verdict. The same -2 means something else in each,
    // so the failed request is tested first.
    if (numberEquals(reply, "RESULT", -2)) {
        // The request itself failed: the person is told which server, and what it answered when
        // it did (a refusal may come as an error status, a page where a reply was wanted), not
        // just that it failed.
        const int64_t status = os::intValue(os::valueForKey(reply, "statusCode"));
        const std::string server = partnerServerName();
        // Status 503 gives the message naming the server and "503". Anything below 400, such as
        // 200 with an unreadable body or 0 with no answer, goes to failedRequestKey for its
        // wording.
        showAlert("LOCALIZE_TARNEX_LOGIN_LOGIN_FAILED",
                  status >= 400
                      ? os::format(CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_HTTP_STATUS"), server,
                                   std::to_string(status))
                      : os::format(CustomUtil::langStr(failedRequestKey(reply, status)), server));
    } else if (numberEquals(reply, "result", -1)) {
        showAlert("LOCALIZE_TARNEX_LOGIN_LOGIN_FAILED_ACCOUNT_PASSWORD", "");
    } else if (numberEquals(reply, "result", -2)) {
        // This result shows no alert: the validate block is the whole response, and with an empty
        // block nothing more happens.
        call(operation.validate);
    } else if (numberEquals(reply, "result", -3)) {
        showAlert("LOCALIZE_WEBVIEW_INACCESSIBLE_INFO", "");
    } else if (numberEquals(reply, "result", 0)) {
        // Checked before anything is stored, so an unusable record leaves the saved token and
        // defaults untouched and success does not run.
        if (!isStorableRecord(reply)) {
            os::SystemLog::shared().write("Sign-in reply with an unusable record ignored.");
            // The person is told whose reply could not be used.
            showAlert("LOCALIZE_TARNEX_LOGIN_LOGIN_FAILED",
                      os::format(CustomUtil::langStr("LOCALIZE_TARNEX_LOGIN_REPLY_UNUSABLE"),
                                 partnerServerName()));
            return;
        }
        // The order matters: the record is stored before the token check and before success, so
        // the caller's block finds the token and the defaults in place.
        storeSignInRecord(reply, true);
        PartnerUtil::checkTokenIsValid();
        const os::Value& account = os::valueForKey(reply, "member_account");
        // A null account leaves the push service's address as it is, whereas registerFinishOf
        // passes an empty optional on.
        if (!account.is_null()) CustomSetting::pushServiceSetEmail(os::stringValue(account));
        call(operation.success);
    } else {
        // A reply with no result, or with one sent as text such as "0", also ends here, because
        // numberEquals accepts numbers alone.
        showAlert("LOCALIZE_TARNEX_LOGIN_LOGIN_FAILED", unknownResultMessage(reply, "Sign-in"));
    }
}

void TarnexLoginController::registerFinishOf(const Operation& operation, const os::Value& reply) {
    call(operation.finish);
    if (numberEquals(reply, "RESULT", -2)) {
        showAlert("LOCALIZE_TARNEX_LOGIN_REGISTER_FAILED", "");
    } else if (numberEquals(reply, "result", -1)) {
        // The server's own msg is shown without translation, here as for -2 below.
        showAlert("LOCALIZE_TARNEX_LOGIN_LOGIN_FAILED",
                  os::stringValue(os::valueForKey(reply, "msg")));
    } else if (numberEquals(reply, "result", -2)) {
        showAlert("LOCALIZE_TARNEX_LOGIN_REGISTER_FAILED",
                  os::stringValue(os::valueForKey(reply, "msg")));
    } else if (numberEquals(reply, "result", 0)) {
        // The presence of is_activated decides, not its value: true and false alike mean that no
        // record is expected, so none is checked or stored.
        if (!os::hasKey(reply, "is_activated") && !isStorableRecord(reply)) {
            os::SystemLog::shared().write("Sign-up reply with an unusable record ignored.");
            showAlert("LOCALIZE_TARNEX_LOGIN_REGISTER_FAILED", "");
            return;
        }
        if (!os::hasKey(reply, "is_activated")) {
            storeSignInRecord(reply, false);
            PartnerUtil::checkTokenIsValid();
            const os::Value& account = os::valueForKey(reply, "member_account");
            CustomSetting::pushServiceSetEmail(
                account.is_null() ? std::nullopt
                                  : std::optional<std::string>(os::stringValue(account)));
        }
        // Runs with or without a stored record, so a success block for a registration cannot take
        // a saved token for granted.
        call(operation.success);
    } else {
        showAlert("LOCALIZE_TARNEX_LOGIN_REGISTER_FAILED", unknownResultMessage(reply, "Sign-up"));
    }
}

// --- Password reset ---

void TarnexLoginController::forgetEmailPassword_completion(const std::string& email,
                                                           ReplyBlock completion) {
    // A fresh number per request lets several resets wait at once, each reply finding its own
    // completion.
    const int64_t id = nextResetID_++;
    // An empty completion is not stored, so the reply finds no entry and is ignored instead of
    // calling an empty function.
    if (completion) resetCompletions_[id] = std::move(completion);
    // The path is appended without a slash of its own, so the configured address has to end in
    // one. The number travels in the user info because a JSON value cannot hold the completion
    // itself.
    CustomAPI::postToURL_parameters_target_method_urlDescription_userInfo(
        os::format("%@users/reset/mail/json", CustomSetting::sharedInstance().tarnexURL()),
        {{"reset_mail", email}},
        APITarget(weak_from_this(), &TarnexLoginController::forgetEmailPasswordReplied_userInfo),
        std::string("Forget password."), {{kUserInfoCompletion, id}});
}

void TarnexLoginController::forgetEmailPasswordReplied_userInfo(const os::Value& reply,
                                                                const os::Value& userInfo) {
    const os::Value& id = os::valueForKey(userInfo, kUserInfoCompletion);
    if (!id.is_number()) return;
    auto found = resetCompletions_.find(os::intValue(id));
    if (found == resetCompletions_.end()) return;
    // Moved out and erased before the call, so the completion may start another reset and change
    // the table, and a repeated reply for the same number finds nothing to run.
    ReplyBlock completion = std::move(found->second);
    resetCompletions_.erase(found);
    // The reply is passed on unread; judging success or failure is left to the completion.
    completion(reply);
}
