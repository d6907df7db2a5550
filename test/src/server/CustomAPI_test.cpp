// The request layer: reply rules, settings, delivery, call records and the monitor echo, on the
// scripted transport and the virtual clock.
#include "server/CustomAPI.h"

#include <gtest/gtest.h>

#include <optional>

#include "ServerTestSupport.h"
#include "os/Clock.h"
#include "os/Locale.h"
#include "os/RunLoop.h"

namespace {

using kvtest::Receiver;
using net::FakeTransport;

const std::string kURL = "https://api.test.example/api/echo";

// Fixture for the tests in this file. The transport, log, settings() and targetOf() used below
// come from the base class; what is added here is a receiver to stand as the target of a call and
// a way to wait for it on the virtual clock.
class CustomAPITest : public kvtest::ServerTest {
  protected:
    // Runs the loop until the receiver has an object or the limit passes; returns when (clock
    // seconds from now) it arrived, or nullopt.
    std::optional<double> waitForReply(const Receiver& receiver, double limit = 120) {
        // The start is read before the loop turns, so the result is a difference and does not
        // depend on where the clock stood when the test began. If the receiver already holds an
        // object, the condition is true from the outset, so a second wait needs a new receiver or
        // a cleared list.
        const double start = os::Clock::shared().now();
        if (!os::RunLoop::main().runUntil([&] { return !receiver.objects.empty(); }, limit))
            return std::nullopt;
        return os::Clock::shared().now() - start;
    }

    // The test holds this reference itself. ReplyToAFreedTargetIsDropped gives it up on purpose to
    // show that an open request does not keep its target alive.
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
};

// One row of the reply rules: what the transport is scripted to answer, and what the target must
// get and when.
struct ReplyCase {
    const char* name;
    FakeTransport::Reply reply;
    os::Value delivered;  // what the reply method receives
    // Either the delay scripted into the reply or, for a server that stays silent, the request's
    // time out.
    double after;         // clock seconds until it does
};

// GoogleTest picks this overload up by argument type and prints it in failure messages, which
// would otherwise show the struct as raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplyRules : public CustomAPITest, public ::testing::WithParamInterface<ReplyCase> {};

// The reply is scripted before the post, then the receiver is checked three times: straight after
// the call, when the first object arrives, and after the loop has gone idle. The three checks
// separate a delivery inside the call, one at the wrong moment and one made twice.
TEST_P(ReplyRules, ReplyMethodReceivesTheDecodedReplyOrTheDefaultFailureObject) {
    const ReplyCase& c = GetParam();
    transport->reply("POST", kURL, c.reply);
    CustomAPI::postToURL_parameters_target_method_urlDescription(
        kURL, {{"a", 1}}, targetOf(receiver), std::string("echo"));
    EXPECT_TRUE(receiver->objects.empty()) << "replies never arrive inside the call";
    auto at = waitForReply(*receiver);
    ASSERT_TRUE(at.has_value());
    EXPECT_NEAR(*at, c.after, 0.01);
    // Lets anything still queued run, such as a time out that goes off after the reply was
    // delivered. Without this turn of the loop the count below could not show a second delivery.
    os::RunLoop::main().runUntilIdle(60);
    ASSERT_EQ(receiver->objects.size(), 1u);
    EXPECT_EQ(receiver->objects[0], c.delivered);
}

// Only the transport, the HTTP status, the content type and the parsing decide between reply and
// default object. A reply of {"RESULT": -3} with an acceptable status therefore arrives as it is,
// while {"RESULT": 0} with status 500 becomes {"RESULT": "FALSE"}. An empty body of a JSON type is
// no failure: it arrives as null. JSON sent as text/javascript is accepted, and its top level may
// be an array. The delays are traced too: 0.5 s for the slow reply, 0.2 s for the failed
// connection, 10 s for silence.
INSTANTIATE_TEST_SUITE_P(
    CustomAPI, ReplyRules,
    ::testing::Values(
        ReplyCase{"json",
                  FakeTransport::Reply::json({{"RESULT", 0}, {"NAME", "x"}}, 200, 0.5),
                  {{"RESULT", 0}, {"NAME", "x"}},
                  0.5},
        ReplyCase{"server_failure_code",
                  FakeTransport::Reply::json({{"RESULT", -3}}),
                  {{"RESULT", -3}},
                  0},
        ReplyCase{"empty_json_body", FakeTransport::Reply::text("", "application/json"), nullptr,
                  0},
        ReplyCase{
            "text_javascript", FakeTransport::Reply::text("[1,2]", "text/javascript"), {1, 2}, 0},
        ReplyCase{"html",
                  FakeTransport::Reply::text("<html></html>", "text/html"),
                  {{"RESULT", "FALSE"}},
                  0},
        ReplyCase{"broken_json",
                  FakeTransport::Reply::text("{\"RESULT\":", "application/json"),
                  {{"RESULT", "FALSE"}},
                  0},
        ReplyCase{"http_500_with_json",
                  FakeTransport::Reply::json({{"RESULT", 0}}, 500),
                  {{"RESULT", "FALSE"}},
                  0},
        ReplyCase{"cannot_connect",
                  FakeTransport::Reply::failure(net::TransportError::CannotConnect, 0.2),
                  {{"RESULT", "FALSE"}},
                  0.2},
        ReplyCase{"no_answer_times_out_after_10_s",
                  FakeTransport::Reply::silence(),
                  {{"RESULT", "FALSE"}},
                  10}),
    [](const auto& info) { return std::string(info.param.name); });

// A time out as the caller passes it and the one that has to take effect.
struct TimeOutCase {
    const char* name;
    double timeOut;
    double expected;
};

class TimeOuts : public CustomAPITest, public ::testing::WithParamInterface<TimeOutCase> {};

// The server never answers, so the moment of the failure object is the time out itself. It is
// measured twice, on the clock and on the request handed to the transport.
TEST_P(TimeOuts, SilentServerFailsAfterTheRequestTimeOut) {
    transport->reply("POST", kURL, FakeTransport::Reply::silence());
    CustomAPI::postToURL_parameters_target_method_urlDescription_timeOut(
        kURL, {}, targetOf(receiver), std::string("slow"), GetParam().timeOut);
    auto at = waitForReply(*receiver);
    ASSERT_TRUE(at.has_value());
    EXPECT_NEAR(*at, GetParam().expected, 0.01);
    EXPECT_EQ(receiver->objects.at(0), CustomAPI::defaultFailureObject());
    ASSERT_EQ(transport->requests().size(), 1u);
    // The figure on the request is already the effective one: a passed 0 or -4 has been replaced
    // by 10 before the request goes out.
    EXPECT_DOUBLE_EQ(transport->requests()[0].timeout, GetParam().expected);
}

// A positive value is taken as given, 3 staying 3. Zero does not mean "no limit" and a negative
// value does not fail at once; both fall back to the default of 10 seconds.
INSTANTIATE_TEST_SUITE_P(CustomAPI, TimeOuts,
                         ::testing::Values(TimeOutCase{"given", 3.0, 3.0},
                                           TimeOutCase{"zero", 0, 10.0},
                                           TimeOutCase{"negative", -4, 10.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// With null settings the call falls back to its defaults: POST, a JSON body, the 10 second time
// out and no description. Two languages are preferred here so that the header check shows that
// only the first one is sent.
TEST_F(CustomAPITest, RequestWithoutSettingsIsAnEchoedJsonPostInTheDevicesLanguage) {
    os::Locale::current().setPreferredLanguages({"ja-JP", "en-US"});
    transport->reply("POST", kURL, FakeTransport::Reply::json({{"RESULT", 0}}));
    CustomAPI::serverQueryWithURL_parameters_target_method_userInfo_settings(
        kURL, {{"uuid", "U-1"}, {"n", 2}}, targetOf(receiver), nullptr, nullptr);
    ASSERT_TRUE(waitForReply(*receiver));
    ASSERT_EQ(transport->requests().size(), 1u);
    const net::Request sent = transport->requests()[0];
    EXPECT_EQ(sent.method, "POST");
    // The body is parsed before it is compared, so key order and spacing in the sent text do not
    // matter.
    EXPECT_EQ(os::parseJSON(sent.body), os::Value({{"uuid", "U-1"}, {"n", 2}}));
    EXPECT_EQ(net::headerValue(sent.headers, "Content-Type"), "application/json");
    EXPECT_EQ(net::headerValue(sent.headers, "HTTP_ACCEPT_LANGUAGE"), "ja-JP");
    EXPECT_DOUBLE_EQ(sent.timeout, 10.0);
    auto calls = log->linesContaining("Calling API (");
    ASSERT_EQ(calls.size(), 1u);
    // Nothing stands between the "): " and the line break because this call has no description.
    // Calls that have one show it there, as the "login 2" line does in the echo test further down.
    EXPECT_NE(calls[0].find("): \nURL: " + kURL + "\nparam: "), std::string::npos) << calls[0];
}

TEST_F(CustomAPITest, GetCarriesParametersInTheQueryAndNoJsonHeaders) {
    // The reply is scripted for the complete URL, query included. The parameters are passed as b,
    // then a, and have to come out as a=1&b=x%20y: in key order, with the space percent-encoded.
    transport->reply("GET", kURL + "?a=1&b=x%20y", FakeTransport::Reply::json({{"ok", true}}));
    CustomAPI::getToURL_parameters_target_method_urlDescription(
        kURL, {{"b", "x y"}, {"a", 1}}, targetOf(receiver), std::string("get"));
    ASSERT_TRUE(waitForReply(*receiver));
    EXPECT_EQ(receiver->objects[0], os::Value({{"ok", true}}));
    const net::Request sent = transport->requests().at(0);
    EXPECT_EQ(sent.method, "GET");
    EXPECT_TRUE(sent.body.empty());
    // A GET has no body, and the language header that a post carries is left off as well.
    EXPECT_FALSE(net::headerValue(sent.headers, "HTTP_ACCEPT_LANGUAGE"));
    EXPECT_DOUBLE_EQ(sent.timeout, 10.0);
}

// The method name is compared with its case, so "post" and "get" are as unknown as "PUT". Such a
// call makes no request and does not even give the target the failure object, which means that a
// caller waiting for an answer would wait for good.
TEST_F(CustomAPITest, MethodOtherThanPostOrGetSendsNothingAndReportsNothing) {
    // In administrator mode a call leaves a record. The three records below show that the calls
    // were taken up and stopped short of the transport, and were not lost earlier.
    settings().setIsAdministrator(true);
    for (const char* method : {"post", "PUT", "get"}) {
        CustomAPI::serverQueryWithURL_parameters_target_method_userInfo_settings(
            kURL, {}, targetOf(receiver), nullptr, {{kCustomAPISettingMethod, method}});
    }
    os::RunLoop::main().runUntilIdle(60);
    EXPECT_TRUE(transport->requests().empty());
    EXPECT_TRUE(receiver->objects.empty());
    const os::Value records = settings().apiResults();
    ASSERT_EQ(records.size(), 3u);
    // The response entry is added when an answer or an error comes in, so its absence means that
    // neither did.
    for (const auto& record : records) EXPECT_FALSE(record.contains(kCustomAPISettingResponse));
}

// A caller's own failure object is extended, not just passed on: {"RESULT": -2} arrives with
// "error" added to it. There is no "statusCode" after a time out, since no answer came that could
// have had one.
TEST_F(CustomAPITest, FailureObjectReplacesTheDefaultOne) {
    transport->reply("POST", kURL, FakeTransport::Reply::failure(net::TransportError::TimedOut));
    CustomAPI::postToURL_parameters_target_method_urlDescription_successObject_failureObject(
        kURL, {}, targetOf(receiver), std::string("x"), nullptr, {{"RESULT", -2}});
    ASSERT_TRUE(waitForReply(*receiver));
    EXPECT_EQ(receiver->objects[0], os::Value({{"RESULT", -2}, {"error", "timed out"}}));
}

// An error status is an answer, and so is a page where a reply was wanted: a caller's own failure
// object carries its status and how the request failed (a reply too large is not silence), so that
// the caller can say what came back rather than that nothing did. The default object stays as it
// is.
TEST_F(CustomAPITest, AFailureObjectCarriesTheErrorStatusOfAnAnswer) {
    transport->reply("POST", kURL, FakeTransport::Reply::json({{"result", -1}}, 401));
    CustomAPI::postToURL_parameters_target_method_urlDescription_successObject_failureObject(
        kURL, {}, targetOf(receiver), std::string("x"), nullptr, {{"RESULT", -2}});
    ASSERT_TRUE(waitForReply(*receiver));
    // The caller's RESULT of -2 is kept, and the server's own body, {"result": -1}, does not reach
    // the target.
    EXPECT_EQ(receiver->objects[0],
              os::Value({{"RESULT", -2}, {"error", "unacceptable reply"}, {"statusCode", 401}}));

    // Each further step has a receiver of its own, because waitForReply returns at once for one
    // that already holds an object.
    auto paged = std::make_shared<Receiver>();
    transport->reply("POST", kURL,
                     FakeTransport::Reply::text("<html><body>Sign in</body></html>", "text/html"));
    CustomAPI::postToURL_parameters_target_method_urlDescription_successObject_failureObject(
        kURL, {}, targetOf(paged), std::string("x"), nullptr, {{"RESULT", -2}});
    ASSERT_TRUE(waitForReply(*paged));
    // The status is 200 here, yet the reply fails on its content type. The error text is the same
    // as for the 401, so a caller tells the two apart by the status code.
    EXPECT_EQ(paged->objects[0],
              os::Value({{"RESULT", -2}, {"error", "unacceptable reply"}, {"statusCode", 200}}));

    auto large = std::make_shared<Receiver>();
    transport->reply("POST", kURL, FakeTransport::Reply::failure(net::TransportError::TooLarge));
    CustomAPI::postToURL_parameters_target_method_urlDescription_successObject_failureObject(
        kURL, {}, targetOf(large), std::string("x"), nullptr, {{"RESULT", -2}});
    ASSERT_TRUE(waitForReply(*large));
    // This failure is reported by the transport, not read from an answer, so there is an error
    // text but no status code.
    EXPECT_EQ(large->objects[0], os::Value({{"RESULT", -2}, {"error", "response too large"}}));

    // With a null failure object the target gets the bare default: neither "error" nor
    // "statusCode" is added to it.
    auto plain = std::make_shared<Receiver>();
    CustomAPI::postToURL_parameters_target_method_urlDescription_successObject_failureObject(
        kURL, {}, targetOf(plain), std::string("x"), nullptr, nullptr);
    ASSERT_TRUE(waitForReply(*plain));
    EXPECT_EQ(plain->objects[0], CustomAPI::defaultFailureObject());
}

// A decoded reply and what the target receives when the caller has supplied a success object.
struct SuccessObjectCase {
    const char* name;
    os::Value reply;
    os::Value delivered;
};

class SuccessObjects : public CustomAPITest,
                       public ::testing::WithParamInterface<SuccessObjectCase> {};

// The caller passes {"RESULT": "TRUE"} as success object. It replaces the reply only when the
// reply reports no failure; otherwise the reply itself goes through, so that the target can read
// the server's code.
TEST_P(SuccessObjects, SuccessObjectStandsOnlyForASuccessfulReply) {
    transport->reply("POST", kURL, FakeTransport::Reply::json(GetParam().reply));
    CustomAPI::postToURL_parameters_target_method_urlDescription_successObject_failureObject(
        kURL, {}, targetOf(receiver), std::string("x"), {{"RESULT", "TRUE"}}, nullptr);
    ASSERT_TRUE(waitForReply(*receiver));
    EXPECT_EQ(receiver->objects[0], GetParam().delivered);
}

// A RESULT of 0 counts as success and so does a reply without RESULT, as {"OTHER": 1} shows. A
// negative code counts as failure whether it is a number, -3, or text, "-9", and it is delivered
// in the form it came in.
INSTANTIATE_TEST_SUITE_P(
    CustomAPI, SuccessObjects,
    ::testing::Values(SuccessObjectCase{"result_zero", {{"RESULT", 0}}, {{"RESULT", "TRUE"}}},
                      SuccessObjectCase{"no_result", {{"OTHER", 1}}, {{"RESULT", "TRUE"}}},
                      SuccessObjectCase{"failure_code", {{"RESULT", -3}}, {{"RESULT", -3}}},
                      SuccessObjectCase{
                          "failure_code_as_text", {{"RESULT", "-9"}}, {{"RESULT", "-9"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds the two reply handlers directly and calls them without a request, so that the moment of
// delivery can be seen. With user info the method has run by the time the handler returns; without
// it the call is queued on the run loop. Code after a handler must not count on one or the other
// without knowing which form it used.
TEST_F(CustomAPITest, WithUserInfoTheMethodRunsInsideTheHandlerWithoutItInALaterTurn) {
    auto withInfo = CustomAPI::
        successBlockWithDescription_target_method_successObject_userInfo_showLog_apiResultDict(
            "d", {receiver, &Receiver::replyWithUserInfo}, nullptr, {{"tag", 7}}, true,
            std::nullopt);
    withInfo({{"RESULT", 0}});
    ASSERT_EQ(receiver->objects.size(), 1u) << "delivered before the handler returned";
    EXPECT_EQ(receiver->userInfos[0], os::Value({{"tag", 7}}));

    auto later = std::make_shared<Receiver>();
    auto withoutInfo = CustomAPI::
        failureBlockDescription_target_method_failureObject_userInfo_showLog_apiResultDict(
            "d", targetOf(later), nullptr, nullptr, true, std::nullopt);
    // The handler is given an error object, but with a null failure object the target sees only
    // the default one.
    withoutInfo(os::Value{{"error", "x"}});
    EXPECT_TRUE(later->objects.empty()) << "not inside the handler";
    // Gives the run loop the later turn in which the queued call is made.
    os::RunLoop::main().runUntilIdle(1);
    ASSERT_EQ(later->objects.size(), 1u);
    EXPECT_EQ(later->objects[0], CustomAPI::defaultFailureObject())
        << "the error never reaches the target";
}

// A target may go away at two points: while the request is open, or after the handler has queued
// the call to the method. In both cases the call has to disappear quietly, which is why neither
// the request nor the queued turn may own the target.
TEST_F(CustomAPITest, ReplyToAFreedTargetIsDropped) {
    // Freed while the request is out.
    transport->reply("POST", kURL, FakeTransport::Reply::json({{"RESULT", 0}}, 200, 2));
    CustomAPI::postToURL_parameters_target_method_urlDescription(kURL, {}, targetOf(receiver),
                                                                 std::string("a"));
    // A weak pointer observes the receiver without keeping it alive. The reply is scripted to take
    // 2 seconds, so the receiver is released before it arrives.
    std::weak_ptr<Receiver> watch = receiver;
    receiver.reset();
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle(60));
    // Had the request or its handler held a strong reference beyond its end, the object would
    // still exist here.
    EXPECT_TRUE(watch.expired());

    // Freed between the handler and the later turn that calls the method.
    auto late = std::make_shared<Receiver>();
    auto handler = CustomAPI::
        successBlockWithDescription_target_method_successObject_userInfo_showLog_apiResultDict(
            "d", targetOf(late), nullptr, nullptr, true, std::nullopt);
    handler({{"RESULT", 0}});
    // The handler has already run, so the queued call is all that still refers to the target when
    // it is released.
    late.reset();
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle(1));
}

// Follows the call records through one call made outside administrator mode and two made inside
// it. A record is written when the call is made and completed when the reply comes, so the records
// are read both before and after the loop runs.
TEST_F(CustomAPITest, CallRecordsInAdministratorModeOnly) {
    transport->reply("POST", kURL + "/ok",
                     FakeTransport::Reply::json({{"RESULT", 0}, {"token", "T-SECRET"}}));
    transport->reply("POST", kURL + "/bad", FakeTransport::Reply::json({{"RESULT", 0}}, 500));
    // An empty target is allowed: the request is made and simply nobody is told of the reply.
    CustomAPI::postToURL_parameters_target_method_urlDescription(kURL + "/ok", {}, {},
                                                                 std::string("outside"));
    os::RunLoop::main().runUntilIdle(60);
    EXPECT_TRUE(settings().apiResults().empty());

    settings().setIsAdministrator(true);
    // This call fills as many settings as it can, so that the record can be checked entry by
    // entry. The description is left out to show the word that stands in for it, and the failure
    // object is null to show that its key is then missing.
    CustomAPI::
        postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut(
            kURL + "/ok",
            {{"email", "a@b.c"},
             {"password", "hunter2"},
             {"DATA", os::Value::array({os::Value{{"PASS_VALUE", 200}}})}},
            targetOf(receiver), std::nullopt, {{"RESULT", "TRUE"}}, nullptr, 4.5);
    CustomAPI::postToURL_parameters_target_method_urlDescription(kURL + "/bad", nullptr, {},
                                                                 std::string("bad"));
    // Read before the loop has turned, so both requests are still open.
    os::Value records = settings().apiResults();
    ASSERT_EQ(records.size(), 2u);
    const os::Value& ok = records[0];
    EXPECT_EQ(ok[kCustomAPISettingLogString], "Unknown");
    EXPECT_EQ(ok[kCustomAPISettingMethod], "POST");
    EXPECT_EQ(ok[kCustomAPISettingShowLog], true);
    EXPECT_EQ(ok[kCustomAPISettingSynchronousCall], false);
    EXPECT_DOUBLE_EQ(ok[kCustomAPISettingTimeOut].get<double>(), 4.5);
    EXPECT_EQ(ok[kCustomAPISettingURL], kURL + "/ok");
    EXPECT_EQ(ok[kCustomAPISettingSuccessObject], os::Value({{"RESULT", "TRUE"}}));
    EXPECT_FALSE(ok.contains(kCustomAPISettingFailureObject));
    // The value of "password" is replaced, while "PASS_VALUE", nested in an array, keeps its 200.
    // Redaction may therefore not go by the mere presence of "pass" in a key.
    EXPECT_EQ(ok[kCustomAPISettingParameters],
              os::Value({{"email", "a@b.c"},
                         {"password", "<redacted>"},
                         {"DATA", os::Value::array({os::Value{{"PASS_VALUE", 200}}})}}))
        << "a test's pass figure is no password";
    EXPECT_FALSE(ok.contains(kCustomAPISettingResponse)) << "no reply yet";
    // Only the step from one record to the next is checked. The first index is left open, so calls
    // made earlier do not matter.
    EXPECT_EQ(records[1][kCustomAPISettingIndex].get<uint64_t>(),
              ok[kCustomAPISettingIndex].get<uint64_t>() + 1);
    // Null parameters leave the key out of the record altogether.
    EXPECT_FALSE(records[1].contains(kCustomAPISettingParameters));

    os::RunLoop::main().runUntilIdle(60);
    // Fetched again, because the responses are entered into the stored records only once the loop
    // has delivered them.
    records = settings().apiResults();
    EXPECT_EQ(records[0][kCustomAPISettingResponse],
              os::Value({{"RESULT", 0}, {"token", "<redacted>"}}));
    // For a failed call the response entry describes the error and its status instead of holding
    // the body the server sent.
    EXPECT_EQ(records[1][kCustomAPISettingResponse]["statusCode"], 500) << "the error is recorded";
}

// Sends three large or deeply nested replies through the whole path and checks what reaches the
// target, the record and the log. The first two have to be refused while parsing, before any code
// descends into them. The third is valid and has to arrive whole, yet be redacted in the record
// and shortened in the log.
TEST_F(CustomAPITest, HostileRepliesAreRefusedOrCutBeforeAnythingWalksOrLogsThem) {
    settings().setIsAdministrator(true);
    // 16 KB, 8,000 deep: redaction, the call record and the echo each recursed once per level.
    const std::string deep = std::string(8000, '[') + std::string(8000, ']');
    // Four bytes are added at a time until 100 * 1024 is reached, which gives 25,600 repeats and
    // exactly 102,400 bytes.
    std::string words;
    while (words.size() < 100 * 1024) words += "key ";
    // A body and whether parsing has to refuse it; the expected record and echo follow from that
    // one flag.
    struct Case {
        const char* name;
        std::string body;
        bool refused;
    };
    // The second case hides the same nesting inside a member of an otherwise ordinary reply. In
    // the third, "A" is a string that itself contains JSON, so the token is found only if
    // redaction also looks into text values.
    const Case cases[] = {
        {"8,000 deep", deep, true},
        {"8,000 deep inside a member", R"({"RESULT":0,"DATA":)" + deep + "}", true},
        {"100 KB with a secret in JSON text",
         R"({"A":"{\"token\":\"tok-1\"}","DATA":")" + words + R"("})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The records and the receiver are emptied for each case, since the checks below expect
        // exactly one record and read the first object.
        settings().modifyApiResults([](os::Value& list) { list = os::Value::array(); });
        receiver->objects.clear();
        // The log is not emptied between the cases. Its length is noted instead, and only lines
        // written after this point are searched.
        const size_t linesBefore = log->lines().size();
        // Asked with GET, whose replies (a configuration) may run to these sizes; a post's answer
        // would be cut before them.
        transport->reply("GET", kURL, FakeTransport::Reply::text(c.body, "application/json"));
        CustomAPI::getToURL_parameters_target_method_urlDescription(kURL, {}, targetOf(receiver),
                                                                    std::string("hostile"));
        ASSERT_TRUE(waitForReply(*receiver));
        os::RunLoop::main().runUntilIdle(60);

        const os::Value records = settings().apiResults();
        ASSERT_EQ(records.size(), 1u);
        // A reference into the local copy above, which therefore has to stay in scope as long as
        // this is used.
        const os::Value& recorded = records[0][kCustomAPISettingResponse];
        if (c.refused) {
            EXPECT_EQ(receiver->objects.at(0), CustomAPI::defaultFailureObject());
            EXPECT_EQ(recorded["description"], "The reply is not valid JSON.");
        } else {
            // The target gets the reply as it came; the record keeps it without its secret.
            EXPECT_EQ(receiver->objects.at(0)["DATA"], words);
            EXPECT_EQ(recorded["A"], R"({"token":"<redacted>"})");
        }
        const auto lines = log->lines();
        std::vector<std::string> echoes;
        for (size_t i = linesBefore; i < lines.size(); ++i)
            if (lines[i].first.find(" Receive") != std::string::npos)
                echoes.push_back(lines[i].first);
        ASSERT_EQ(echoes.size(), 1u);
        // The limit applies to the logged value; the extra 100 bytes leave room for the heading of
        // the line and the note on what was cut.
        EXPECT_LE(echoes[0].size(), CustomAPI::kMaxLoggedValueBytes + 100);
        EXPECT_EQ(echoes[0].find("tok-1"), std::string::npos);
        // The note about the bytes left out has to appear for the 100 KB reply, and must be
        // missing for the refused ones, whose echo is short.
        EXPECT_EQ(echoes[0].find(" bytes more") != std::string::npos, !c.refused) << echoes[0];
    }
}

// Whether a call is recorded is settled when it is made. The reply arrives 1 second later with
// administrator mode on, and must not create a record or look for one that was never begun.
TEST_F(CustomAPITest, AdministratorModeSwitchedOnWhileARequestIsOpenStoresNothingForIt) {
    transport->reply("POST", kURL, FakeTransport::Reply::json({{"RESULT", 0}}, 200, 1));
    CustomAPI::postToURL_parameters_target_method_urlDescription(kURL, {}, targetOf(receiver),
                                                                 std::string("a"));
    settings().setIsAdministrator(true);
    ASSERT_TRUE(waitForReply(*receiver));
    EXPECT_TRUE(settings().apiResults().empty());
}

// The calls have no target, which shows that the echo does not depend on one. The same number has
// to appear in the line for the call and the line for its reply, since that is what ties the two
// together in a log where several requests overlap.
TEST_F(CustomAPITest, EchoNumbersRequestsRedactsSecretsAndFollowsTheMonitorSwitch) {
    transport->reply("POST", kURL, FakeTransport::Reply::json({{"RESULT", 0}}));
    for (int i = 0; i < 3; ++i) {
        CustomAPI::postToURL_parameters_target_method_urlDescription(
            kURL, {{"account", "me"}, {"password", "pw-123"}, {"userToken", "tok-456"}}, {},
            os::format("login %d", i));
    }
    os::RunLoop::main().runUntilIdle(60);
    const auto calls = log->linesContaining("Calling API (");
    ASSERT_EQ(calls.size(), 3u);
    // stoull reads the digits after the opening bracket and stops at the closing one, so "12):
    // login 0" gives 12. Later numbers are worked out from this first one, because earlier calls
    // may have moved the counter on.
    const uint64_t first = std::stoull(calls[0].substr(std::string("Calling API (").size()));
    // rfind with position 0 can match only at the beginning, so this is a test for a prefix.
    EXPECT_EQ(calls[2].rfind(os::format("Calling API (%lu): login 2\n", first + 2), 0), 0u)
        << calls[2];
    for (const auto& [line, level] : log->lines()) {
        EXPECT_EQ(line.find("pw-123"), std::string::npos) << line;
        EXPECT_EQ(line.find("tok-456"), std::string::npos) << line;
    }
    const auto replies =
        log->linesContaining(os::format("API succeeded (%lu): login 0 Receive\n", first));
    ASSERT_EQ(replies.size(), 1u);
    // Calls are logged at the level for info type 1 and replies at the level for type 2. Both are
    // asked of CustomSetting, so a change to its mapping does not break this test.
    for (const auto& [line, level] : log->lines()) {
        if (line.rfind("Calling API", 0) == 0) {
            EXPECT_EQ(level, CustomSetting::logLevelForInfoType(1));
        }
        if (line.find(" Receive\n") != std::string::npos) {
            EXPECT_EQ(level, CustomSetting::logLevelForInfoType(2));
        }
    }

    // With monitoring off, neither the call nor its reply may add a line. Comparing the total
    // number of lines also catches output in some other wording.
    settings().setIsMonitoringServer(false);
    const size_t before = log->lines().size();
    CustomAPI::postToURL_parameters_target_method_urlDescription(kURL, {}, {},
                                                                 std::string("quiet"));
    os::RunLoop::main().runUntilIdle(60);
    EXPECT_EQ(log->lines().size(), before);
}

}  // namespace
