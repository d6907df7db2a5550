// A member's whole way through the account screens on the Tester, against the loopback partner
// server: sign up, validate the e-mail, log out, wait at the membership gate of a professional
// check, sign in from its prompt, and reset the password; a professional tile of the check list
// behind the account gate the app installs.
#include <gtest/gtest.h>

#include "AccountScreensTest.h"
#include "GenericTestScreen.h"
#include "core/DBHelper.h"
#include "flows/CheckFlowHooks.h"
#include "flows/CheckListViewController.h"
#include "framework/CheckItemView.h"
#include "framework/TestViewController.h"
#include "partner/PartnerToken.h"
#include "partner/PartnerUtil.h"
#include "partner/TarnForgetPasswordViewController.h"
#include "partner/TarnLoginViewController.h"
#include "partner/TarnRegisterViewController.h"
#include "partner/TarnValidateViewController.h"
#include "ui/Button.h"

namespace {

using kvtest::AccountScreensTest;

// The steps build on each other and can't be reordered. The sign-up leaves the signed-in flag set,
// so flag and token are cleared before the gate can refuse, and the sign-in at the gate is what
// makes the last gate call return true. A reply is set before the tap that sends its request,
// because the server looks it up when the request arrives; a path without one gets {"result":0}.
TEST_F(AccountScreensTest, SignUpValidateLogOutSignInAtTheGateAndResetThePassword) {
    setReply(
        "/app/phone/app_create",
        R"({"result":0,"token":"tok-new-1","member_id":7,"member_account":"mei@example.com"})");
    // Collecting the reports in a list tells no report, one report and a repeated report apart,
    // which a single bool could not.
    std::vector<bool> signUpReports;
    PartnerUtil::showTarnRegister_withCompletionBlock(
        root, [&](bool ok) { signUpReports.push_back(ok); });
    auto signUp = waitForScreen<TarnRegisterViewController>();
    ASSERT_TRUE(signUp);
    EXPECT_TRUE(tester.isShowing("Sign Up"));

    type("register.name", "Mei");
    type("register.email", "mei@example.com");
    type("register.password", "s3cret-pw");
    type("register.password2", "s3cret-pw");
    tapIdentifier("register.submit");
    auto validate = waitForScreen<TarnValidateViewController>();
    ASSERT_TRUE(validate);
    EXPECT_EQ(validate->emailString(), "mei@example.com");
    EXPECT_TRUE(signUpReports.empty());  // an e-mail sign-up reports nothing by itself
    // The whole body is compared, so an extra field would fail too: the repeated password stays on
    // the phone and is not sent.
    EXPECT_EQ(bodiesTo("/app/phone/app_create").at(0), os::Value({{"email", "mei@example.com"},
                                                                  {"name", "Mei"},
                                                                  {"password", "s3cret-pw"},
                                                                  {"locale", "en"}}));
    // The account counts as signed in as soon as the sign-up reply brings its token, before the
    // activation code has been entered.
    EXPECT_TRUE(signedIn());

    type("validate.code", "482913");
    tapIdentifier("validate.confirm");
    // No reply was set for the activation path, so the fixture's {"result":0} answers, and that is
    // what brings up this alert.
    ASSERT_TRUE(waitForAlert("Account activated"));
    EXPECT_EQ(bodiesTo("/app/api/user_activate").at(0),
              os::Value({{"email", "mei@example.com"}, {"activate_code", "482913"}}));
    ASSERT_TRUE(tester.tapAlertAction("Sign In"));
    runUntil([&] { return top<TarnRegisterViewController>() != nullptr; });
    // The wait above ends as soon as the top controller changes; the extra second lets the
    // transition finish. The check after it compares pointers, so a newly made register screen
    // would not pass.
    runFor(1);
    EXPECT_EQ(top<TarnRegisterViewController>(), signUp);  // back to the flow's first screen

    tapStopItem();
    runUntil([&] { return !root->presentedViewController(); });
    // Closing the flow reports false once, although the account was created and the member is
    // signed in. A caller can't read this report as the sign-in state.
    EXPECT_EQ(signUpReports, std::vector<bool>{false});

    // Logging out (the home page's logout action) takes the member's flag and token away.
    os::UserDefaults::standard().removeObjectForKey(kUserDefaultTarnexMemberLoginStatus);
    PartnerToken::remove();

    // A professional check waits on the gate; it goes on only after the sign-in.
    setReply(
        "/app/phone/app_login",
        R"({"result":0,"token":"tok-login-2","member_id":7,"member_account":"mei@example.com"})");
    std::vector<bool> gate;
    // The flag can become true in two ways: at once from the return value when the gate is open,
    // or later from the block once the sign-in succeeds. Here the return value is false, so the
    // true seen further down must have come from the block.
    bool checkStarted =
        PartnerUtil::checkMemberForProfessionalTestInViewController_alertViewCompletion(
            root, [&](bool ok) {
                gate.push_back(ok);
                if (ok) checkStarted = true;
            });
    EXPECT_FALSE(checkStarted);
    runFor(1);
    ASSERT_TRUE(tester.isShowing("Professional checks are for members. Please sign in first."));
    tester.tap("Sign In");
    auto signIn = waitForScreen<TarnLoginViewController>();
    ASSERT_TRUE(signIn);
    type("login.email", "mei@example.com");
    type("login.password", "s3cret-pw");
    tester.pressReturn();  // Go on the password field signs in
    runUntil([&] { return !gate.empty(); });
    EXPECT_EQ(gate, std::vector<bool>{true});
    EXPECT_TRUE(checkStarted);
    runUntil([&] { return !root->presentedViewController(); });
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_TRUE(signedIn());
    // The sign-up had stored "tok-new-1", which was removed; this value shows that the token kept
    // now is the one from the sign-in reply.
    EXPECT_EQ(PartnerToken::get(), "tok-login-2");
    // With the flag set the gate answers through its return value, so this call passes no block.
    EXPECT_TRUE(PartnerUtil::checkMemberForProfessionalTestInViewController_alertViewCompletion(
        root, nullptr));

    // Forgot the password: the reset mail is asked for and the sent page shows.
    PartnerUtil::showTarnLogin_withCompletionBlock(root, nullptr);
    ASSERT_TRUE(waitForScreen<TarnLoginViewController>());
    tapIdentifier("login.forget");
    auto reset = waitForScreen<TarnForgetPasswordViewController>();
    ASSERT_TRUE(reset);
    type("forget.email", "mei@example.com");
    tapIdentifier("forget.submit");
    // The reset path has no reply of its own either, so the default {"result":0} turns the screen
    // to its sent page.
    runUntil([&] { return reset->isSent(); });
    runFor(1);
    EXPECT_EQ(bodiesTo("/users/reset/mail/json").at(0),
              os::Value({{"reset_mail", "mei@example.com"}}));
    EXPECT_TRUE(tester.isShowing("Mail sent"));
    EXPECT_TRUE(reset->navigationItem().hidesBackButton());
    tester.tap("Complete");
    runUntil([&] { return top<TarnLoginViewController>() != nullptr; });
    // The wait may give up without failing the test, so its condition is checked once more here.
    EXPECT_TRUE(top<TarnLoginViewController>());
}

// A professional check's screen with nothing on it.
using ProfessionalScreen = kvtest::GenericTestScreen;

// The tile is tapped twice, signed out and signed in. The first tap must end at the prompt and the
// second at the check's screen, so the gate alone makes the difference between them.
TEST_F(AccountScreensTest, AProfessionalTileAsksASignedOutMemberToSignInFirst) {
    CustomSetting::initializeDatabase();
    CustomSetting::loadTestItemConfiguration();
    // The comparison (id = 520) gives 1 for that row and 0 for the others, so one statement
    // enables a single check and disables the rest.
    ASSERT_TRUE(DBHelper::getInstance().exeSQL(
        "UPDATE checkup SET isEnabled = (id = 520), isSupported = 1"));
    // The registered screen is empty, as the test needs only its type: the casts below recognise a
    // started check by it.
    CheckFlowHooks::shared().registerScreen({CheckTypeCellularPro}, OneTapStage::fullScreen(),
                                            [](CheckType) {
                                                kvtest::GenericScreenSetup setup;
                                                setup.layout = ProfessionalScreen::Layout::None;
                                                return std::make_shared<ProfessionalScreen>(setup);
                                            });
    CheckFlowHooks::shared().setMemberGate(CheckFlowHooks::accountGate());
    settings().setExamMode(ExamModeProfessional);
    auto list = std::make_shared<CheckListViewController>();
    // The list is added as a child and not presented, so root's presented controller stays free to
    // show whether a prompt, a sign-in flow or a check came up.
    root->addChildViewController(list);
    list->view()->setFrame(root->view()->bounds());
    root->view()->addSubview(list->view());
    runFor(0.1);
    auto tile = list->itemViewForType(CheckTypeCellularPro);
    ASSERT_TRUE(tile);

    ASSERT_TRUE(tester.tap(*tile));
    runFor(1);
    // The type is checked rather than null, since the prompt may itself be a presented controller.
    EXPECT_FALSE(std::dynamic_pointer_cast<ProfessionalScreen>(root->presentedViewController()));
    ASSERT_TRUE(tester.isShowing("Professional checks are for members. Please sign in first."));
    setReply(
        "/app/phone/app_login",
        R"({"result":0,"token":"tok-pro-1","member_id":9,"member_account":"ana@example.com"})");
    tester.tap("Sign In");
    ASSERT_TRUE(waitForScreen<TarnLoginViewController>());
    type("login.email", "ana@example.com");
    type("login.password", "s3cret-pw");
    tester.pressReturn();
    // Both conditions are needed: the flag can be set while the flow is still closing, and the
    // second tap has to reach the list and not a screen above it.
    runUntil([&] { return signedIn() && !root->presentedViewController(); });
    ASSERT_TRUE(signedIn());
    ASSERT_FALSE(root->presentedViewController());

    // The tile is looked up again, so the test doesn't rely on the list keeping the same view
    // across the sign-in. The sign-in by itself left nothing presented; it takes this tap to start
    // the check.
    ASSERT_TRUE(tester.tap(*list->itemViewForType(CheckTypeCellularPro)));
    runFor(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<ProfessionalScreen>(root->presentedViewController()));
}

}  // namespace
