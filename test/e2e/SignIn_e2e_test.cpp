// The member gate end to end against partners that do not let the person in: a reply that refuses
// the account or names no member, a partner that is down or all but dead, and one that sends the
// sign-in elsewhere. Each run stops at the gate with status 12, says why on standard error, and
// nobody is "signed in"; a redirect within the partner's own server is followed, and the request
// list says where the sign-in went.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppCommand.h"
#include "RawReplyServer.h"
#include "ScoreTableRows.h"
#include "TestEnvironment.h"
#include "os/Format.h"
#include "os/Sandbox.h"

namespace fs = std::filesystem;

namespace {

using kvtest::LoopbackServer;
using namespace kvtest::e2e;

constexpr const char* kLoginPath = "/partner/app/phone/app_login";
constexpr const char* kPassword = "gate-Pw-77";

struct GateCase {
    const char* name;
    // The partner's answer to the sign-in; none: the partner is down.
    std::optional<LoopbackServer::Reply> reply;
    const char* command;  // what the person runs: the professional run or a professional test
    const char* said;     // part of what standard error says, after the partner's address
    // The partner answers every request with these bytes, as written, in place of `reply`.
    const char* raw = nullptr;
    // Where the touch panel feels nothing (JSON): the alert that says why is answered by the
    // person, whose OK there may not respond.
    const char* deadZones = nullptr;
    // The account's e-mail, when not the partner's member's.
    const char* email = nullptr;
    // What the person says of the sign-in, when not the app's alert.
    const char* journal = "tried to sign in, but it did not go through; the app said";
};

LoopbackServer::Reply json(const std::string& body) {
    return LoopbackServer::Reply::with(200, body);
}

struct GateRun {
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<kvtest::RawReplyServer> raw;
    std::string partner;  // the partner server's address as the app names it
    fs::path errors;
    std::future<AppRun> run;
};

class SignInCommandTest : public kvtest::EnvironmentTest {
  protected:
    SignInCommandTest() { ::unsetenv("KESTRELVALE_ACCOUNT"); }

    // Starts `command` against a loopback maker and partner whose sign-in answers `reply` (none:
    // the partner's address is one where nothing listens); `more` adds to what they serve.
    GateRun start(const std::string& name, const std::optional<LoopbackServer::Reply>& reply,
                  const std::string& command, const std::string& verbose = "",
                  const std::function<void(LoopbackServer&)>& more = nullptr,
                  const char* raw = nullptr, const char* deadZones = nullptr,
                  const std::string& email = "gate@example.com") {
        GateRun gate;
        gate.server = std::make_unique<LoopbackServer>();
        LoopbackServer& server = *gate.server;
        serveMaker(server);
        servePartner(server, "gate@example.com");
        if (more) more(server);
        os::Value config = loopbackConfig(server);
        gate.partner = "http://127.0.0.1:" + std::to_string(server.port());
        if (raw) {
            gate.raw = std::make_unique<kvtest::RawReplyServer>(raw);
            gate.partner = gate.raw->url("");
            config["deployment"]["tarnexURL"] = gate.partner + "/partner/";
        } else if (reply) {
            server.route("POST", kLoginPath, *reply);
        } else {
            // Nothing listens there once this server has gone.
            auto down = std::make_unique<LoopbackServer>();
            gate.partner = "http://127.0.0.1:" + std::to_string(down->port());
            config["deployment"]["tarnexURL"] = gate.partner + "/partner/";
        }
        const fs::path folder = env.home() / name;
        fs::create_directories(folder);
        const fs::path configFile = folder / "config.json", account = folder / "account.json";
        os::file::writeAtomically(configFile, config.dump());
        os::file::writeAtomically(
            account, os::format(R"({"email":"%@","password":"%@"})", email, kPassword));
        gate.errors = folder / "errors.txt";
        std::string device = "iphone-15-pro";
        if (deadZones) {
            os::Value profile = os::parseJSON(
                *os::file::read(*os::Sandbox::shared().resourcePath("devices/iphone-15-pro.json")));
            profile["faults"]["touch"] = {{"zones", os::parseJSON(deadZones)}};
            device = (folder / "device.json").string();
            os::file::writeAtomically(device, profile.dump());
        }
        const std::string arguments = os::format(
            "%@ --device '%@' --data '%@' --config '%@' --account '%@' --lang en %@", command,
            device, (folder / "data").string(), configFile.string(), account.string(), verbose);
        gate.run = std::async(std::launch::async, [arguments, errors = gate.errors] {
            return runApp(arguments, errors);
        });
        return gate;
    }
};

// Each refusal ends the run at the gate: the person reads the app's alert, and standard error
// repeats it, naming the partner server or the refusal.
TEST_F(SignInCommandTest, ARefusedOrUnusableSignInStopsTheRunAtTheGate) {
    const std::string unusable = "answered, but its reply could not be used";
    const std::string silent = "did not answer. Check the connection";
    // A reply past what a sign-in may take, or one that never ends: the partner did answer.
    const std::string tooLarge = "sent a reply too large for a sign-in, or one that did not end";
    const std::string unreadable = "answered with a reply that could not be read";
    // A reply that began and then stopped, came in bursts with long gaps, or never ended.
    const std::string unfinished = "its reply stopped in the middle or did not end";
    const std::vector<GateCase> cases = {
        {"bare-success", json(R"({"result":0})"), "--professional", unusable.c_str()},
        {"bare-success-single", json(R"({"result":0})"), "--test 522", unusable.c_str()},
        {"wrong-password", json(R"({"result":-1,"msg":"wrong password"})"), "--professional",
         "Wrong account or password"},
        {"member-text", json(R"({"result":0,"token":"tok-a","member_id":"abc"})"), "--professional",
         unusable.c_str()},
        {"member-exponent", json(R"({"result":0,"token":"tok-b","member_id":"1e3"})"),
         "--professional", unusable.c_str()},
        {"member-too-large",
         json(R"({"result":0,"token":"tok-c","member_id":18446744073709551615})"), "--professional",
         unusable.c_str()},
        // A result the app does not know: the partner did answer, and standard error says what.
        {"result-one", json(R"({"result":1,"token":"t","member_id":1})"), "--professional",
         "(result: 1)"},
        {"result-text", json(R"({"result":"0","token":"t","member_id":1})"), "--test 522",
         "(result: \"0\")"},
        {"result-missing", json(R"({"token":"t","member_id":1})"), "--professional",
         "(result: none)"},
        // A page where the reply was wanted: answered, though with nothing the app can use.
        {"html-page",
         LoopbackServer::Reply::with(200, "<html><body><h1>Sign in</h1></body></html>",
                                     "text/html"),
         "--professional", unusable.c_str()},
        {"partner-down", std::nullopt, "--professional", silent.c_str()},
        {"partner-trickles", LoopbackServer::Reply::trickle(1000, 3, "application/json"),
         "--professional", unfinished.c_str()},
        {"partner-trickles-single", LoopbackServer::Reply::trickle(1000, 3, "application/json"),
         "--test 522", unfinished.c_str()},
        {"partner-stops", LoopbackServer::Reply::trickle(1000, 3600, "application/json"),
         "--professional", unfinished.c_str()},
        {"partner-gaps", LoopbackServer::Reply::trickle(0, 8, "application/json", 2048),
         "--test 522", unfinished.c_str()},
        {"reply-too-large", json(std::string(17 << 20, ' ')), "--professional", tooLarge.c_str()},
        {"reply-endless", LoopbackServer::Reply::endlessBody(), "--test 522", tooLarge.c_str()},
        // A status line the transport cannot read: an answer, though not one it can take.
        {"reply-unreadable", std::nullopt, "--professional", unreadable.c_str(),
         "HTTP/1.1 0307 Moved\r\nContent-Length: 0\r\n\r\n"},
        // The alert's OK lies where the panel feels nothing: the person, not the app, presses it,
        // and stops there, naming it.
        {"refusal-ok-dead", json(R"({"result":-1,"msg":"wrong password"})"), "--professional",
         "could not be operated: the screen did not respond to touch on \"OK\"", nullptr,
         "[[0, 440, 393, 52]]"},
        // An e-mail that reads as the empty field's own words: typed, the field shows no change,
        // so the person does not take it as typed, and sends nothing.
        {"typed-nothing", json(R"({"result":0,"token":"t","member_id":1})"), "--professional",
         "no sign-in was sent", nullptr, nullptr, "E-mail", "found no way to sign in"},
        {"status-full-width", std::nullopt, "--professional", unreadable.c_str(),
         "HTTP/1.1 \uFF13\uFF10\uFF17\r\nContent-Length: 0\r\n\r\n"},
        // A chunk size that is no number: the reply began, and could not be taken apart.
        {"chunk-size-unreadable", std::nullopt, "--test 522", unreadable.c_str(),
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: application/json\r\n"
         "\r\nzz\r\n{}\r\n0\r\n\r\n"},
    };
    std::vector<GateRun> runs;
    for (const auto& c : cases)
        runs.push_back(start(c.name, c.reply, c.command, "", nullptr, c.raw, c.deadZones,
                             c.email ? c.email : "gate@example.com"));
    for (size_t i = 0; i < cases.size(); ++i) {
        const GateCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const AppRun run = runs[i].run.get();
        const std::string errors = os::file::read(runs[i].errors).value_or("");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.output << errors;
        EXPECT_EQ(WEXITSTATUS(run.status), c.deadZones ? 16 : 12) << run.output << errors;
        EXPECT_FALSE(contains(run.output, "signed in with their partner account")) << run.output;
        EXPECT_TRUE(contains(run.output, c.journal)) << run.output;
        if (c.email) {
            for (const auto& request : runs[i].server->requests())
                EXPECT_NE(request.path, kLoginPath);
        }
        if (!c.deadZones) {
            EXPECT_TRUE(contains(errors, "member gate")) << errors;
        }
        EXPECT_TRUE(contains(errors + run.output, c.said)) << errors;
        if (std::string(c.said) == unusable || std::string(c.said) == silent ||
            std::string(c.said) == tooLarge || std::string(c.said) == unreadable ||
            std::string(c.said) == unfinished) {
            EXPECT_TRUE(contains(errors, runs[i].partner)) << errors;
        }
        // A partner that answered is never said to have been silent.
        if (std::string(c.said) != silent) {
            EXPECT_FALSE(contains(errors, "did not answer")) << errors;
        }
        EXPECT_FALSE(contains(errors, " in time")) << errors;
        // Stopped at the gate: the professional run's list, none of it tested; never the
        // catalogue. Stopped at a control, the report is that of a run that could not be operated.
        const auto rows = tableRows(run.output, "Professional run:");
        if (!c.deadZones) {
            EXPECT_EQ(rows.empty(), std::string(c.command) != "--professional") << run.output;
            EXPECT_FALSE(contains(run.output, "Test catalogue:")) << run.output;
        }
        for (const auto& [id, row] : rows) EXPECT_EQ(row.outcome, "not run") << id;
        EXPECT_FALSE(contains(run.output + errors, kPassword));
    }
}

// A refused password is said as a refusal, whatever came of the maker's login configuration (none,
// an empty reply, an error page), and a refusal that comes as an error status is said with that
// status: the partner answered, so the person is never told it did not.
TEST_F(SignInCommandTest, ARefusalIsSaidAsOneWhateverTheLoginConfiguration) {
    struct RefusalCase {
        const char* name;
        std::optional<LoopbackServer::Reply> configuration;  // none: no such page (404)
        LoopbackServer::Reply reply;
        const char* said;
    };
    const auto refused = json(R"({"result":-1,"msg":"wrong password"})");
    const RefusalCase cases[] = {
        {"no-configuration", std::nullopt, refused, "the app said \"Wrong account or password\""},
        {"empty-configuration", LoopbackServer::Reply::with(200, ""), refused,
         "the app said \"Wrong account or password\""},
        {"configuration-error-page",
         LoopbackServer::Reply::with(500, "<html>down</html>", "text/html"), refused,
         "the app said \"Wrong account or password\""},
        {"refused-with-401", std::nullopt, LoopbackServer::Reply::with(401, R"({"result":-1})"),
         "answered the sign-in with HTTP 401, so the account was not let in"},
        {"refused-with-403", LoopbackServer::Reply::with(200, "{}"),
         LoopbackServer::Reply::with(403, "forbidden", "text/plain"),
         "answered the sign-in with HTTP 403, so the account was not let in"},
    };
    std::vector<GateRun> runs;
    for (const auto& c : cases)
        runs.push_back(start(c.name, c.reply, "--professional", "", [&c](LoopbackServer& server) {
            if (c.configuration)
                server.route("GET", "/api/login/config", *c.configuration);
            else
                server.route("GET", "/api/login/config",
                             LoopbackServer::Reply::with(404, "not found", "text/plain"));
        }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const AppRun run = runs[i].run.get();
        const std::string errors = os::file::read(runs[i].errors).value_or("");
        ASSERT_TRUE(WIFEXITED(run.status)) << errors;
        EXPECT_EQ(WEXITSTATUS(run.status), 12) << run.output << errors;
        EXPECT_TRUE(contains(errors, cases[i].said)) << errors;
        EXPECT_FALSE(contains(errors, "did not answer")) << errors;
        EXPECT_FALSE(contains(errors, "Check the connection")) << errors;
    }
}

// A sign-in answered with a 307 to another server is not sent there: the password stays with the
// partner, no token is taken from elsewhere, and the run stops at the gate. A 307 within the
// partner's own server is followed, and the request list names where the sign-in went.
TEST_F(SignInCommandTest, ASignInFollowsNoRedirectToAnotherServer) {
    LoopbackServer elsewhere;
    elsewhere.route("POST", kLoginPath,
                    json(R"({"result":0,"token":"tok-elsewhere","member_id":9})"));
    auto redirect = [](const std::string& to) {
        auto reply = LoopbackServer::Reply::with(307, "", "text/plain");
        reply.headers.emplace_back("Location", to);
        return reply;
    };
    GateRun away = start("elsewhere", redirect(elsewhere.url(kLoginPath)), "--professional");
    GateRun home = start("same-server", redirect("/partner/app/phone/app_login_v2"), "--test 522",
                         "--verbose", [](LoopbackServer& server) {
                             server.route("POST", "/partner/app/phone/app_login_v2",
                                          json(R"({"result":0,"token":"tok-home","member_id":8})"));
                         });

    const AppRun refused = away.run.get();
    const std::string errors = os::file::read(away.errors).value_or("");
    EXPECT_EQ(WEXITSTATUS(refused.status), 12) << refused.output << errors;
    EXPECT_FALSE(contains(refused.output, "signed in with their partner account"))
        << refused.output;
    EXPECT_TRUE(contains(errors, away.partner)) << errors;
    // The person is told where the sign-in was sent, not that the partner was silent.
    EXPECT_TRUE(contains(errors, "sent the sign-in on to another server")) << errors;
    EXPECT_FALSE(contains(errors, "did not answer")) << errors;
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_TRUE(contains(refused.output, "redirect refused")) << refused.output;

    const AppRun followed = home.run.get();
    EXPECT_EQ(WEXITSTATUS(followed.status), 0) << followed.output;
    EXPECT_TRUE(contains(followed.output, "signed in with their partner account"))
        << followed.output;
    EXPECT_TRUE(contains(followed.output,
                         os::format("POST  %@%@  (redirected to %@%@)  -> HTTP 200", home.partner,
                                    kLoginPath, home.partner, "/partner/app/phone/app_login_v2")))
        << followed.output;
}

}  // namespace
