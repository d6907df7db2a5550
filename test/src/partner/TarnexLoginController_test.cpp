// The partner account controller against a loopback partner server: what each operation sends,
// how each reply is read, what is stored, and that each operation keeps its own blocks.
#include "partner/TarnexLoginController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "LoopbackServer.h"
#include "PartnerTest.h"
#include "RawReplyServer.h"
#include "core/CustomUtil.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "os/UserDefaults.h"
#include "partner/PartnerToken.h"
#include "server/CustomAPI.h"
#include "server/MCLogSender.h"
#include "services/AppleSignIn.h"
#include "services/FacebookLogin.h"
#include "services/GoogleSignIn.h"
#include "services/PushClient.h"
#include "ui/Button.h"

namespace {

using kvtest::LoopbackServer;

// What the blocks of one operation saw, in order.
struct Blocks {
    // Order matters: tests compare the whole list, so a block that runs twice, too early or not at
    // all fails the comparison.
    std::vector<std::string> calls;
    TarnexLoginController::Block setup() {
        // Each block holds a pointer to this object and not a copy, so a Blocks has to stay where
        // it is until its operation has ended. The tests keep them as locals and wait for the
        // operation before returning.
        return [this] { calls.push_back("setup"); };
    }
    TarnexLoginController::Block finish() {
        return [this] { calls.push_back("finish"); };
    }
    TarnexLoginController::Block success() {
        return [this] { calls.push_back("success"); };
    }
    TarnexLoginController::Block validate() {
        return [this] { calls.push_back("validate"); };
    }
};

// Fixture that sends the controller's requests over a real connection to a loopback server, so
// that bodies, statuses and replies pass through the whole request layer. A test puts a reply in
// `replies`, starts an operation with a Blocks, runs the loop through waitFor or runFor, and then
// reads the calls, the stored record and the requests the server took.
class AccountTest : public kvtest::PartnerTest {
  protected:
    AccountTest() {
        // Clears the shared transport so that requests go out to the loopback server below.
        net::Transport::setShared(nullptr);
        settings().setTarnexURL(server.url("/"));
        // The sign-up body takes its "locale" from here, "fr" out of "fr-FR". Tests that compare
        // English alert texts switch to en-US first.
        os::Locale::current().setPreferredLanguages({"fr-FR"});
        for (const char* path :
             {"/app/phone/app_login", "/app/phone/app_create", "/app/phone/app_3rd_login",
              "/users/reset/mail/json", "/app/phone/check/app/token.json"}) {
            // The reply is looked up when a request arrives, not when the route is made, so a test
            // can change it between two operations. A path without an entry answers {"result":0},
            // which satisfies the token check but is not enough for a sign-in, as that also needs
            // a token and a member.
            server.route("POST", path, [this, path](const LoopbackServer::Request&) {
                auto found = replies.find(path);
                return LoopbackServer::Reply::with(
                    200, found == replies.end() ? std::string(R"({"result":0})") : found->second);
            });
        }
    }
    // Every operation goes through the one shared controller, which is why the tests also check
    // that overlapping operations do not mix up their blocks.
    static TarnexLoginController& accounts() { return *TarnexLoginController::sharedInstance(); }
    // The requests to `path` so far, bodies parsed.
    std::vector<os::Value> bodiesTo(const std::string& path) const {
        // Bodies come out in the order the server recorded the requests; tests that index into the
        // result wait for one operation before they start the next.
        std::vector<os::Value> out;
        for (const auto& r : server.requests())
            if (r.path == path) out.push_back(os::parseJSON(r.body));
        return out;
    }
    void waitFor(const Blocks& blocks, const std::string& call) {
        // A timeout ends only this helper; the calling test goes on to its own expectations, which
        // then fail with more detail.
        ASSERT_TRUE(runUntil(
            [&] {
                for (const auto& c : blocks.calls)
                    if (c == call) return true;
                return false;
            },
            30))
            << call;
        runFor(1);  // the token check that may follow
    }
    // The default password is an unusual text, so that a search for it in the log output cannot
    // hit something unrelated.
    void signIn(Blocks& blocks, const std::string& email = "kai@example.com",
                const std::string& password = "pw-9f8e7d") {
        accounts()
            .loginWithTarnexEmail_password_sender_setupBlock_finishBlock_successBlock_validateBlock(
                email, password, sender, blocks.setup(), blocks.finish(), blocks.success(),
                blocks.validate());
    }
    // Gives the entry as text whether it was kept as a number or a string. Tests that must tell an
    // absent entry from a text read objectForKey themselves.
    static std::string stored(const char* key) {
        return os::stringValue(os::UserDefaults::standard().objectForKey(key));
    }

    std::map<std::string, std::string> replies;
    LoopbackServer server;  // after `replies`, which its handler reads: it stops first
    // The control that starts an operation: it is disabled while a request is under way, and
    // enabled again when a form check stops the operation.
    std::shared_ptr<ui::Button> sender = std::make_shared<ui::Button>();
};

TEST_F(AccountTest, EmailSignInSendsTheBodyAndStoresTheRecord) {
    replies["/app/phone/app_login"] =
        R"({"result":0,"token":"tok-77aa","member_id":42,"member_account":"kai@example.com"})";
    // Capture starts before the sign-in, so that the lines written while the request is built and
    // sent are searched as well.
    os::SystemLog::shared().startCapture();
    Blocks blocks;
    signIn(blocks);
    // Read before the loop has run again: the button is disabled by the call itself, not by the
    // reply, which keeps a second tap from starting another sign-in.
    EXPECT_FALSE(sender->isEnabled());
    waitFor(blocks, "success");
    EXPECT_EQ(blocks.calls, (std::vector<std::string>{"setup", "finish", "success"}));
    const auto bodies = bodiesTo("/app/phone/app_login");
    ASSERT_EQ(bodies.size(), 1u);
    // The whole body is compared, so a field added to the request fails here too.
    EXPECT_EQ(bodies[0], os::Value({{"email", "kai@example.com"}, {"password", "pw-9f8e7d"}}));

    // The token is a secret: in the secure store, never in the user defaults.
    EXPECT_EQ(PartnerToken::get(), "tok-77aa");
    EXPECT_TRUE(os::UserDefaults::standard().objectForKey("userToken").is_null());
    // The reply carries the number 42, and it is kept as the text "42".
    EXPECT_EQ(os::UserDefaults::standard().objectForKey(kUserDefaultTarnexMemberID), "42");
    EXPECT_EQ(stored(kUserDefaultTarnexMemberEmail), "kai@example.com");
    EXPECT_TRUE(os::UserDefaults::standard().boolForKey(kUserDefaultTarnexMemberLoginStatus));
    EXPECT_EQ(services::PushClient::shared().email(), "kai@example.com");
    // The token check followed, with the new token.
    ASSERT_TRUE(runUntil([&] {
        for (const auto& r : server.requests())
            if (r.path == "/app/phone/check/app/token.json") return true;
        return false;
    }));
    runFor(1);
    // This flag comes from the token check, which the fixture answers with {"result":0}; the flag
    // read above comes from the sign-in itself.
    EXPECT_TRUE(os::UserDefaults::standard().boolForKey("loggedStatus"));

    // Neither the password nor the token reaches a log line.
    const auto lines = os::SystemLog::shared().stopCapture();
    // Log lines end up in two places, the system log and the settings' own messages, and both are
    // searched.
    std::vector<std::string> all = lines;
    for (const auto& m : settings().customMessages()) all.push_back(m);
    for (const auto& line : all) {
        EXPECT_EQ(line.find("pw-9f8e7d"), std::string::npos) << line;
        EXPECT_EQ(line.find("tok-77aa"), std::string::npos) << line;
    }
}

// A sign-in reply without a member account signs the member in all the same; the e-mail kept from
// an earlier member goes with that member, and the push service keeps the address it had.
TEST_F(AccountTest, ASignInReplyWithoutAMemberAccountSignsInAndForgetsTheEarlierEmail) {
    // The first sign-in leaves a member with an e-mail, so that the second, whose reply names
    // none, has something to clear.
    replies["/app/phone/app_login"] =
        R"({"result":0,"token":"tok-1","member_id":7,"member_account":"mei@example.com"})";
    Blocks first;
    signIn(first);
    waitFor(first, "success");
    EXPECT_EQ(stored(kUserDefaultTarnexMemberEmail), "mei@example.com");

    // Replacing the entry is enough, as the route reads the map anew for each request.
    replies["/app/phone/app_login"] = R"({"result":0,"token":"tok-2","member_id":8})";
    Blocks second;
    signIn(second, "ana@example.com");
    waitFor(second, "success");
    EXPECT_EQ(second.calls, (std::vector<std::string>{"setup", "finish", "success"}));
    EXPECT_EQ(PartnerToken::get(), "tok-2");
    EXPECT_EQ(stored(kUserDefaultTarnexMemberID), "8");
    // Checked for null and not for an empty text: the entry has to be gone. Keeping it would show
    // Mei's address beside member 8.
    EXPECT_TRUE(os::UserDefaults::standard().objectForKey(kUserDefaultTarnexMemberEmail).is_null());
    EXPECT_TRUE(os::UserDefaults::standard().boolForKey(kUserDefaultTarnexMemberLoginStatus));
    // The address typed for the second sign-in is not used in place of the one the reply leaves
    // out.
    EXPECT_EQ(services::PushClient::shared().email(), "mei@example.com");
    // A reply without an account name is a full success, so nothing is said to the person.
    EXPECT_FALSE(ui::Tester(window).isAlertShowing());
}

// Keeps the batches a log sender hands over for upload.
class KeepingLogDelegate : public MCLogSenderDelegate {
  public:
    // The reply method is never called, so the sender gets no word about what became of a batch.
    // The tests read only what was handed over.
    void mcLogSender_callAPIWithParam_method(MCLogSender&, const os::Value& batch,
                                             const ReplyMethod&) override {
        batches.push_back(batch);
    }
    std::vector<os::Value> batches;
};

// A reply that repeats the password the app sent, or its token, in free text, where no field name
// marks them: no log line, console capture or log upload shows either.
TEST_F(AccountTest, APasswordOrTokenEchoedInFreeTextReachesNoLogOrUpload) {
    settings().setIsMonitoringServer(true);
    // This local hides the fixture's button of the same name inside the test body. The signIn
    // helper is a member and still passes the button.
    auto sender = MCLogSender::create();
    auto delegate = std::make_shared<KeepingLogDelegate>();
    sender->setDelegate(delegate);
    // Connected before the sign-in, so that the logs of the request and of its reply pass through
    // this sender.
    settings().setLogSenderLink(sender);
    // The password holds a quotation mark, so it appears in the reply in two altered forms: with
    // the mark escaped in "msg" and percent-encoded in "note". A replacement that looked only for
    // the typed text would find neither in the raw body.
    replies["/app/phone/app_login"] =
        R"({"result":0,"token":"tok-77aa","member_id":42,)"
        R"("msg":"password pw-\"9f8e7d accepted; your token is tok-77aa","note":"pw-%229f8e7d"})";
    os::SystemLog::shared().startCapture();
    Blocks blocks;
    signIn(blocks, "kai@example.com", "pw-\"9f8e7d");
    waitFor(blocks, "success");
    // Hands the collected logs to the delegate. It comes after the reply has been logged and
    // before the batches are read, or there would be nothing to search.
    sender->checkLogs();
    std::vector<std::string> outputs = os::SystemLog::shared().stopCapture();
    for (const auto& m : settings().customMessages()) outputs.push_back(m);
    const auto workLog = os::file::read(settings().workLogPath());
    ASSERT_TRUE(workLog);
    outputs.push_back(*workLog);
    ASSERT_FALSE(delegate->batches.empty());
    for (const auto& batch : delegate->batches) outputs.push_back(batch.dump());
    // The reply itself was logged, its secrets replaced.
    EXPECT_NE(workLog->find("accepted; your token is <redacted>"), std::string::npos) << *workLog;
    for (const auto& output : outputs) {
        // Only the part of the password after the quotation mark is searched for, since that part
        // reads the same in each form. It also catches a replacement that stopped at the mark.
        for (const char* secret : {"9f8e7d", "tok-77aa"})
            EXPECT_EQ(output.find(secret), std::string::npos) << secret << " in " << output;
    }
    // Takes the local sender off the settings before the test gives it up.
    settings().setLogSenderLink(nullptr);
}

// Replies that name a thousand values as secrets after the sign-in (a hostile server's, or an
// honest list of signatures) push out neither the password nor the token: a later echo of either,
// in any form, reaches no log line, upload or file of the data folder.
TEST_F(AccountTest, AFloodOfSecretNamedValuesLeavesThePasswordAndTokenHidden) {
    // The same monitoring and log sender arrangement as in the test before, so that uploads are
    // searched here as well as the log.
    settings().setIsMonitoringServer(true);
    auto sender = MCLogSender::create();
    auto delegate = std::make_shared<KeepingLogDelegate>();
    sender->setDelegate(delegate);
    settings().setLogSenderLink(sender);
    // The sign-in comes first, so the password and token are the oldest secrets when the flood
    // arrives. A store that dropped its oldest entries to make room would lose exactly these two.
    replies["/app/phone/app_login"] = R"({"result":0,"token":"tok-77aa-kept","member_id":42})";
    // Forty values a reply, as many replies as make a thousand; the last echoes the password
    // ("p?w> ?~1z<&"é") and the token as it is, percent-encoded, as a form's, JSON-escaped, as
    // HTML references, in base64 and base64url, inside a Basic header's base64.
    constexpr int kReplies = 25, kValuesEach = 40;
    // The route's handler counts through a reference to this local, so no request may still be
    // open when the test returns; the loop below waits for the answer to each one.
    int replied = 0;
    // Takes the place of the fixture's route for this path, which would answer from `replies`.
    server.route("POST", "/users/reset/mail/json", [&replied](const LoopbackServer::Request&) {
        os::Value reply = {{"result", 1}, {"signatures", os::Value::array()}};
        // The reply number and the index make each value different, from "filler-0-0" to
        // "filler-24-39": 25 replies of 40 values are 1000 distinct secrets. Repeated values could
        // be kept as one and would not fill anything.
        for (int i = 0; i < kValuesEach; ++i)
            reply["signatures"].push_back(
                {{"token", "filler-" + std::to_string(replied) + "-" + std::to_string(i)}});
        // The count is raised before it is compared, so the echo goes out with the 25th reply,
        // after 960 fillers have already been read and together with the last 40.
        if (++replied == kReplies)
            reply["msg"] =
                "echo p?w> ?~1z<&\"\xC3\xA9 p%3Fw%3E%20%3F~1z%3C%26%22%C3%A9 "
                "p%3fw%3e+%3f~1z%3c%26%22%c3%a9 p\\u003fw\\u003E \\u003f~1z\\u003c&\\\"\\u00e9 "
                "p?w&gt; ?~1z&lt;&amp;&quot;\xC3\xA9 "
                "&#112;&#63;&#119;&#62;&#32;&#63;&#126;&#49;&#122;&#60;&#38;&#34;&#233; "
                "cD93PiA/fjF6PCYiw6k= cD93PiA_fjF6PCYiw6k Basic YW5uOnA/dz4gP34xejwmIsOp "
                "eDpwP3c+ID9+MXo8JiLDqQ== tok-77aa-kept dG9rLTc3YWEta2VwdA==";
        return LoopbackServer::Reply::with(200, reply.dump());
    });
    os::SystemLog::shared().startCapture();
    Blocks blocks;
    // The password mixes characters that the encodings write differently: a space, a question
    // mark, angle brackets, an ampersand, a quotation mark and a two-byte UTF-8 letter.
    signIn(blocks, "kai@example.com", "p?w> ?~1z<&\"\xC3\xA9");
    waitFor(blocks, "success");
    for (int i = 0; i < kReplies; ++i) {
        bool done = false;
        // The resets run one after another, each waited for, so that the reply with the echo is
        // the last to be handled.
        accounts().forgetEmailPassword_completion("kai@example.com",
                                                  [&done](const os::Value&) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }
    // Besides the echoed reply, a line written by the app itself after the flood must still have
    // both secrets replaced in their plain form.
    os::SystemLog::shared().write("after the flood: p?w> ?~1z<&\"\xC3\xA9, tok-77aa-kept");
    sender->checkLogs();
    std::vector<std::string> outputs = os::SystemLog::shared().stopCapture();
    for (const auto& m : settings().customMessages()) outputs.push_back(m);
    // Without a batch, the search below would pass with no upload looked at.
    ASSERT_FALSE(delegate->batches.empty());
    for (const auto& batch : delegate->batches) outputs.push_back(batch.dump());
    const auto workLog = os::file::read(settings().workLogPath());
    // The work log is read only after the capture has stopped, and it must exist, as the next
    // check dereferences it.
    ASSERT_TRUE(workLog);
    // The echo was logged, each form replaced.
    EXPECT_NE(workLog->find("echo <redacted> <redacted>"), std::string::npos) << *workLog;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(os::Sandbox::shared().home()))
        if (entry.is_regular_file())
            if (auto text = os::file::read(entry.path())) outputs.push_back(*text);
    // Pieces from the middle of each form: what is left of a form half replaced holds one too.
    for (const auto& output : outputs)
        for (const char* piece : {"~1z", "&#126;&#49;&#122;", "fjF6PCYi", "P34xejwm", "ID9+MXo8",
                                  "tok-77aa", "LTc3YWEt"})
            EXPECT_EQ(output.find(piece), std::string::npos) << piece << " in " << output;
    // Undone for the same reason as in the test before: the sender is a local of this test.
    settings().setLogSenderLink(nullptr);
}

// Each row is one reply body and what the sign-in makes of it: which blocks run, which alert shows
// and whether a record is stored. The rows go from known refusals, through results the app does
// not know, to successes and successes with an unusable token or member.
TEST_F(AccountTest, SignInRepliesTable) {
    struct Case {
        const char* reply;
        // Setup and finish run in every row. Success or validate comes after them only for the
        // replies that call for it, so a list ending in "finish" is a failure.
        std::vector<std::string> calls;
        const char* alertTitle;  // nullptr: none
        // True means that token, login status and member id were all replaced; false means that
        // none of them was touched.
        bool stored;
        // At most 40 bytes of the value's JSON are shown. With 38 letters the two quotation marks
        // make it exactly 40, so it appears whole; with 39 it is 41 bytes, so the closing mark is
        // cut off and "..." follows. Control characters are shown escaped, so a reply cannot
        // format the alert.
        const char* shown = nullptr;  // what the alert says came back, if it says
    };
    // Types count as well as values: a result of 0 or 0.0 is a success, while the text "0" is an
    // unknown result. The member id may be a number or its plain digits, up to
    // 9223372036854775807; one more, a leading zero, a sign or an exponent is refused. An
    // upper-case "RESULT" makes the reply a failure even beside "result":0.
    const Case cases[] = {
        {R"({"result":-2})", {"setup", "finish", "validate"}, nullptr, false},
        {R"({"RESULT":-2,"result":0})", {"setup", "finish"}, "Sign-in failed", false},
        {R"({"result":-1})", {"setup", "finish"}, "Wrong account or password", false},
        {R"({"result":-3})",
         {"setup", "finish"},
         "The service is busy. Please try again later.",
         false},
        // A result the app does not know: a failure that says what came back.
        {R"({"result":"0","token":"t","member_id":1})",
         {"setup", "finish"},
         "Sign-in failed",
         false,
         "(result: \"0\")"},
        {R"({"result":7})", {"setup", "finish"}, "Sign-in failed", false, "(result: 7)"},
        {R"({"result":1})", {"setup", "finish"}, "Sign-in failed", false, "(result: 1)"},
        {R"({"result":0.5,"token":"t","member_id":1})",
         {"setup", "finish"},
         "Sign-in failed",
         false,
         "(result: 0.5)"},
        {R"({"result":null,"token":"t","member_id":1})",
         {"setup", "finish"},
         "Sign-in failed",
         false,
         "(result: null)"},
        {R"({"token":"t","member_id":1})",
         {"setup", "finish"},
         "Sign-in failed",
         false,
         "(result: none)"},
        // An empty or unreadable body answered too: it lets no one in, and says so.
        {"", {"setup", "finish"}, "Sign-in failed", false, "(result: none)"},
        {"null", {"setup", "finish"}, "Sign-in failed", false, "(result: none)"},
        {"{\"result\":",
         {"setup", "finish"},
         "Sign-in failed",
         false,
         "its reply could not be used"},
        // A page where a reply was wanted came back all the same: the partner did not stay silent.
        {"<html><body><h1>Sign in</h1></body></html>",
         {"setup", "finish"},
         "Sign-in failed",
         false,
         "its reply could not be used"},
        {R"({"result":[0],"token":"t","member_id":1})",
         {"setup", "finish"},
         "Sign-in failed",
         false,
         "(result: [0])"},
        {R"({"result":"\u001b[31m\nred"})",
         {"setup", "finish"},
         "Sign-in failed",
         false,
         "(result: \"\\u001b[31m\\nred\")"},
        // The value is shown up to 40 bytes of its JSON, then cut.
        {R"({"result":"oooooooooooooooooooooooooooooooooooooo"})",
         {"setup", "finish"},
         "Sign-in failed",
         false,
         "(result: \"oooooooooooooooooooooooooooooooooooooo\")"},
        {R"({"result":"ooooooooooooooooooooooooooooooooooooooo"})",
         {"setup", "finish"},
         "Sign-in failed",
         false,
         "(result: \"ooooooooooooooooooooooooooooooooooooooo...)"},
        {R"({"result":0,"token":"tok-2","member_id":2})",
         {"setup", "finish", "success"},
         nullptr,
         true},
        {R"({"result":0.0,"token":"tok-3","member_id":"3"})",
         {"setup", "finish", "success"},
         nullptr,
         true},
        {R"({"result":0,"token":"tok-4","member_id":9223372036854775807})",
         {"setup", "finish", "success"},
         nullptr,
         true},
        // A success whose record cannot be kept as it is: a failure, nothing stored.
        {R"({"result":0,"token":{"a":"b"},"member_id":1})",
         {"setup", "finish"},
         "Sign-in failed",
         false},
        {R"({"result":0,"token":"","member_id":1})", {"setup", "finish"}, "Sign-in failed", false},
        {R"({"result":0,"token":"t","member_id":[1]})",
         {"setup", "finish"},
         "Sign-in failed",
         false},
        {R"({"result":0,"token":"t","member_id":1,"member_account":7})",
         {"setup", "finish"},
         "Sign-in failed",
         false},
        // Without a token or a member it names, a success is no sign-in.
        {R"({"result":0})", {"setup", "finish"}, "Sign-in failed", false},
        {R"({"result":0,"member_id":5})", {"setup", "finish"}, "Sign-in failed", false},
        {R"({"result":0,"token":"t"})", {"setup", "finish"}, "Sign-in failed", false},
        {R"({"result":0,"token":"t","member_id":-1})",
         {"setup", "finish"},
         "Sign-in failed",
         false},
        {R"({"result":0,"token":"t","member_id":0})", {"setup", "finish"}, "Sign-in failed", false},
        {R"({"result":0,"token":"t","member_id":"-1"})",
         {"setup", "finish"},
         "Sign-in failed",
         false},
        {R"({"result":0,"token":"t","member_id":""})",
         {"setup", "finish"},
         "Sign-in failed",
         false},
        // A member is a positive whole number that a 64-bit integer holds, or its digits.
        {R"({"result":0,"token":"t","member_id":"abc"})",
         {"setup", "finish"},
         "Sign-in failed",
         false},
        {R"({"result":0,"token":"t","member_id":"M-3"})",
         {"setup", "finish"},
         "Sign-in failed",
         false},
        {R"({"result":0,"token":"t","member_id":"1e3"})",
         {"setup", "finish"},
         "Sign-in failed",
         false},
        {R"({"result":0,"token":"t","member_id":"007"})",
         {"setup", "finish"},
         "Sign-in failed",
         false},
        {R"({"result":0,"token":"t","member_id":1.5})",
         {"setup", "finish"},
         "Sign-in failed",
         false},
        {R"({"result":0,"token":"t","member_id":18446744073709551615})",
         {"setup", "finish"},
         "Sign-in failed",
         false},
        {R"({"result":0,"token":"t","member_id":"9223372036854775808"})",
         {"setup", "finish"},
         "Sign-in failed",
         false},
    };
    // Two mebibytes of token in an otherwise good reply, to go with the size limit compared
    // further down. The text is a named local because the row keeps only a pointer into it, so it
    // must outlive the loop.
    const std::string hugeToken =
        R"({"result":0,"member_id":1,"token":")" + std::string(2 * 1024 * 1024, 't') + R"("})";
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({hugeToken.c_str(), {"setup", "finish"}, "Sign-in failed", false});
    os::Locale::current().setPreferredLanguages({"en-US"});
    for (const auto& c : all) {
        // Cut to 80 characters, so that a failure in the row with the huge token does not print
        // all of it.
        SCOPED_TRACE(std::string(c.reply).substr(0, 80));
        // Each row starts without a token or login status and with the member id "old", whatever
        // the row before stored. The old id is what lets a refusal show that it left the record
        // alone.
        PartnerToken::remove();
        os::UserDefaults::standard().removeObjectForKey(kUserDefaultTarnexMemberLoginStatus);
        os::UserDefaults::standard().setString(kUserDefaultTarnexMemberID, "old");
        replies["/app/phone/app_login"] = c.reply;
        Blocks blocks;
        signIn(blocks);
        // Finish is the one block that all rows reach. The extra running time afterwards lets a
        // success or validate block that follows it arrive before the whole list is compared.
        waitFor(blocks, "finish");
        runFor(1);
        EXPECT_EQ(blocks.calls, c.calls);
        ui::Tester tester(window);
        // Checked in both directions: a success and the validate reply must show no alert at all.
        EXPECT_EQ(tester.isAlertShowing(), c.alertTitle != nullptr);
        if (c.alertTitle) {
            EXPECT_EQ(tester.alertTitle(), c.alertTitle);
            // A reply that signs no one in names the partner server it came from.
            if (std::string(c.alertTitle) == "Sign-in failed") {
                EXPECT_NE(tester.alertMessage().find(TarnexLoginController::partnerServerName()),
                          std::string::npos)
                    << tester.alertMessage();
            }
            // Only rows whose alert quotes the reply set this; the others are judged by title,
            // server name and the opening of the message.
            if (c.shown) {
                EXPECT_NE(tester.alertMessage().find(c.shown), std::string::npos)
                    << tester.alertMessage();
            }
            // A reply that came but could not be used: the alert says the server answered; one
            // past what a sign-in takes, that it was too large.
            const bool tooLarge = std::string_view(c.reply).size() > CustomAPI::kMaxAnswerBytes;
            // The first half covers results that were not understood, the second a result of 0
            // whose record could not be kept. Rows with a known refusal, such as -1, have their
            // own wording and skip this; successful rows never get here, as they have no alert
            // title.
            if (c.shown || std::string_view(c.reply).starts_with(R"({"result":0)")) {
                EXPECT_TRUE(tester.alertMessage().starts_with(os::format(
                    CustomUtil::langStr(tooLarge ? "LOCALIZE_TARNEX_LOGIN_REPLY_TOO_LARGE"
                                                 : "LOCALIZE_TARNEX_LOGIN_REPLY_UNUSABLE"),
                    TarnexLoginController::partnerServerName())))
                    << tester.alertMessage();
            }
            // Closed before the next row, or that row would find this alert still showing.
            tester.tapAlertAction("OK");
            tester.settle(5);
        }
        // Token, login status and member id are checked one by one, so a record stored by halves
        // fails whichever part was written.
        EXPECT_EQ(PartnerToken::get().has_value(), c.stored);
        // The member gate opens only with a stored record; a refusal leaves the kept member.
        EXPECT_EQ(os::UserDefaults::standard().boolForKey(kUserDefaultTarnexMemberLoginStatus),
                  c.stored);
        EXPECT_EQ(os::stringValue(os::UserDefaults::standard().objectForKey(
                      kUserDefaultTarnexMemberID)) == "old",
                  !c.stored);
    }
}

// A partner that refuses the sign-in with an error status did answer: the alert says what came
// back, never that nothing did.
TEST_F(AccountTest, AnErrorStatusIsSaidAsTheAnswerItIs) {
    os::Locale::current().setPreferredLanguages({"en-US"});
    // The values are long because the expected message is formatted with %ld.
    for (const long status : {400L, 401L, 403L, 500L}) {
        SCOPED_TRACE(status);
        // A server of its own for each status, because the fixture's route always answers 200. It
        // lives until the end of the round, after the alert has been read.
        LoopbackServer refusing;
        refusing.route("POST", "/app/phone/app_login",
                       LoopbackServer::Reply::with(status, R"({"result":-1})"));
        // The server name in the alert follows this setting, so the expected text is built after
        // it has been changed.
        settings().setTarnexURL(refusing.url("/"));
        Blocks blocks;
        signIn(blocks);
        waitFor(blocks, "finish");
        // With status 200 the body {"result":-1} gives "Wrong account or password", as the table
        // above shows. Here the status decides first: the body is not read as a result, and the
        // alert names the HTTP status instead.
        EXPECT_EQ(blocks.calls, (std::vector<std::string>{"setup", "finish"}));
        ui::Tester tester(window);
        EXPECT_EQ(tester.alertTitle(), "Sign-in failed");
        EXPECT_EQ(tester.alertMessage(),
                  os::format("The partner server %@ answered the sign-in with HTTP %ld, so the "
                             "account was not let in.",
                             TarnexLoginController::partnerServerName(), status));
        EXPECT_FALSE(PartnerToken::get());
        tester.tapAlertAction("OK");
        tester.settle(5);
    }
}

TEST_F(AccountTest, FailedRequestShowsTheFailureAndRunsOnlyFinish) {
    os::Locale::current().setPreferredLanguages({"en-US"});
    // Nothing is expected to listen on this loopback port, so the connection fails without any
    // reply.
    settings().setTarnexURL("http://127.0.0.1:9/");
    Blocks blocks;
    signIn(blocks);
    waitFor(blocks, "finish");
    // Finish still runs on a failed request, so the screen can undo what setup started; success
    // and validate do not.
    EXPECT_EQ(blocks.calls, (std::vector<std::string>{"setup", "finish"}));
    ui::Tester tester(window);
    EXPECT_EQ(tester.alertTitle(), "Sign-in failed");
    // The person learns which server did not answer.
    EXPECT_EQ(tester.alertMessage(),
              "The partner server http://127.0.0.1:9 did not answer. Check the connection and try "
              "again.");
}

// A reply that came but could not be read is said as one, whatever part of it could not be read;
// only a connection that brought nothing is a partner that did not answer.
TEST_F(AccountTest, AReplyThatCouldNotBeReadIsSaidAsOne) {
    os::Locale::current().setPreferredLanguages({"en-US"});
    // The two messages differ in what the person should do: a reply that cannot be read is the
    // server's matter and asks for patience, while silence points to the connection.
    const char* unreadable =
        "The partner server %@ answered with a reply that could not be read. "
        "Try again later.";
    const char* silent =
        "The partner server %@ did not answer. Check the connection and try again.";
    // The first three rows break different parts of a reply: a status code with four digits, one
    // written in full-width digits, and a chunk size that is not hexadecimal. The last row resets
    // the connection before a single byte has come, which is the only one that counts as no
    // answer.
    struct Case {
        const char* reply;
        // How the server ends the connection after sending the text. The reset goes with the empty
        // reply, so that nothing at all reaches the client.
        kvtest::RawReplyServer::Ending ending;
        const char* message;
    } cases[] = {
        {"HTTP/1.1 0307 Moved\r\nContent-Length: 0\r\n\r\n", kvtest::RawReplyServer::Ending::Close,
         unreadable},
        {"HTTP/1.1 \uFF13\uFF10\uFF17\r\nContent-Length: 0\r\n\r\n",
         kvtest::RawReplyServer::Ending::Close, unreadable},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: application/json\r\n\r\n"
         "zz\r\n{\"result\":0}\r\n0\r\n\r\n",
         kvtest::RawReplyServer::Ending::Close, unreadable},
        {"", kvtest::RawReplyServer::Ending::Reset, silent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The bytes are sent as they stand, without the reply building of the other loopback
        // server, which is what makes malformed headers and chunks possible.
        kvtest::RawReplyServer raw(c.reply, c.ending);
        settings().setTarnexURL(raw.url("/"));
        Blocks blocks;
        signIn(blocks);
        waitFor(blocks, "finish");
        EXPECT_EQ(blocks.calls, (std::vector<std::string>{"setup", "finish"}));
        ui::Tester tester(window);
        EXPECT_EQ(tester.alertTitle(), "Sign-in failed");
        EXPECT_EQ(tester.alertMessage(),
                  os::format(c.message, TarnexLoginController::partnerServerName()));
        // The chunked row holds {"result":0} inside its broken body, so this also shows that
        // nothing is taken from a reply that failed to parse.
        EXPECT_FALSE(PartnerToken::get());
        tester.tapAlertAction("OK");
        tester.settle(5);
    }
}

// The checks run in a fixed order, nickname, address, password length, then the match of the two
// passwords, and the first that fails is the one reported.
TEST_F(AccountTest, FormChecksStopBeforeAnythingIsSent) {
    os::Locale::current().setPreferredLanguages({"en-US"});
    struct Case {
        std::string email, password, confirmation;
        // An absent name and an empty one differ: std::nullopt skips the nickname check, as in the
        // last row, which gets as far as the passwords, while "" is refused in the first row.
        std::optional<std::string> name;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        // An empty nickname is named first, even with a bad address.
        {"bad", "secret1", "secret1", "", "", "Please enter a nickname."},
        {"bad", "secret1", "secret1", "Kai", "Invalid e-mail address",
         "Please enter a valid e-mail address."},
        {"kai@example.com", "12345", "12345", "Kai", "Invalid password",
         "The password needs at least 6 characters."},
        {"kai@example.com", "secret1", "secret2", std::nullopt, "Invalid password",
         "The passwords do not match."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Blocks blocks;
        // Disabled beforehand, so that finding it enabled afterwards proves the failed check
        // switched it back on.
        sender->setEnabled(false);
        accounts()
            .registerWithTarnexEmail_password_passwordConfirmation_name_sender_setupBlock_finishBlock_successBlock(
                c.email, c.password, c.confirmation, c.name, sender, blocks.setup(),
                blocks.finish(), blocks.success());
        runFor(1);
        ui::Tester tester(window);
        EXPECT_EQ(tester.alertTitle(), c.title);
        EXPECT_EQ(tester.alertMessage(), c.message);
        EXPECT_TRUE(sender->isEnabled());
        // Not even setup runs, so a screen shows no progress for a form that was never sent.
        EXPECT_TRUE(blocks.calls.empty());
        tester.tapAlertAction("OK");
        tester.settle(5);
    }
    Blocks blocks;
    // The sign-in form applies the address check too, and likewise stops before its setup block.
    signIn(blocks, "not-an-address");
    runFor(1);
    EXPECT_TRUE(blocks.calls.empty());
    EXPECT_TRUE(sender->isEnabled());
    // Holds for the whole test, the four sign-up forms and the sign-in together.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AccountTest, EmailSignUpSendsNicknameAndLocale) {
    replies["/app/phone/app_create"] =
        R"({"result":0,"token":"tok-new","member_id":"9","member_account":"amy@example.com"})";
    Blocks blocks;
    accounts()
        .registerWithTarnexEmail_password_passwordConfirmation_name_sender_setupBlock_finishBlock_successBlock(
            "amy@example.com", "secret1", "secret1", "Amy", sender, blocks.setup(), blocks.finish(),
            blocks.success());
    waitFor(blocks, "success");
    // One request with exactly these fields: the confirmation is compared on the device and not
    // sent, and the locale is the language part alone.
    EXPECT_EQ(bodiesTo("/app/phone/app_create"),
              (std::vector<os::Value>{{{"email", "amy@example.com"},
                                       {"name", "Amy"},
                                       {"password", "secret1"},
                                       {"locale", "fr"}}}));
    EXPECT_EQ(PartnerToken::get(), "tok-new");
    // The member id arrives as text this time and is kept unchanged.
    EXPECT_EQ(os::UserDefaults::standard().objectForKey(kUserDefaultTarnexMemberID), "9");

    // A reply that says the account still awaits activation stores nothing, and the screen
    // still goes on (to the e-mail validation).
    PartnerToken::remove();
    replies["/app/phone/app_create"] = R"({"result":0,"token":"tok-x","is_activated":false})";
    Blocks second;
    accounts()
        .registerWithTarnexEmail_password_passwordConfirmation_name_sender_setupBlock_finishBlock_successBlock(
            "amy@example.com", "secret1", "secret1", "Amy", sender, second.setup(), second.finish(),
            second.success());
    // The result is 0, so the success block runs although no record is kept; a screen must not
    // take success after a sign-up to mean that a member is signed in.
    waitFor(second, "success");
    EXPECT_FALSE(PartnerToken::get());
}

TEST_F(AccountTest, TwoOverlappingOperationsEachGetTheirOwnReply) {
    // The first sign-in's reply comes after the second operation has started.
    server.route("POST", "/app/phone/app_login", [](const LoopbackServer::Request& r) {
        // The reply is chosen by the address in the body and not by order of arrival, since the
        // two requests may reach the server in either order.
        const bool first = os::parseJSON(r.body)["email"] == "first@example.com";
        return LoopbackServer::Reply::with(
            200, first ? R"({"result":-1})" : R"({"result":0,"token":"tok-second","member_id":3})");
    });
    Blocks first, second;
    signIn(first, "first@example.com");
    // Started before the loop runs again, so both operations are open at once in the same
    // controller. If it kept one set of blocks, the second call would replace the first one's.
    signIn(second, "second@example.com");
    waitFor(first, "finish");
    waitFor(second, "success");
    // The refusal reaches only the first operation and the token only the second; blocks swapped
    // between them would show in these two lists.
    EXPECT_EQ(first.calls, (std::vector<std::string>{"setup", "finish"}));
    EXPECT_EQ(second.calls, (std::vector<std::string>{"setup", "finish", "success"}));
    EXPECT_EQ(PartnerToken::get(), "tok-second");
}

TEST_F(AccountTest, SignInKitsSendTheirBodies) {
    // One reply serves all three kits, because their sign-in and sign-up variants post to the same
    // path and differ only in the body.
    replies["/app/phone/app_3rd_login"] = R"({"result":0,"token":"tok-kit","member_id":5})";
    services::GoogleSignIn::shared().setClientID("client-1");
    // The two empty texts are the e-mail and the image; the expected body further down shows that
    // they are treated differently.
    services::GoogleSignIn::shared().setNextOutcome(
        services::GoogleUser{"g-123", "Mei Chen", "", ""});
    // Given name without family name or e-mail, but with the code and token that serve as proof;
    // without those two the request would not be sent.
    services::AuthorizationController::setNextOutcome(
        services::AppleIDCredential{"a-7", "Yu", "", "", "code-1", "idtok-1"});

    os::SystemLog::shared().startCapture();
    Blocks facebook, google, apple;
    // Each kit is waited for before the next starts, so the bodies can be compared by position:
    // Facebook, Google, Apple.
    accounts().loginWithFBFromViewController_setupBlock_finishBlock_successBlock(
        root, facebook.setup(), facebook.finish(), facebook.success());
    waitFor(facebook, "success");
    accounts().registerWithGoogleFromViewController_setupBlock_finishBlock_successBlock(
        root, google.setup(), google.finish(), google.success());
    waitFor(google, "success");
    accounts().loginWithAppleAndSetupBlock_finishBlock_successBlock(apple.setup(), apple.finish(),
                                                                    apple.success());
    waitFor(apple, "success");

    const auto bodies = bodiesTo("/app/phone/app_3rd_login");
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0], os::Value({{"email", "kai.lin@example.test"},
                                    {"name", "Kai Lin"},
                                    {"avator_url", "https://graph.example.test/kai/picture"},
                                    {"uid", "100000000000001"},
                                    {"provider", "facebook"}}));
    EXPECT_EQ(services::FacebookLogin::shared().lastRequestedPermissions(),
              (std::vector<std::string>{"public_profile", "email", "user_friends"}));
    EXPECT_EQ(services::FacebookLogin::shared().lastGraphParameters(),
              os::Value({{"fields", " name, email,id,picture"}}));
    // No e-mail: "Unknown"; no image: the empty text.
    EXPECT_EQ(bodies[1], os::Value({{"email", "Unknown"},
                                    {"name", "Mei Chen"},
                                    {"avator_url", ""},
                                    {"uid", "g-123"},
                                    {"provider", "google"}}));
    // The given name alone; the e-mail made from the identifier.
    EXPECT_EQ(bodies[2], os::Value({{"email", "apple@a-7"},
                                    {"name", "Yu"},
                                    {"uid", "a-7"},
                                    {"provider", "apple"},
                                    {"authorizationCode", "code-1"},
                                    {"identityToken", "idtok-1"}}));
    // The sign-up variant keeps the member id as it came.
    EXPECT_EQ(os::UserDefaults::standard().objectForKey(kUserDefaultTarnexMemberID), "5");
    // The Apple proof and the member token stay out of every log line.
    std::vector<std::string> lines = os::SystemLog::shared().stopCapture();
    for (const auto& m : settings().customMessages()) lines.push_back(m);
    for (const auto& line : lines)
        for (const char* secret : {"code-1", "idtok-1", "tok-kit"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

// A kit that yields no usable credential ends the operation before the setup block. That differs
// from the e-mail sign-in, where setup and finish also run around a failed request.
TEST_F(AccountTest, KitRefusalsSendNothingAndCallNoBlock) {
    os::Locale::current().setPreferredLanguages({"en-US"});
    // The login itself goes through but the e-mail permission is declined, and the sign-up cannot
    // do without it. This is the refusal for which the person gets an explanation.
    services::FacebookLogin::Script script;
    script.declined = {"email"};
    services::FacebookLogin::shared().setScript(script);
    Blocks facebook;
    accounts().registerWithFBFromViewController_setupBlock_finishBlock_successBlock(
        root, facebook.setup(), facebook.finish(), facebook.success());
    // No block marks the end of a refused operation, so a fixed time is run in place of a wait;
    // the same goes for the other kits below.
    runFor(3);
    ui::Tester tester(window);
    EXPECT_EQ(tester.alertTitle(), "Sign-up failed");
    EXPECT_EQ(tester.alertMessage(), "Please allow access to your e-mail address to sign up.");
    tester.tapAlertAction("OK");
    tester.settle(5);

    services::GoogleSignIn::shared().setClientID("client-1");
    // No user and the cancel code stand for a person who closed the kit's own sheet.
    services::GoogleSignIn::shared().setNextOutcome(std::nullopt,
                                                    services::GoogleSignIn::kErrorCanceled);
    services::AuthorizationController::setNextOutcome(
        std::nullopt, services::AuthorizationController::kErrorCanceled);
    Blocks google, apple, noProof;
    accounts().loginWithGoogleFromViewController_setupBlock_finishBlock_successBlock(
        root, google.setup(), google.finish(), google.success());
    runFor(3);
    accounts().loginWithAppleAndSetupBlock_finishBlock_successBlock(apple.setup(), apple.finish(),
                                                                    apple.success());
    runFor(3);
    // A credential without its proof is not sent: the server could not check it.
    services::AuthorizationController::setNextOutcome(
        services::AppleIDCredential{"a-8", "", "", "", "", ""});
    accounts().registerWithAppleAndSetupBlock_finishBlock_successBlock(
        noProof.setup(), noProof.finish(), noProof.success());
    runFor(3);
    EXPECT_TRUE(facebook.calls.empty());
    EXPECT_TRUE(google.calls.empty());
    EXPECT_TRUE(apple.calls.empty());
    EXPECT_TRUE(noProof.calls.empty());
    // Covers all four attempts at once, the credential without proof included.
    EXPECT_TRUE(server.requests().empty());
}

// The name is built from the given and family names, whichever are there, joined by a space when
// both are. Only when both are empty does the identifier take its place.
TEST_F(AccountTest, AppleNameFallsBackToTheIdentifier) {
    EXPECT_EQ(TarnexLoginController::appleBody({"u-1", "", "", "x@y", "c", "t"})["name"], "u-1");
    EXPECT_EQ(TarnexLoginController::appleBody({"u-1", "", "Wang", "", "c", "t"})["name"], "Wang");
    EXPECT_EQ(TarnexLoginController::appleBody({"u-1", "Yu", "Wang", "", "c", "t"})["name"],
              "Yu Wang");
    // With the identifier empty as well, "Unknown" stands in for it, and the e-mail is made from
    // that replacement, giving "apple@Unknown".
    const os::Value unknown = TarnexLoginController::appleBody({"", "", "", "", "c", "t"});
    EXPECT_EQ(unknown["uid"], "Unknown");
    EXPECT_EQ(unknown["email"], "apple@Unknown");
    // An empty profile still gives a complete body, each profile field "Unknown". The picture is
    // no exception here, unlike an empty image from Google, which is sent as the empty text.
    EXPECT_EQ(TarnexLoginController::facebookBody(os::Value::object()),
              os::Value({{"email", "Unknown"},
                         {"name", "Unknown"},
                         {"avator_url", "Unknown"},
                         {"uid", "Unknown"},
                         {"provider", "facebook"}}));
}

TEST_F(AccountTest, PasswordResetHandsEachReplyToItsCompletion) {
    // Each reply names the address it answers.
    server.route("POST", "/users/reset/mail/json", [](const LoopbackServer::Request& r) {
        // The address is sent back in the reply, so each completion can be matched to the request
        // it belongs to.
        const os::Value reply = {{"result", 1}, {"resaon", os::parseJSON(r.body)["reset_mail"]}};
        return LoopbackServer::Reply::with(200, reply.dump());
    });
    // Lists and not single values, so that a completion called twice would show as a second entry.
    std::vector<os::Value> first, second;
    accounts().forgetEmailPassword_completion(
        "kai@example.com", [&first](const os::Value& reply) { first.push_back(reply); });
    accounts().forgetEmailPassword_completion(
        "amy@example.com", [&second](const os::Value& reply) { second.push_back(reply); });
    // Both resets are open at the same time, and their replies may arrive in either order.
    ASSERT_TRUE(runUntil([&] { return !first.empty() && !second.empty(); }));
    EXPECT_EQ(first, (std::vector<os::Value>{{{"result", 1}, {"resaon", "kai@example.com"}}}));
    EXPECT_EQ(second, (std::vector<os::Value>{{{"result", 1}, {"resaon", "amy@example.com"}}}));

    // A failed request hands over the request layer's failure object.
    settings().setTarnexURL("http://127.0.0.1:9/");
    std::vector<os::Value> failed;
    accounts().forgetEmailPassword_completion(
        "kai@example.com", [&failed](const os::Value& reply) { failed.push_back(reply); });
    // The completion runs on failure too, so a caller waiting on it is not left hanging. It has to
    // look at the reply's content to tell the two apart.
    ASSERT_TRUE(runUntil([&] { return !failed.empty(); }));
    EXPECT_EQ(failed[0], os::Value({{"RESULT", "FALSE"}}));
}

}  // namespace
