#include "net/Url.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

struct EncodeCase {
    const char* input;
    const char* expected;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << '"' << c.input << '"';
}

class PercentEncode : public kvtest::EnvironmentTest,
                      public ::testing::WithParamInterface<EncodeCase> {};
class UrlHelpers : public kvtest::EnvironmentTest {};

TEST_P(PercentEncode, EncodesEverythingButUnreserved) {
    EXPECT_EQ(net::percentEncode(GetParam().input), GetParam().expected);
    // Decoding gives the original back.
    EXPECT_EQ(net::percentDecode(GetParam().expected), GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(Values, PercentEncode,
                         ::testing::Values(EncodeCase{"&=?#/ \xC3\xA9", "%26%3D%3F%23%2F%20%C3%A9"},
                                           EncodeCase{"AZaz09-._~", "AZaz09-._~"},
                                           EncodeCase{"", ""}, EncodeCase{"100%", "100%25"},
                                           EncodeCase{"a+b", "a%2Bb"},
                                           EncodeCase{"\xE4\xB8\xAD", "%E4%B8%AD"}));

TEST_F(UrlHelpers, PercentEncodeQueryKeepsQueryCharacters) {
    EXPECT_EQ(net::percentEncodeQuery("a b&c=d/e?f#g \xC3\xA9"), "a%20b&c=d/e?f%23g%20%C3%A9");
}

TEST_F(UrlHelpers, PercentDecodeRejectsMalformedEscapes) {
    EXPECT_FALSE(net::percentDecode("%").has_value());
    EXPECT_FALSE(net::percentDecode("%4").has_value());
    EXPECT_FALSE(net::percentDecode("%zz").has_value());
    EXPECT_EQ(net::percentDecode("a+b", true), "a b");
    EXPECT_EQ(net::percentDecode("a+b", false), "a+b");
}

TEST_F(UrlHelpers, QueryStringEncodesKeysAndValuesInKeyOrder) {
    os::Value params = {{"b", "x y"}, {"a", 1}, {"c", "&="}};
    EXPECT_EQ(net::queryString(params), "a=1&b=x%20y&c=%26%3D");
    EXPECT_EQ(net::queryString(os::Value::array()), "");
}

TEST_F(UrlHelpers, ParseQuerySplitsAndDecodesInOrder) {
    auto pairs = net::parseQuery("a=1&b&c=x%3Dy&&d=%ZZ&e=a+b");
    ASSERT_EQ(pairs.size(), 5u);
    EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"a", "1"}));
    EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"b", ""}));
    EXPECT_EQ(pairs[2], (std::pair<std::string, std::string>{"c", "x=y"}));
    EXPECT_EQ(pairs[3], (std::pair<std::string, std::string>{"d", "%ZZ"}));
    EXPECT_EQ(pairs[4], (std::pair<std::string, std::string>{"e", "a b"}));
}

struct UrlCase {
    const char* text;
    bool valid;
    const char* scheme;
    const char* host;
    int port;
    const char* path;
    const char* query;
};

void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class UrlParse : public kvtest::EnvironmentTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(UrlParse, SplitsTheParts) {
    const UrlCase& c = GetParam();
    auto url = net::Url::parse(c.text);
    ASSERT_EQ(url.has_value(), c.valid) << c.text;
    if (!c.valid) return;
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
    EXPECT_EQ(url->query, c.query);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlParse,
    ::testing::Values(UrlCase{"HTTPS://Api.Example.COM/v1/x?a=1#frag", true, "https",
                              "api.example.com", -1, "/v1/x", "a=1"},
                      UrlCase{"http://127.0.0.1:8080", true, "http", "127.0.0.1", 8080, "/", ""},
                      UrlCase{"http://user@[::1]:81/p", true, "http", "::1", 81, "/p", ""},
                      UrlCase{"tarnex://?action=call&tel=123", true, "tarnex", "", -1, "/",
                              "action=call&tel=123"},
                      UrlCase{"tel:0800123", true, "tel", "", -1, "0800123", ""},
                      UrlCase{"no scheme", false, "", "", 0, "", ""},
                      UrlCase{"http://host:99999/", false, "", "", 0, "", ""},
                      UrlCase{"1http://x", false, "", "", 0, "", ""}));

TEST_F(UrlHelpers, UserInformationIsKeptApartFromTheHost) {
    auto url = net::Url::parse("https://user:pa%40ss@Www.Example.com:8443/x");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->userInfo, "user:pa%40ss");
    EXPECT_EQ(url->host, "www.example.com");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(net::Url::parse("https://www.example.com/a@b")->userInfo, "");
}

// Addresses that a trust check may take only when every reader finds the same host in them.
TEST_F(UrlHelpers, UnambiguousParseRefusesWhatReadersSplitDifferently) {
    struct Case {
        const char* text;
        const char* host;  // nullptr: refused
    };
    const Case cases[] = {
        {"https://evil.example\\@www.kestrelvale.example/", nullptr},  // evil.example to a browser
        {"https://www.kestrelvale.example\\evil.example/", nullptr},
        {"https:\\\\evil.example/", nullptr},
        {"https://user:pass@www.kestrelvale.example/", nullptr},
        {"https://@www.kestrelvale.example/", nullptr},
        {"https://evil.example%2F@www.kestrelvale.example/", nullptr},
        {"https://evil.example%2F.kestrelvale.example/", nullptr},
        {"https://evil.example\xEF\xBC\x8F.kestrelvale.example/", nullptr},  // full-width "/"
        {"https://www.kestrel\tvale.example/", nullptr},
        {"https://www.kestrelvale.example/news\r\n", nullptr},
        {"https://www.kestrelvale.example/a b", nullptr},
        {"https://www.kestrelvale.example/\x7F", nullptr},
        {"https://[::1]/", nullptr},
        {"https:///evil.example/", nullptr},
        {"tel:0800123", nullptr},
        {"https://WWW.Kestrelvale.example:443/news/52?a=1&b=@x#top@y", "www.kestrelvale.example"},
        {"https://api.kestrel-vale.example/%E4%B8%AD", "api.kestrel-vale.example"},
        {"http://127.0.0.1:8080/", "127.0.0.1"},
        {"https://www.kestrelvale.example/\xE4\xB8\xAD", "www.kestrelvale.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = net::Url::parseUnambiguous(c.text);
        ASSERT_EQ(url.has_value(), c.host != nullptr);
        if (url) {
            EXPECT_EQ(url->host, c.host);
        }
    }
}

TEST_F(UrlHelpers, UrlDefaultPorts) {
    EXPECT_EQ(net::Url::parse("https://a.b/")->effectivePort(), 443);
    EXPECT_EQ(net::Url::parse("http://a.b/")->effectivePort(), 80);
    EXPECT_EQ(net::Url::parse("http://a.b:8000/")->effectivePort(), 8000);
}

}  // namespace
