// The account screens one by one on the Tester: wrong inputs and the server's refusals with their
// messages, the external buttons the login configuration allows, the validation screen's timers,
// the reset replies, closing with its tab choice, and the membership gate.
#include <gtest/gtest.h>

#include "AccountScreensTest.h"
#include "core/CustomSetting.h"
#include "os/SystemLog.h"
#include "partner/PartnerToken.h"
#include "partner/PartnerUtil.h"
#include "partner/TarnForgetPasswordViewController.h"
#include "partner/TarnLoginViewController.h"
#include "partner/TarnRegisterViewController.h"
#include "partner/TarnValidateViewController.h"
#include "shell/CustomTabBarContainer.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/StackView.h"

namespace {

using kvtest::AccountScreensTest;

// The validation screen on its own, for the activation and resend cases.
class ValidateScreenTest : public AccountScreensTest {
  protected:
    // Makes the screen the first one of its own navigation controller, so flow(), top() and
    // tapStopItem() work on it without a sign-up before. The address is set before the screen is
    // presented, and it is the one the resend request carries. The caller's pointer keeps the
    // screen alive after it is dismissed, which lets a test look at its timers afterwards.
    std::shared_ptr<TarnValidateViewController> showValidate() {
        auto screen = std::make_shared<TarnValidateViewController>();
        screen->setEmailString("ana@example.com");
        auto navigation = ui::NavigationController::make(screen);
        root->presentViewController(navigation, false);
        runFor(1);
        return screen;
    }
};

// Each case opens a new flow, types only the listed fields, submits and reads the alert. The
// requests are counted after the loop, so one zero per path covers the cases together.
TEST_F(AccountScreensTest, WrongInputsShowTheirMessagesAndSendNothing) {
    struct Case {
        const char* screen;  // "login", "register" or "forget"
        // Fields that are not listed stay empty; the second case uses that to leave out the name.
        std::vector<std::pair<const char*, const char*>> fields;
        const char* title;
        const char* message;
    };
    // The order of the screen's checks shows in the second case: name, address and password are
    // all wrong, and the nickname message wins, with an empty title. "abc12" has 5 characters and
    // is typed twice alike, so only the minimum of 6 can refuse it. "abc123" and "abc124" both
    // have 6, so only the comparison can.
    const Case cases[] = {
        {"login",
         {{"login.email", "ana@example"}, {"login.password", "whatever"}},
         "Invalid e-mail address",
         "Please enter a valid e-mail address."},
        {"register",
         {{"register.email", "not-mail"}, {"register.password", "abc"}},
         "",
         "Please enter a nickname."},
        {"register",
         {{"register.name", "Ana"},
          {"register.email", "ana@example.com"},
          {"register.password", "abc12"},
          {"register.password2", "abc12"}},
         "Invalid password",
         "The password needs at least 6 characters."},
        {"register",
         {{"register.name", "Ana"},
          {"register.email", "ana@example.com"},
          {"register.password", "abc123"},
          {"register.password2", "abc124"}},
         "Invalid password",
         "The passwords do not match."},
        {"forget",
         {{"forget.email", "ana@"}},
         "Invalid e-mail address",
         "Please enter a valid e-mail address."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.message);
        const std::string kind = c.screen;
        if (kind == "register") {
            PartnerUtil::showTarnRegister_withCompletionBlock(root, nullptr);
            ASSERT_TRUE(waitForScreen<TarnRegisterViewController>());
        } else {
            PartnerUtil::showTarnLogin_withCompletionBlock(root, nullptr);
            ASSERT_TRUE(waitForScreen<TarnLoginViewController>());
            // The reset screen is reached through the sign-in screen, so this case opens that one
            // first and moves on by its button.
            if (kind == "forget") {
                tapIdentifier("login.forget");
                ASSERT_TRUE(waitForScreen<TarnForgetPasswordViewController>());
            }
        }
        for (const auto& [id, text] : c.fields) type(id, text);
        tapIdentifier(kind == "forget" ? "forget.submit" : kind + ".submit");
        // A fixed second is enough here, since these messages come from the screen's own checks
        // and wait for no reply.
        runFor(1);
        ASSERT_TRUE(tester.isAlertShowing());
        EXPECT_EQ(tester.alertTitle(), c.title);
        EXPECT_EQ(tester.alertMessage(), c.message);
        ASSERT_TRUE(tester.tapAlertAction("OK"));
        runFor(1);
        // The button that was pressed is usable again.
        auto button = std::dynamic_pointer_cast<ui::Button>(
            tester.findByIdentifier(kind == "forget" ? "forget.submit" : kind + ".submit"));
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isEnabled());
        // Takes the flow away without animation, so the next case can present its own on the same
        // root.
        root->dismissViewControllerAnimated(false);
        runFor(1);
    }
    // The server records requests for the whole test, so a request sent by an earlier case would
    // still show up here.
    for (const char* path :
         {"/app/phone/app_login", "/app/phone/app_create", "/users/reset/mail/json"})
        EXPECT_EQ(requestsTo(path), 0u) << path;
}

// The typed values are valid in these cases, so the outcome depends on the server's reply alone.
// After each refusal the screen must be usable again and the member still signed out.
TEST_F(AccountScreensTest, ServerRefusalsShowTheirMessagesAndKeepTheScreen) {
    // The message may hold a "%@", which stands for the server's address; that is known only at
    // run time, because the loopback server supplies it.
    struct Case {
        const char* path;
        const char* reply;
        const char* title;
        const char* message;
    };
    // The reply "500" is the fixture's mark for an HTTP 500 with an empty body. The key "resaon"
    // has to stay spelled as it is, because the expected text is read from it. A reset reply
    // without that key, such as {"result":3}, and an HTTP 500 both end in the busy message.
    const Case cases[] = {
        {"/app/phone/app_login", R"({"result":-1})", "Wrong account or password", ""},
        // A failed sign-in names the server (its address below) and the error status it answered.
        {"/app/phone/app_login", "500", "Sign-in failed",
         "The partner server %@ answered the sign-in with HTTP 500"},
        {"/app/phone/app_create", R"({"result":-2,"msg":"Taken"})", "Sign-up failed", "Taken"},
        {"/users/reset/mail/json", R"({"result":1,"resaon":"No such member"})", "Confirm",
         "No such member"},
        {"/users/reset/mail/json", R"({"result":3})", "Confirm",
         "The service is busy. Please try again later."},
        {"/users/reset/mail/json", "500", "Confirm",
         "The service is busy. Please try again later."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.reply);
        setReply(c.path, c.reply);
        const std::string path = c.path;
        // Remembers which button was pressed, because the same identifier finds it again after the
        // alert to check that it is enabled.
        std::string submit;
        if (path == "/app/phone/app_create") {
            PartnerUtil::showTarnRegister_withCompletionBlock(root, nullptr);
            ASSERT_TRUE(waitForScreen<TarnRegisterViewController>());
            type("register.name", "Ana");
            type("register.email", "ana@example.com");
            type("register.password", "abc123");
            type("register.password2", "abc123");
            submit = "register.submit";
        } else {
            PartnerUtil::showTarnLogin_withCompletionBlock(root, nullptr);
            ASSERT_TRUE(waitForScreen<TarnLoginViewController>());
            if (path == "/users/reset/mail/json") {
                tapIdentifier("login.forget");
                ASSERT_TRUE(waitForScreen<TarnForgetPasswordViewController>());
                type("forget.email", "ana@example.com");
                submit = "forget.submit";
            } else {
                type("login.email", "ana@example.com");
                type("login.password", "abc123");
                submit = "login.submit";
            }
        }
        tapIdentifier(submit);
        // The reply comes over a socket, so the wait is for the title and not for a fixed time. An
        // alert with another title doesn't end it, and the test then stops here.
        ASSERT_TRUE(waitForAlert(c.title));
        std::string message = c.message;
        // url("/") ends in a slash that the message doesn't have, so the last character is dropped
        // before the address replaces the two characters of "%@". Only the start of the alert is
        // compared, which leaves room for more text after the status.
        if (const size_t at = message.find("%@"); at != std::string::npos) {
            std::string address = server.url("/");
            address.pop_back();
            message.replace(at, 2, address);
            EXPECT_TRUE(tester.alertMessage().starts_with(message)) << tester.alertMessage();
        } else {
            EXPECT_EQ(tester.alertMessage(), message);
        }
        // The cover has gone, the button is usable and the typed text stays.
        auto navigation = flow();
        // The sign-in, sign-up and reset screens share this base class, so one cast serves the
        // three. The cover is looked at while the alert is still up: it must go when the reply
        // comes, not when the alert is answered.
        auto screen = std::dynamic_pointer_cast<TarnAccountViewController>(
            navigation ? navigation->topViewController() : nullptr);
        ASSERT_TRUE(screen);
        EXPECT_TRUE(screen->coverView()->isHidden());
        ASSERT_TRUE(tester.tapAlertAction("OK"));
        runFor(1);
        auto button = std::dynamic_pointer_cast<ui::Button>(tester.findByIdentifier(submit));
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(signedIn());
        root->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

// Each configuration is checked on the sign-in screen and then on the sign-up screen opened from
// it, so both must follow the same reply.
TEST_F(AccountScreensTest, TheLoginConfigurationChoosesTheExternalButtons) {
    struct Case {
        const char* config;
        // The identifiers are compared as lists, so the order of the buttons counts as well as
        // their number.
        std::vector<std::string> login, signUp;
    };
    // A provider that is set to false and one that is left out are treated alike: the first case
    // drops Facebook by its value, the second drops Apple and Google by their absence. The last
    // one has no LOGIN_METHOD at all and gets no buttons.
    const Case cases[] = {
        {R"({"LOGIN_METHOD":{"APPLE":true,"FACEBOOK":false,"GOOGLE":true}})",
         {"login.apple", "login.google"},
         {"register.apple", "register.google"}},
        {R"({"LOGIN_METHOD":{"FACEBOOK":true}})", {"login.facebook"}, {"register.facebook"}},
        {R"({"other":1})", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        // Set before the flow opens, so that the sign-in screen's request for the configuration
        // finds this case's reply.
        setReply("/api/login/config", c.config);
        PartnerUtil::showTarnLogin_withCompletionBlock(root, nullptr);
        auto login = waitForScreen<TarnLoginViewController>();
        ASSERT_TRUE(login);
        std::vector<std::string> shown;
        for (const auto& v : login->thirdPartyStack()->arrangedSubviews())
            shown.push_back(v->accessibilityIdentifier());
        EXPECT_EQ(shown, c.login);
        // The error mark is expected only where both lists are empty, which is the third case; a
        // configuration that allows at least one provider must leave it off.
        EXPECT_EQ(login->loginServerEorror(), c.login.empty() && c.signUp.empty());

        tapIdentifier("login.register");
        auto signUp = waitForScreen<TarnRegisterViewController>();
        ASSERT_TRUE(signUp);
        shown.clear();
        for (const auto& b : signUp->providerButtons())
            shown.push_back(b->accessibilityIdentifier());
        EXPECT_EQ(shown, c.signUp);
        root->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

// A sign-in answered with -2 doesn't fail outright: it offers the validation screen and hands the
// typed address on to it.
TEST_F(AccountScreensTest, SignInRefusedAsNotVerifiedGoesOnToTheValidation) {
    setReply("/app/phone/app_login", R"({"result":-2})");
    std::vector<bool> reports;
    PartnerUtil::showTarnLogin_withCompletionBlock(root, [&](bool ok) { reports.push_back(ok); });
    ASSERT_TRUE(waitForScreen<TarnLoginViewController>());
    type("login.email", "ana@example.com");
    type("login.password", "abc123");
    tapIdentifier("login.submit");
    ASSERT_TRUE(waitForAlert("E-mail not verified"));
    // The block has already been given true here, before the alert is answered and with the
    // signed-in flag still unset. A true from this flow therefore doesn't prove that a member is
    // signed in.
    EXPECT_EQ(reports, std::vector<bool>{true});
    ASSERT_TRUE(tester.tapAlertAction("Verify now"));
    auto validate = waitForScreen<TarnValidateViewController>();
    ASSERT_TRUE(validate);
    EXPECT_EQ(validate->emailString(), "ana@example.com");
    // The validation screen is now on top, so top() can't reach the sign-in screen; it is still
    // the first controller in the flow.
    auto login =
        std::dynamic_pointer_cast<TarnLoginViewController>(flow()->viewControllers().front());
    // The address was handed over before the fields were cleared, so going back shows an empty
    // form.
    EXPECT_EQ(login->emailTextField()->text(), "");
    EXPECT_EQ(login->passwordTextField()->text(), "");
    EXPECT_FALSE(signedIn());
    // Closing from the validation screen reports nothing more.
    tapStopItem();
    runUntil([&] { return !root->presentedViewController(); });
    EXPECT_EQ(reports, std::vector<bool>{true});
}

// Covers the keyboard's way through the form: Return moves from the address to the password, and
// from there it submits.
TEST_F(AccountScreensTest, ReturnOnThePasswordFieldSignsInAndHoldsTheFieldUntilTheReply) {
    setReply("/app/phone/app_login",
             R"({"result":0,"token":"t-5","member_id":12,"member_account":"a@b.co"})");
    std::vector<bool> reports;
    PartnerUtil::showTarnLogin_withCompletionBlock(root, [&](bool ok) { reports.push_back(ok); });
    auto login = waitForScreen<TarnLoginViewController>();
    ASSERT_TRUE(login);
    type("login.email", "a@b.co");
    tester.pressReturn();  // Next: the password field takes over
    EXPECT_TRUE(login->passwordTextField()->isFirstResponder());
    // The newline stands for the Return key, so this both types the password and sends the form.
    tester.typeText("pw1234\n");
    // Checked without running the loop in between, so the reply can't have been handled yet.
    // Sending from the keyboard locks the password field and leaves the button enabled; the reply
    // unlocks the field again.
    EXPECT_FALSE(login->passwordTextField()->isEnabled());
    EXPECT_TRUE(login->submitButton()->isEnabled());
    runUntil([&] { return !reports.empty(); });
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_TRUE(login->passwordTextField()->isEnabled());
    EXPECT_TRUE(signedIn());
}

// Closing the sign-in flow without signing in also picks a tab of the container below it. The
// choice depends on the member setting and on the history of selected tabs.
TEST_F(AccountScreensTest, ClosingChoosesTheTab) {
    struct Case {
        bool isMember;
        std::vector<int64_t> history;
        int64_t tab;
    };
    // A member with the history {3, 1} goes back from 1 to the tab before it, 3. A member without
    // a history lands on 2. Someone who isn't a member lands on 0, even with the same history {3,
    // 1}.
    const Case cases[] = {{true, {3, 1}, 3}, {true, {}, 2}, {false, {3, 1}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        std::vector<std::shared_ptr<ui::ViewController>> tabs;
        for (int i = 0; i < 4; ++i)
            tabs.push_back(ui::NavigationController::make(std::make_shared<ui::ViewController>()));
        auto container = CustomTabBarContainer::initWithViewControllers(tabs);
        // Tab 1 is not the expected result of any case, so a selection that never changed can't
        // pass.
        container->setSelectedIndex(1);
        // The container takes the place of the fixture's root in the window. flow() and
        // tapStopItem() look at root, so the steps below find the presented controller and its
        // stop item by hand.
        window->setRootViewController(container);
        window->layoutIfNeeded();
        runFor(1);
        // Written after the container has settled, so the selection made above can't alter the
        // history this case starts from.
        settings().setIsMember(c.isMember);
        settings().setSelectedHistory(c.history);
        std::vector<bool> reports;
        PartnerUtil::showTarnLogin_withCompletionBlock(container,
                                                       [&](bool ok) { reports.push_back(ok); });
        runUntil([&] { return container->presentedViewController() != nullptr; });
        runFor(2);
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(
            container->presentedViewController());
        ASSERT_TRUE(navigation);
        tester.tap(*navigation->navigationBar()->rightItemViews().front());
        runUntil([&] { return !container->presentedViewController(); });
        EXPECT_EQ(reports, std::vector<bool>{false});
        EXPECT_EQ(container->selectedIndex(), c.tab);
        if (c.isMember) {
            // For a member the chosen tab must also be the newest history entry, and the history
            // may hold at most 2. After {3, 1} the last entry is thus 3.
            ASSERT_FALSE(settings().selectedHistory().empty());
            EXPECT_EQ(settings().selectedHistory().back(), c.tab);
            EXPECT_LE(settings().selectedHistory().size(), 2u);
        }
    }
}

// Runs through the whole wait after a resend, second by second, up to the moment the button can be
// pressed again.
TEST_F(ValidateScreenTest, ResendCountsDownAndComesBack) {
    auto screen = showValidate();
    tapIdentifier("validate.resend");
    // Stops as soon as the countdown starts, while the title still shows the full 60 seconds.
    runUntil([&] { return screen->isCountingDown(); });
    EXPECT_EQ(screen->validateBtn()->currentTitle(), "(60s)");
    EXPECT_FALSE(screen->validateBtn()->isEnabled());
    EXPECT_EQ(bodiesTo("/app/api/resend_activation_mail").at(0),
              os::Value({{"email", "ana@example.com"}, {"locale", "en"}}));
    // The title is read after each second, 60 times, from "(59s)" to "(0s)". Zero is shown as a
    // step of its own, so the button comes back one second later, 61 seconds after the start.
    for (int left = 59; left >= 0; --left) {
        runFor(1);
        ASSERT_EQ(screen->validateBtn()->currentTitle(), "(" + std::to_string(left) + "s)");
    }
    runFor(1);
    EXPECT_TRUE(screen->validateBtn()->isEnabled());
    EXPECT_EQ(screen->validateBtn()->currentTitle(), "Resend");
    EXPECT_FALSE(screen->isCountingDown());
}

// The two requests share one error line but treat the resend button differently: a failed
// activation leaves it enabled, while a resend keeps it disabled even when the server refuses.
TEST_F(ValidateScreenTest, RepliesShowTheErrorLine) {
    struct Case {
        const char* path;
        const char* reply;
        const char* text;  // nullptr: the line stays hidden
        bool resendEnabled;
    };
    // For an activation, -3 and an HTTP 500 give the same text. A resend that ends in an HTTP 500
    // shows no line, and the disabled button is its only visible effect.
    const Case cases[] = {
        {"/app/api/user_activate", R"({"result":-1})",
         "The activation code has expired. Please ask for a new one.", true},
        {"/app/api/user_activate", R"({"result":-2})", "The activation code is wrong.", true},
        {"/app/api/user_activate", R"({"result":-3})",
         "The server is not available. Please try again later.", true},
        {"/app/api/user_activate", "500", "The server is not available. Please try again later.",
         true},
        {"/app/api/resend_activation_mail", R"({"result":-1})",
         "This account is already activated.", false},
        {"/app/api/resend_activation_mail", R"({"result":-2})",
         "No account uses this e-mail address.", false},
        {"/app/api/resend_activation_mail", "500", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.reply);
        setReply(c.path, c.reply);
        auto screen = showValidate();
        const bool activation = std::string(c.path) == "/app/api/user_activate";
        // The server and its list of requests last for the whole test, so the wait looks for one
        // request more than before this tap and not for a fixed number.
        const size_t before = requestsTo(c.path);
        tapIdentifier(activation ? "validate.confirm" : "validate.resend");
        runUntil([&] { return requestsTo(c.path) > before; });
        // Long enough for the reply to reach the screen, and well short of the 5 s after which the
        // line may be hidden again.
        runFor(0.5);
        if (c.text) {
            EXPECT_FALSE(screen->errorLabel()->isHidden());
            EXPECT_EQ(screen->errorLabel()->text(), c.text);
        } else {
            EXPECT_TRUE(screen->errorLabel()->isHidden());
        }
        EXPECT_EQ(screen->validateBtn()->isEnabled(), c.resendEnabled);
        if (activation) {
            // The hide timer takes the line away within 5 s.
            runFor(5);
            EXPECT_TRUE(screen->errorLabel()->isHidden());
        }
        root->dismissViewControllerAnimated(false);
        runFor(1);
        // Earlier cases may leave the countdown or the hide timer running at this point, so this
        // checks that dismissing the screen ends both.
        EXPECT_FALSE(screen->isErrorTimerRunning());
        EXPECT_FALSE(screen->isCountingDown());
    }
}

// A result the screen doesn't know brings the line back without giving it a new text. The expected
// text is therefore the same for both replies of a case.
TEST_F(ValidateScreenTest, AnUnknownResultShowsTheTextTheLineHad) {
    // Each reply comes after another one left its text in the hidden line.
    struct Case {
        const char* earlier;
        const char* text;
    };
    const Case cases[] = {
        {R"({"result":-1})", "The activation code has expired. Please ask for a new one."},
        {R"({"result":-3})", "The server is not available. Please try again later."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.earlier);
        // A new screen for each case, so the text in the line can only come from this case's first
        // reply.
        auto screen = showValidate();
        // The first reply writes the text and the second, -7, shows it again. With -1 first, -7
        // shows the expired message; with -3 first, the one about the server.
        for (const char* reply : {c.earlier, R"({"result":-7})"}) {
            setReply("/app/api/user_activate", reply);
            const size_t before = requestsTo("/app/api/user_activate");
            tapIdentifier("validate.confirm");
            runUntil([&] { return requestsTo("/app/api/user_activate") > before; });
            runFor(0.5);
            EXPECT_FALSE(screen->errorLabel()->isHidden()) << reply;
            EXPECT_EQ(screen->errorLabel()->text(), c.text) << reply;
            runFor(5);  // the hide timer takes the line away
            // The line must be hidden before the next reply comes; only then does seeing it again
            // prove that -7 showed it.
            EXPECT_TRUE(screen->errorLabel()->isHidden()) << reply;
        }
        root->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

// Combines two rules: a second tap while the button is disabled sends nothing, and a result given
// as the text "0" counts as success just like the number.
TEST_F(ValidateScreenTest, ConfirmTwiceQuicklySendsOnceAndTextZeroIsSuccess) {
    setReply("/app/api/user_activate", R"({"result":"0"})");
    auto screen = showValidate();
    tapIdentifier("validate.confirm");
    // The loop hasn't run since the tap, so the button must have been disabled by the tap itself.
    // If that waited for the reply, the second tap below would send another request.
    EXPECT_FALSE(screen->confirmButton()->isEnabled());
    tapIdentifier("validate.confirm");
    ASSERT_TRUE(waitForAlert("Account activated"));
    // Counted after the alert, when a second request would have had time to arrive.
    EXPECT_EQ(requestsTo("/app/api/user_activate"), 1u);
    runFor(0.5);  // the button comes back 0.3 s after the tap, whatever the reply
    EXPECT_TRUE(screen->confirmButton()->isEnabled());
}

// Checks both sides of the rule: the code must reach the server in the body, and the log may name
// the parameter but not show its value.
TEST_F(ValidateScreenTest, TheActivationCodeIsSentButNeverLogged) {
    setReply("/app/api/user_activate", R"({"result":-2})");
    showValidate();
    type("validate.code", "731946");
    // Started right before the tap, so the captured lines are those of the request and its reply.
    os::SystemLog::shared().startCapture();
    tapIdentifier("validate.confirm");
    runUntil([&] { return requestsTo("/app/api/user_activate") == 1; });
    runFor(1);
    std::vector<std::string> lines = os::SystemLog::shared().stopCapture();
    // The app's own message list is a second place where the request might be written, so it goes
    // through the same search as the system log.
    for (const auto& m : settings().customMessages()) lines.push_back(m);
    bool named = false;  // the request is logged, with its parameters' names
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("731946"), std::string::npos) << line;
        named = named || line.find("activate_code") != std::string::npos;
    }
    // Without this the test would also pass when nothing was logged, and the search for the code
    // would prove nothing.
    EXPECT_TRUE(named);
    EXPECT_EQ(bodiesTo("/app/api/user_activate").at(0)["activate_code"], "731946");
}

// Both timers are started and the flow is closed while they run. The test still holds the screen,
// so they must be stopped by the closing and can't just end with the object.
TEST_F(ValidateScreenTest, TimersStopWhenTheScreenGoes) {
    // The refusal is needed to start the hide timer, which runs only while the error line shows.
    // The resend path keeps the default reply.
    setReply("/app/api/user_activate", R"({"result":-2})");
    auto screen = showValidate();
    tapIdentifier("validate.resend");
    runUntil([&] { return screen->isCountingDown(); });
    tapIdentifier("validate.confirm");
    // The line hides within 5 s, so the flow is closed as soon as this timer is seen running.
    runUntil([&] { return screen->isErrorTimerRunning(); });
    tapStopItem();
    runUntil([&] { return !root->presentedViewController(); });
    EXPECT_FALSE(screen->isCountingDown());
    EXPECT_FALSE(screen->isErrorTimerRunning());
    // A countdown still running would change the title every second; after 10 seconds the same
    // title shows that no tick came through.
    const std::string title = screen->validateBtn()->currentTitle();
    runFor(10);
    EXPECT_EQ(screen->validateBtn()->currentTitle(), title);
}

// The reset reply follows the same rule as the activation: the text "0" is success. The address is
// typed with capitals, which the screen's check must accept.
TEST_F(AccountScreensTest, ResetReplyGivenAsTextZeroIsSuccess) {
    setReply("/users/reset/mail/json", R"({"result":"0"})");
    PartnerUtil::showTarnLogin_withCompletionBlock(root, nullptr);
    ASSERT_TRUE(waitForScreen<TarnLoginViewController>());
    tapIdentifier("login.forget");
    auto reset = waitForScreen<TarnForgetPasswordViewController>();
    ASSERT_TRUE(reset);
    type("forget.email", "Ana@Example.com");
    tapIdentifier("forget.submit");
    runUntil([&] { return reset->isSent(); });
    runFor(1);
    // The sent page replaces the form, so its button must be there and the one that sends the mail
    // gone.
    EXPECT_TRUE(tester.isShowing("Complete"));
    EXPECT_FALSE(tester.isShowing("Send reset link"));
}

// The gate is asked with the flag absent, false and true, and with the limit lifted. A closed gate
// must show the prompt and lead on to the sign-up; an open one must show nothing.
TEST_F(AccountScreensTest, TheGateFollowsTheSignedInFlag) {
    struct Case {
        const char* name;
        // Without a value the key is removed from the defaults, which is tested apart from a
        // stored false. The gate must stay closed for both.
        std::optional<bool> status;
        bool ignoreLimit;
        bool open;
    };
    // The last case has no flag at all and still passes, so the lifted limit is enough by itself.
    const Case cases[] = {{"absent", std::nullopt, false, false},
                          {"no", false, false, false},
                          {"yes", true, false, true},
                          {"limit lifted", std::nullopt, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& defaults = os::UserDefaults::standard();
        if (c.status)
            defaults.setBool(kUserDefaultTarnexMemberLoginStatus, *c.status);
        else
            defaults.removeObjectForKey(kUserDefaultTarnexMemberLoginStatus);
        settings().setIgnoreProfessionalTestLimit(c.ignoreLimit);
        // The answer comes from the return value. The prompt, when there is one, appears on its
        // own, so no block is passed.
        EXPECT_EQ(PartnerUtil::checkMemberForProfessionalTestInViewController_alertViewCompletion(
                      root, nullptr),
                  c.open);
        runFor(1);
        EXPECT_EQ(tester.isShowing("Professional checks are for members. Please sign in first."),
                  !c.open);
        if (!c.open) tester.tap("No account yet? Sign up");
        runFor(2);
        // With an open gate nothing was presented and top() gives null; with a closed one the
        // prompt's second choice must have opened the sign-up.
        EXPECT_EQ(top<TarnRegisterViewController>() != nullptr, !c.open);
        root->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

// The caller's block waits through the prompt and the sign-in screen. Giving up on the second one
// must still answer it, with one false, or a waiting check would never hear back.
TEST_F(AccountScreensTest, ClosingTheSignInFromThePromptReportsNo) {
    std::vector<bool> gate;
    EXPECT_FALSE(PartnerUtil::checkMemberForProfessionalTestInViewController_alertViewCompletion(
        root, [&](bool ok) { gate.push_back(ok); }));
    runFor(1);
    tester.tap("Sign In");
    ASSERT_TRUE(waitForScreen<TarnLoginViewController>());
    tapStopItem();
    runUntil([&] { return !gate.empty(); });
    EXPECT_EQ(gate, std::vector<bool>{false});
    // The report may come while the flow is still closing, so the screen gets a second to go
    // before root is checked.
    runFor(1);
    EXPECT_FALSE(root->presentedViewController());
}

// The token and flag are put in place by hand to stand for an earlier sign-in; the server's
// refusal must then take both away.
TEST_F(AccountScreensTest, ATokenTheServerRefusesClosesTheGate) {
    setReply("/app/phone/check/app/token.json", R"({"result":1})");
    PartnerToken::set("tok-old");
    os::UserDefaults::standard().setBool(kUserDefaultTarnexMemberLoginStatus, true);
    // The gate opens here although the server would refuse the token: it goes by the stored flag
    // and doesn't wait for a check of the token.
    ASSERT_TRUE(PartnerUtil::checkMemberForProfessionalTestInViewController_alertViewCompletion(
        root, nullptr));
    PartnerUtil::checkTokenIsValid();
    // The validity check answers later, through the server, so the test waits for the token to
    // disappear. The extra second gives the flag time to follow before the gate is asked again.
    runUntil([&] { return !PartnerToken::get(); });
    runFor(1);
    EXPECT_FALSE(signedIn());
    EXPECT_FALSE(PartnerUtil::checkMemberForProfessionalTestInViewController_alertViewCompletion(
        root, nullptr));
}

}  // namespace

namespace {

// Each account screen on a phone and a tablet, in English and Traditional Chinese, written as
// PNG under the test output folder for a person to look at.
class AccountSnapshotsTest : public AccountScreensTest {};

// Two devices, two languages and four screens give 16 images. The checks between them only make
// sure that the main controls are visible and the titles are in the right language; how it looks
// is left to the person who opens the images.
TEST_F(AccountSnapshotsTest, EveryScreenOnAPhoneAndATabletInTwoLanguages) {
    // The code goes to the locale and the short name into the file name. The three texts are the
    // titles that prove the language took effect.
    struct Language {
        const char* code;
        const char* file;
        const char* signIn;
        const char* signUp;
        const char* reset;
    };
    const Language languages[] = {{"en-US", "en", "Sign In", "Sign Up", "Reset Password"},
                                  {"zh-Hant-TW", "hant", "登入", "註冊", "重設密碼"}};
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        loadDevice(profile);
        for (const auto& language : languages) {
            SCOPED_TRACE(std::string(profile) + " " + language.file);
            os::Locale::current().setPreferredLanguages({language.code});
            // The window and root are made anew for each language, after the device and the locale
            // are set, so no view from the round before is reused. Assigning the fixture's own
            // root keeps flow() and the waiting helpers working.
            window = std::make_shared<ui::Window>();
            root = std::make_shared<ui::ViewController>();
            window->setRootViewController(root);
            window->makeKeyAndVisible();
            const std::string suffix = std::string(profile) + "_" + language.file + ".png";
            // The second lets transitions finish, and the keyboard is put away so that it doesn't
            // cover the screen. The suffix already ends in ".png", so "login" on the phone in
            // English becomes account_login_iphone-15-pro_en.png.
            auto shoot = [&](const std::string& name) {
                runFor(1);
                tester.dismissKeyboard();
                const auto path =
                    kvtest::Environment::outputDir() / ("account_" + name + "_" + suffix);
                ASSERT_TRUE(tester.writeScreenshot(path));
            };

            PartnerUtil::showTarnLogin_withCompletionBlock(root, nullptr);
            auto login = waitForScreen<TarnLoginViewController>();
            ASSERT_TRUE(login);
            EXPECT_TRUE(tester.isShowing(language.signIn));
            // Everything the screen draws lies inside the window.
            for (const std::shared_ptr<ui::View>& v :
                 {std::shared_ptr<ui::View>(login->emailTextField()),
                  std::shared_ptr<ui::View>(login->submitButton()),
                  std::shared_ptr<ui::View>(login->forgetPWButton()),
                  std::shared_ptr<ui::View>(login->registerButton())}) {
                // The bounds are converted to window coordinates, because a frame is relative to
                // its parent view and can't be compared with the window's size.
                const auto frame = v->convertRect(v->bounds(), nullptr);
                EXPECT_GE(frame.x(), 0);
                EXPECT_LE(frame.maxX(), window->bounds().width());
                EXPECT_LE(frame.maxY(), window->bounds().height());
                EXPECT_TRUE(tester.isVisible(*v)) << v->accessibilityIdentifier();
            }
            shoot("login");

            tapIdentifier("login.register");
            auto signUp = waitForScreen<TarnRegisterViewController>();
            ASSERT_TRUE(signUp);
            EXPECT_TRUE(tester.isShowing(language.signUp));
            EXPECT_TRUE(tester.isVisible(*signUp->termsButton()));
            shoot("register");

            // Pushed by hand onto the open flow, since reaching this screen by the normal way
            // would take a real sign-up with a server reply.
            auto validate = std::make_shared<TarnValidateViewController>();
            validate->setEmailString("ana@example.com");
            flow()->pushViewController(validate, false);
            runFor(1);
            EXPECT_TRUE(tester.isVisible(*validate->validateBtn()));
            EXPECT_TRUE(tester.isVisible(*validate->emailTextField()));
            EXPECT_GT(validate->emailTextField()->frame().width(), 0);
            shoot("validate");

            // The flow now holds sign-in, sign-up and validation. The button for the reset is on
            // the first of them, so the flow goes back there before the tap.
            flow()->popToRootViewControllerAnimated(false);
            runFor(1);
            tapIdentifier("login.forget");
            auto reset = waitForScreen<TarnForgetPasswordViewController>();
            ASSERT_TRUE(reset);
            EXPECT_TRUE(tester.isShowing(language.reset));
            shoot("reset");

            root->dismissViewControllerAnimated(false);
            runFor(1);
        }
    }
}

}  // namespace
