// The partner session helpers: the account forms' rules, the basic action links and the token
// check against a loopback server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LoopbackServer.h"
#include "PartnerTest.h"
#include "net/Transport.h"
#include "os/Locale.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "os/UserDefaults.h"
#include "partner/ActionLinks.h"
#include "partner/MCWebViewController.h"
#include "partner/PartnerToken.h"
#include "partner/PartnerUtil.h"
#include "services/SecureStore.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/HomeWebPage.h"
#include "ui/NavigationController.h"

namespace {

using kvtest::LoopbackServer;

// Keeps the scripted transport of the base fixture, unlike TokenCheckTest further down, which
// talks to a real loopback server.
class PartnerSessionTest : public kvtest::PartnerTest {};

TEST_F(PartnerSessionTest, EmailPatternLowerCasesAndMatchesTheWholeText) {
    struct Case {
        const char* email;
        bool valid;
    };
    const Case cases[] = {
        {"kai.lin@example.com", true},     {"Kai.Lin@Example.COM", true},  // lower-cased first
        {"a+b-c_d@mail-host.co.uk", true}, {"kai@example", false},         // no dot after the "@"
        {"kai..lin@example.com", false},                                   // two dots in a row
        {".kai@example.com", false},                                       // begins with a dot
        {"kai@example.com ", false},       {"kai@@example.com", false},   {"", false},
        {"kai@example.c0m", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email);
        EXPECT_EQ(PartnerUtil::emailRegEx(c.email), c.valid);
    }
    // A long hostile text ends quickly with a refusal.
    EXPECT_FALSE(PartnerUtil::emailRegEx(std::string(20000, 'a') + "!"));
}

TEST_F(PartnerSessionTest, PasswordLengthCountsUtf16Units) {
    // The minimum itself is enough: five units fail and six pass.
    EXPECT_FALSE(PartnerUtil::passwordMinLength_password(6, "abcde"));
    EXPECT_TRUE(PartnerUtil::passwordMinLength_password(6, "abcdef"));
    EXPECT_TRUE(PartnerUtil::passwordMinLength_password(6, "密碼密碼密碼"));
    // Three characters outside the basic plane are six units.
    EXPECT_TRUE(PartnerUtil::passwordMinLength_password(6, "😀😀😀"));
    // Two of these are four UTF-16 units but eight UTF-8 bytes, so counting bytes would wrongly
    // accept them.
    EXPECT_FALSE(PartnerUtil::passwordMinLength_password(6, "😀😀"));
    EXPECT_TRUE(PartnerUtil::passwordMinLength_password(0, ""));
    EXPECT_TRUE(PartnerUtil::checkIfLoginTarn());
}

TEST_F(PartnerSessionTest, BasicActionLinks) {
    // The call row needs the device to have something for "tel". The "unknown-scheme" row shows
    // the other case: the link counts as handled and nothing opens.
    device().urls().installScheme("tel");
    struct Case {
        std::string link;
        bool handled;
        std::vector<std::string> opened;
    };
    // `handled` depends on the action's name, not on whether anything opened: "call" without a
    // number is handled with nothing opened, while "exam" is left to the caller. In the last row
    // the second action replaces "call", so the link is not handled.
    const Case cases[] = {
        {"tarnex://?action=call&tel=0800123456", true, {"tel://0800123456"}},
        {"tarnex://?action=call", true, {}},
        {"tarnex://?action=browser&url=https://www.example.org/a?b=c=d",
         true,
         {"https://www.example.org/a?b=c=d"}},  // the value keeps what follows its first "="
        {"tarnex://?action=browser&url=https://bad host/", true, {}},  // no URL: nothing opens
        {"tarnex://?action=browser&url=unknown-scheme://x", true, {}},
        {"tarnex://?action=exam", false, {}},
        {"tarnex://?url=https://www.example.org/", false, {}},
        {"https://www.example.org/?action=call&tel=1", false, {}},
        {"tarnex://?action=call&tel=1&action=exam", false, {}},  // a later duplicate wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        device().urls().clearOpened();
        EXPECT_EQ(PartnerUtil::checkBasicActionURL_viewController(c.link, root), c.handled);
        // The URL may be opened from the run loop after the call has returned, so the loop gets a
        // moment before the record is read.
        runFor(0.1);
        EXPECT_EQ(openedURLs(), c.opened);
    }
}

TEST_F(PartnerSessionTest, TabLinkPresentsTheInAppBrowserWithThePage) {
    transport->reply("GET", "https://www.example.org/offer",
                     net::FakeTransport::Reply::text("<title>Offer</title><p>Hi</p>", "text/html"));
    EXPECT_TRUE(PartnerUtil::checkBasicActionURL_viewController(
        "tarnex://?action=tab&url=https://www.example.org/offer", root));
    runFor(2);
    // The cast gives null both when nothing was presented and when some other screen was, and the
    // assertion then stops the test before the pointer is used.
    auto browser = std::dynamic_pointer_cast<MCWebViewController>(root->presentedViewController());
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->hasToolbar());
    EXPECT_EQ(browser->webView()->URL(), "https://www.example.org/offer");
    EXPECT_EQ(browser->webView()->title(), "Offer");
    // A tab link stays inside the app, so nothing may reach the system's URL opener.
    EXPECT_TRUE(openedURLs().empty());
}

TEST_F(PartnerSessionTest, TabLinkNeverOpensALocalFile) {
    const auto secret = os::Sandbox::shared().documents() / "secret.html";
    // The file really exists, so a browser that fails to appear is due to a refusal and not to a
    // missing page.
    ASSERT_TRUE(os::file::writeAtomically(secret, "<title>Secret</title>"));
    for (const std::string& url : {"file://" + secret.string(), "FILE://" + secret.string(),
                                   ActionLinkPages::temporaryHTMLURL()}) {
        SCOPED_TRACE(url);
        // The link is still reported as handled, which keeps the caller from trying it in another
        // way.
        EXPECT_TRUE(PartnerUtil::checkBasicActionURL_viewController(
            "tarnex://?action=tab&url=" + url, root));
        runFor(2);
        EXPECT_FALSE(root->presentedViewController());
    }
}

// The stored token against a loopback partner server.
class TokenCheckTest : public kvtest::PartnerTest {
  protected:
    // Runs after the base constructor, which had shared the scripted transport, and takes that out
    // again so the checks reach the loopback server.
    TokenCheckTest() { net::Transport::setShared(nullptr); }
    void useServer() { settings().setTarnexURL(server.url("/")); }
    // Checks the token and runs until the server has seen one more request and its reply is
    // handled. The count is taken before the check starts: the request may arrive at once.
    void checkAndWait() {
        const size_t count = server.requests().size() + 1;
        PartnerUtil::checkTokenIsValid();
        // A failed assertion leaves only this helper, not the test that called it, so the caller's
        // later checks still run.
        ASSERT_TRUE(runUntil([&] { return server.requests().size() >= count; }, 30));
        runFor(1);
    }
    // Reads false both for a stored false and for a removed value; where the difference matters,
    // the test looks at the object itself.
    static bool loggedStatus() { return os::UserDefaults::standard().boolForKey("loggedStatus"); }
    LoopbackServer server;
};

TEST_F(TokenCheckTest, EncodedFormBodyAndTheResultDecides) {
    useServer();
    // The route holds a reference to this string, so assigning to it changes the next reply
    // without registering the route again.
    std::string result = R"({"result":0})";
    server.route("POST", "/app/phone/check/app/token.json",
                 [&result](const LoopbackServer::Request&) {
                     return LoopbackServer::Reply::with(200, result);
                 });
    PartnerToken::set("tok&en=1 +/");
    checkAndWait();
    auto requests = server.requests();
    // Unencoded, the "&" would end the field after "tok" and a form reader would take the "+" for
    // a space. Here "&" becomes %26, "=" %3D, the space %20, "+" %2B and "/" %2F.
    EXPECT_EQ(requests[0].body, "token=tok%26en%3D1%20%2B%2F");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(loggedStatus());
    EXPECT_EQ(PartnerToken::get(), "tok&en=1 +/");

    // Neither an error page nor a reply without a "result" decides anything.
    for (const char* body : {"<html>busy</html>", R"({"other":1})", R"({"result":null})",
                             R"({"result":{"a":1}})", R"(["result",1])"}) {
        SCOPED_TRACE(body);
        // The earlier check left the status set; it is removed so that a reply wrongly taken as
        // success would show. The token still being there shows that the reply was not taken as a
        // rejection either.
        os::UserDefaults::standard().removeObjectForKey("loggedStatus");
        result = body;
        checkAndWait();
        EXPECT_FALSE(loggedStatus());
        EXPECT_EQ(PartnerToken::get(), "tok&en=1 +/");
    }

    // A reply past an answer's few KB decides nothing: it is cut as it comes.
    os::UserDefaults::standard().removeObjectForKey("loggedStatus");
    // The padding alone is as long as the limit, so the whole reply is over it whatever its value.
    // Without the cut, the "0" at the front would count as success.
    result = R"({"result":"0","padding":")" + std::string(net::kAnswerBytes, 'p') + R"("})";
    checkAndWait();
    EXPECT_FALSE(loggedStatus());

    // The result is read as an integer, from its text too; a long reply leaves a short line.
    result = R"({"result":"0","padding":")" + std::string(6 * 1024, 'p') + R"("})";
    os::SystemLog::shared().startCapture();
    checkAndWait();
    const auto lines = os::SystemLog::shared().stopCapture();
    EXPECT_TRUE(loggedStatus());
    bool replyLogged = false;
    for (const auto& line : lines) {
        // The reply is over 6,144 bytes, so a line under 2,048 can only hold a shortened form of
        // it.
        EXPECT_LT(line.size(), 2048u);
        replyLogged = replyLogged || line.starts_with("The response is - ");
    }
    EXPECT_TRUE(replyLogged);

    // A rejected token is removed, and the status with it, whether "1" comes as number or text.
    for (const char* body : {R"({"result":1})", R"({"result":"1"})"}) {
        SCOPED_TRACE(body);
        // Token and status are set anew in each round, because the round before removed both and a
        // second removal would prove nothing.
        PartnerToken::set("tok&en=1 +/");
        os::UserDefaults::standard().setBool("loggedStatus", true);
        result = body;
        checkAndWait();
        EXPECT_FALSE(PartnerToken::get());
        EXPECT_TRUE(os::UserDefaults::standard().objectForKey("loggedStatus").is_null());
    }

    // Without a token nothing is asked.
    const size_t asked = server.requests().size();
    PartnerUtil::checkTokenIsValid();
    runFor(2);
    EXPECT_EQ(server.requests().size(), asked);
}

TEST_F(TokenCheckTest, UnreachableServerChangesNothing) {
    settings().setTarnexURL("http://127.0.0.1:9/");
    PartnerToken::set("tok-1");
    os::UserDefaults::standard().setBool("loggedStatus", true);
    PartnerUtil::checkTokenIsValid();
    // No request or reply marks the end of a failed check, so the test runs for a fixed time. A
    // failure to connect must not sign the user out.
    runFor(5);
    EXPECT_EQ(PartnerToken::get(), "tok-1");
    EXPECT_TRUE(loggedStatus());
}

TEST_F(PartnerSessionTest, PlainTokenMovesToTheSecureStore) {
    auto& defaults = os::UserDefaults::standard();
    defaults.setString("userToken", "tok-old-9");
    // This first read does the move: it returns the plain value, stores it securely and deletes
    // the old entry, so the two checks after it depend on it having run.
    EXPECT_EQ(PartnerToken::get(), "tok-old-9");
    EXPECT_TRUE(defaults.objectForKey("userToken").is_null());
    EXPECT_EQ(services::SecureStore::shared().get("userToken"), "tok-old-9");
    PartnerToken::set("tok-new");
    EXPECT_EQ(services::SecureStore::shared().get("userToken"), "tok-new");
    PartnerToken::remove();
    // Also shows that the old plain value does not come back once the secure one is gone.
    EXPECT_FALSE(PartnerToken::get());
}

// Being a view controller lets it sit in a tab, and being a HomeWebPage lets the reload find it;
// it only counts the calls.
class RecordingHomePage : public ui::ViewController, public HomeWebPage {
  public:
    void loadWebRequest() override { ++loads; }
    int loads = 0;
};

TEST_F(PartnerSessionTest, ReloadReachesTheHomePageExceptInVietnamese) {
    auto home = std::make_shared<RecordingHomePage>();
    // The home page sits inside a navigation controller in the first tab, so the reload has to
    // look through both containers to reach it.
    auto tabs = CustomTabBarContainer::initWithViewControllers(
        std::vector<std::shared_ptr<ui::ViewController>>{ui::NavigationController::make(home),
                                                         std::make_shared<ui::ViewController>()});
    window->setRootViewController(tabs);
    PartnerUtil::reloadMainWebViewRequest();
    EXPECT_EQ(home->loads, 1);
    // The language is read at each reload, so changing it between two calls is enough: the count
    // stays at 1.
    os::Locale::current().setPreferredLanguages({"vi-VN"});
    PartnerUtil::reloadMainWebViewRequest();
    EXPECT_EQ(home->loads, 1);
}

}  // namespace
