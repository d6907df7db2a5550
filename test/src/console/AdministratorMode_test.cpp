// Administrator mode: the hidden command with the inspection server's reply switches it on (over
// real HTTP to a loopback server), the console's "Just log out" switches it off, and commands
// without the entrance prefix or replies of another company are refused and reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ConsoleTest.h"
#include "LoopbackServer.h"
#include "console/AdministratorModeEntry.h"
#include "console/ConsoleDeployment.h"
#include "net/Transport.h"
#include "os/Sandbox.h"
#include "os/Value.h"
#include "server/CustomAPI.h"

namespace fs = std::filesystem;

namespace {

using kvtest::LoopbackServer;

// Records the problem reports the core hands to the server link.
class RecordingServerLink : public ServerLink {
  public:
    void postExamLog(const os::Value&) override {}
    bool postCrashLog(const os::Value&) override { return true; }
    void postAsyncCrashLog(const os::Value& record) override { reports.push_back(record); }
    std::vector<os::Value> reports;
};

class AdministratorModeTest : public kvtest::ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        net::Transport::setShared(nullptr);  // real HTTP to the loopback server
        settings().setAppBundleID("com.kestrelvale.app");
        settings().setAppVersion("4.0.0.400");
        // The bundle, with the inspection server at the loopback server.
        const fs::path bundle = env.root() / "bundle";
        fs::copy(os::Sandbox::shared().resourceDir(), bundle, fs::copy_options::recursive);
        const fs::path servers = bundle / "config" / "servers.json";
        os::Value config = os::parseJSON(os::file::read(servers).value_or(""));
        config["serverAddresses"]["28"] = server.url("/");
        std::ofstream(servers, std::ios::trunc) << config.dump();
        os::Sandbox::shared().setResourceDir(bundle);
        server.route("POST", "/api/app/login", [this](const LoopbackServer::Request&) {
            return LoopbackServer::Reply::with(200, reply.dump());
        });
    }

    // Types a command into the hidden prompt and taps "OK".
    void enter(const std::string& command) {
        AdministratorModeEntry::showHiddenCommand();
        settle();
        ASSERT_EQ(tester.alertTitle(), "Input the command:");
        ASSERT_EQ(tester.alertActionTitles(), (std::vector<std::string>{"Cancel", "OK"}));
        ASSERT_TRUE(tester.frontAlert()->textFields().at(0)->isSecureTextEntry());
        ASSERT_TRUE(tester.typeIntoAlertField(0, command));
        ASSERT_TRUE(tester.tapAlertAction("OK"));
        settle();
    }
    bool waitForRequests(size_t count) {
        return os::RunLoop::main().runUntil([&] { return server.requests().size() >= count; }, 60);
    }

    os::Value reply = {{"RESULT", 0}, {"COMPANY_NAME", ConsoleDeployment::companyName()}};
    LoopbackServer server;  // after `reply`, which its handler reads: it stops first
    ui::Tester tester;
};

TEST_F(AdministratorModeTest,
       TheInspectionServersReplySwitchesTheModeOnAndJustLogOutSwitchesItOff) {
    ASSERT_EQ(ConsoleDeployment::entrancePrefix(), "Tiblo@");
    EXPECT_EQ(AdministratorModeEntry::loginURL(), server.url("/api/app/login"));
    enter("Tiblo@ open sesame");
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return settings().isAdministrator(); }, 60));

    // The body: the code after the prefix (blanks included) and the app's identity at one level.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(os::parseJSON(requests[0].body), os::Value({{"ENTRANCE_CODE", " open sesame"},
                                                          {"OS", "iOS"},
                                                          {"DEVICE_INFO", os::Value::object()},
                                                          {"BUNDLE_ID", "com.kestrelvale.app"},
                                                          {"VERSION", "4.0.0.400"},
                                                          {"SERIAL", ""},
                                                          {"IMEI", ""}}));
    // The code is never written to the log.
    for (const auto& line : settings().customMessages())
        EXPECT_EQ(line.find("open sesame"), std::string::npos) << line;

    // The console is placed low on the screen and raised a second later.
    auto c = console();
    EXPECT_EQ(c->viewSetFrame(), gfx::Rect(0, 0.6 * 844, 390, 120));
    runFor(1.5);
    EXPECT_FALSE(c->view()->isHidden());
    EXPECT_EQ(window->subviews().back(), c->view());
    CustomSetting::showInfoOnMonitorWithType_info(4, "now on the console");
    settle();
    EXPECT_NE(shown().find("now on the console"), std::string::npos);

    // Log out through the menu.
    ASSERT_TRUE(tester.tap(*c->settingBtn()));
    settle();
    ASSERT_TRUE(tester.tapAlertAction("More Switch"));
    settle();
    ASSERT_TRUE(tester.tapAlertAction("Log Out Administrator"));
    settle();
    ASSERT_TRUE(tester.tapAlertAction("Just log out"));
    settle();
    EXPECT_FALSE(settings().isAdministrator());
    EXPECT_TRUE(c->view()->isHidden());
    CustomSetting::showInfoOnMonitor("after logging out");
    settle();
    EXPECT_EQ(shown().find("after logging out"), std::string::npos);

    // Entering again turns the mode on, but the hidden console stays hidden.
    enter("Tiblo@open sesame");
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return settings().isAdministrator(); }, 60));
    runFor(1.5);
    EXPECT_TRUE(c->view()->isHidden());
}

TEST_F(AdministratorModeTest, AnotherCompanyOrAFailedRequestLeavesTheModeOff) {
    const struct {
        const char* name;
        os::Value reply;
    } cases[] = {
        {"letter case differs", {{"COMPANY_NAME", "KESTRELVALE LABS LTD."}}},
        {"no company", {{"RESULT", 0}}},
        {"company not text", {{"COMPANY_NAME", 7}}},
        {"request failed", CustomAPI::defaultFailureObject()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdministratorModeEntry::checkHiddenCommandReplied(c.reply);
        EXPECT_FALSE(settings().isAdministrator());
    }
    // Over the wire: the server answers with another company.
    reply = {{"COMPANY_NAME", "Someone Else"}};
    enter("Tiblo@code");
    ASSERT_TRUE(waitForRequests(1));
    runFor(1);
    EXPECT_FALSE(settings().isAdministrator());
}

// Only the first problem report of a process is sent, so each refusal is checked in a process of
// its own (the test binary run again for this test only).
int refusalCheck(const std::function<void()>& attempt, const std::string& report) {
    auto link = std::make_shared<RecordingServerLink>();
    CustomSetting::sharedInstance().setServerLink(link);
    attempt();
    CustomSetting::sharedInstance().setServerLink(nullptr);
    if (CustomSetting::sharedInstance().isAdministrator()) return 1;
    if (link->reports.size() != 1) return 2;
    if (link->reports[0].dump().find(report) == std::string::npos) return 3;
    return 0;
}

TEST_F(AdministratorModeTest, CommandsWithoutTheExactPrefixAreRefusedAndReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* command : {"", "open sesame", " Tiblo@code", "tiblo@code", "Tiblo"}) {
        SCOPED_TRACE(command);
        EXPECT_EXIT(std::exit(refusalCheck(
                        [&] { AdministratorModeEntry::submitHiddenCommand(command); },
                        "Invalid command while trying to switch on administrator mode !!!")),
                    testing::ExitedWithCode(0), "");
    }
    // A refused company is reported too.
    EXPECT_EXIT(std::exit(refusalCheck(
                    [] {
                        AdministratorModeEntry::checkHiddenCommandReplied(
                            {{"COMPANY_NAME", "Someone Else"}});
                    },
                    "Invalid company while trying to switch on administrator mode !!!")),
                testing::ExitedWithCode(0), "");

    // In this process too (after the checks above, which run the test again up to themselves).
    AdministratorModeEntry::submitHiddenCommand("open sesame");
    runFor(1);
    EXPECT_TRUE(server.requests().empty()) << "nothing reaches the inspection server";
    EXPECT_FALSE(settings().isAdministrator());
}

TEST_F(AdministratorModeTest, CancelSendsNothing) {
    AdministratorModeEntry::showHiddenCommand();
    settle();
    ASSERT_TRUE(tester.typeIntoAlertField(0, "Tiblo@code"));
    ASSERT_TRUE(tester.tapAlertAction("Cancel"));
    settle();
    runFor(1);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(tester.isAlertShowing());
}

TEST_F(AdministratorModeTest, TheEmptyCodeAfterThePrefixIsSentAsItIs) {
    enter("Tiblo@");
    ASSERT_TRUE(waitForRequests(1));
    EXPECT_EQ(os::parseJSON(server.requests()[0].body)["ENTRANCE_CODE"], "");
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return settings().isAdministrator(); }, 60));
}

}  // namespace
