// Every named request: address, method, body, headers, time-out, echo and what reaches the target
// on success and on failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ServerTestSupport.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"
#include "net/Url.h"
#include "os/Locale.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "server/CustomAPI.h"
#include "server/CustomSettingLogSenderDelegate.h"
#include "server/MCLogSender.h"
#include "server/ServerLinks.h"

namespace {

using kvtest::Receiver;
using net::FakeTransport;

// The nested braces make "scores" an array with one object. Rows that send this record expect it
// back unchanged as the request body.
const os::Value kRecord = {{"uuid", "DEV-1"}, {"scores", {{{"item_id", "3"}, {"score", "100"}}}}};
// An exam record that holds a key and a password (a speed site's and a site's sign-in): an exam
// log is a log, and goes up redacted.
const os::Value kSecretRecord = {{"uuid", "DEV-1"},
                                 {"SITE", "https://speed.example/t?api_key=K9x2v7q1&n=1"},
                                 {"PASSWORD", "pw-Ex4m-77"},
                                 {"NOTE", "signed in with pw-Ex4m-77"}};
// Redaction works in three ways here: in a URL only the key's value is replaced and "&n=1" stays,
// the "PASSWORD" field is replaced whole, and the same password is also found inside the free text
// of "NOTE". The "uuid" is left alone.
const os::Value kRedactedRecord = {{"uuid", "DEV-1"},
                                   {"SITE", "https://speed.example/t?api_key=<redacted>&n=1"},
                                   {"PASSWORD", "<redacted>"},
                                   {"NOTE", "signed in with <redacted>"}};
// What the target gets from the posts that do not pass the server's answer on: the server sends
// kServerReply, but the target sees only this record.
const os::Value kOneWay = {{"RESULT", "TRUE"}};
const os::Value kDefaultFailure = {{"RESULT", "FALSE"}};
// An account post that could not connect: its failure, and how the request failed.
const os::Value kAccountFailure = {{"RESULT", -2}, {"error", "cannot connect to host"}};
// The answer given to every row on success. Its extra "DATA" field shows whether a target got the
// server's reply itself or a record made in its place.
const os::Value kServerReply = {{"RESULT", 0}, {"DATA", "x"}};

// One row is one request: `call` starts it and the other fields say what must be seen on the wire,
// in the log and at the target. The rows are filled in by position, so a new field has to be added
// to each row at the same place.
struct RequestRow {
    const char* name;
    std::function<void(const APITarget&)> call;
    const char* method;
    // A function, not a string: the table is built before any fixture exists, while the model name
    // and the language in some addresses are known only once the test has set them up.
    std::function<std::string()> url;  // a final "*" stands for a decimal number
    os::Value body;                    // null: no body
    double timeout;
    const char* description;  // nullptr: never echoed
    os::Value onSuccess;      // null: the target is never called
    os::Value onFailure;
};

// gtest finds this overload by the argument's type and prints the row's name in its messages;
// without it a failed row would show up as raw bytes.
void PrintTo(const RequestRow& row, std::ostream* os) {
    *os << row.name;
}

// The paths in the table have no leading slash, so the server constant has to end with one.
std::string api(const std::string& path) {
    return kvtest::kTestAPIServer + path;
}
// Account requests go to this second server: validation, creation, login and third-party login.
std::string partner(const std::string& path) {
    return kvtest::kTestPartnerServer + path;
}

// The rows differ in ways that are easy to miss. Validation has a 3 s time-out where the others
// have 10 s, and it reports a plain failure although it goes to the partner server. The crash and
// exam logs expect no call on the target, whatever the outcome. "exam_log_of_test" has no target
// to pass on, and its test number shows up in the echo instead.
const RequestRow kRows[] = {
    {"validate_account",
     [](const APITarget& t) { CustomAPI::postValidateAccount_toMethod_target(kRecord, t); }, "POST",
     [] { return partner("api/phones/validate/login"); }, kRecord, 3.0, "validate account",
     kServerReply, kDefaultFailure},
    {"device_data",
     [](const APITarget& t) { CustomAPI::postDeviceData_toMethod_target(kRecord, t); }, "POST",
     [] { return api("api/kvp_device/update"); }, kRecord, 10, "device data", kOneWay,
     kDefaultFailure},
    {"checkup_score",
     [](const APITarget& t) { CustomAPI::postCheckupScore_toMethod_target(kRecord, t); }, "POST",
     [] { return api("api/kvp_checkup/update"); }, kRecord, 10, "check up score", kOneWay,
     kDefaultFailure},
    {"checkup_perf",
     [](const APITarget& t) { CustomAPI::postCheckupPerf_toMethod_target(kRecord, t); }, "POST",
     [] { return api("api/kvp_device_performance/update"); }, kRecord, 10, "check up preformance",
     kOneWay, kDefaultFailure},
    {"checkup_question",
     [](const APITarget& t) { CustomAPI::postCheckupQuestion_toMethod_target(kRecord, t); }, "POST",
     [] { return api("api/kvp_checkup_question/new"); }, kRecord, 10, "check up question", kOneWay,
     kDefaultFailure},
    {"evaluation",
     [](const APITarget& t) { CustomAPI::postEval_country_toMethod_target("U-9", "TW", t); },
     "POST",
     [] { return api("api/kvp_evaluate/show"); },
     {{"uuid", "U-9"}, {"country", "TW"}},
     10,
     "evaluation",
     kServerReply,
     kDefaultFailure},
    {"battery_health",
     [](const APITarget& t) { CustomAPI::postBatteryHealth_toMethod_target(kRecord, t); }, "POST",
     [] { return api("api/kvp_battery_health/new"); }, kRecord, 10, "battery health", kOneWay,
     kDefaultFailure},
    {"push_message", [](const APITarget& t) { CustomAPI::getPushMessage_toMethod_target(0, t); },
     "GET",
     [] {
         // "lang=ja" follows from the language that the fixture's constructor sets, and "msgId=0"
         // from the argument of the call. The capacity has to stay last, because the "*" is
         // recognised only at the end of the address.
         return api(os::format("api/kvp_push_message?lang=ja&msgId=0&product_type=%@&capacity=*",
                               CustomUtil::getMachRawName()));
     },
     nullptr, 10, "push message", kServerReply, kDefaultFailure},
    {"create_account",
     [](const APITarget& t) { CustomAPI::postCreateAccount_toMethod_target(kRecord, t); }, "POST",
     [] { return partner("app/phone/app_create"); }, kRecord, 10, "create account", kServerReply,
     kAccountFailure},
    {"login_account",
     [](const APITarget& t) { CustomAPI::postLoginAccount_toMethod_target(kRecord, t); }, "POST",
     [] { return partner("app/phone/app_login"); }, kRecord, 10, "login account", kServerReply,
     kAccountFailure},
    {"third_party_login",
     [](const APITarget& t) { CustomAPI::post3DLoginAccount_toMethod_target(kRecord, t); }, "POST",
     [] { return partner("app/phone/app_3rd_login"); }, kRecord, 10, "3D login account",
     kServerReply, kAccountFailure},
    {"async_crash_log",
     [](const APITarget& t) { CustomAPI::postAsyncCrashLog_toMethod_target(kRecord, t); }, "POST",
     [] { return api("api/kvp_crash"); }, kRecord, 10, "crash log", nullptr, nullptr},
    {"crash_log", [](const APITarget& t) { CustomAPI::postCrashLog_toMethod_target(kRecord, t); },
     "POST", [] { return api("api/kvp_crash"); }, kRecord, 10, "crash log", nullptr, nullptr},
    {"audio_standard", [](const APITarget& t) { CustomAPI::getAudioStandardWithTarget_method(t); },
     "GET",
     [] {
         // The expected address is built with the same helper functions as the values it checks,
         // so this row tests the layout of the query. The encoding is checked with fixed strings
         // in ModelAndLanguageAreEncodedInRequestAddresses.
         return api(os::format(
             "api/kvp_device/device_config?OS=iOS&MODEL_NAME=%@&BY_FREQ=1&ACTIVITY=treeActivity"
             "&LANG=%@",
             CustomUtil::getMachRawName(), CustomUtil::getLangForWebURL()));
     },
     nullptr, 10, nullptr, kServerReply, kDefaultFailure},
    {"login_config", [](const APITarget& t) { CustomAPI::getLoginConfigWithTarget_method(t); },
     "GET", [] { return api("api/login/config"); }, nullptr, 10, nullptr, kServerReply,
     kDefaultFailure},
    {"exam_log", [](const APITarget& t) { CustomAPI::postExamLog_target_method(kRecord, t); },
     "POST", [] { return api("api/kvp_device/log/upload"); }, kRecord, 10, "exam log", nullptr,
     nullptr},
    {"exam_log_of_test", [](const APITarget&) { CustomAPI::postExamLog_testID(kRecord, 41); },
     "POST", [] { return api("api/kvp_device/log/upload"); }, kRecord, 10, "Send Exam Log (41)",
     nullptr, nullptr},
    {"exam_log_with_secrets",
     [](const APITarget& t) { CustomAPI::postExamLog_target_method(kSecretRecord, t); }, "POST",
     [] { return api("api/kvp_device/log/upload"); }, kRedactedRecord, 10, "exam log", nullptr,
     nullptr},
    {"exam_log_of_test_with_secrets",
     [](const APITarget&) { CustomAPI::postExamLog_testID(kSecretRecord, 41); }, "POST",
     [] { return api("api/kvp_device/log/upload"); }, kRedactedRecord, 10, "Send Exam Log (41)",
     nullptr, nullptr},
};

class ServerRequests : public kvtest::ServerTest, public ::testing::WithParamInterface<RequestRow> {
  protected:
    // Set before each row runs: "ja-JP" is what the body requests must carry in their language
    // header, and "ja" what the push message address holds.
    ServerRequests() { os::Locale::current().setPreferredLanguages({"ja-JP"}); }

    // Sends the row's request with `reply` and returns what the target received.
    std::vector<os::Value> send(const FakeTransport::Reply& reply) {
        // send() runs twice in a test. Clearing both lists means that the second run is answered
        // by its own rule alone and that its requests are counted from zero.
        transport->clearRules();
        transport->clearRequests();
        // An empty method and "*" match whatever is sent. A request to a wrong address is
        // therefore still answered and shows up as an address mismatch, not as a missing reply.
        transport->reply("", "*", reply);
        auto receiver = std::make_shared<Receiver>();
        // The local pointer keeps the receiver alive until the loop below has delivered the reply.
        GetParam().call(APITarget(receiver, &Receiver::reply));
        // The 60 s limit is well above the longest time-out in the table, so a request has ended
        // one way or the other before the result is read.
        os::RunLoop::main().runUntilIdle(60);
        return receiver->objects;
    }
};

TEST_P(ServerRequests, AddressMethodBodyHeadersAndReplies) {
    const RequestRow& row = GetParam();
    const auto received = send(FakeTransport::Reply::json(kServerReply));

    ASSERT_EQ(transport->requests().size(), 1u);
    const net::Request sent = transport->requests()[0];
    EXPECT_EQ(sent.method, row.method);
    const std::string url = row.url();
    // For a "*" address the part before the star must match exactly, and what follows must be one
    // or more decimal digits.
    if (url.back() == '*') {
        const std::string head = url.substr(0, url.size() - 1);
        EXPECT_EQ(sent.url.substr(0, head.size()), head);
        // The check above does not stop the test, so the sent address may be shorter than `head`.
        // Without the min, substr would then throw instead of reporting a mismatch.
        const std::string number = sent.url.substr(std::min(head.size(), sent.url.size()));
        EXPECT_TRUE(!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
            << sent.url;
    } else {
        EXPECT_EQ(sent.url, url);
    }
    EXPECT_DOUBLE_EQ(sent.timeout, row.timeout);
    if (row.body.is_null()) {
        EXPECT_TRUE(sent.body.empty());
        // A request without a body carries no language header either; its language, if any, is in
        // the address.
        EXPECT_FALSE(net::headerValue(sent.headers, "HTTP_ACCEPT_LANGUAGE"));
    } else {
        // Comparing parsed values leaves the order of the keys and the spacing of the JSON text
        // open.
        EXPECT_EQ(os::parseJSON(sent.body), row.body);
        EXPECT_EQ(net::headerValue(sent.headers, "Content-Type"), "application/json");
        EXPECT_EQ(net::headerValue(sent.headers, "HTTP_ACCEPT_LANGUAGE"), "ja-JP");
    }
    // Read before the failing run further down, which would add a second echo.
    const auto echoes = log->linesContaining("Calling API (");
    if (row.description) {
        ASSERT_EQ(echoes.size(), 1u);
        // Checks the description and the address together: the echo must read "): ", the
        // description, a new line and "URL: " with the address that was really sent.
        EXPECT_NE(echoes[0].find(std::string("): ") + row.description + "\nURL: " + sent.url),
                  std::string::npos)
            << echoes[0];
    } else {
        EXPECT_TRUE(echoes.empty()) << "configuration requests are never echoed";
        EXPECT_TRUE(log->linesContaining("Receive").empty());
    }

    // Null marks a request whose outcome is dropped, so the target must stay untouched even when
    // the server answers properly.
    if (row.onSuccess.is_null()) {
        EXPECT_TRUE(received.empty());
    } else {
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], row.onSuccess);
    }

    // The same request again, now with no connection. The account rows must pass on the reason for
    // the failure, the others only "RESULT": "FALSE".
    const auto failed = send(FakeTransport::Reply::failure(net::TransportError::CannotConnect));
    if (row.onFailure.is_null()) {
        EXPECT_TRUE(failed.empty());
    } else {
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0], row.onFailure);
    }
}

class ServerLinkTest : public kvtest::ServerTest {};

// The model identifier and the language reach the query as values: whatever they hold, the server
// reads the same fields back, and nothing they hold adds a field.
TEST_F(ServerLinkTest, ModelAndLanguageAreEncodedInRequestAddresses) {
    struct Case {
        const char* model;
        const char* language;  // the settings' language override
        const char* encodedModel;
    };
    // Traced by character: "&" becomes %26, "=" %3D, "#" %23 and a space %20, while a comma stays
    // as it is. A "%" already in the name becomes %25, so "%2F" turns into "%252F" and is not read
    // back as a slash. The two UTF-8 bytes of the accented letter are encoded one by one.
    const Case cases[] = {
        {"iPhone16,1", "ja", "iPhone16,1"},
        {"iPhone16,1&capacity=0", "en&msgId=99", "iPhone16,1%26capacity%3D0"},
        {"iPad 7#frag", "zh-Hant=TW+x", "iPad%207%23frag"},
        {"iPod%2F?/\xC3\xA9", "pt-BR;q=1", "iPod%252F%3F%2F%C3%A9"},
    };
    struct Request {
        std::function<void()> send;
        const char* path;
        const char* modelKey;
        const char* languageKey;
        // The exact number of query fields. If the "&" in "iPhone16,1&capacity=0" got through
        // unencoded, the push message address would have five instead of four.
        size_t fields;
    };
    // Neither call has a target: only the address matters here, and the reply goes nowhere.
    const Request requests[] = {
        {[] { CustomAPI::getPushMessage_toMethod_target(0); }, "api/kvp_push_message",
         "product_type", "lang", 4},
        {[] { CustomAPI::getAudioStandardWithTarget_method({}); }, "api/kvp_device/device_config",
         "MODEL_NAME", "LANG", 5},
    };
    const auto base = os::parseJSON(
        *os::file::read(*os::Sandbox::shared().resourcePath("devices/iphone-15-pro.json")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        // A complete profile with just the model changed, copied anew for each case so that no
        // case sees the model of the one before.
        os::Value profile = base;
        profile["modelIdentifier"] = c.model;
        hw::Device::current().loadProfile(profile);
        CustomSetting::sharedInstance().setDefaultLanguage(c.language);
        for (const auto& r : requests) {
            SCOPED_TRACE(r.path);
            transport->clearRequests();
            r.send();
            os::RunLoop::main().runUntilIdle(60);
            ASSERT_EQ(transport->requests().size(), 1u);
            const std::string sent = transport->requests()[0].url;
            // The closing "&" makes sure that the value ends where expected. This works because
            // the model is not the last field in either address.
            EXPECT_NE(sent.find(std::string(r.modelKey) + "=" + c.encodedModel + "&"),
                      std::string::npos)
                << sent;
            auto url = net::Url::parse(sent);
            ASSERT_TRUE(url);
            EXPECT_EQ(url->path, std::string("/") + r.path);
            // A "#" that was not encoded would end the query early and move the rest into the
            // fragment.
            EXPECT_TRUE(url->fragment.empty());
            const auto fields = net::parseQuery(url->query);
            EXPECT_EQ(fields.size(), r.fields) << sent;
            // Returns the first field with that key, or a text that equals none of the tested
            // values, so a missing field fails the comparison below instead of reading past the
            // end.
            auto value = [&](const std::string& key) {
                auto it = std::find_if(fields.begin(), fields.end(),
                                       [&](const auto& f) { return f.first == key; });
                return it == fields.end() ? std::string("(none)") : it->second;
            };
            // The reverse check: decoded as a server would do it, the query must give back the
            // original text.
            EXPECT_EQ(value(r.modelKey), c.model);
            EXPECT_EQ(value(r.languageKey), c.language);
        }
    }
    // The settings object is shared and outlives this test, so the language override is taken back
    // for the tests that follow.
    CustomSetting::sharedInstance().setDefaultLanguage("");
}

// gtest puts this name into the test's own name, so each row's name has to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CustomAPI, ServerRequests, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerLinkTest, PartnerPostThatReportsAFailureReachesTheCallerAsItIs) {
    // The server answers, but with a failure code. The target must see that -5 itself, not the -2
    // record that stands for a failed connection.
    transport->reply("POST", partner("app/phone/app_login"),
                     FakeTransport::Reply::json({{"RESULT", -5}}));
    auto receiver = std::make_shared<Receiver>();
    CustomAPI::postLoginAccount_toMethod_target(kRecord, {receiver, &Receiver::reply});
    os::RunLoop::main().runUntilIdle(60);
    ASSERT_EQ(receiver->objects.size(), 1u);
    EXPECT_EQ(receiver->objects[0], os::Value({{"RESULT", -5}}));
}

TEST_F(ServerLinkTest, CrashPostIsSynchronousAndServerLinkReportsWhetherItWasStored) {
    // Each of the three rules serves one request. As they are used up from the newest to the
    // oldest, the calls meet a time-out, then "RESULT" -4, then "RESULT" 0, and only the last
    // counts as stored.
    transport->reply("POST", api("api/kvp_crash"),
                     FakeTransport::Reply::json({{"RESULT", 0}}, 200, 1.5), 1);
    transport->reply("POST", api("api/kvp_crash"), FakeTransport::Reply::json({{"RESULT", -4}}), 1);
    transport->reply("POST", api("api/kvp_crash"),
                     FakeTransport::Reply::failure(net::TransportError::TimedOut), 1);
    // The run loop is not run anywhere in this test: the outcome has to be there when postCrashLog
    // returns.
    CustomAPIServerLink link;
    // Rules added later win: the transport failure answers first.
    EXPECT_FALSE(link.postCrashLog(kRecord));
    EXPECT_FALSE(link.postCrashLog(kRecord));
    EXPECT_TRUE(link.postCrashLog(kRecord));
    // Three calls, three requests: a failed post is not repeated by the link.
    EXPECT_EQ(transport->requestsTo(api("api/kvp_crash")).size(), 3u);
}

TEST_F(ServerLinkTest, InstallPlugsTheServerLinkIntoTheSettingsObject) {
    // Works on the shared objects, not on a sender made for the test, so the checks below compare
    // with the shared instances.
    ServerLinks::install();
    auto sender = MCLogSender::sharedInstance();
    EXPECT_EQ(settings().logSenderLink(), sender);
    EXPECT_TRUE(sender->isChecking());
    EXPECT_EQ(sender->delegate(), CustomSettingLogSenderDelegate::sharedInstance());
    ASSERT_TRUE(settings().locationLink());

    transport->reply("POST", "*", FakeTransport::Reply::json({{"RESULT", 0}}));
    // The settings object is called, not CustomAPI, so the record reaches the server only if the
    // installed link passes it on.
    settings().postExamLogToServerWithExamLog({{"EXAM", "speedwifi"}});
    // The sender's repeating timer is now running, so the loop is run for a fixed time rather than
    // until idle. One second is shorter than the sender's five-second interval.
    os::RunLoop::main().runFor(1);
    const auto sent = transport->requestsTo(api("api/kvp_device/log/upload"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(os::parseJSON(sent[0].body), os::Value({{"EXAM", "speedwifi"}}));
}

}  // namespace
