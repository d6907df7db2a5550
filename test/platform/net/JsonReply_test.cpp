#include "net/JsonReply.h"

#include <gtest/gtest.h>

#include <cctype>

#include "TestEnvironment.h"

namespace {

struct ReplyCase {
    const char* name;
    long status;
    const char* contentType;
    const char* body;
    net::TransportError error;
    bool ok;
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class JsonReplyDecoding : public kvtest::EnvironmentTest,
                          public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(JsonReplyDecoding, FollowsTheAcceptanceRules) {
    const ReplyCase& c = GetParam();
    net::Response response;
    response.status = c.status;
    if (*c.contentType) response.headers = {{"content-type", c.contentType}};
    response.body = c.body;
    response.error = c.error;
    auto reply = net::decodeJSONReply(response);
    EXPECT_EQ(reply.ok, c.ok) << c.name;
    EXPECT_EQ(reply.error.empty(), c.ok) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReplyDecoding,
    ::testing::Values(
        ReplyCase{"json", 200, "application/json; charset=utf-8", "{\"RESULT\":\"1\"}",
                  net::TransportError::None, true},
        ReplyCase{"text json", 201, "text/json", "[1]", net::TransportError::None, true},
        ReplyCase{"javascript", 299, "Text/JavaScript", "1", net::TransportError::None, true},
        ReplyCase{"empty body", 204, "application/json", "", net::TransportError::None, true},
        ReplyCase{"server error", 500, "application/json", "{\"RESULT\":\"0\"}",
                  net::TransportError::None, false},
        ReplyCase{"redirect left", 302, "application/json", "{}", net::TransportError::None, false},
        ReplyCase{"html", 200, "text/html", "<p>", net::TransportError::None, false},
        ReplyCase{"no type", 200, "", "{}", net::TransportError::None, false},
        ReplyCase{"malformed", 200, "application/json", "{\"a\":", net::TransportError::None,
                  false},
        ReplyCase{"timeout", 0, "", "", net::TransportError::TimedOut, false}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

class JsonReplyValue : public kvtest::EnvironmentTest {};

TEST_F(JsonReplyValue, KeepsTheDecodedValue) {
    net::Response response;
    response.status = 200;
    response.headers = {{"Content-Type", "application/json"}};
    response.body = R"({"RESULT":"1","list":[1,2]})";
    auto reply = net::decodeJSONReply(response);
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.value["RESULT"], "1");
    EXPECT_EQ(reply.value["list"].size(), 2u);
}

}  // namespace
