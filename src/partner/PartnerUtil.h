#pragma once
// Class operations that serve the partner service from any screen: the session and token check,
// the home page reload, the account forms' rules, the basic action links, the account prompts and
// the membership gate of the professional checks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ui {
class ViewController;
}

class PartnerUtil {
  public:
    PartnerUtil() = delete;

    // --- Partner session and basic action links ---
    // The sign-in gate of the check screens: always open.
    static bool checkIfLoginTarn();
    // Asks the partner server whether the stored member token is still accepted; does not wait.
    static void checkTokenIsValid();
    // Reloads the home web page (the first tab's first screen), except in Vietnamese.
    static void reloadMainWebViewRequest();
    // The whole lower-cased text is an e-mail address of the account forms' pattern.
    static bool emailRegEx(const std::string& email);
    // At least `minimum` UTF-16 units long.
    static bool passwordMinLength_password(uint64_t minimum, const std::string& password);
    // Carries out a basic action link (call, browser, tab) from `controller`; false when the
    // text is no such link.
    static bool checkBasicActionURL_viewController(
        const std::string& url, const std::shared_ptr<ui::ViewController>& controller);

    // --- Partner account prompts and the membership gate ---
    // Present the sign-in / sign-up screen in a full-screen navigation controller from `from`;
    // the block gets true after a sign-in (or external sign-up), false when the flow is closed.
    static void showTarnLogin_withCompletionBlock(const std::shared_ptr<ui::ViewController>& from,
                                                  std::function<void(bool)> completion);
    static void showTarnRegister_withCompletionBlock(
        const std::shared_ptr<ui::ViewController>& from, std::function<void(bool)> completion);
    static void showTarnLogin(const std::shared_ptr<ui::ViewController>& from);
    // True when a professional check may start now; false when the sign-in prompt was shown
    // instead (its outcome then reaches `completion`).
    static bool checkMemberForProfessionalTestInViewController_alertViewCompletion(
        const std::shared_ptr<ui::ViewController>& from, std::function<void(bool)> completion);
};
