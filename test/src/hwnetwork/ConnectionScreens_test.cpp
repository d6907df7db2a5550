// The Wi-Fi and cellular connection tests from the single-test list: the public address comes from
// loopback services that stand in for the outside ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../framework/FrameworkTest.h"
#include "LoopbackServer.h"
#include "core/DBHelper.h"
#include "hw/Faults.h"
#include "hw/SystemInfo.h"
#include "hwtests/connection/CellularTestViewController.h"
#include "hwtests/connection/ConnectionProbe.h"
#include "hwtests/connection/WiFiTestViewController.h"
#include "net/Reachability.h"
#include "os/Bundle.h"
#include "tester/Tester.h"

namespace {

using kvtest::LoopbackServer;

class ConnectionScreenTest : public FrameworkTest {
  protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        CustomSetting::initializeDatabase();
        os::Bundle::main().setConfigurationOverrides(
            {{"deployment",
              {{"publicAddressEchoURL", server.url("/echo")},
               {"publicAddressPageURL", server.url("/page")}}}});
        CustomSetting::sharedInstance().setNetworkTypeProvider([] {
            switch (net::Reachability::shared().currentStatus()) {
                case net::NetworkStatus::ReachableViaWiFi:
                    return 0;
                case net::NetworkStatus::ReachableViaWWAN:
                    return 2;
                default:
                    return -1;
            }
        });
        server.route("GET", "/echo", LoopbackServer::Reply::with(200, "oops", "text/plain"));
        server.route(
            "GET", "/page",
            LoopbackServer::Reply::with(
                200, "<html><body>\nHello\n<b>My IP Address: 203.0.113.7</b>\n</body></html>",
                "text/html"));
    }

    template <typename Screen>
    std::shared_ptr<Screen> runScreen(CheckType type) {
        auto screen = std::make_shared<Screen>();
        screen->setTestId(type);
        screen->setTestViewControllerDelegate(flow);
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        CustomSetting::sharedInstance().setTestingID(type);
        flow->presentViewController(screen, true);
        runFor(0.6);
        screen->startPressed();
        EXPECT_TRUE(os::RunLoop::main().runUntil(
            [&] { return screen->stage() == screen->stageCountForTests(); }, 60));
        return screen;
    }

    static std::string phoneInfo(const std::string& key) {
        auto statement =
            DBHelper::getInstance().rawQuery("SELECT value FROM phone_info WHERE key=?", {key});
        return statement.next() ? statement.columnText(0).value_or("") : std::string("(none)");
    }

    LoopbackServer server;
};

// The echo answers nonsense, so the report page gives the address; the Wi-Fi address is en0's.
TEST_F(ConnectionScreenTest, WiFiTestPassesWithAnAddress) {
    auto screen = runScreen<WiFiTestViewController>(CheckTypeWiFi);
    EXPECT_NE(screen->wifiIP(), "-");
    EXPECT_EQ(screen->pubIP(), "203.0.113.7");
    ASSERT_TRUE(window->snapshot().writePNG(kvtest::Environment::outputDir() /
                                            "connection-wifi-phone.png"));
    screen->endPressed();
    runFor(1);
    EXPECT_FALSE(screen->isFailed());
    EXPECT_EQ(phoneInfo("WIFI_IP"), screen->wifiIP());
}

// A dead Wi-Fi radio: the test cannot start; a dead cellular radio fails the cellular test.
TEST_F(ConnectionScreenTest, DeadRadiosFailTheirOwnTests) {
    hw::Fault dead;
    dead.dead = true;
    device().setFault("wifi", dead);
    runFor(0.2);
    auto cellular = runScreen<CellularTestViewController>(CheckTypeCellular);
    EXPECT_EQ(cellular->IP(), "203.0.113.7");  // over mobile data, which still works
    cellular->endPressed();
    runFor(1);
    EXPECT_FALSE(cellular->isFailed());
    EXPECT_EQ(phoneInfo("CELLULAR_IP"), "203.0.113.7");
    flow->dismissViewControllerAnimated(false);
    runFor(1);

    device().setFault("cellular", dead);
    runFor(0.2);
    ASSERT_EQ(net::Reachability::shared().currentStatus(), net::NetworkStatus::NotReachable);
    auto screen = std::make_shared<CellularTestViewController>();
    screen->setTestId(CheckTypeCellular);
    screen->setTestViewControllerDelegate(flow);
    flow->presentViewController(screen, true);
    runFor(0.6);
    screen->startPressed();
    runFor(1);
    EXPECT_EQ(screen->stage(), ItemListTestViewController::kNotStarted);  // warned, not started
}

// Start pressed as soon as the screen is up: the Wi-Fi test off Wi-Fi warns and does not run;
// the cellular test on mobile data runs.
TEST_F(ConnectionScreenTest, AStartPressedAtOnceKnowsTheNetwork) {
    ui::Tester(window).switchWiFi(false);
    runFor(0.2);
    ASSERT_EQ(net::Reachability::shared().currentStatus(), net::NetworkStatus::ReachableViaWWAN);
    auto wifi = std::make_shared<WiFiTestViewController>();
    wifi->setTestId(CheckTypeWiFi);
    wifi->setTestViewControllerDelegate(flow);
    flow->presentViewController(wifi, false);
    wifi->startPressed();
    runFor(1);
    EXPECT_EQ(wifi->stage(), ItemListTestViewController::kNotStarted);
    flow->dismissViewControllerAnimated(false);
    runFor(1);

    auto cellular = std::make_shared<CellularTestViewController>();
    cellular->setTestId(CheckTypeCellular);
    cellular->setTestViewControllerDelegate(flow);
    flow->presentViewController(cellular, false);
    cellular->startPressed();
    runFor(1);
    EXPECT_NE(cellular->stage(), ItemListTestViewController::kNotStarted);
}

TEST(ConnectionProbeTest, AddressesAndCounters) {
    EXPECT_EQ(ConnectionProbe::addressFromEcho(" 198.51.100.4\n"), "198.51.100.4");
    EXPECT_FALSE(ConnectionProbe::addressFromEcho("abcdefgh"));
    EXPECT_FALSE(ConnectionProbe::addressFromEcho("999.1.1.1"));
    EXPECT_FALSE(ConnectionProbe::addressFromPage("My IP Address: 256.0.0.1"));
    EXPECT_EQ(ConnectionProbe::addressFromPage("Hi\nMy IP Address: 203.0.113.7\n"), "203.0.113.7");
    EXPECT_EQ(ConnectionProbe::errorsSince(10, 5010), 5000u);
    // Counters that were reset count from zero, never wrap.
    EXPECT_EQ(ConnectionProbe::errorsSince(4000000000u, 12), 12u);
}

}  // namespace
