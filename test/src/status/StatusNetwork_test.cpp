// The network screen and its plan panel: typed entries checked and saved, the period table, the
// quota rows and a month of traffic in the history chart.
#include "StatusScreenTest.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "hw/SystemInfo.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "status/HistogramView.h"
#include "status/NetworkMonitor.h"
#include "status/StatusNetworkManagementViewController.h"
#include "status/StatusNetworkViewController.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TextField.h"

namespace kvtest {
namespace {

class NetworkScreenTest : public StatusScreenTest {
  protected:
    std::shared_ptr<StatusNetworkViewController> open() {
        auto screen = std::make_shared<StatusNetworkViewController>();
        show(std::make_shared<ui::ViewController>());
        push(screen);
        return screen;
    }
    // The first visit's reminder, answered "set up": the plan panel opens.
    std::shared_ptr<StatusNetworkManagementViewController> openPanel(
        const std::shared_ptr<StatusNetworkViewController>& screen) {
        EXPECT_TRUE(tester().isAlertShowing());
        tester().tapAlertAction(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_ALERT_ALLOW"));
        runFor(1);
        return screen->managementPanel();
    }
    void typeInto(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
        tester().tap(*field);
        runFor(0.2);
        while (!field->text().empty()) tester().deleteBackward();
        tester().typeText(text);
    }
    void confirm() {
        tester().tap(CustomUtil::langStr("LOCALIZE_COMMON_CONFIRM"));
        runFor(0.5);
    }
    static std::shared_ptr<NetworkMonitor> monitor() { return NetworkMonitor::getInstance(); }
};

TEST_F(NetworkScreenTest, PlanIsTypedCheckedAndSaved) {
    auto screen = open();
    auto panel = openPanel(screen);
    ASSERT_TRUE(panel);
    // Quota: a number above the cap is saved as the cap.
    typeInto(panel->quotaField(), "2000000");
    confirm();
    EXPECT_EQ(panel->quotaField()->text(), "1000000");
    EXPECT_EQ(monitor()->getQuota(), 1000000LL * 1024);
    EXPECT_EQ(panel->refusal(), "");  // replaced without a word
    // What is not a number is refused with the panel's message and not saved.
    typeInto(panel->quotaField(), "12a");
    confirm();
    EXPECT_EQ(panel->refusal(),
              CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_QUOTA_INVALID"));
    EXPECT_EQ(monitor()->getQuota(), 1000000LL * 1024);
    EXPECT_EQ(panel->quotaField()->text(), "1000000");
    typeInto(panel->quotaField(), "1000");
    confirm();
    EXPECT_EQ(monitor()->getQuota(), 1000LL * 1024);
    // Payday: a leading 0 and a day of 32 are refused as they are typed.
    tester().tap(*panel->paydayField());
    runFor(0.2);
    while (!panel->paydayField()->text().empty()) tester().deleteBackward();
    tester().typeText("0");
    EXPECT_EQ(panel->paydayField()->text(), "");
    tester().typeText("32");
    EXPECT_EQ(panel->paydayField()->text(), "3");
    confirm();
    EXPECT_EQ(monitor()->getPayday(), 3);
    // A day past 31 that reaches the field whole (pasted) is saved as 31, without a word.
    tester().tap(*panel->paydayField());
    runFor(0.2);
    panel->paydayField()->setText("45");
    confirm();
    EXPECT_EQ(panel->paydayField()->text(), "31");
    EXPECT_EQ(monitor()->getPayday(), 31);
    EXPECT_EQ(panel->refusal(), "");
    // An empty payday is stored as 1.
    typeInto(panel->paydayField(), "");
    confirm();
    EXPECT_EQ(monitor()->getPayday(), 1);
    // The alarm switch.
    tester().tap(*panel->alarmSwitch());
    runFor(0.2);
    EXPECT_EQ(monitor()->hasAlarmEnabled(), panel->alarmSwitch()->isOn());
    // Closing: the screen takes the new plan.
    panel->closePressed();
    runFor(1);
    EXPECT_FALSE(screen->managementPanel());
    EXPECT_EQ(screen->monthQuota(), 1000LL * 1024);
    EXPECT_NE(screen->monthRowText().find("/ 1000 MB"), std::string::npos);
}

TEST_F(NetworkScreenTest, EmptyQuotaRemovesThePlan) {
    monitor()->setQuota(500);
    auto screen = open();
    auto panel = openPanel(screen);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->quotaField()->text(), "500");
    typeInto(panel->quotaField(), "");
    confirm();
    EXPECT_EQ(monitor()->getQuota(), 0);
    panel->closePressed();
    runFor(1);
    EXPECT_NE(screen->monthRowText().find(
                  CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA_UNSETTING")),
              std::string::npos);
}

TEST_F(NetworkScreenTest, DayAllowanceResetAndTheFirstVisitsReminder) {
    // Payday 15 on the 9th: 6 days to go; 400 MB used earlier in the period and 100 MB today.
    os::Clock::shared().setTimeZone("Asia/Taipei");
    os::Clock::shared().setNow(
        os::Calendar::dateFromComponents({2026, 3, 9, 10, 0, 0, 0}, "Asia/Taipei"));
    monitor()->setPayday(15);
    monitor()->setQuota(1000);
    auto& db = DBHelper::getInstance();
    db.exeSQL("INSERT INTO network_usage VALUES (NULL, '2026-03-05', 'CELLULAR', 0, ?)",
              {int64_t{400 * 1024}});
    db.exeSQL("INSERT INTO network_usage VALUES (NULL, '2026-03-09', 'CELLULAR', 0, ?)",
              {int64_t{100 * 1024}});
    db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_UPLOAD_USAGE'",
              {int64_t{3 * 1024}});
    db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_DOWNLOAD_USAGE'",
              {int64_t{7 * 1024}});

    auto screen = open();
    // The first visit reminds of the plan once.
    ASSERT_TRUE(tester().isAlertShowing());
    EXPECT_EQ(tester().alertTitle(),
              CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_ALERT_TITLE"));
    tester().tapAlertAction(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_ALERT_DENY"));
    runFor(1);
    EXPECT_FALSE(screen->managementPanel());

    EXPECT_TRUE(tester().isShowing("100 / 100 MB"));
    EXPECT_TRUE(tester().isShowing("500 / 1000 MB"));
    EXPECT_TRUE(tester().isShowing("3 MB"));
    EXPECT_TRUE(tester().isShowing("7 MB"));

    // The settings button sits 40 points in from the bar's right items' edge.
    const auto& items = navigation->navigationBar()->rightItemViews();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_DOUBLE_EQ(items[0]->frame().width(), 40);
    EXPECT_LE(items[1]->frame().maxX() + 40, items[0]->frame().maxX());
    EXPECT_TRUE(tester().isVisible(*items[1]));

    // Reset: the cellular totals go back to 0 once the person agrees.
    std::shared_ptr<ui::View> reset;
    for (const auto& view : tester().allViews(true))
        if (view->accessibilityLabel() ==
            CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_RESET_ALERT_TITLE"))
            reset = view;
    ASSERT_TRUE(reset);
    tester().tap(*reset);
    runFor(1);
    ASSERT_TRUE(tester().isAlertShowing());
    tester().tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_YES"));
    runFor(1);
    EXPECT_EQ(NetworkMonitor::getCellularSummaryUsage(), (std::vector<uint64_t>{0, 0}));
    EXPECT_EQ(screen->uploadText(), "0 MB");
    EXPECT_FALSE(tester().isShowing("7 MB"));

    // The next visit does not remind again.
    navigation->popViewControllerAnimated(false);
    runFor(1);
    open();
    EXPECT_FALSE(tester().isAlertShowing());
}

TEST_F(NetworkScreenTest, AMonthOfTrafficFillsTheHistoryAndTheTable) {
    monitor()->setPayday(1);
    const os::DateComponents start = os::Calendar::components(os::Clock::shared().now());
    // Thirty days with a few MB of cellular data a day, read at each day's end.
    for (int day = 0; day < 30; ++day) {
        device().system().addTraffic("pdp_ip0", uint64_t(2 + day % 5) << 20, 512 * 1024);
        monitor()->updateNetworkUsage();
        os::RunLoop::main().runFor(86400);
    }
    auto screen = open();
    closeAlerts();
    int64_t total = 0;
    for (int64_t usage : screen->cellularUsage()) total += usage;
    EXPECT_GT(total, 30 * 2 * 1024);
    // The chart of the month the traffic started in has coloured, labelled bars.
    auto histogram = screen->histogram();
    while (histogram->currentMonth() != start.month || histogram->currentYear() != start.year)
        histogram->pressPreviousMonth();
    int labelled = 0;
    for (const auto& bar : histogram->bars())
        if (!bar->isHidden() && !bar->text().empty()) ++labelled;
    EXPECT_GT(labelled, 0);
    EXPECT_EQ(histogram->heading(), os::format("%04d.%02d", start.year, start.month));
}

TEST_F(NetworkScreenTest, HistogramMonthsAndSizes) {
    EXPECT_EQ(HistogramView::numberOfDaysinMonth_Year(2, 2024), 29);
    EXPECT_EQ(HistogramView::numberOfDaysinMonth_Year(2, 2023), 28);
    EXPECT_EQ(HistogramView::numberOfDaysinMonth_Year(13, 2023), 0);
    EXPECT_EQ(HistogramView::getFormattedSize(1536), "2 MB");
    EXPECT_EQ(HistogramView::getFormattedSize(2000000), "1.9 GB");
    EXPECT_EQ(HistogramView::getFormattedSize(1024), "1024 KB");
    auto histogram = HistogramView::initWithFrame({0, 0, 320, 400});
    histogram->createHistogramWithMonth_Year(2, 2024);
    EXPECT_EQ(histogram->dayLabels()[6]->text(), "29");
    EXPECT_TRUE(histogram->bars()[29]->isHidden());
    EXPECT_FALSE(histogram->bars()[28]->isHidden());
    histogram->createHistogramWithMonth_Year(12, 2024);
    histogram->pressNextMonth();
    EXPECT_EQ(histogram->heading(), "2025.01");
}

}  // namespace
}  // namespace kvtest
