// The request layer over real HTTP to a loopback server: what goes on the wire, the reply rules,
// the synchronous crash post, and a self-signed certificate refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "LoopbackServer.h"
#include "ServerTestSupport.h"
#include "os/Locale.h"
#include "os/RunLoop.h"
#include "server/CustomAPI.h"
#include "server/ServerLinks.h"

namespace {

using kvtest::LoopbackServer;
using kvtest::Receiver;

// Nested on purpose, so that comparing the received body with it shows that inner objects survive
// the encoding. It also serves as the body of the crash and score posts.
const os::Value kQuestionRecord = {{"uuid", "DEV-2"}, {"question", {{"id", 4}, {"answer", "ok"}}}};

// Fixture that sends requests over real sockets. The base class still supplies the settings and
// targetOf().
class LoopbackTest : public kvtest::ServerTest {
  protected:
    LoopbackTest() {
        net::Transport::setShared(nullptr);  // the real transport
        // Differs from the language used in the scripted tests, and names a second one that must
        // not appear in the header.
        os::Locale::current().setPreferredLanguages({"de-DE", "en-US"});
    }
    void useServer(const LoopbackServer& server, const char* scheme = "http") {
        // The address ends in a slash because paths are appended without one, as in apiServerURL()
        // + "api/kvp_device/update" below. The port is taken from the running server, so the
        // server has to be constructed first.
        settings().setApiServerURL(os::format("%@://127.0.0.1:%d/", scheme, server.port()));
    }
    // Returns false if nothing arrived within 60 seconds, and true at once if the receiver already
    // holds an object.
    bool wait(const Receiver& receiver) {
        return os::RunLoop::main().runUntil([&] { return !receiver.objects.empty(); }, 60);
    }
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
};

TEST_F(LoopbackTest, JsonPostCarriesTheRecordAndTheHeaders) {
    LoopbackServer server;
    server.route("POST", "/api/kvp_checkup_question/new",
                 LoopbackServer::Reply::with(200, R"({"RESULT":0})"));
    useServer(server);
    CustomAPI::postCheckupQuestion_toMethod_target(kQuestionRecord, targetOf(receiver));
    ASSERT_TRUE(wait(*receiver));
    // The server answered {"RESULT":0}, but the target gets "TRUE": this call supplies a success
    // object of its own, which takes the place of a successful reply.
    EXPECT_EQ(receiver->objects[0], os::Value({{"RESULT", "TRUE"}}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(os::parseJSON(requests[0].body), kQuestionRecord);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("HTTP_ACCEPT_LANGUAGE"), "de-DE");
}

// Four requests are open at the same time. Three share a receiver: a JSON reply of type text/json,
// which is accepted, an HTML page and a status 500, which both turn into the default failure
// object.
TEST_F(LoopbackTest, RepliesOverHttpFollowTheReplyRules) {
    LoopbackServer server;
    server.route("GET", "/api/login/config",
                 LoopbackServer::Reply::with(200, R"({"LOGIN":[1,2]})", "text/json"));
    server.route("POST", "/api/kvp_evaluate/show",
                 LoopbackServer::Reply::with(200, "<p>hi</p>", "text/html"));
    server.route("POST", "/api/kvp_battery_health/new",
                 LoopbackServer::Reply::with(500, R"({"RESULT":0})"));
    server.route("POST", "/api/kvp_device/update",
                 LoopbackServer::Reply::with(200, "", "application/json"));
    useServer(server);
    CustomAPI::getLoginConfigWithTarget_method(targetOf(receiver));
    CustomAPI::postEval_country_toMethod_target("u", "c", targetOf(receiver));
    CustomAPI::postBatteryHealth_toMethod_target({}, targetOf(receiver));
    // Kept apart from the others so that the null it receives can be checked by itself.
    auto empty = std::make_shared<Receiver>();
    CustomAPI::postToURL_parameters_target_method_urlDescription(
        settings().apiServerURL() + "api/kvp_device/update", {}, targetOf(empty),
        std::string("raw"));
    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] { return receiver->objects.size() == 3 && !empty->objects.empty(); }, 60));
    std::vector<os::Value> got = receiver->objects;
    // Replies over real connections may arrive in any order, so they are sorted before the
    // comparison. The object with the key "LOGIN" then comes before the two with "RESULT".
    std::sort(got.begin(), got.end());
    const os::Value failure = CustomAPI::defaultFailureObject();
    EXPECT_EQ(got, (std::vector<os::Value>{{{"LOGIN", {1, 2}}}, failure, failure}));
    EXPECT_TRUE(empty->objects[0].is_null()) << "an empty JSON body decodes to nothing";
}

// No run loop is turned in this test. The request has to be sent and answered inside postCrashLog,
// as a crash report cannot rely on a later turn.
TEST_F(LoopbackTest, SynchronousCrashPostReturnsAfterTheServerStoredIt) {
    LoopbackServer server;
    server.route("POST", "/api/kvp_crash", LoopbackServer::Reply::with(200, R"({"RESULT":0})"));
    useServer(server);
    CustomAPIServerLink link;
    EXPECT_TRUE(link.postCrashLog(kQuestionRecord));
    ASSERT_EQ(server.requests().size(), 1u) << "sent before the post returned";
    EXPECT_EQ(os::parseJSON(server.requests()[0].body), kQuestionRecord);
}

// Tries both ways of sending, through the run loop and synchronously, against a certificate that
// no authority has signed. The routes would answer with success, so a result of failure can come
// only from the handshake.
TEST_F(LoopbackTest, SelfSignedCertificateIsRefused) {
    LoopbackServer server(LoopbackServer::Scheme::Https);
    server.route("POST", "/api/kvp_crash", LoopbackServer::Reply::with(200, R"({"RESULT":0})"));
    server.route("POST", "/api/kvp_checkup/update",
                 LoopbackServer::Reply::with(200, R"({"RESULT":0})"));
    useServer(server, "https");
    // The target sees only the default failure object. The reason, a certificate error, is found
    // in the call record, which is kept only in administrator mode.
    settings().setIsAdministrator(true);

    CustomAPI::postCheckupScore_toMethod_target(kQuestionRecord, targetOf(receiver));
    ASSERT_TRUE(wait(*receiver));
    EXPECT_EQ(receiver->objects[0], CustomAPI::defaultFailureObject());
    const os::Value record = settings().apiResults().at(0);
    EXPECT_EQ(record[kCustomAPISettingResponse]["error"],
              std::string(net::errorName(net::TransportError::Certificate)));

    CustomAPIServerLink link;
    EXPECT_FALSE(link.postCrashLog(kQuestionRecord)) << "the synchronous road verifies too";
    // Checked after both attempts, so it covers the synchronous post as well.
    EXPECT_TRUE(server.requests().empty()) << "no request got past the handshake";
}

}  // namespace
