#include "notifications/LocalNotifications.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "services/PushClient.h"
#include "ui/Application.h"

namespace {

using notifications::LocalNotification;
using notifications::LocalNotificationCenter;
using notifications::NotificationRef;

class LocalNotificationsTest : public kvtest::EnvironmentTest {
  protected:
    LocalNotificationsTest() {
        center().setReceiver(
            [this](const LocalNotification& n) { received.push_back(n.alertBody); });
    }
    static LocalNotificationCenter& center() { return LocalNotificationCenter::shared(); }
    static NotificationRef in(double seconds, const std::string& body) {
        auto n = std::make_shared<LocalNotification>();
        n->fireDate = os::Clock::shared().now() + seconds;
        n->timeZone = "UTC";
        n->alertBody = body;
        n->soundName = notifications::kDefaultSoundName;
        return n;
    }
    static void run(double seconds) { os::RunLoop::main().runFor(seconds); }
    std::vector<std::string> received;
};

TEST_F(LocalNotificationsTest, FiresAtItsDateOnTheClock) {
    const double start = os::Clock::shared().now();
    auto later = in(600, "full");
    auto sooner = in(1, "quota");
    center().scheduleLocalNotification(later);
    center().scheduleLocalNotification(sooner);
    EXPECT_EQ(center().scheduledLocalNotifications(),
              (std::vector<NotificationRef>{later, sooner}));
    run(0.999);
    EXPECT_TRUE(center().delivered().empty());
    run(0.002);
    ASSERT_EQ(center().delivered().size(), 1u);
    EXPECT_DOUBLE_EQ(center().delivered()[0].at - start, 1.0);
    EXPECT_EQ(center().scheduledLocalNotifications(), std::vector<NotificationRef>{later});
    run(600);
    ASSERT_EQ(center().delivered().size(), 2u);
    EXPECT_EQ(center().delivered()[1].notification, later);
    EXPECT_DOUBLE_EQ(center().delivered()[1].at - start, 600.0);
    // A date already past fires at once.
    center().scheduleLocalNotification(in(-5, "late"));
    run(0.001);
    EXPECT_EQ(center().delivered().size(), 3u);
}

TEST_F(LocalNotificationsTest, CancelledOnesNeverFireAndOnlyTheLatestQuotaAlarmIsPending) {
    NotificationRef kept;
    for (int percent : {80, 90, 100}) {
        if (kept) center().cancelLocalNotification(kept);
        kept = in(1, "used " + std::to_string(percent) + "%");
        center().scheduleLocalNotification(kept);
    }
    EXPECT_EQ(center().scheduledLocalNotifications().size(), 1u);
    run(2);
    ASSERT_EQ(center().delivered().size(), 1u);
    EXPECT_EQ(center().delivered()[0].notification->alertBody, "used 100%");
    // Cancelling one that has fired, or cancelling all, changes nothing delivered.
    center().cancelLocalNotification(kept);
    center().scheduleLocalNotification(in(5, "a"));
    center().scheduleLocalNotification(in(6, "b"));
    center().cancelAllLocalNotifications();
    run(10);
    EXPECT_EQ(center().delivered().size(), 1u);
    EXPECT_TRUE(center().scheduledLocalNotifications().empty());
}

struct DeliveryCase {
    const char* name;
    bool launched;
    bool background;
    std::optional<bool> permission;  // the user's answer to the notification prompt
    bool shown;
    bool handedToApp;
};

void PrintTo(const DeliveryCase& c, std::ostream* os) {
    *os << c.name;
}

class LocalNotificationDeliveryTest : public LocalNotificationsTest,
                                      public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(LocalNotificationDeliveryTest, ShownOrHandedToTheApp) {
    const DeliveryCase& c = GetParam();
    auto& app = ui::Application::shared();
    if (c.launched) app.launch(std::make_shared<ui::ApplicationDelegate>());
    if (c.background) app.enterBackground();
    if (c.permission) {
        services::PushClient::shared().setPermissionAnswer(*c.permission);
        services::PushClient::shared().promptForPushNotifications([](bool) {});
        os::RunLoop::main().runUntilIdle(5);
    }
    center().scheduleLocalNotification(in(1, "charged"));
    run(2);
    ASSERT_EQ(center().delivered().size(), 1u);
    EXPECT_EQ(center().delivered()[0].shown, c.shown);
    EXPECT_EQ(center().delivered()[0].handedToApp, c.handedToApp);
    EXPECT_EQ(received.size(), c.handedToApp ? 1u : 0u);
    // Opening a shown notification brings the app to the front with it.
    EXPECT_EQ(center().openDelivered(0), c.shown);
    if (c.shown) {
        if (c.launched) {
            EXPECT_EQ(app.applicationState(), ui::ApplicationState::Active);
        }
        EXPECT_EQ(received, std::vector<std::string>{"charged"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, LocalNotificationDeliveryTest,
    ::testing::Values(DeliveryCase{"active app", true, false, true, false, true},
                      DeliveryCase{"background, allowed", true, true, true, true, false},
                      DeliveryCase{"background, refused", true, true, false, false, false},
                      DeliveryCase{"background, never asked", true, true, std::nullopt, false,
                                   false},
                      DeliveryCase{"not launched yet, allowed", false, false, true, true, false}));

}  // namespace
