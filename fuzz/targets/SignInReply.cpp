// The partner's answer to an e-mail sign-in or sign-up, as the account object reads it. Input: one
// byte choosing sign-in (even) or sign-up (odd), then the reply's bytes. Besides not crashing:
// whatever the reply, the person is either let in, asked to validate, or told in an alert why not;
// nobody is left waiting on a reply that already came.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "core/CustomSetting.h"
#include "net/FakeTransport.h"
#include "os/RunLoop.h"
#include "partner/PartnerToken.h"
#include "partner/TarnexLoginController.h"
#include "tester/Tester.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace kvfuzz {

int signInReply(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool signUp = (data[0] & 1) != 0;
    Scope scope;
    auto transport = std::make_shared<net::FakeTransport>();
    transport->setFallback(net::FakeTransport::Reply::text(std::string(textOf(data + 1, size - 1)),
                                                           "application/json"));
    net::Transport::setShared(transport);
    CustomSetting::sharedInstance().setTarnexURL("https://partner.fuzz.example/");
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(std::make_shared<ui::ViewController>());
    window->makeKeyAndVisible();

    std::vector<std::string> calls;
    auto note = [&calls](const char* what) { return [&calls, what] { calls.emplace_back(what); }; };
    auto& accounts = *TarnexLoginController::sharedInstance();
    if (signUp) {
        accounts
            .registerWithTarnexEmail_password_passwordConfirmation_name_sender_setupBlock_finishBlock_successBlock(
                "fuzz@example.com", "pw-fuzz-42", "pw-fuzz-42", std::string("Fuzz"), nullptr,
                note("setup"), note("finish"), note("success"));
    } else {
        accounts
            .loginWithTarnexEmail_password_sender_setupBlock_finishBlock_successBlock_validateBlock(
                "fuzz@example.com", "pw-fuzz-42", nullptr, note("setup"), note("finish"),
                note("success"), note("validate"));
    }
    const auto saw = [&calls](const char* what) {
        return std::find(calls.begin(), calls.end(), what) != calls.end();
    };
    check(os::RunLoop::main().runUntil([&] { return saw("finish"); }, 120),
          "every reply ends the operation");
    os::RunLoop::main().runFor(1);
    const bool alert = ui::Tester(window).isAlertShowing();
    check(saw("success") || saw("validate") || alert, "a reply that lets no one in says why");
    check(!(saw("success") && alert), "a sign-in that went through shows no failure");
    check(signUp || !saw("success") || PartnerToken::get().has_value(),
          "a sign-in that went through keeps its token");
    return 0;
}

}  // namespace kvfuzz
