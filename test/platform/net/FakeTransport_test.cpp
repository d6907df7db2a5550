/*
 * Scripts replies for a fake transport, sends requests through it and checks both what comes back
 * and at which moment. Time is read from the shared clock and moves as the main run loop is run,
 * so delays and time-outs of many seconds can be compared exactly. A test first registers its
 * rules, then sends, then drives the loop until the completion has stored its response. Besides
 * plain replies, the tests cover rule matching, cancelling, downloads, cookies, body size limits
 * and replacing the shared transport.
 */
#include "net/FakeTransport.h"

#include <gtest/gtest.h>

#include <optional>

#include "TestEnvironment.h"
#include "net/JsonReply.h"
#include "net/Reachability.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"

namespace {

using net::FakeTransport;
using net::TransportError;

class FakeTransportTest : public kvtest::EnvironmentTest {
  protected:
    // The clock is read here, after the base class is constructed and before the test body, so the
    // times in the tests are seconds since the fixture was built rather than absolute values.
    FakeTransportTest() { start = os::Clock::shared().now(); }

    // Sends and runs the loop until the completion; returns the response and when it came.
    std::pair<net::Response, double> roundTrip(net::Request request) {
        std::optional<net::Response> got;
        double at = -1;
        // The completion writes into locals of this call, so the loop has to run before returning.
        transport.send(std::move(request), [&](const net::Response& r) {
            got = r;
            at = os::Clock::shared().now() - start;
        });
        // EXPECT is used because the ASSERT macros need a function returning void. If the wait
        // fails, the caller gets a default response and the time -1, which matches none of the
        // expected arrival times.
        EXPECT_TRUE(os::RunLoop::main().runUntil([&] { return got.has_value(); }, 3600));
        return {got.value_or(net::Response{}), at};
    }

    // The body is an empty JSON object; a test that cares about the content sets it afterwards.
    static net::Request post(const std::string& url, double timeout = 10) {
        net::Request r;
        r.method = "POST";
        r.url = url;
        r.body = "{}";
        r.timeout = timeout;
        return r;
    }

    // GoogleTest builds a new fixture for each test, so rules and recorded requests do not carry
    // over from one test to the next.
    FakeTransport transport;
    double start = 0;
};

// One row of the reply table: the scripted reply and the request's time-out go in; error, status
// and arrival in seconds after the start are expected out. Where a transport error is expected,
// the status is 0, as there was no HTTP answer.
struct ScriptCase {
    const char* name;
    FakeTransport::Reply reply;
    double timeout;
    TransportError error;
    long status;
    double arrivesAt;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScriptCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class FakeTransportScript : public FakeTransportTest,
                            public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(FakeTransportScript, DeliversOnTheVirtualClock) {
    const ScriptCase& c = GetParam();
    transport.reply("POST", "https://api.test/x", c.reply);
    auto [response, at] = roundTrip(post("https://api.test/x", c.timeout));
    EXPECT_EQ(response.error, c.error) << c.name;
    EXPECT_EQ(response.status, c.status) << c.name;
    EXPECT_DOUBLE_EQ(at, c.arrivesAt) << c.name;
}

// The completion comes at the earlier of the reply's delay and the time-out: a delay of 12 against
// a time-out of 10 gives TimedOut at 10, while 2.5 against 10 gives the reply at 2.5. A time-out
// of 0 does not mean waiting forever but ends at 60. An HTTP 500 is still a delivered answer, so
// its error stays None.
INSTANTIATE_TEST_SUITE_P(
    Replies, FakeTransportScript,
    ::testing::Values(ScriptCase{"immediate", FakeTransport::Reply::json({{"RESULT", "1"}}), 10,
                                 TransportError::None, 200, 0},
                      ScriptCase{"delayed", FakeTransport::Reply::json({}, 200, 2.5), 10,
                                 TransportError::None, 200, 2.5},
                      ScriptCase{"http error", FakeTransport::Reply::json({}, 500, 1), 10,
                                 TransportError::None, 500, 1},
                      ScriptCase{"never answers", FakeTransport::Reply::silence(), 3,
                                 TransportError::TimedOut, 0, 3},
                      ScriptCase{"slower than time-out", FakeTransport::Reply::json({}, 200, 12),
                                 10, TransportError::TimedOut, 0, 10},
                      ScriptCase{"no time-out given", FakeTransport::Reply::silence(), 0,
                                 TransportError::TimedOut, 0, 60},
                      ScriptCase{"transport error",
                                 FakeTransport::Reply::failure(TransportError::CannotConnect, 0.5),
                                 10, TransportError::CannotConnect, 0, 0.5}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores and must be unique within the
        // suite, so "slower than time-out" becomes "slower_than_time_out". Two case names that
        // differ only in punctuation would collide.
        std::string name = info.param.name;
        for (char& ch : name) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// The empty method matches any method, and a trailing * makes the address a prefix. Both rules fit
// the first GET; the exact one wins because it was added later, and its count of 1 lets it answer
// once.
TEST_F(FakeTransportTest, RulesMatchByMethodAndPrefixLatestFirstAndCountDown) {
    transport.reply("", "https://api.test/*", FakeTransport::Reply::json({{"who", "prefix"}}));
    transport.reply("GET", "https://api.test/a", FakeTransport::Reply::json({{"who", "exact"}}), 1);
    net::Request get;
    get.url = "https://api.test/a";
    EXPECT_EQ(net::decodeJSONReply(roundTrip(get).first).value["who"], "exact");
    // The counted rule is used up; the prefix rule answers from now on, also other methods.
    EXPECT_EQ(net::decodeJSONReply(roundTrip(get).first).value["who"], "prefix");
    EXPECT_EQ(net::decodeJSONReply(roundTrip(post("https://api.test/b")).first).value["who"],
              "prefix");
    // Nothing matches another host: the fallback refuses to connect.
    EXPECT_EQ(roundTrip(post("https://other.test/")).first.error, TransportError::CannotConnect);
    // Requests are recorded even when no rule answers them: two GETs and two POSTs make four, of
    // which three went to the first host.
    EXPECT_EQ(transport.requests().size(), 4u);
    EXPECT_EQ(transport.requestsTo("https://api.test/*").size(), 3u);
}

// The reply is built from the request when it is sent, so it can echo the body that was set after
// the rule was registered.
TEST_F(FakeTransportTest, ComputedRepliesSeeTheRequest) {
    transport.replyWith("POST", "https://api.test/echo", [](const net::Request& r) {
        return FakeTransport::Reply::json({{"echo", os::parseJSON(r.body)}});
    });
    auto request = post("https://api.test/echo");
    request.body = R"({"a":1})";
    EXPECT_EQ(net::decodeJSONReply(roundTrip(request).first).value["echo"]["a"], 1);
}

// The matching rule would answer after 1 second. NotConnected at time 0 shows that reachability
// decides before the rule's delay counts.
TEST_F(FakeTransportTest, WithoutNetworkRequestsFailAtOnce) {
    transport.reply("", "https://api.test/*", FakeTransport::Reply::json({}, 200, 1));
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    auto [response, at] = roundTrip(post("https://api.test/x"));
    EXPECT_EQ(response.error, TransportError::NotConnected);
    EXPECT_DOUBLE_EQ(at, 0);
}

// No rule is registered, yet the error is BadURL and not the fallback's CannotConnect, so the
// scheme is checked ahead of the rules.
TEST_F(FakeTransportTest, BadAddressesAreRefused) {
    auto [response, at] = roundTrip(post("ftp://api.test/x"));
    EXPECT_EQ(response.error, TransportError::BadURL);
}

// Cancelling still calls the completion, exactly once, even when cancel is called twice.
TEST_F(FakeTransportTest, CancelEndsTheRequestOnceWithCancelled) {
    transport.reply("", "https://api.test/*", FakeTransport::Reply::json({}, 200, 5));
    int calls = 0;
    net::Response last;
    auto task = transport.send(post("https://api.test/x"), [&](const net::Response& r) {
        ++calls;
        last = r;
    });
    EXPECT_EQ(transport.inFlight(), 1);
    os::RunLoop::main().runFor(1);
    task->cancel();
    task->cancel();
    // The reply was due 4 seconds later. Running until nothing is left gives a leftover timer the
    // chance to call the completion again, which the count would reveal.
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last.error, TransportError::Cancelled);
    EXPECT_TRUE(task->isCancelled());
    EXPECT_EQ(transport.inFlight(), 0);
}

// The test never runs the loop itself, so the 2 seconds on the clock must have passed inside the
// blocking call.
TEST_F(FakeTransportTest, SynchronousSendLetsTheDelayPass) {
    transport.reply("POST", "https://api.test/crash",
                    FakeTransport::Reply::json({{"ok", 1}}, 200, 2));
    auto response = transport.postJSONSync("https://api.test/crash", {{"a", 1}}, {}, 10);
    EXPECT_EQ(response.status, 200);
    EXPECT_DOUBLE_EQ(os::Clock::shared().now() - start, 2);
    // ASSERT stops the test here, since the lines below index the first recorded request.
    ASSERT_EQ(transport.requests().size(), 1u);
    EXPECT_EQ(net::headerValue(transport.requests()[0].headers, "content-type"),
              "application/json");
    EXPECT_EQ(os::parseJSON(transport.requests()[0].body)["a"], 1);
}

// The body of 1000 bytes with a delay of 4 arrives in four steps, and the received count is
// cumulative: 250 bytes at 1 second, 1000 at 4.
TEST_F(FakeTransportTest, DownloadsReportProgressAndWriteOnlyOnSuccess) {
    transport.reply(
        "GET", "https://files.test/big",
        FakeTransport::Reply::text(std::string(1000, 'x'), "application/octet-stream", 200, 4));
    transport.reply("GET", "https://files.test/missing",
                    FakeTransport::Reply::text("no", "text/plain", 404, 1));
    auto dir = os::Sandbox::shared().tmp();
    std::vector<std::pair<int64_t, double>> progress;
    std::optional<net::Response> done;
    transport.download(
        {"https://files.test/big", {}, 30, dir / "big.bin"},
        [&](int64_t received, int64_t expected) {
            EXPECT_EQ(expected, 1000);
            progress.emplace_back(received, os::Clock::shared().now() - start);
        },
        [&](const net::Response& r) { done = r; });
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return done.has_value(); }));
    EXPECT_EQ(done->status, 200);
    EXPECT_EQ(os::file::read(dir / "big.bin"), std::string(1000, 'x'));
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_EQ(progress[0], (std::pair<int64_t, double>{250, 1}));
    EXPECT_EQ(progress[3], (std::pair<int64_t, double>{1000, 4}));

    // Without the reset the next wait would end at once and the checks would read the first
    // download's response.
    done.reset();
    // A null progress callback is accepted. The 404 does carry a body, but it must not end up in
    // the target file.
    transport.download({"https://files.test/missing", {}, 30, dir / "missing.bin"}, nullptr,
                       [&](const net::Response& r) { done = r; });
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return done.has_value(); }));
    EXPECT_EQ(done->status, 404);
    EXPECT_FALSE(os::file::exists(dir / "missing.bin"));
}

TEST_F(FakeTransportTest, CancelledDownloadLeavesNoFile) {
    transport.reply("GET", "https://files.test/big",
                    FakeTransport::Reply::text("data", "text/plain", 200, 4));
    auto path = os::Sandbox::shared().tmp() / "big.bin";
    std::optional<net::Response> done;
    int progressCalls = 0;
    auto task = transport.download(
        {"https://files.test/big", {}, 30, path}, [&](int64_t, int64_t) { ++progressCalls; },
        [&](const net::Response& r) { done = r; });
    // Stopping at 1.5 seconds falls after the first progress step and before the second, so the
    // download is cancelled midway with one progress call made.
    os::RunLoop::main().runFor(1.5);
    task->cancel();
    // Steps still scheduled would run here and raise the progress count or write the file.
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->error, TransportError::Cancelled);
    EXPECT_EQ(progressCalls, 1);
    EXPECT_FALSE(os::file::exists(path));
}

// The login rule is added after the catch-all so that it is tried first. Its cookie must go out on
// the next request to the same host, but neither on the login itself nor to the other host.
TEST_F(FakeTransportTest, CookiesGoBackToTheirHost) {
    auto reply = FakeTransport::Reply::json({});
    reply.headers.emplace_back("Set-Cookie", "session=abc; Path=/; HttpOnly");
    transport.reply("", "*", FakeTransport::Reply::json({}));
    transport.reply("", "https://api.test/login", reply);
    roundTrip(post("https://api.test/login"));
    roundTrip(post("https://api.test/next"));
    roundTrip(post("https://other.test/next"));
    auto sent = transport.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_FALSE(net::headerValue(sent[0].headers, "Cookie"));
    // Only the name and value are sent back; Path and HttpOnly are instructions to the client.
    EXPECT_EQ(net::headerValue(sent[1].headers, "Cookie"), "session=abc");
    EXPECT_FALSE(net::headerValue(sent[2].headers, "Cookie"));
}

// Passing null takes the fake out again, so later users of the shared transport do not get it. The
// local pointer keeps the fake alive, which means a new transport cannot reuse its address and the
// last comparison is meaningful.
TEST_F(FakeTransportTest, SharedTransportCanBeReplaced) {
    auto fake = std::make_shared<FakeTransport>();
    net::Transport::setShared(fake);
    EXPECT_EQ(net::Transport::shared().get(), fake.get());
    net::Transport::setShared(nullptr);
    EXPECT_NE(net::Transport::shared().get(), fake.get());
}

}  // namespace

namespace {

// The default limit is inclusive: 8192 bytes are delivered and 8193 give TooLarge. The rules have
// no count, so the one for the larger body can answer all three requests.
TEST_F(FakeTransportTest, ARequestTakesAnAnswerOfAFewKilobytesUnlessItSaysOtherwise) {
    // One 100 MB reply once took 6 GB between decoding and logging it. 8 KB, written out so that
    // the bound is held to what it was meant to be and does not follow the constant.
    const size_t limit = 8 * 1024;
    transport.reply("GET", "https://api.test/big",
                    net::FakeTransport::Reply::text(std::string(limit + 1, 'x')));
    transport.reply("GET", "https://api.test/full",
                    net::FakeTransport::Reply::text(std::string(limit, 'x')));
    net::Request request;
    request.url = "https://api.test/big";
    EXPECT_EQ(roundTrip(request).first.error, net::TransportError::TooLarge);
    request.maxBodyBytes = 0;  // no request is unbounded: the default
    EXPECT_EQ(roundTrip(request).first.error, net::TransportError::TooLarge);
    request.maxBodyBytes = limit + 1;  // more, asked by name
    EXPECT_EQ(roundTrip(request).first.body.size(), limit + 1);
    net::Request full;
    full.url = "https://api.test/full";
    EXPECT_EQ(roundTrip(full).first.body.size(), limit);
}

// A request can also set a limit below the default, again inclusive: 10 bytes fail against 9 and
// pass against 10.
TEST_F(FakeTransportTest, BodyLongerThanTheRequestAllowsIsRefused) {
    transport.reply("GET", "https://img.test/a.png",
                    net::FakeTransport::Reply::text(std::string(10, 'x'), "image/png"));
    net::Request request;
    request.url = "https://img.test/a.png";
    request.maxBodyBytes = 9;
    EXPECT_EQ(roundTrip(request).first.error, net::TransportError::TooLarge);
    request.maxBodyBytes = 10;
    EXPECT_EQ(roundTrip(request).first.body.size(), 10u);
}

}  // namespace
