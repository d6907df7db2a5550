/*
 * Exercises analytics, push notifications, the Facebook, Google and Apple sign-ins and the device
 * identifier with scripted outcomes. Answers to callbacks and delegates are delivered on the main
 * run loop, so a test makes its calls, runs the loop until it is idle and only then reads what its
 * recorder or captured variable holds. The kits are mostly shared objects whose counters and state
 * build up during a test. Exact totals such as prompts() therefore depend on each test starting
 * with a fresh kit.
 */
#include <gtest/gtest.h>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/SystemLog.h"
#include "services/Analytics.h"
#include "services/AppleSignIn.h"
#include "services/DeviceIdentifier.h"
#include "services/FacebookLogin.h"
#include "services/GoogleSignIn.h"
#include "services/PushClient.h"

namespace {

using namespace services;

using ServicesTest = kvtest::DeviceTest;

TEST_F(ServicesTest, AnalyticsRecordsAndLogs) {
    auto& analytics = Analytics::shared();
    analytics.configure();
    EXPECT_TRUE(analytics.isConfigured());
    analytics.logEvent("CheckListScore",
                       {{"Action", "Speaker"}, {"Label", "Pass"}, {"Value", 100}});
    analytics.logEvent("OneTapScore");
    analytics.setScreenName("CheckList", "CheckNewViewController");
    auto events = analytics.eventsNamed("CheckListScore");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].parameters["Value"], 100);
    // Exact equality works because nothing between logEvent and this line runs the loop or moves
    // the clock.
    EXPECT_DOUBLE_EQ(events[0].time, os::Clock::shared().now());
    // An event logged without parameters still carries an object rather than null, so readers can
    // look up keys without a special case.
    EXPECT_TRUE(analytics.events()[1].parameters.is_object());
    ASSERT_EQ(analytics.screens().size(), 1u);
    EXPECT_EQ(analytics.screens()[0].screenClass, "CheckNewViewController");
    // The whole line is matched, which makes the compact JSON and the order of its keys part of
    // the log format.
    auto lines = os::SystemLog::shared().captured();
    EXPECT_NE(
        std::find(
            lines.begin(), lines.end(),
            R"(Analytics: event CheckListScore {"Action":"Speaker","Label":"Pass","Value":100})"),
        lines.end());
}

TEST_F(ServicesTest, PushClientStartsWithoutPromptingWhenToldSo) {
    auto& push = PushClient::shared();
    // The handler holds this vector by reference, so it has to outlive each run of the loop below.
    std::vector<os::Value> opened;
    push.initWithLaunchOptions(nullptr, "3c5d9e20-71ab-4f6e-b8d4-62a0e9f17c38",
                               [&](const os::Value& payload) { opened.push_back(payload); },
                               {{PushClient::kSettingAutoPrompt, false}});
    push.setInFocusDisplayType(PushClient::kDisplayNotification);
    // Running the loop first gives a queued prompt its chance to appear; without this, the zero
    // below would prove nothing.
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    EXPECT_EQ(push.prompts(), 0);
    EXPECT_EQ(push.appId(), "3c5d9e20-71ab-4f6e-b8d4-62a0e9f17c38");
    EXPECT_EQ(push.inFocusDisplayType(), 2);

    push.sendTags({{"device_name", "iPhone"}, {"ios_major_version", 17}});
    // Tags merge by key: device_name is replaced, user_habit is added and ios_major_version stays
    // from the first call. An empty string is stored as a value and does not delete the tag.
    push.sendTags({{"user_habit", ""}, {"device_name", "Kai"}});
    EXPECT_EQ(push.tags(),
              os::Value({{"device_name", "Kai"}, {"ios_major_version", 17}, {"user_habit", ""}}));

    push.setEmail("kai@example.test");
    EXPECT_EQ(push.email(), "kai@example.test");

    os::Value payload = {{"custom", {{"a", {{"url", "tarnex://?action=tab&index=2"}}}}}};
    push.openNotification(payload);
    EXPECT_TRUE(opened.empty()) << "the handler runs later, on main";
    os::RunLoop::main().runUntilIdle();
    // Must be an ASSERT, since opened[0] below would read past the end of an empty vector.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], payload);
}

TEST_F(ServicesTest, PushPermissionIsAskedOnceWithTheScriptedAnswer) {
    auto& push = PushClient::shared();
    push.initWithLaunchOptions(nullptr, "app", nullptr, {{PushClient::kSettingAutoPrompt, false}});
    push.setPermissionAnswer(false);
    std::vector<bool> answers;
    // Both requests are made before the loop runs, so they wait on the same prompt, and one
    // refusal answers them both.
    push.promptForPushNotifications([&](bool accepted) { answers.push_back(accepted); });
    push.promptForPushNotifications([&](bool accepted) { answers.push_back(accepted); });
    EXPECT_TRUE(answers.empty());
    os::RunLoop::main().runUntilIdle();
    push.setPermissionAnswer(true);  // too late: the user has answered
    push.promptForPushNotifications([&](bool accepted) { answers.push_back(accepted); });
    os::RunLoop::main().runUntilIdle();
    // Three requests get three answers from a single prompt: the third, made after the script
    // changed to true, still hears the stored refusal.
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(push.prompts(), 1);
    EXPECT_EQ(push.permission(), false);
}

TEST_F(ServicesTest, PushPromptsAtStartByDefault) {
    // With an empty settings object the automatic prompt is on, and with no scripted answer the
    // permission is granted.
    PushClient::shared().initWithLaunchOptions(nullptr, "app", nullptr, os::Value::object());
    os::RunLoop::main().runUntilIdle();
    EXPECT_EQ(PushClient::shared().prompts(), 1);
    EXPECT_EQ(PushClient::shared().permission(), true);
}

// One scripted outcome and what the app should see of it: the cancelled flag, the error code, and
// whether an access token exists afterwards.
struct FacebookCase {
    const char* name;
    FacebookLogin::Outcome outcome;
    std::set<std::string> declined;
    bool cancelled;
    int error;
    bool token;
};

void PrintTo(const FacebookCase& c, std::ostream* os) {
    *os << c.name;
}

class FacebookOutcomes : public ServicesTest, public ::testing::WithParamInterface<FacebookCase> {};

TEST_P(FacebookOutcomes, AreScripted) {
    const FacebookCase& c = GetParam();
    auto& kit = FacebookLogin::shared();
    FacebookLogin::Script script;
    script.outcome = c.outcome;
    script.declined = c.declined;
    kit.setScript(script);
    // An optional tells a callback that never ran from one that delivered a default result; the
    // ASSERT below stops the test in the first case.
    std::optional<std::pair<FacebookLoginResult, int>> got;
    kit.logInWithPermissions(
        {"public_profile", "email", "user_friends"}, nullptr,
        [&](const FacebookLoginResult& r, int error) { got.emplace(r, error); });
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->first.isCancelled, c.cancelled);
    EXPECT_EQ(got->second, c.error);
    EXPECT_EQ(kit.currentAccessToken().has_value(), c.token);
    // Permissions are checked only where a token is expected. In the emailDeclined case the count
    // of granted "email" is 0 and the declined set is {"email"}, although the login itself
    // succeeds.
    if (c.token) {
        EXPECT_EQ(got->first.grantedPermissions.count("email"),
                  c.declined.count("email") ? 0u : 1u);
        EXPECT_EQ(got->first.declinedPermissions, c.declined);
        EXPECT_FALSE(kit.currentAccessToken()->tokenString.empty());
    }
}

// Declining a permission still counts as success with a token, while cancelling is no error: it
// sets the flag and leaves the code at 0. The names become test name suffixes, so they must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FacebookOutcomes,
    ::testing::Values(
        FacebookCase{"granted", FacebookLogin::Outcome::Success, {}, false, 0, true},
        FacebookCase{"emailDeclined", FacebookLogin::Outcome::Success, {"email"}, false, 0, true},
        FacebookCase{"cancelled", FacebookLogin::Outcome::Cancel, {}, true, 0, false},
        FacebookCase{"failed", FacebookLogin::Outcome::Error, {}, false, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, FacebookGraphAndHandOvers) {
    auto& kit = FacebookLogin::shared();
    // The graph request is made before any login, so it must come back with an error instead of
    // staying silent.
    std::optional<int> graphError;
    kit.graphRequest("me", {{"fields", " name, email,id,picture"}},
                     [&](const os::Value&, int e) { graphError = e; });
    os::RunLoop::main().runUntilIdle();
    EXPECT_EQ(graphError, 1) << "no access token yet";

    // No script is set here, so this relies on the login succeeding by default. The loop has to
    // run before the next graph request, as the token arrives with the answer.
    kit.logInWithPermissions({"email"}, nullptr, [](const FacebookLoginResult&, int) {});
    os::RunLoop::main().runUntilIdle();
    os::Value me;
    kit.graphRequest("me", {{"fields", " name, email,id,picture"}},
                     [&](const os::Value& r, int) { me = r; });
    os::RunLoop::main().runUntilIdle();
    EXPECT_EQ(me["id"], "100000000000001");
    EXPECT_EQ(me["email"], "kai.lin@example.test");
    EXPECT_EQ(me["picture"]["data"]["url"], "https://graph.example.test/kai/picture");
    // The field list is kept exactly as passed, including the blanks before "name" and "email".
    EXPECT_EQ(kit.lastGraphParameters()["fields"], " name, email,id,picture");
    kit.logOut();
    // Logging out drops the token at once, with no run of the loop in between.
    EXPECT_FALSE(kit.currentAccessToken());

    // The app ID decides which links belong to the kit: 123456 makes it accept the scheme fb123456
    // and refuse the app's own scheme.
    kit.setAppID("123456");
    EXPECT_TRUE(kit.application_didFinishLaunchingWithOptions(nullptr));
    kit.activateApp();
    EXPECT_EQ(kit.activations(), 1);
    EXPECT_TRUE(kit.application_openURL_sourceApplication_annotation("fb123456://authorize#token",
                                                                     "x", nullptr));
    EXPECT_FALSE(kit.application_openURL_sourceApplication_annotation("tarnex://?action=login", "x",
                                                                      nullptr));
    // Refused links are recorded as well, hence two entries for one accepted link.
    EXPECT_EQ(kit.handedURLs().size(), 2u);
}

// Keeps each answer as a user and error pair in order of arrival, so results[n] belongs to the
// sign-in number n.
class GoogleRecorder : public GoogleSignInDelegate {
  public:
    void signIn_didSignInForUser_withError(const std::optional<GoogleUser>& user,
                                           int error) override {
        results.emplace_back(user, error);
    }
    std::vector<std::pair<std::optional<GoogleUser>, int>> results;
};

TEST_F(ServicesTest, GoogleSignInTellsItsDelegate) {
    auto& kit = GoogleSignIn::shared();
    auto delegate = std::make_shared<GoogleRecorder>();
    kit.setDelegate(delegate);
    kit.signIn();  // no client identifier yet
    kit.setClientID("905172836140-k2hw8rjx4tnqe6zmv3fbycp7sgla9udo.apps.example.test");
    kit.signIn();
    // Applies to the sign-in that follows. The two already made are still waiting on the loop and
    // keep their own outcomes: an error for the missing client identifier, then a user.
    kit.setNextOutcome(std::nullopt, GoogleSignIn::kErrorHasNoAuthInKeychain);
    kit.signIn();
    EXPECT_TRUE(delegate->results.empty());
    os::RunLoop::main().runUntilIdle();
    ASSERT_EQ(delegate->results.size(), 3u);
    EXPECT_EQ(delegate->results[0].second, GoogleSignIn::kErrorUnknown);
    ASSERT_TRUE(delegate->results[1].first);
    EXPECT_EQ(delegate->results[1].first->email, "mei.chen@example.test");
    // The requested size ends up in the address, here as "=s64".
    EXPECT_EQ(delegate->results[1].first->imageURL(64), "https://images.example.test/mei=s64");
    EXPECT_EQ(delegate->results[2].second, -4);
    EXPECT_FALSE(delegate->results[2].first);
    // The failed third attempt does not sign out the user of the second.
    EXPECT_TRUE(kit.currentUser());
    // The attempt without a client identifier counts too.
    EXPECT_EQ(kit.signInAttempts(), 3);
}

// Credentials and errors go to separate lists, so the order between a success and a failure is not
// recorded.
class AppleRecorder : public AuthorizationControllerDelegate {
  public:
    void authorizationController_didCompleteWithAuthorization(const AppleIDCredential& c) override {
        credentials.push_back(c);
    }
    void authorizationController_didCompleteWithError(int code) override { errors.push_back(code); }
    std::vector<AppleIDCredential> credentials;
    std::vector<int> errors;
};

TEST_F(ServicesTest, AppleSignInWithScopes) {
    auto delegate = std::make_shared<AppleRecorder>();
    AuthorizationController full(
        {AuthorizationController::kScopeEmail, AuthorizationController::kScopeFullName});
    full.setDelegate(delegate);
    full.performRequests();
    // Asks for no scopes: the credential then holds the user identifier, but no name and no email.
    AuthorizationController bare({});
    bare.setDelegate(delegate);
    bare.performRequests();
    // The outcome is set on the class, not on one controller, and takes effect for the next
    // request. The two requests already made still complete with credentials.
    AuthorizationController::setNextOutcome(std::nullopt, AuthorizationController::kErrorCanceled);
    AuthorizationController cancelled({AuthorizationController::kScopeEmail});
    cancelled.setDelegate(delegate);
    cancelled.performRequests();
    os::RunLoop::main().runUntilIdle();
    ASSERT_EQ(delegate->credentials.size(), 2u);
    EXPECT_EQ(delegate->credentials[0].familyName, "Wang");
    EXPECT_EQ(delegate->credentials[0].email, "yu.wang@example.test");
    EXPECT_EQ(delegate->credentials[1].user, "001234.abcdef0123456789.0042");
    EXPECT_TRUE(delegate->credentials[1].givenName.empty());
    EXPECT_TRUE(delegate->credentials[1].email.empty());
    EXPECT_EQ(delegate->errors, std::vector<int>{1001});
    // The cancelled request is counted along with the two that completed.
    EXPECT_EQ(AuthorizationController::performed(), 3);
}

// The identifier follows whichever device is loaded at the time of the call, so it must not be
// cached. An empty one is returned as it is, without a made-up replacement.
TEST_F(ServicesTest, DeviceIdentifierIsTheDevicesOwn) {
    EXPECT_EQ(DeviceIdentifier::value(), "8c1f4e2a9b7d3c5e6f0a1b2c3d4e5f60718293a4");
    loadDevice("ipod-touch-7");
    EXPECT_EQ(DeviceIdentifier::value(), "b5d7f9a1c3e5b7d9f1a3c5e7b9d1f3a5c7e9b1d3");
    device().setIdentifier("");
    EXPECT_EQ(DeviceIdentifier::value(), "");
}

}  // namespace
