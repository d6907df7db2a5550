// The partner server's replies as the account screens read them. Input: one byte choosing the
// reader (login configuration on the sign-in or sign-up screen, activation, resend, password
// reset), then the reply's bytes. Besides not crashing: the screen's state follows the reply's
// "result" read as an integer, and a configuration without LOGIN_METHOD shows no external button.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "core/CustomSetting.h"
#include "net/FakeTransport.h"
#include "os/RunLoop.h"
#include "os/Value.h"
#include "partner/TarnForgetPasswordViewController.h"
#include "partner/TarnLoginViewController.h"
#include "partner/TarnRegisterViewController.h"
#include "partner/TarnValidateViewController.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StackView.h"
#include "ui/Window.h"

namespace kvfuzz {

namespace {

// The key has to be present as well as read as 0, so that a reply with no "result" is not counted
// as a success whatever integer a missing value reads as.
bool isSuccess(const os::Value& reply) {
    return os::hasKey(reply, "result") && os::intValue(os::valueForKey(reply, "result")) == 0;
}

}  // namespace

int accountReply(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Picks the reader by remainder: 0 sign-in, 1 sign-up, 2 activation, 3 resend, 4 password
    // reset. A first byte of 7 gives 2, the activation.
    const int reader = data[0] % 5;
    // An input of a single byte is valid and leaves an empty body.
    const std::string body(textOf(data + 1, size - 1));
    Scope scope;
    // The fake transport has to be in place before a screen is created, so that requests sent
    // through the shared transport stay off the network.
    net::Transport::setShared(std::make_shared<net::FakeTransport>());
    auto& settings = CustomSetting::sharedInstance();
    settings.setTarnexURL("https://partner.fuzz.example/");
    settings.setApiServerURL("https://api.fuzz.example/");
    os::Value reply = os::parseJSON(body);
    // A body that is not JSON is passed on as null rather than dropped, so the readers also face a
    // reply that has no keys at all.
    if (reply.is_discarded()) reply = nullptr;

    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    switch (reader) {
        case 0: {
            auto login = std::make_shared<TarnLoginViewController>();
            window->setRootViewController(ui::NavigationController::make(login));
            // The view is loaded before the reply is handed over, because the reader updates views
            // and the checks look at them.
            login->loadViewIfNeeded();
            login->getInformationFromServerLoginConfig(reply);
            // The equality works both ways: a missing key must raise the error, and a present key
            // must not, whatever its value.
            check(login->loginServerEorror() == !os::hasKey(reply, "LOGIN_METHOD"),
                  "only a reply without LOGIN_METHOD is a configuration error");
            check(
                !login->loginServerEorror() || login->thirdPartyStack()->arrangedSubviews().empty(),
                "a configuration error shows no external button");
            break;
        }
        case 1: {
            auto signUp = std::make_shared<TarnRegisterViewController>();
            window->setRootViewController(ui::NavigationController::make(signUp));
            signUp->loadViewIfNeeded();
            signUp->getInformationFromServerLoginConfig(reply);
            check(signUp->providerButtons().size() <= 3, "at most three external buttons");
            break;
        }
        // Activation and resend share one screen and its set-up; only the reader called and the
        // state checked differ.
        case 2:
        case 3: {
            auto validate = std::make_shared<TarnValidateViewController>();
            validate->setEmailString("fuzz@example.com");
            window->setRootViewController(ui::NavigationController::make(validate));
            validate->loadViewIfNeeded();
            if (reader == 2) {
                validate->validDateResults(reply);
                check(validate->errorLabel()->isHidden() == isSuccess(reply),
                      "the error line shows exactly when the activation did not succeed");
            } else {
                validate->reSendValidDateResults(reply);
                // Compared as an equality, so a countdown after a refused resend fails just as a
                // missing one after a success does.
                check(validate->isCountingDown() == isSuccess(reply),
                      "the countdown starts exactly on a successful resend");
            }
            break;
        }
        default: {
            auto reset = std::make_shared<TarnForgetPasswordViewController>();
            window->setRootViewController(ui::NavigationController::make(reset));
            reset->loadViewIfNeeded();
            reset->submitReplied(reply);
            check(reset->isSent() == isSuccess(reply),
                  "the sent page shows exactly on a successful reset reply");
            break;
        }
    }
    // Work the reply left on the run loop runs here, while the window and the scope still exist,
    // so a crash in it belongs to this input.
    os::RunLoop::main().runFor(1);
    return 0;
}

}  // namespace kvfuzz
