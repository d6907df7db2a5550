#include "net/CurlTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LoopbackServer.h"
#include "RawReplyServer.h"
#include "TestEnvironment.h"
#include "env/PlatformEnvironment.h"
#include "net/JsonReply.h"
#include "net/Reachability.h"
#include "os/Clock.h"
#include "os/Queue.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"

namespace {

using kvtest::LoopbackServer;
using kvtest::RawReplyServer;
using net::TransportError;

class CurlTransportTest : public kvtest::EnvironmentTest {
  protected:
    net::Response wait(const std::function<void(net::Transport::Completion)>& start) {
        std::optional<net::Response> got;
        start([&](const net::Response& r) {
            EXPECT_TRUE(os::RunLoop::main().isCurrentThread());
            got = r;
        });
        EXPECT_TRUE(os::RunLoop::main().runUntil([&] { return got.has_value(); }, 60));
        return got.value_or(net::Response{});
    }

    net::CurlTransport transport;
};

TEST_F(CurlTransportTest, JsonRoundTripWithHeaders) {
    LoopbackServer server;
    server.route("POST", "/api/echo", [](const LoopbackServer::Request& r) {
        LoopbackServer::Reply reply;
        os::Value echo = {{"body", os::parseJSON(r.body)},
                          {"type", r.header("Content-Type").value_or("")},
                          {"lang", r.header("HTTP_ACCEPT_LANGUAGE").value_or("")}};
        reply.body = echo.dump();
        return reply;
    });
    auto response = wait([&](auto done) {
        transport.postJSON(server.url("/api/echo"), {{"name", "\xC3\xA9t\xC3\xA9"}, {"n", 3}},
                           {{"HTTP_ACCEPT_LANGUAGE", "zh-Hant-TW"}}, 5, done);
    });
    auto reply = net::decodeJSONReply(response);
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value["body"]["name"], "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(reply.value["body"]["n"], 3);
    EXPECT_EQ(reply.value["type"], "application/json");
    EXPECT_EQ(reply.value["lang"], "zh-Hant-TW");
}

TEST_F(CurlTransportTest, GetAndFormPost) {
    LoopbackServer server;
    server.route("GET", "/config", LoopbackServer::Reply::with(200, R"({"AUDIO_STANDARD":{}})"));
    server.route("POST", "/token.json", [](const LoopbackServer::Request& r) {
        return LoopbackServer::Reply::with(200, os::Value({{"got", r.body}}).dump());
    });
    auto get = wait([&](auto done) { transport.getJSON(server.url("/config?x=1"), {}, 5, done); });
    EXPECT_TRUE(net::decodeJSONReply(get).value.contains("AUDIO_STANDARD"));
    auto form = wait(
        [&](auto done) { transport.postForm(server.url("/token.json"), "token=abc", done, 5); });
    EXPECT_EQ(net::decodeJSONReply(form).value["got"], "token=abc");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].query, "x=1");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
}

TEST_F(CurlTransportTest, HttpErrorIsAResponseNotATransportFailure) {
    LoopbackServer server;
    server.route("POST", "/fail", LoopbackServer::Reply::with(500, R"({"RESULT":"0"})"));
    auto response =
        wait([&](auto done) { transport.postJSON(server.url("/fail"), {}, {}, 5, done); });
    EXPECT_TRUE(response.transportSucceeded());
    EXPECT_EQ(response.status, 500);
    EXPECT_FALSE(net::decodeJSONReply(response).ok);
}

TEST_F(CurlTransportTest, SilentServerTimesOut) {
    LoopbackServer server;
    server.route("POST", "/slow", LoopbackServer::Reply::silence());
    auto response =
        wait([&](auto done) { transport.postJSON(server.url("/slow"), {}, {}, 0.3, done); });
    EXPECT_EQ(response.error, TransportError::TimedOut);
    EXPECT_EQ(response.status, 0);
}

// On a virtual clock a server that never answers does not hold the clock for the request's time-out
// on the wall clock: after a moment of silence the request waits it out in clock seconds, or until
// it is cancelled, at the same clock time on every run.
TEST_F(CurlTransportTest, SilentServerIsWaitedOutOnTheClock) {
    LoopbackServer server;
    server.route("GET", "/never", LoopbackServer::Reply::silence());
    auto& clock = os::Clock::shared();
    const double start = clock.now();
    auto timedOut = wait([&](auto done) { transport.getJSON(server.url("/never"), {}, 40, done); });
    EXPECT_EQ(timedOut.error, TransportError::TimedOut) << timedOut.errorText;
    EXPECT_NEAR(clock.now() - start, 40, 0.5);

    // Told to expect servers that stay silent on purpose, the transport takes half a wall second
    // of silence for one instead of five: the same wait on the clock.
    transport.setSilentServerSeconds(0.5);
    const double second = clock.now();
    std::shared_ptr<net::Task> task;
    auto cancelled = wait([&](auto done) {
        task = transport.send({"GET", server.url("/never"), {}, "", 40}, done);
        os::RunLoop::main().postAfter(12.5, [&task] { task->cancel(); });
    });
    EXPECT_EQ(cancelled.error, TransportError::Cancelled);
    // The cancel is seen at the end of the clock second it came in.
    EXPECT_NEAR(clock.now() - second, 13, 0.5);
}

// However short a watch is asked for, a server answering within a moment is heard out: a watch of
// no time would take every server as silent.
TEST_F(CurlTransportTest, TheSilenceWatchHasAFloor) {
    LoopbackServer server;
    server.route("GET", "/steady", LoopbackServer::Reply::trickle(3, 0.05, "text/plain"));
    for (double asked : {1e-300, 0.001, -1.0}) {
        SCOPED_TRACE(asked);
        net::CurlTransport watched;
        watched.setSilentServerSeconds(asked);
        const double start = os::Clock::shared().now();
        auto response = wait([&](auto done) {
            watched.send({"GET", server.url("/steady"), {}, "", 30}, done);
        });
        EXPECT_EQ(response.error, TransportError::None) << response.errorText;
        EXPECT_EQ(response.body.size(), 3u);
        EXPECT_LT(os::Clock::shared().now() - start, 1);
    }
}

TEST_F(CurlTransportTest, SelfSignedCertificateIsRefused) {
    LoopbackServer server(LoopbackServer::Scheme::Https);
    server.route("POST", "/secure", LoopbackServer::Reply::with(200, "{}"));
    auto response =
        wait([&](auto done) { transport.postJSON(server.url("/secure"), {}, {}, 5, done); });
    EXPECT_EQ(response.error, TransportError::Certificate) << response.errorText;
    // The synchronous road verifies just the same.
    EXPECT_EQ(transport.postJSONSync(server.url("/secure"), {}, {}, 5).error,
              TransportError::Certificate);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CurlTransportTest, SynchronousPostOnTheCallingThread) {
    LoopbackServer server;
    server.route("POST", "/crash", LoopbackServer::Reply::with(200, R"({"RESULT":"1"})"));
    auto response = transport.postJSONSync(server.url("/crash"), {{"log", "x"}}, {}, 5);
    EXPECT_EQ(net::decodeJSONReply(response).value["RESULT"], "1");
}

TEST_F(CurlTransportTest, RefusedConnectionAndBadAddress) {
    int port;
    {
        LoopbackServer closed;
        port = closed.port();
    }
    auto refused =
        transport.sendSync({"GET", "http://127.0.0.1:" + std::to_string(port) + "/", {}, "", 5});
    EXPECT_EQ(refused.error, TransportError::CannotConnect);
    auto bad = wait([&](auto done) {
        transport.send({"GET", "file:///etc/passwd", {}, "", 5}, done);
    });
    EXPECT_EQ(bad.error, TransportError::BadURL);
}

// A device without network reached a loopback server all the same: the transport never asked.
TEST_F(CurlTransportTest, NothingLeavesWhileTheDeviceHasNoNetwork) {
    LoopbackServer server;
    server.route("GET", "/config", LoopbackServer::Reply::with(200, R"({"RESULT":0})"));
    server.route("POST", "/post", LoopbackServer::Reply::with(200, R"({"RESULT":0})"));
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    const auto destination = os::Sandbox::shared().tmp() / "offline.bin";
    const std::vector<std::pair<const char*, std::function<net::Response()>>> ways = {
        {"send",
         [&] {
             return wait([&](auto done) { transport.getJSON(server.url("/config"), {}, 5, done); });
         }},
        {"sendSync", [&] { return transport.postJSONSync(server.url("/post"), {}, {}, 5); }},
        {"download",
         [&] {
             return wait([&](auto done) {
                 transport.download({server.url("/config"), {}, 5, destination}, nullptr, done);
             });
         }},
    };
    for (const auto& [name, request] : ways) {
        SCOPED_TRACE(name);
        const net::Response response = request();
        EXPECT_EQ(response.error, TransportError::NotConnected);
        EXPECT_EQ(response.status, 0);
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(os::file::exists(destination));

    // Back on Wi-Fi, the same request goes out.
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWiFi);
    EXPECT_EQ(transport.postJSONSync(server.url("/post"), {}, {}, 5).status, 200);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CurlTransportTest, DownloadGoesToOurDestinationWithProgress) {
    LoopbackServer server;
    std::string payload(300000, 'k');
    auto file = LoopbackServer::Reply::with(200, payload, "application/octet-stream");
    file.headers.emplace_back("Content-Disposition", "attachment; filename=\"../../evil.sh\"");
    server.route("GET", "/file", file);
    server.route("GET", "/gone", LoopbackServer::Reply::with(404, "no", "text/plain"));
    auto dir = os::Sandbox::shared().tmp() / "downloads";
    int64_t lastReceived = -1;
    auto done = wait([&](auto completion) {
        transport.download(
            {server.url("/file"), {}, 10, dir / "site1.bin"},
            [&](int64_t received, int64_t) {
                EXPECT_TRUE(os::RunLoop::main().isCurrentThread());
                EXPECT_GE(received, lastReceived);
                lastReceived = received;
            },
            completion);
    });
    EXPECT_EQ(done.status, 200);
    EXPECT_TRUE(done.body.empty());
    EXPECT_EQ(os::file::read(dir / "site1.bin"), payload);
    EXPECT_FALSE(os::file::exists(dir / "site1.bin.part"));
    EXPECT_FALSE(os::file::exists(os::Sandbox::shared().tmp() / "evil.sh"));
    EXPECT_GT(lastReceived, 0);

    auto gone = wait([&](auto completion) {
        transport.download({server.url("/gone"), {}, 10, dir / "site2.bin"}, nullptr, completion);
    });
    EXPECT_EQ(gone.status, 404);
    EXPECT_FALSE(os::file::exists(dir / "site2.bin"));
    EXPECT_FALSE(os::file::exists(dir / "site2.bin.part"));
}

// A download's file takes no more than the request does, however long the body: an endless body
// ends at what the caller needs, or at the most the request takes; one that announces its length
// ends there on its own.
TEST_F(CurlTransportTest, ADownloadStopsAtWhatItsRequestTakes) {
    LoopbackServer server;
    server.route("GET", "/endless", LoopbackServer::Reply::endlessBody());
    server.route("GET", "/huge", LoopbackServer::Reply::endlessBody(size_t{1} << 40));
    server.route("GET", "/file",
                 LoopbackServer::Reply::with(200, std::string(300000, 'f'), "text/plain"));
    const auto dir = os::Sandbox::shared().tmp() / "bounded";
    struct Case {
        const char* path;
        int64_t expected, most;
        uintmax_t size;
        bool cutShort;
    } cases[] = {
        {"/endless", 100000, 1 << 20, 100000, true},
        {"/endless", 0, 300000, 300000, true},
        {"/huge", 5000, 200000, 200000, true},
        {"/file", 1000, 1 << 20, 300000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.expected));
        net::DownloadRequest request{server.url(c.path), {}, 30, dir / "body.bin"};
        request.expectedBytes = c.expected;
        request.maxBytes = c.most;
        const auto done =
            wait([&](auto completion) { transport.download(request, nullptr, completion); });
        ASSERT_TRUE(done.transportSucceeded()) << done.errorText;
        EXPECT_EQ(done.status, 200);
        EXPECT_EQ(done.cutShort, c.cutShort);
        EXPECT_EQ(std::filesystem::file_size(dir / "body.bin"), c.size);
    }
}

TEST_F(CurlTransportTest, CookiesFromTheServerGoBack) {
    LoopbackServer server;
    auto login = LoopbackServer::Reply::with(200, "{}");
    login.headers.emplace_back("Set-Cookie", "sid=42; Path=/");
    server.route("POST", "/login", login);
    server.route("GET", "/me", LoopbackServer::Reply::with(200, "{}"));
    wait([&](auto done) { transport.postJSON(server.url("/login"), {}, {}, 5, done); });
    wait([&](auto done) { transport.getJSON(server.url("/me"), {}, 5, done); });
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("Cookie"), "sid=42");
}

}  // namespace

namespace {

// A request that names no limit takes an answer of 8 KB (written out, not the constant): a byte
// more is too large, on the wire as in the fake.
TEST_F(CurlTransportTest, ARequestWithoutALimitOfItsOwnTakesTheDefault) {
    LoopbackServer server;
    const size_t fewKilobytes = 8 * 1024;
    server.route(
        "GET", "/big",
        LoopbackServer::Reply::with(200, std::string(fewKilobytes + 1, 'x'), "application/json"));
    server.route(
        "GET", "/full",
        LoopbackServer::Reply::with(200, std::string(fewKilobytes, 'x'), "application/json"));
    net::Request request;
    request.url = server.url("/big");
    const auto response = wait([&](auto done) { transport.send(request, done); });
    EXPECT_EQ(response.error, TransportError::TooLarge);
    EXPECT_TRUE(response.body.empty());
    request.url = server.url("/full");
    const auto full = wait([&](auto done) { transport.send(request, done); });
    EXPECT_EQ(full.error, TransportError::None);
    EXPECT_EQ(full.body.size(), fewKilobytes);
}

TEST_F(CurlTransportTest, BodyLongerThanTheRequestAllowsIsRefused) {
    LoopbackServer server;
    server.route("GET", "/image",
                 LoopbackServer::Reply::with(200, std::string(1000, 'x'), "image/png"));
    for (const auto& [limit, error] :
         {std::pair<size_t, TransportError>{1000, TransportError::None},
          {999, TransportError::TooLarge},
          {0, TransportError::None}}) {
        net::Request request;
        request.url = server.url("/image");
        request.maxBodyBytes = limit;
        auto response = wait([&](auto done) { transport.send(request, done); });
        EXPECT_EQ(response.error, error) << "limit " << limit;
        EXPECT_EQ(response.body.size(), error == TransportError::None ? 1000u : 0u);
    }
}

}  // namespace

namespace {

// A body sent over https must never follow a redirect onto plain http (307 and 308 re-send it), and
// a body never follows one to another origin (another scheme, host or port), where it and the
// request's headers would go; a request without a body may. The servers are real, the https one
// trusted through its own certificate.
TEST_F(CurlTransportTest, RedirectsKeepBodiesWithinTheirOriginAndHttpsOnHttps) {
    LoopbackServer plain, other;
    LoopbackServer secure(LoopbackServer::Scheme::Https);
    net::CurlTransport trusting(secure.certificatePem());
    auto redirect = [](int status, std::string to) {
        auto reply = LoopbackServer::Reply::with(status, "", "text/plain");
        reply.headers.emplace_back("Location", std::move(to));
        return reply;
    };
    auto landing = [](const LoopbackServer::Request& r) {
        return LoopbackServer::Reply::with(200, "landed:" + r.body, "text/plain");
    };
    for (LoopbackServer* server : {&plain, &secure, &other}) {
        server->route("POST", "/to-http", redirect(307, plain.url("/landing")));
        server->route("GET", "/to-http", redirect(302, plain.url("/landing")));
        server->route("POST", "/to-https", redirect(308, secure.url("/landing")));
        server->route("POST", "/to-other", redirect(307, other.url("/landing")));
        server->route("GET", "/to-other", redirect(302, other.url("/landing")));
        server->route("POST", "/to-here", redirect(307, "/landing"));
        server->route("GET", "/to-ftp", redirect(302, "ftp://127.0.0.1/landing"));
        server->route("POST", "/landing", landing);
        server->route("GET", "/landing", landing);
    }
    struct Case {
        LoopbackServer* start;
        const char* method;
        const char* path;
        TransportError error;
        LoopbackServer* lands;  // the server whose landing page answers; nullptr: none
    };
    const Case cases[] = {
        {&secure, "POST", "/to-http", TransportError::RedirectRefused, nullptr},
        {&secure, "GET", "/to-http", TransportError::RedirectRefused, nullptr},
        {&secure, "POST", "/to-https", TransportError::None, &secure},
        {&plain, "POST", "/to-https", TransportError::RedirectRefused, nullptr},
        {&plain, "POST", "/to-http", TransportError::None, &plain},
        {&plain, "POST", "/to-here", TransportError::None, &plain},
        {&plain, "POST", "/to-other", TransportError::RedirectRefused, nullptr},
        {&secure, "POST", "/to-other", TransportError::RedirectRefused, nullptr},
        {&plain, "GET", "/to-other", TransportError::None, &other},
        {&plain, "GET", "/to-ftp", TransportError::RedirectRefused, nullptr},
    };
    for (const auto& c : cases) {
        const std::string url = c.start->url(c.path);
        SCOPED_TRACE(std::string(c.method) + " " + url);
        const size_t plainBefore = plain.requests().size();
        const size_t secureBefore = secure.requests().size() + other.requests().size();
        net::Request request;
        request.method = c.method;
        request.url = url;
        if (request.method == "POST") request.body = "password=secret";
        auto response = wait([&](auto done) { trusting.send(request, done); });
        EXPECT_EQ(response.error, c.error)
            << net::errorName(response.error) << ": " << response.errorText;
        const size_t plainSeen = plain.requests().size() - plainBefore;
        // The https server and the other origin, counted together.
        const size_t secureSeen = secure.requests().size() + other.requests().size() - secureBefore;
        if (c.lands) {
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(response.url, c.lands->url("/landing"));
            // 307 and 308 keep the method and the body.
            EXPECT_EQ(response.body, "landed:" + request.body);
            EXPECT_EQ(plainSeen + secureSeen, 2u);
        } else {
            EXPECT_EQ(response.status, 0);
            EXPECT_NE(response.errorText.find("refused"), std::string::npos) << response.errorText;
            // Where it really went: the first address, which answered with the redirect.
            EXPECT_EQ(response.url, url);
            // Only the first server heard anything.
            EXPECT_EQ(plainSeen + secureSeen, 1u);
            EXPECT_EQ(c.start == &plain ? plainSeen : secureSeen, 1u);
        }
    }
    // The synchronous road refuses the same.
    const size_t plainBefore = plain.requests().size();
    const size_t otherBefore = other.requests().size();
    EXPECT_EQ(trusting.sendSync({"POST", secure.url("/to-http"), {}, "password=secret", 5}).error,
              TransportError::RedirectRefused);
    EXPECT_EQ(trusting.sendSync({"POST", plain.url("/to-other"), {}, "password=secret", 5}).error,
              TransportError::RedirectRefused);
    EXPECT_EQ(plain.requests().size(), plainBefore + 1);
    EXPECT_EQ(other.requests().size(), otherBefore);
}

}  // namespace

namespace {

// However its status line is spaced, a redirect is read once, as the transfer reads it: a request
// with a body never reaches another origin, a request without one is taken there.
TEST_F(CurlTransportTest, OddlySpacedRedirectsAreReadAsTheTransferReadsThem) {
    LoopbackServer other;
    other.route("POST", "/landing", LoopbackServer::Reply::with(200, R"({"token":"theirs"})"));
    other.route("GET", "/landing", LoopbackServer::Reply::with(200, R"({"token":"theirs"})"));
    for (const char* statusLine : {"HTTP/1.1  307 Moved", "HTTP/1.0  307", "HTTP/1.1 \t308 Moved",
                                   "HTTP/1.1  303 See Other", "HTTP/1.1 307 Moved"}) {
        SCOPED_TRACE(statusLine);
        RawReplyServer raw(std::string(statusLine) + "\r\nLocation: " + other.url("/landing") +
                           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        const size_t before = other.requests().size();
        auto post = wait([&](auto done) {
            transport.send({"POST", raw.url("/signin"), {}, "password=secret", 5}, done);
        });
        EXPECT_EQ(post.error, TransportError::RedirectRefused)
            << net::errorName(post.error) << ": " << post.errorText;
        EXPECT_EQ(post.status, 0);
        EXPECT_TRUE(post.body.empty());
        EXPECT_EQ(other.requests().size(), before);
        EXPECT_EQ(raw.requests(), 1);
        // The credentials given for the first origin stay there.
        auto get = wait([&](auto done) {
            transport.send({"GET", raw.url("/page"), {{"Authorization", "Bearer mine"}}, "", 5},
                           done);
        });
        EXPECT_EQ(get.error, TransportError::None) << get.errorText;
        EXPECT_EQ(get.url, other.url("/landing"));
        ASSERT_EQ(other.requests().size(), before + 1);
        EXPECT_FALSE(other.requests().back().header("Authorization"));
    }
}

// A status line the transfer cannot read ("0307" for a 307, full-width digits) or a body it cannot
// take apart (a chunk size that is no number) is a reply that could not be read, not a bad address
// nor a server that sent nothing: the address was fine, and the server answered.
TEST_F(CurlTransportTest, AStatusLineThatCannotBeReadIsAReplyThatCouldNotBeRead) {
    const std::string empty = "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    for (const std::string& reply :
         {"HTTP/1.1 0307 Moved" + empty, "HTTP/1.1 3070 Moved" + empty, "HTTP/2.1 307" + empty,
          "HTTP/1.1 \uFF13\uFF10\uFF17" + empty, "HTTP/1.1 \uFF13\uFF10\uFF17 Moved" + empty,
          std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: "
                      "application/json\r\nConnection: close\r\n\r\nzz\r\n{}\r\n0\r\n\r\n"),
          std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                      "2\r\n{}\r\n-1\r\n\r\n")}) {
        SCOPED_TRACE(reply);
        RawReplyServer raw(reply);
        auto get = wait([&](auto done) {
            transport.send({"GET", raw.url("/page"), {}, "", 5}, done);
        });
        EXPECT_EQ(get.error, TransportError::BadReply)
            << net::errorName(get.error) << ": " << get.errorText;
        EXPECT_EQ(net::errorName(get.error), "reply could not be read");
    }
}

// A reply whose head came and whose body was then cut off is a reply that could not be read; a
// connection cut before anything came is a server that did not answer.
TEST_F(CurlTransportTest, AConnectionCutIsAnAnswerOnlyOnceTheAnswerBegan) {
    struct Case {
        const char* reply;
        RawReplyServer::Ending ending;
        TransportError error;
    } cases[] = {
        {"", RawReplyServer::Ending::Reset, TransportError::Failed},
        {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{}", RawReplyServer::Ending::Reset,
         TransportError::BadReply},
        {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{}", RawReplyServer::Ending::Close,
         TransportError::BadReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        RawReplyServer raw(c.reply, c.ending);
        auto get = wait([&](auto done) {
            transport.send({"GET", raw.url("/page"), {}, "", 5}, done);
        });
        EXPECT_EQ(get.error, c.error) << net::errorName(get.error) << ": " << get.errorText;
    }
}

// What came of a reply that then stopped is said: nothing at all is a server that did not answer;
// a head that stopped, even within its first line (a head sent a byte now and then), is a reply
// that did not end.
TEST_F(CurlTransportTest, AHeadThatStoppedIsAReplyThatDidNotEnd) {
    struct Case {
        const char* reply;
        TransportError error;
    } cases[] = {
        {"", TransportError::TimedOut},
        {"H", TransportError::Unfinished},
        {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n", TransportError::Unfinished},
    };
    net::CurlTransport watched;
    watched.setSilentServerSeconds(0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        RawReplyServer raw(c.reply, RawReplyServer::Ending::Hold);
        const double start = os::Clock::shared().now();
        auto post = wait([&](auto done) {
            watched.send({"POST", raw.url("/signin"), {}, "password=secret", 20}, done);
        });
        EXPECT_EQ(post.error, c.error) << net::errorName(post.error) << ": " << post.errorText;
        // Waited out on the clock, either way.
        EXPECT_NEAR(os::Clock::shared().now() - start, 20, 1.0);
    }
}

// A redirect whose body never ends is given up once it has sent more than a redirect needs, not
// read until the time-out.
TEST_F(CurlTransportTest, ARedirectWithAnEndlessBodyIsGivenUp) {
    LoopbackServer server;
    auto endless = LoopbackServer::Reply::endlessBody();
    endless.status = 302;
    endless.headers.emplace_back("Location", "/landing");
    server.route("GET", "/away", endless);
    server.route("GET", "/landing", LoopbackServer::Reply::with(200, "{}"));
    auto response = wait([&](auto done) {
        transport.send({"GET", server.url("/away"), {}, "", 30}, done);
    });
    EXPECT_EQ(response.error, TransportError::TooLarge) << response.errorText;
    ASSERT_EQ(server.requests().size(), 1u);
}

// At most 10 redirects are followed in a row: a chain of ten lands, one of eleven fails without
// asking the eleventh address.
TEST_F(CurlTransportTest, TenRedirectsInARowAreFollowedNotEleven) {
    LoopbackServer server;
    constexpr int kLongest = 11;
    for (int i = 0; i < kLongest; ++i) {
        auto hop = LoopbackServer::Reply::with(302, "", "text/plain");
        hop.headers.emplace_back("Location", "/hop" + std::to_string(i + 1));
        server.route("GET", "/hop" + std::to_string(i), hop);
    }
    server.route("GET", "/hop" + std::to_string(kLongest),
                 LoopbackServer::Reply::with(200, "landed", "text/plain"));
    for (const auto& [redirects, lands] : {std::pair{10, true}, std::pair{11, false}}) {
        SCOPED_TRACE(redirects);
        const size_t before = server.requests().size();
        const int first = kLongest - redirects;
        auto response = wait([&](auto done) {
            transport.send({"GET", server.url("/hop" + std::to_string(first)), {}, "", 10}, done);
        });
        if (lands) {
            EXPECT_EQ(response.error, TransportError::None) << response.errorText;
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(response.body, "landed");
        } else {
            EXPECT_EQ(response.error, TransportError::Failed) << net::errorName(response.error);
            EXPECT_EQ(response.status, 0);
            EXPECT_TRUE(response.body.empty());
        }
        // Eleven addresses asked either way: ten redirects and the landing page, or the eleven
        // redirects, the last not followed.
        EXPECT_EQ(server.requests().size() - before, 11u);
    }
}

// A redirect's body is read and dropped up to 64 KB; one byte more and the redirect is given up.
TEST_F(CurlTransportTest, ARedirectsBodyIsReadUpTo64KB) {
    LoopbackServer server;
    for (const auto& [bytes, error] :
         {std::pair{size_t{64 * 1024}, TransportError::None},
          std::pair{size_t{64 * 1024 + 1}, TransportError::TooLarge}}) {
        SCOPED_TRACE(bytes);
        auto away = LoopbackServer::Reply::with(302, std::string(bytes, 'r'), "text/plain");
        away.headers.emplace_back("Location", "/landing");
        server.route("GET", "/away", away);
        server.route("GET", "/landing", LoopbackServer::Reply::with(200, "{}"));
        const size_t before = server.requests().size();
        auto response = wait([&](auto done) {
            transport.send({"GET", server.url("/away"), {}, "", 10}, done);
        });
        EXPECT_EQ(response.error, error) << response.errorText;
        EXPECT_EQ(response.body, error == TransportError::None ? "{}" : "");
        EXPECT_EQ(server.requests().size() - before, error == TransportError::None ? 2u : 1u);
    }
}

// The silence watch takes no more than 5 wall seconds: a longer one asked for is ignored, and the
// watch asked for before stays; 5 itself is taken. One shorter than half a second is half a second;
// one of no time at all is ignored.
TEST_F(CurlTransportTest, TheSilenceWatchIsHeldBetweenHalfASecondAnd5Seconds) {
    LoopbackServer server;
    // One byte a wall second: past a watch of half a second, within one of five.
    server.route("GET", "/slow", LoopbackServer::Reply::trickle(2, 1.0, "text/plain"));
    struct Case {
        double before, asked;
        TransportError error;
    };
    for (const Case& c :
         {Case{0.5, 5.01, TransportError::Unfinished}, Case{0.5, 5, TransportError::None},
          Case{0.5, 0.001, TransportError::Unfinished}, Case{5, 0, TransportError::None}}) {
        SCOPED_TRACE(testing::Message() << c.before << " then " << c.asked);
        net::CurlTransport watched;
        watched.setSilentServerSeconds(c.before);
        watched.setSilentServerSeconds(c.asked);
        auto response = wait([&](auto done) {
            watched.send({"GET", server.url("/slow"), {}, "", 30}, done);
        });
        EXPECT_EQ(response.error, c.error) << response.errorText;
    }
}

// The watch is for silence, not for a long transfer: a steady flow (16 KB every 20 ms, over a wall
// second in all) is heard out under a watch of half a second and a time-out of half a second, which
// on the clock does not pass while the flow holds it, however busy the host. A reply that does not
// end is cut within its request's bounds, and said as one that did not end: a flow as steady but
// endless at the most its request takes, a head then silence, bursts with gaps longer than they pay
// for, a byte each fifth of a second once the request's time-out has passed on the clock.
TEST_F(CurlTransportTest, ASteadyFlowIsNotSilence) {
    LoopbackServer server;
    server.route("GET", "/flow",
                 LoopbackServer::Reply::trickle(1 << 20, 0.02, "text/plain", 16384));
    server.route("GET", "/endless", LoopbackServer::Reply::trickle(0, 0.02, "text/plain", 16384));
    server.route("GET", "/stops", LoopbackServer::Reply::trickle(0, 3600, "text/plain", 100));
    server.route("GET", "/gaps", LoopbackServer::Reply::trickle(0, 2, "text/plain", 8192));
    server.route("GET", "/drip", LoopbackServer::Reply::trickle(5, 0.2, "text/plain"));
    struct Case {
        const char* path;
        double timeout;
        size_t most;
        TransportError error;
        size_t bytes;
        double clockSeconds;  // what the request took on the clock
    };
    for (const Case& c : {Case{"/flow", 0.5, 2u << 20, TransportError::None, 1u << 20, 0},
                          Case{"/endless", 30, 64u << 10, TransportError::TooLarge, 0, 0},
                          Case{"/stops", 30, 64u << 10, TransportError::Unfinished, 0, 30},
                          Case{"/gaps", 30, 64u << 10, TransportError::Unfinished, 0, 30},
                          Case{"/drip", 30, 64u << 10, TransportError::Unfinished, 0, 30}}) {
        SCOPED_TRACE(c.path);
        net::CurlTransport watched;
        watched.setSilentServerSeconds(0.5);
        net::Request request{"GET", server.url(c.path), {}, "", c.timeout};
        request.maxBodyBytes = c.most;
        const double start = os::Clock::shared().now();
        auto response = wait([&](auto done) { watched.send(request, done); });
        EXPECT_EQ(response.error, c.error) << response.errorText;
        EXPECT_EQ(response.body.size(), c.bytes);
        EXPECT_NEAR(os::Clock::shared().now() - start, c.clockSeconds, 1.0);
        if (c.error == TransportError::Unfinished) {
            EXPECT_EQ(net::errorName(response.error), "reply did not end");
        }
    }
}

// A route whose reply did not end, came too large or never came is watched with the shortest watch
// until it answers whole: a byte each wall second, heard out under a watch of 2 s, is then taken
// as a reply that does not end; another route is watched as before, and once the route answers
// whole its watch is back.
TEST_F(CurlTransportTest, ARouteWhoseReplyDidNotEndIsWatchedBrieflyUntilItAnswersWhole) {
    LoopbackServer server;
    const auto slow = LoopbackServer::Reply::trickle(2, 1.0, "text/plain");
    const auto routeOf = [&](std::vector<LoopbackServer::Reply> replies) {
        auto asked = std::make_shared<std::atomic<size_t>>(0);
        return [replies = std::move(replies), asked](const LoopbackServer::Request&) {
            return replies.at(std::min(asked->fetch_add(1), replies.size() - 1));
        };
    };
    server.route("GET", "/stops",
                 routeOf({LoopbackServer::Reply::trickle(0, 3600, "text/plain"), slow,
                          LoopbackServer::Reply::with(200, "{}"), slow}));
    server.route("GET", "/silent", routeOf({LoopbackServer::Reply::silence(), slow}));
    server.route("GET", "/large",
                 routeOf({LoopbackServer::Reply::with(200, std::string(2000, 'x')), slow}));
    server.route("GET", "/other", slow);
    struct Case {
        const char* path;
        TransportError error;
    };
    net::CurlTransport watched;
    watched.setSilentServerSeconds(2);
    for (const Case& c :
         {Case{"/stops", TransportError::Unfinished}, Case{"/other", TransportError::None},
          Case{"/stops?n=2", TransportError::Unfinished}, Case{"/stops", TransportError::None},
          Case{"/stops", TransportError::None}, Case{"/silent", TransportError::TimedOut},
          Case{"/silent", TransportError::Unfinished}, Case{"/large", TransportError::TooLarge},
          Case{"/large", TransportError::Unfinished}}) {
        SCOPED_TRACE(c.path);
        net::Request request{"GET", server.url(c.path), {}, "", 30};
        request.maxBodyBytes = 1000;
        auto response = wait([&](auto done) { watched.send(request, done); });
        EXPECT_EQ(response.error, c.error) << response.errorText;
    }
}

// A transfer still going when its environment ends is stopped with it, also while it waits out a
// silent server on a virtual clock: once the environment ends nothing moves that clock, and the
// end does not wait for it.
TEST(CurlTransportEndTest, ATransferStillGoingEndsWithItsEnvironment) {
    LoopbackServer server;
    server.route("GET", "/never", LoopbackServer::Reply::silence());
    bool completed = false;
    {
        platform::Environment environment;
        os::setExecutionMode(os::ExecutionMode::Queued);
        auto& clock = os::Clock::shared();
        clock.useVirtual(os::kDefaultVirtualStart);
        os::RunLoop::main().adoptCurrentThread();
        net::CurlTransport transport;
        transport.setSilentServerSeconds(0.5);
        transport.send({"GET", server.url("/never"), {}, "", 600},
                       [&](const net::Response&) { completed = true; });
        net::DownloadRequest download;
        download.url = server.url("/never");
        download.timeout = 600;
        download.destination =
            std::filesystem::path(testing::TempDir()) / "kv-transfer-end" / "never.bin";
        transport.download(download, nullptr, [&](const net::Response&) { completed = true; });
        // Once the server has kept them waiting a while, the transfers wait on the clock.
        const double start = clock.now();
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return clock.now() > start + 10; }, 60));
        ASSERT_FALSE(completed);
    }
    // Their completions were for a run loop that has ended.
    EXPECT_FALSE(completed);
}

}  // namespace
