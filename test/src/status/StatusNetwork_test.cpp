// The network screen and its plan panel: typed entries checked and saved, the period table, the
// quota rows and a month of traffic in the history chart.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Languages.h"
#include "PictureChecks.h"
#include "StatusScreenTest.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "gfx/Image.h"
#include "gfx/Text.h"
#include "hw/SystemInfo.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "shell/TabShell.h"
#include "status/HistogramView.h"
#include "status/NetworkMonitor.h"
#include "status/StatusNetworkManagementViewController.h"
#include "status/StatusNetworkViewController.h"
#include "status/views/UsageCircleView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/PageControl.h"
#include "ui/ScrollView.h"
#include "ui/Switch.h"
#include "ui/TextField.h"

namespace kvtest {
namespace {

class NetworkScreenTest : public StatusScreenTest {
  protected:
    // The screen, without the first visit's reminder over it.
    std::shared_ptr<StatusNetworkViewController> openReminded() {
        CustomSetting::setCellularSetupReminderShown();
        return open();
    }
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
    // Payday 15 on 9 March in Taipei, a 1000 MB plan: 400 MB used earlier in the period and 100 MB
    // today.
    void planOfAThousandMBWithHalfUsedOnThe9th() {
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
    }
    // Closes the plan panel as a person does, by its close button; false when none shows.
    bool tapClose() {
        for (const auto& view : tester().allViews(true))
            if (view->accessibilityLabel() == "close") {
                tester().tap(*view);
                runFor(1);
                return true;
            }
        return false;
    }
    // Cellular totals of 3 MB sent and 7 MB received since the person last reset them.
    static void keepCellularTotals() {
        auto& db = DBHelper::getInstance();
        db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_UPLOAD_USAGE'",
                  {int64_t{3 * 1024}});
        db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_DOWNLOAD_USAGE'",
                  {int64_t{7 * 1024}});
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
    // What is not a day is refused with the panel's message; the stored payday stays and shows.
    typeInto(panel->paydayField(), "7x");
    confirm();
    EXPECT_EQ(panel->refusal(),
              CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_PAYDAY_INVALID"));
    EXPECT_EQ(monitor()->getPayday(), 31);
    EXPECT_EQ(panel->paydayField()->text(), "31");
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
    // 6 days to go.
    planOfAThousandMBWithHalfUsedOnThe9th();
    keepCellularTotals();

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

// A model without the cellular radio is offered no plan, first visit or later: no reminder, nothing
// drawn at the navigation bar's right end nor anything there to tap, and no plan rows, while the
// totals and the table of periods show whole; the models with the radio are offered all of it.
TEST_F(NetworkScreenTest, AModelWithoutTheCellularRadioIsOfferedNoPlan) {
    struct Case {
        const char* profile;
        bool offered;
    };
    for (const Case& c : {Case{"ipad-air-wifi", false}, Case{"ipod-touch-7", false},
                          Case{kCellularTablet, true}, Case{"iphone-8", true}}) {
        SCOPED_TRACE(c.profile);
        useDevice(c.profile);
        os::Locale::current().chooseLanguage("en");
        DBHelper::getInstance().exeSQL(
            "UPDATE app_config SET value='' WHERE key='NETWORK_CELLULAR_SETUP_REMIDER_ISSHOWED'");
        for (int visit = 0; visit < 2; ++visit) {
            SCOPED_TRACE(visit == 0 ? "first visit" : "second visit");
            auto screen = open();
            EXPECT_EQ(tester().isAlertShowing(), c.offered && visit == 0);
            if (tester().isAlertShowing())
                tester().tapAlertAction(
                    CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_ALERT_DENY"));
            runFor(1);
            // The bar's right quarter as drawn: anything unlike the bar's own colour there.
            const auto& bar = *navigation->navigationBar();
            const gfx::Rect end = bar.convertRect(bar.bounds(), nullptr);
            const gfx::Image picture = tester().screenshot(1);
            const gfx::Color ground =
                picture.pixel(static_cast<int>(end.maxX()) - 2, static_cast<int>(end.midY()));
            bool drawn = false;
            for (double y = end.minY() + 1; y < end.maxY() - 1; ++y)
                for (double x = 0.75 * end.maxX(); x < end.maxX(); ++x)
                    drawn = drawn ||
                            !coloursNear(picture.pixel(static_cast<int>(x), static_cast<int>(y)),
                                         ground, 0.1);
            EXPECT_EQ(drawn, c.offered);
            EXPECT_EQ(
                tester().isShowing(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TITLE")),
                c.offered);
            EXPECT_EQ(tester().isShowing(
                          CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA")),
                      c.offered);
            EXPECT_EQ(tester().isShowing(CustomUtil::langStr(
                                             "LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA_UNSETTING"),
                                         false),
                      c.offered);
            EXPECT_TRUE(
                tester().isShowing(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_UPLOAD")));
            EXPECT_TRUE(tester().isShowing(screen->monthString()[0]));
            const std::vector<std::string> unseen = unseenTexts(tester());
            EXPECT_TRUE(unseen.empty()) << ::testing::PrintToString(unseen);
            if (visit == 0 && std::string(c.profile) == "ipad-air-wifi")
                writeScreenshot("status-network-wifi-only-tablet");
            // A tap along the bar's right end opens the plan only where a model with the radio
            // shows its settings button.
            for (double x = 0.75 * end.maxX() + 5; x < end.maxX(); x += 10) {
                tester().tapAt({x, end.midY()});
                runFor(1);
                if (tester().isShowing(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_QUOTA")))
                    break;
            }
            EXPECT_EQ(
                tester().isShowing(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_QUOTA")),
                c.offered);
            EXPECT_FALSE(tester().isAlertShowing());
            if (auto panel = screen->managementPanel()) {
                panel->closePressed();
                runFor(1);
            }
            navigation->popViewControllerAnimated(false);
            runFor(1);
        }
    }
}

// A plan set in the panel shows as the person closes it: the veil and the panel go, the month
// and day rows and the gauge read the new quota, and the settings button opens the panel again.
TEST_F(NetworkScreenTest, ClosingThePlanPanelShowsTheNewPlanOnTheScreen) {
    os::Clock::shared().setTimeZone("Asia/Taipei");
    os::Clock::shared().setNow(
        os::Calendar::dateFromComponents({2026, 3, 9, 10, 0, 0, 0}, "Asia/Taipei"));
    monitor()->setPayday(15);
    auto& db = DBHelper::getInstance();
    db.exeSQL("INSERT INTO network_usage VALUES (NULL, '2026-03-05', 'CELLULAR', 0, ?)",
              {int64_t{400 * 1024}});
    db.exeSQL("INSERT INTO network_usage VALUES (NULL, '2026-03-09', 'CELLULAR', 0, ?)",
              {int64_t{100 * 1024 - 1}});  // a KB short of 100 MB today
    auto screen = open();
    const std::string unset =
        CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA_UNSETTING");
    auto panel = openPanel(screen);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(tester().isShowing("499 MB / " + unset));  // under the veil
    typeInto(panel->quotaField(), "1000");
    confirm();
    ASSERT_TRUE(tapClose());

    EXPECT_FALSE(screen->managementPanel());
    // A KB short of 500 of 1000 MB used; 600 MB were left this morning for the 6 days to the
    // 15th. Figures are whole MB of 1024 KB, cut toward zero.
    EXPECT_TRUE(tester().isShowing("499 / 1000 MB")) << tester().screenText();
    EXPECT_TRUE(tester().isShowing("99 / 100 MB")) << tester().screenText();
    EXPECT_FALSE(tester().isShowing("499 MB / " + unset));
    EXPECT_EQ(screen->usageChart()->valueLabel()->text(), "500MB");
    EXPECT_NEAR(screen->usageChart()->toPercent(), 50.0f, 0.01f);

    const auto& items = navigation->navigationBar()->rightItemViews();
    ASSERT_EQ(items.size(), 2u);
    tester().tap(*items[1]);
    runFor(1);
    ASSERT_TRUE(screen->managementPanel());
    EXPECT_EQ(screen->managementPanel()->quotaField()->text(), "1000");

    // The plan removed: both rows and the gauge say there is none.
    typeInto(screen->managementPanel()->quotaField(), "");
    confirm();
    screen->managementPanel()->closePressed();
    runFor(1);
    EXPECT_TRUE(tester().isShowing("499 MB / " + unset)) << tester().screenText();
    EXPECT_TRUE(tester().isShowing("99 MB / " + unset)) << tester().screenText();
    EXPECT_EQ(screen->usageChart()->valueLabel()->text(),
              CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_QUOTA_UNSETTING"));
}

// The table's twelve periods, newest first, each ending on a payday; a day's traffic lands in
// the row of the period that holds it.
TEST_F(NetworkScreenTest, PeriodRowsStepBackFromTheOneOfToday) {
    struct Booking {
        const char* day;
        const char* type;
        int64_t kb;
        size_t row;
    };
    struct Case {
        int payday, year, month, day;
        std::array<const char*, 12> labels;
        std::vector<Booking> bookings;
    };
    const Case cases[] = {
        {15,
         2024,
         3,
         14,
         {"2024.02", "2024.01", "2023.12", "2023.11", "2023.10", "2023.09", "2023.08", "2023.07",
          "2023.06", "2023.05", "2023.04", "2023.03"},
         {{"2024-03-15", "CELLULAR", 1024, 0},
          {"2024-02-16", "CELLULAR", 2048, 0},
          {"2024-02-15", "CELLULAR", 4096, 1},
          {"2023-12-20", "WIFI", 8192, 2},
          {"2023-03-16", "WIFI", 3072, 11},
          {"2023-03-15", "WIFI", 99 * 1024, 12}}},
        // The payday is still the last day of its period.
        {15,
         2024,
         3,
         15,
         {"2024.02", "2024.01", "2023.12", "2023.11", "2023.10", "2023.09", "2023.08", "2023.07",
          "2023.06", "2023.05", "2023.04", "2023.03"},
         {{"2024-03-15", "CELLULAR", 1024, 0}, {"2024-03-16", "CELLULAR", 2048, 12}}},
        {15,
         2025,
         1,
         10,
         {"2024.12", "2024.11", "2024.10", "2024.09", "2024.08", "2024.07", "2024.06", "2024.05",
          "2024.04", "2024.03", "2024.02", "2024.01"},
         {{"2025-01-10", "CELLULAR", 5120, 0},
          {"2024-12-15", "WIFI", 6144, 1},
          {"2024-01-16", "CELLULAR", 7168, 11}}},
        // A payday the month lacks ends its period with the month's last day.
        {31,
         2024,
         3,
         1,
         {"2024.02", "2024.01", "2023.12", "2023.11", "2023.10", "2023.09", "2023.08", "2023.07",
          "2023.06", "2023.05", "2023.04", "2023.03"},
         {{"2024-03-01", "CELLULAR", 1024, 0},
          {"2024-02-29", "CELLULAR", 2048, 1},
          {"2023-10-01", "WIFI", 3072, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "payday " << c.payday << " on " << c.year << "-"
                                          << c.month << "-" << c.day);
        auto& db = DBHelper::getInstance();
        db.exeSQL("DELETE FROM network_usage");
        os::Clock::shared().setNow(os::Calendar::dateFromComponents(
            {c.year, c.month, c.day, 12, 0, 0, 0}, os::Clock::shared().timeZone()));
        monitor()->setPayday(c.payday);
        std::array<int64_t, 12> wifi{}, cellular{};
        for (const Booking& b : c.bookings) {
            db.exeSQL("INSERT INTO network_usage VALUES (NULL, ?, ?, 0, ?)",
                      {std::string(b.day), std::string(b.type), b.kb});
            if (b.row < 12) (std::string(b.type) == "WIFI" ? wifi : cellular)[b.row] += b.kb;
        }
        auto screen = openReminded();
        for (size_t row = 0; row < 12; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(screen->monthString()[row], c.labels[row]);
            EXPECT_EQ(screen->wifiUsage()[row], wifi[row]);
            EXPECT_EQ(screen->cellularUsage()[row], cellular[row]);
        }
        // The newest row is on show, in MB.
        EXPECT_TRUE(tester().isShowing(c.labels[0]));
        EXPECT_TRUE(tester().isShowing(std::to_string(cellular[0] / 1024)));
    }
}

// Figures arrive in KB and read in MB of 1024 KB, cut toward zero.
TEST_F(NetworkScreenTest, TotalsAndQuotaRowsInMegabytesOf1024) {
    struct Case {
        int64_t uploadKB, downloadKB;
        const char* upload;
        const char* download;
        int quotaMB;
        int64_t usedKB;  // this period, all of it today
        const char* monthRow;
    };
    const Case cases[] = {
        {2'048'000, 1023, "2000 MB", "0 MB", 1000, 512 * 1024, "512 / 1000 MB"},
        {1'024'000, 1'048'575, "1000 MB", "1023 MB", 2000, 1'024'000, "1000 / 2000 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upload);
        auto& db = DBHelper::getInstance();
        db.exeSQL("DELETE FROM network_usage");
        db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_UPLOAD_USAGE'",
                  {c.uploadKB});
        db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_DOWNLOAD_USAGE'",
                  {c.downloadKB});
        const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
        db.exeSQL("INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', 0, ?)",
                  {os::format("%d-%02d-%02d", today.year, today.month, today.day), c.usedKB});
        monitor()->setQuota(c.quotaMB);
        auto screen = openReminded();
        EXPECT_EQ(screen->uploadText(), c.upload);
        EXPECT_EQ(screen->downloadText(), c.download);
        EXPECT_EQ(screen->monthRowText(), c.monthRow);
        EXPECT_TRUE(tester().isShowing(c.upload));
        EXPECT_TRUE(tester().isShowing(c.monthRow));
    }
}

// The day row's allowance: what was left when the day began, spread over the days to the payday,
// in whole MB of 1024 KB. The payday itself and the day before it each get all of what is left.
// Without a plan the row says so beside today's traffic.
TEST_F(NetworkScreenTest, DayAllowanceUpToThePayday) {
    struct Case {
        const char* name;
        int month, day, payday, quotaMB;
        int64_t earlierKB, todayKB;  // this period: before today, and today
        std::string dayRow;
    };
    const std::string unset =
        CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA_UNSETTING");
    const Case cases[] = {
        {"the payday", 3, 15, 15, 1000, 400 * 1024, 100 * 1024, "100 / 600 MB"},
        {"a payday the month lacks", 4, 30, 31, 1000, 0, 0, "0 / 1000 MB"},
        {"the payday, over 1000 MB left", 3, 15, 15, 2000, 0, 0, "0 / 2000 MB"},
        {"the day before the payday", 3, 14, 15, 3000, 1000 * 1024, 0, "0 / 2000 MB"},
        {"two days to the payday", 3, 13, 15, 4096, 0, 0, "0 / 2048 MB"},
        {"no plan, a GB today", 3, 13, 15, 0, 0, 1024 * 1024, "1024 MB / " + unset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::Clock::shared().setTimeZone("Asia/Taipei");
        os::Clock::shared().setNow(
            os::Calendar::dateFromComponents({2026, c.month, c.day, 10, 0, 0, 0}, "Asia/Taipei"));
        monitor()->setPayday(c.payday);
        monitor()->setQuota(c.quotaMB);
        auto& db = DBHelper::getInstance();
        db.exeSQL("DELETE FROM network_usage");
        db.exeSQL("INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', 0, ?)",
                  {os::format("2026-%02d-%02d", c.month, c.day - 3), c.earlierKB});
        db.exeSQL("INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', 0, ?)",
                  {os::format("2026-%02d-%02d", c.month, c.day), c.todayKB});
        auto screen = openReminded();
        EXPECT_EQ(screen->dayRowText(), c.dayRow);
        EXPECT_TRUE(tester().isShowing(c.dayRow)) << tester().screenText();
    }
}

// The gauge of the data left in the period: the number in MB up to 1024 MB, else in GB.
TEST_F(NetworkScreenTest, GaugeOfTheDataLeft) {
    struct Case {
        int quotaMB;
        int64_t usedKB;
        const char* shown;
        float percent;
    };
    const Case cases[] = {
        {1000, 200 * 1024, "800MB", 80.0f},   {2000, 500 * 1024, "1.5GB", 75.0f},
        {2048, 1024 * 1024, "1024MB", 50.0f}, {1000, 1500 * 1024, "0MB", 0.0f},
        {1000, 1000 * 1024, "0MB", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        auto& db = DBHelper::getInstance();
        db.exeSQL("DELETE FROM network_usage");
        const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
        db.exeSQL("INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', ?, 0)",
                  {os::format("%d-%02d-%02d", today.year, today.month, today.day), c.usedKB});
        monitor()->setQuota(c.quotaMB);
        auto screen = openReminded();
        EXPECT_EQ(screen->usageChart()->valueLabel()->text(), c.shown);
        EXPECT_FLOAT_EQ(screen->usageChart()->toPercent(), c.percent);
    }
    // Without a plan: a full gauge that says so.
    monitor()->setQuota(0);
    auto screen = openReminded();
    EXPECT_EQ(screen->usageChart()->valueLabel()->text(),
              CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_QUOTA_UNSETTING"));
    EXPECT_FLOAT_EQ(screen->usageChart()->toPercent(), 100.0f);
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

// Each day's bar is as long as its share of the scale's top (1.1 times the month's largest day)
// and coloured by the quarter of the scale it reaches; the scale reads those quarters.
TEST_F(NetworkScreenTest, HistogramBarsAndScaleFollowTheMonthsLargestDay) {
    const gfx::Color blue{0.27, 0.65, 0.88, 1}, green{0.34, 0.76, 0.37, 1},
        purple{0.82, 0.51, 0.88, 1}, red{0.99, 0.46, 0.47, 1};
    struct Day {
        int day;
        int64_t kb;
        std::optional<gfx::Color> colour;  // none: grey, without a text
    };
    // The largest day 4 000 KB: the top is 4 400, the quarters 1 100, 2 200 and 3 300.
    const Day days[] = {
        {1, 1099, blue},   {2, 1100, green},     {3, 2199, green},
        {4, 2200, purple}, {5, 3299, purple},    {6, 3300, red},
        {7, 4000, red},    {8, 0, std::nullopt}, {30, 2000, green},
    };
    auto& db = DBHelper::getInstance();
    for (const Day& d : days)
        db.exeSQL("INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', 0, ?)",
                  {os::format("2024-04-%02d", d.day), d.kb});
    auto histogram = HistogramView::initWithFrame({0, 0, 320, 400});
    histogram->createHistogramWithMonth_Year(4, 2024);
    const std::array<const char*, 4> scale{"1 MB", "2 MB", "3 MB", "4 MB"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(histogram->scale()[i]->text(), scale[i]) << i;
        EXPECT_FALSE(histogram->scale()[i]->isHidden()) << i;
    }
    const double full = histogram->bars()[0]->superview()->frame().width();
    for (const Day& d : days) {
        SCOPED_TRACE(d.day);
        const auto& bar = *histogram->bars()[static_cast<size_t>(d.day - 1)];
        if (!d.colour) {
            EXPECT_EQ(bar.text(), "");
            EXPECT_EQ(bar.frame().width(), 2);
            continue;
        }
        EXPECT_EQ(bar.backgroundColor(), *d.colour);
        EXPECT_EQ(bar.text(), HistogramView::getFormattedSize(d.kb) + "_");
        EXPECT_NEAR(bar.frame().width(), double(d.kb) / 4400 * full, 1e-6);
    }
    // A day without traffic keeps a grey 2-point bar.
    EXPECT_EQ(histogram->bars()[9]->text(), "");
    EXPECT_EQ(histogram->bars()[9]->frame().width(), 2);
    // A month without rows: only the top of the scale shows, 1 KB.
    histogram->pressNextMonth();
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(histogram->scale()[i]->isHidden()) << i;
    EXPECT_FALSE(histogram->scale()[3]->isHidden());
    EXPECT_EQ(histogram->scale()[3]->text(), "1 KB");
    for (const auto& bar : histogram->bars()) EXPECT_EQ(bar->text(), "");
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

// The plan panel reads whole in every language, on a phone and a tablet: each caption ends before
// its row's switch or field, with its text inside that width, and the quota's placeholder fits
// its field ("Nicht festgelegt" lost its start, "Оповещения о расходе" ran under its switch).
TEST_F(NetworkScreenTest, ThePlanPanelReadsWholeInEveryLanguage) {
    for (const char* profile : {"iphone-15-pro", "iphone-8", kCellularTablet}) {
        for (const char* language : kEveryLanguage) {
            SCOPED_TRACE(std::string(profile) + " " + language);
            useDevice(profile);
            os::Locale::current().chooseLanguage(language);
            auto screen = open();
            if (tester().isAlertShowing()) {
                openPanel(screen);
            } else {
                tester().tap(*navigation->navigationBar()->rightItemViews().at(1));
                runFor(1);
            }
            auto panel = screen->managementPanel();
            ASSERT_TRUE(panel);
            const auto rowOf = [&](const char* key, const ui::View& control) {
                const std::string text = CustomUtil::langStr(key);
                auto caption = std::dynamic_pointer_cast<ui::Label>(tester().findByText(text));
                ASSERT_TRUE(caption) << text;
                EXPECT_TRUE(seenWhole(tester(), *caption, "the caption \"" + text + "\""));
                EXPECT_LE(caption->frame().maxX(), control.frame().minX()) << text;
                // What the label draws ends inside its frame.
                gfx::TextLayoutOptions options;
                options.font = caption->font().withSize(caption->font().pointSize() *
                                                        caption->fontScaleForBounds());
                options.numberOfLines = 1;
                EXPECT_LE(gfx::measureText(text, 0, options).size.width,
                          caption->frame().width() + 0.5)
                    << text;
            };
            rowOf("LOCALIZE_STATUSNETWORK_SETTING_SETTLE_DATE", *panel->paydayField());
            rowOf("LOCALIZE_STATUSNETWORK_SETTING_ALARM", *panel->alarmSwitch());
            const auto& quota = *panel->quotaField();
            ASSERT_TRUE(quota.text().empty());
            gfx::TextLayoutOptions options;
            options.font = quota.font();
            EXPECT_LE(gfx::measureText(quota.placeholder(), 0, options).size.width,
                      quota.textRectForBounds(quota.bounds()).width())
                << quota.placeholder();
            if (std::string(profile) == "iphone-15-pro" &&
                (std::string(language) == "ru" || std::string(language) == "de"))
                writeScreenshot(std::string("status-network-plan-") + language);
            panel->closePressed();
            runFor(1);
            navigation->popViewControllerAnimated(false);
            runFor(1);
        }
    }
}

// Every digit is a digit: a quota and a payday with nines are saved as typed, without a word.
TEST_F(NetworkScreenTest, ThePlanTakesEveryDigit) {
    auto panel = openPanel(open());
    ASSERT_TRUE(panel);
    typeInto(panel->quotaField(), "1990");
    confirm();
    EXPECT_EQ(panel->refusal(), "");
    EXPECT_EQ(monitor()->getQuota(), 1990LL * 1024);
    typeInto(panel->paydayField(), "29");
    confirm();
    EXPECT_EQ(panel->refusal(), "");
    EXPECT_EQ(panel->paydayField()->text(), "29");
    EXPECT_EQ(monitor()->getPayday(), 29);
}

// The panel is a card with rounded corners, and the confirm bar along its foot, shown while a
// field is edited, keeps to them.
TEST_F(NetworkScreenTest, ThePlanPanelsCornersAreRoundAlsoUnderItsConfirmBar) {
    auto panel = openPanel(open());
    ASSERT_TRUE(panel);
    tester().tap(*panel->quotaField());
    runFor(0.5);
    const gfx::Rect card = panel->view()->convertRect(panel->view()->bounds(), window.get());
    const gfx::Image picture = window->snapshot(1);
    const auto at = [&](double x, double y) {
        return picture.pixel(static_cast<int>(x), static_cast<int>(y));
    };
    const auto differ = [](const gfx::Color& a, const gfx::Color& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.3;
    };
    // Each corner's own pixel (the first wholly on the card) shows what lies behind the card,
    // not the card's edge beside it.
    const double left = std::ceil(card.minX()), top = std::ceil(card.minY());
    const double right = std::floor(card.maxX()) - 1, bottom = std::floor(card.maxY()) - 1;
    EXPECT_TRUE(differ(at(left, top), at(left + 8, top)));
    EXPECT_TRUE(differ(at(right, top), at(right - 8, top)));
    EXPECT_TRUE(differ(at(left, bottom), at(left + 8, bottom)));
    EXPECT_TRUE(differ(at(right, bottom), at(right - 8, bottom)));
}

// The pencil beside a row starts editing that row's field: what is typed then lands in it.
TEST_F(NetworkScreenTest, EachPencilEditsItsOwnRow) {
    auto panel = openPanel(open());
    ASSERT_TRUE(panel);
    std::vector<std::shared_ptr<ui::Button>> pencils;
    for (const auto& view : tester().allViews(true))
        if (auto button = std::dynamic_pointer_cast<ui::Button>(view);
            button && button->superview() == panel->view().get() && button->currentImage() &&
            button->accessibilityLabel() != "close")
            pencils.push_back(button);
    ASSERT_EQ(pencils.size(), 2u);
    std::sort(pencils.begin(), pencils.end(),
              [](const auto& a, const auto& b) { return a->frame().minY() < b->frame().minY(); });
    // The pencils stand one above the other, the payday's centred on its field.
    EXPECT_NEAR(pencils[1]->frame().minX(), pencils[0]->frame().minX(), 1);
    EXPECT_NEAR(pencils[1]->frame().width(), pencils[0]->frame().width(), 1);
    EXPECT_NEAR(pencils[1]->frame().midY(), panel->paydayField()->frame().midY(), 1);
    EXPECT_LE(panel->paydayField()->frame().maxX(), pencils[1]->frame().minX());
    // The lines between the rows show, lighter than the card, and end where the pencils end.
    const gfx::Image picture = window->snapshot(1);
    int dividers = 0;
    for (const auto& view : tester().allViews(true))
        if (view->superview() == panel->view().get() && view->frame().height() == 1) {
            ++dividers;
            EXPECT_NEAR(view->frame().maxX(), pencils[0]->frame().maxX(), 1);
            const gfx::Rect line = view->convertRect(view->bounds(), window.get());
            const gfx::Color on =
                picture.pixel(static_cast<int>(line.midX()), static_cast<int>(line.minY()));
            const gfx::Color above =
                picture.pixel(static_cast<int>(line.midX()), static_cast<int>(line.minY()) - 3);
            EXPECT_GT(on.r + on.g + on.b, above.r + above.g + above.b + 0.1);
        }
    EXPECT_EQ(dividers, 2);
    tester().tap(*pencils[0]);
    runFor(0.5);
    EXPECT_TRUE(panel->quotaField()->isEditing());
    tester().typeText("250");
    confirm();
    EXPECT_EQ(monitor()->getQuota(), 250 * 1024);
    // Once confirmed, the confirm bar goes with the keyboard.
    EXPECT_FALSE(tester().isShowing(CustomUtil::langStr("LOCALIZE_COMMON_CONFIRM")));
    tester().tap(*pencils[1]);
    runFor(0.5);
    EXPECT_TRUE(panel->paydayField()->isEditing());
    EXPECT_FALSE(panel->quotaField()->isEditing());
    tester().typeText("2");
    confirm();
    EXPECT_EQ(monitor()->getPayday(), 12);
    EXPECT_EQ(monitor()->getQuota(), 250 * 1024);
}

// Without a plan the quota's field stays empty, showing that none is set: a quota of nothing but
// zeros removes the plan, and a refused entry brings back the empty field.
TEST_F(NetworkScreenTest, WithoutAPlanTheQuotaFieldStaysEmpty) {
    auto panel = openPanel(open());
    ASSERT_TRUE(panel);
    for (const char* typed : {"000", "5x"}) {
        SCOPED_TRACE(typed);
        typeInto(panel->quotaField(), typed);
        confirm();
        EXPECT_EQ(panel->quotaField()->text(), "");
        EXPECT_EQ(monitor()->getQuota(), 0);
        EXPECT_TRUE(seenWhole(tester(), *panel->quotaField(), "the quota's field"));
    }
}

// A payday pasted whole past the month's last day is saved as the 31st, without a word.
TEST_F(NetworkScreenTest, APaydayPastedPastTheLastDayIsSavedAsThe31st) {
    auto panel = openPanel(open());
    ASSERT_TRUE(panel);
    typeInto(panel->paydayField(), "");
    panel->paydayField()->insertText("32");
    EXPECT_EQ(panel->paydayField()->text(), "32");
    confirm();
    EXPECT_EQ(panel->paydayField()->text(), "31");
    EXPECT_EQ(monitor()->getPayday(), 31);
    EXPECT_EQ(panel->refusal(), "");
}

// The alarm switch turned on and off again leaves the alarm off; a quota typed and not confirmed
// is saved as the panel closes.
TEST_F(NetworkScreenTest, TheAlarmSwitchesOffAndClosingSavesWhatIsTyped) {
    auto screen = open();
    auto panel = openPanel(screen);
    ASSERT_TRUE(panel);
    for (const bool on : {true, false}) {
        tester().tap(*panel->alarmSwitch());
        runFor(0.2);
        EXPECT_EQ(panel->alarmSwitch()->isOn(), on);
        EXPECT_EQ(monitor()->hasAlarmEnabled(), on);
    }
    typeInto(panel->quotaField(), "300");
    ASSERT_TRUE(tapClose());
    EXPECT_FALSE(screen->managementPanel());
    EXPECT_EQ(monitor()->getQuota(), 300 * 1024);
    EXPECT_NE(screen->monthRowText().find("/ 300 MB"), std::string::npos);
}

// The panel's head: its title whole, white and a little smaller than a caption, centred over the
// card, and the close button with its picture at the top right, clear of the title and the first
// row.
TEST_F(NetworkScreenTest, ThePlanPanelsHeadHoldsItsTitleAndCloseButton) {
    auto panel = openPanel(open());
    ASSERT_TRUE(panel);
    const auto labelOf = [&](const char* key) {
        for (const auto& view : tester().allViews(true))
            if (auto label = std::dynamic_pointer_cast<ui::Label>(view);
                label && label->isDescendantOf(panel->view().get()) &&
                label->text() == CustomUtil::langStr(key))
                return label;
        return std::shared_ptr<ui::Label>();
    };
    auto title = labelOf("LOCALIZE_STATUSNETWORK_SETTING_ALERT_TITLE");
    ASSERT_TRUE(title);
    auto caption = labelOf("LOCALIZE_STATUSNETWORK_SETTING_QUOTA");
    ASSERT_TRUE(caption);
    std::shared_ptr<ui::Button> close;
    for (const auto& view : tester().allViews(true))
        if (view->accessibilityLabel() == "close")
            close = std::dynamic_pointer_cast<ui::Button>(view);
    ASSERT_TRUE(close);
    EXPECT_TRUE(seenWhole(tester(), *title, "the title"));
    EXPECT_TRUE(seenWhole(tester(), *close, "the close button"));
    EXPECT_TRUE(close->currentImage());
    const gfx::Rect card = panel->view()->bounds();
    EXPECT_NEAR(title->frame().midX(), card.midX(), 1);
    EXPECT_FALSE(title->frame().intersects(close->frame()));
    EXPECT_LE(title->frame().maxY(), caption->frame().minY());
    EXPECT_LE(close->frame().maxY(), caption->frame().minY());
    EXPECT_GT(close->frame().midX(), card.midX());
    EXPECT_LE(close->frame().maxX(), card.maxX());
    EXPECT_TRUE(seenWhole(tester(), *panel->paydayField(), "the payday's field"));
    // A little smaller than a caption.
    EXPECT_GT(title->font().pointSize() * title->fontScaleForBounds(),
              0.6 * caption->font().pointSize() * caption->fontScaleForBounds());
    EXPECT_LT(title->font().pointSize() * title->fontScaleForBounds(),
              caption->font().pointSize() * caption->fontScaleForBounds());
    // The title is drawn in white on the grey card.
    const gfx::Image picture = title->snapshot(1);
    int white = 0;
    for (int y = 0; y < picture.pixelHeight(); ++y)
        for (int x = 0; x < picture.pixelWidth(); ++x) {
            const gfx::Color c = picture.pixel(x, y);
            if (c.a > 0.9 && c.r > 0.95 && c.g > 0.95 && c.b > 0.95) ++white;
        }
    EXPECT_GT(white, 20);
}

// The shell's part the screen uses: whether the floating tab bar is asked to hide.
class FloatingBarShell : public ui::ViewController, public TabShell {
  public:
    bool barHidden = false;
    void loadHomeRequestOnWebView() override {}
    void isHiddeCustomTabBar(bool hidden) override { barHidden = hidden; }
    void isShowMaskView(bool) override {}
    void backToLastPage() override {}
    double HEIGHT_TAB_BAR() const override { return 0; }
};

// The floating tab bar hides while the screen shows, also under a screen pushed over it, and
// comes back once the person goes back from it.
TEST_F(NetworkScreenTest, TheFloatingTabBarHidesWhileTheScreenShows) {
    CustomSetting::setCellularSetupReminderShown();
    show(std::make_shared<ui::ViewController>());
    auto shell = std::make_shared<FloatingBarShell>();
    window->setRootViewController(shell);
    shell->addChildViewController(navigation);
    navigation->view()->setFrame(shell->view()->bounds());
    shell->view()->addSubview(navigation->view());
    runFor(1);
    auto screen = std::make_shared<StatusNetworkViewController>();
    push(screen);
    EXPECT_TRUE(shell->barHidden);
    push(std::make_shared<ui::ViewController>());
    navigation->popViewControllerAnimated(false);
    runFor(1);
    EXPECT_TRUE(shell->barHidden);
    navigation->popViewControllerAnimated(false);
    runFor(1);
    EXPECT_FALSE(shell->barHidden);
}

// The summary and the history are two pages: the page control and a swipe each turn them, and
// the title names the page on show.
TEST_F(NetworkScreenTest, TheHistoryPageTurnsByItsDotsAndBySwiping) {
    auto screen = openReminded();
    const std::string summary = CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS_NETWORK");
    const std::string history = CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS_NETWORK_HISTORY");
    auto dots = tester().find<ui::PageControl>();
    ASSERT_TRUE(dots);
    EXPECT_EQ(dots->numberOfPages(), 2);
    const auto& pages = *screen->detailScroll();
    const double width = pages.frame().width();
    const auto pageOnShow = [&](int page, const std::string& title) {
        EXPECT_EQ(dots->currentPage(), page);
        EXPECT_DOUBLE_EQ(pages.contentOffset().x, page * width);
        EXPECT_EQ(screen->title(), title);
        EXPECT_TRUE(tester().isShowing(title)) << tester().screenText();
        EXPECT_EQ(tester().isVisible(*screen->histogram()), page == 1);
        EXPECT_EQ(tester().isShowing(screen->uploadText()), page == 0);
    };
    pageOnShow(0, summary);
    tester().tap(*dots);  // right of the first dot
    runFor(1);
    pageOnShow(1, history);
    // The history opens on this month's chart.
    const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
    EXPECT_EQ(screen->histogram()->heading(), os::format("%04d.%02d", today.year, today.month));
    EXPECT_TRUE(tester().isShowing(screen->histogram()->heading()));
    tester().tap(*dots);  // left of the second dot
    runFor(1);
    pageOnShow(0, summary);
    // A swipe from the headings, and back from the strip above the chart.
    const gfx::Rect frame = pages.superview()->convertRect(pages.frame(), nullptr);
    tester().swipe({frame.midX(), frame.minY() + 5}, ui::Tester::Direction::Left, 0.4 * width);
    runFor(2);
    pageOnShow(1, history);
    tester().swipe({frame.midX(), frame.minY() + 5}, ui::Tester::Direction::Right, 0.4 * width);
    runFor(2);
    pageOnShow(0, summary);
    // A slow drag past half a page settles on the next page, not between the two.
    tester().drag({frame.midX() + 0.3 * width, frame.minY() + 5},
                  {frame.midX() - 0.3 * width, frame.minY() + 5}, 2, 20);
    runFor(2);
    pageOnShow(1, history);
}

// Resetting the cellular totals asks first: "no" keeps them, "yes" shows both at 0; the first
// visit's reminder answered "later" opens no panel and resets nothing.
TEST_F(NetworkScreenTest, TheTotalsStayUnlessThePersonAgreesToReset) {
    keepCellularTotals();
    auto screen = open();
    ASSERT_TRUE(tester().isAlertShowing());
    tester().tapAlertAction(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_ALERT_DENY"));
    runFor(1);
    EXPECT_FALSE(screen->managementPanel());
    EXPECT_EQ(NetworkMonitor::getCellularSummaryUsage(),
              (std::vector<uint64_t>{3 * 1024, 7 * 1024}));
    auto reset = tester().find<ui::View>([](const ui::View& view) {
        return view.accessibilityLabel() ==
               CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_RESET_ALERT_TITLE");
    });
    ASSERT_TRUE(reset);
    tester().tap(*reset);
    runFor(1);
    ASSERT_TRUE(tester().isAlertShowing());
    EXPECT_EQ(tester().alertTitle(),
              CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_RESET_ALERT_TITLE"));
    tester().tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_NO"));
    runFor(1);
    EXPECT_EQ(NetworkMonitor::getCellularSummaryUsage(),
              (std::vector<uint64_t>{3 * 1024, 7 * 1024}));
    EXPECT_TRUE(tester().isShowing("3 MB"));
    EXPECT_TRUE(tester().isShowing("7 MB"));
    EXPECT_FALSE(screen->managementPanel());
    // "Yes": both totals read 0 on the screen.
    tester().tap(*reset);
    runFor(1);
    tester().tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_YES"));
    runFor(1);
    EXPECT_FALSE(tester().isShowing("3 MB"));
    EXPECT_FALSE(tester().isShowing("7 MB"));
    EXPECT_EQ(tester().findAllByText("0 MB").size(), 2u) << tester().screenText();
}

// The summary page reads whole on the smallest phone in every language and on a tablet, with the
// plan's figures at their widest and five-figure totals: no text cut, out of the window, covered
// or drawn over another, each line under the one before.
TEST_F(NetworkScreenTest, TheSummaryReadsWholeWithWideFigures) {
    const std::vector<const char*> every(std::begin(kEveryLanguage), std::end(kEveryLanguage));
    for (const auto& [profile, languages] : {std::pair{kCellularSmallPhone, every},
                                             std::pair{kCellularTablet, std::vector{"en", "de"}}}) {
        for (const char* language : languages) {
            SCOPED_TRACE(std::string(profile) + " " + language);
            useDevice(profile);
            os::Locale::current().chooseLanguage(language);
            monitor()->setQuota(1000000);
            auto& db = DBHelper::getInstance();
            db.exeSQL("DELETE FROM network_usage");
            const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
            db.exeSQL("INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', ?, ?)",
                      {os::format("%d-%02d-%02d", today.year, today.month, today.day),
                       int64_t{500000 * 1024}, int64_t{400000 * 1024}});
            db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_UPLOAD_USAGE'",
                      {int64_t{12345 * 1024}});
            db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_DOWNLOAD_USAGE'",
                      {int64_t{23456 * 1024}});
            auto screen = openReminded();
            const std::vector<std::string> unseen = unseenTexts(tester());
            EXPECT_TRUE(unseen.empty()) << ::testing::PrintToString(unseen);
            // Headings, rows and the table's head and newest row, each in its size of Helvetica.
            const std::pair<std::string, double> texts[] = {
                {CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_TITLE"), 14},
                {CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TITLE"), 14},
                {CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_UPLOAD"), 12},
                {CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_DOWNLOAD"), 12},
                {CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA"), 12},
                {CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_DAY_QUOTA"), 12},
                {screen->uploadText(), 12},
                {screen->downloadText(), 12},
                {screen->monthRowText(), 12},
                {screen->dayRowText(), 12},
                {CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TABLE_MONTH"), 10},
                {CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TABLE_WIFI") + "(MB)", 10},
                {CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TABLE_CELLULAR") + "(MB)", 10},
                {screen->monthString()[0], 10},
                {"900000", 10},
            };
            for (const auto& [text, size] : texts) {
                SCOPED_TRACE(text);
                EXPECT_EQ(unseenTextReason(tester(), text), "");
                auto label = std::dynamic_pointer_cast<ui::Label>(tester().findByText(text));
                ASSERT_TRUE(label);
                EXPECT_EQ(label->font().familyName(), "Helvetica");
                EXPECT_DOUBLE_EQ(label->font().pointSize(), CustomSetting::scaledSizeOf(size));
            }
            // The summary's lines stand one under the other.
            double bottom = 0;
            for (const char* key :
                 {"LOCALIZE_STATUSNETWORK_CELLULAR_TITLE", "LOCALIZE_STATUSNETWORK_CELLULAR_UPLOAD",
                  "LOCALIZE_STATUSNETWORK_CELLULAR_DOWNLOAD", "LOCALIZE_STATUSNETWORK_DETAIL_TITLE",
                  "LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA",
                  "LOCALIZE_STATUSNETWORK_DETAIL_DAY_QUOTA",
                  "LOCALIZE_STATUSNETWORK_DETAIL_TABLE_MONTH"}) {
                auto label = tester().findByText(CustomUtil::langStr(key));
                ASSERT_TRUE(label) << key;
                const gfx::Rect frame = label->superview()->convertRect(label->frame(), nullptr);
                EXPECT_GE(frame.minY() + 0.5, bottom) << key;
                bottom = frame.maxY();
            }
            navigation->popViewControllerAnimated(false);
            runFor(1);
        }
    }
}

// What the summary page is drawn with: blue headings, a grey table head over rows striped white
// and light grey, the gauge's coral ring under its "remaining" prefix, grey dots with the current
// one black, pages and table without scroll bars or rubber band, and the settings and reset
// buttons with their pictures and spoken names.
template <typename T>
bool isInside(const ui::View& view) {
    for (const ui::View* up = view.superview(); up; up = up->superview())
        if (dynamic_cast<const T*>(up)) return true;
    return false;
}

TEST_F(NetworkScreenTest, TheSummarysColoursPicturesAndNames) {
    monitor()->setQuota(1000);
    auto screen = openReminded();
    // The label of that text outside the history chart (its heading reads as the newest row).
    const auto labelOf = [&](const std::string& text) {
        for (const auto& view : tester().allViews(false))
            if (auto label = std::dynamic_pointer_cast<ui::Label>(view);
                label && label->text() == text && !isInside<HistogramView>(*label))
                return label;
        ADD_FAILURE() << "no label \"" << text << "\"";
        return std::shared_ptr<ui::Label>();
    };
    const gfx::Color heading{0.27, 0.65, 0.88, 1};
    for (const char* key :
         {"LOCALIZE_STATUSNETWORK_CELLULAR_TITLE", "LOCALIZE_STATUSNETWORK_DETAIL_TITLE"})
        if (auto label = labelOf(CustomUtil::langStr(key))) {
            EXPECT_EQ(label->textColor(), heading) << key;
        }
    auto head = labelOf(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TABLE_MONTH"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->superview()->backgroundColor(), gfx::Color::white(0.85));
    // Each head and figure stands in the middle of its column.
    for (const auto& label : head->superview()->subviews())
        EXPECT_EQ(std::dynamic_pointer_cast<ui::Label>(label)->textAlignment(),
                  gfx::TextAlignment::Center);
    std::shared_ptr<ui::ScrollView> table;
    for (size_t row = 0; row < StatusNetworkViewController::kPeriods; ++row) {
        auto label = labelOf(screen->monthString()[row]);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->superview()->backgroundColor(),
                  row % 2 == 0 ? gfx::Color::white() : gfx::Color::white(0.91))
            << row;
        for (const auto& cell : label->superview()->subviews())
            EXPECT_EQ(std::dynamic_pointer_cast<ui::Label>(cell)->textAlignment(),
                      gfx::TextAlignment::Center);
        table = std::dynamic_pointer_cast<ui::ScrollView>(
            label->superview()->superview()->shared_from_this());
    }
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->showsVerticalScrollIndicator());
    EXPECT_FALSE(table->bounces());
    // The oldest periods are a drag up away.
    auto oldest = labelOf(screen->monthString().back());
    ASSERT_TRUE(oldest);
    EXPECT_FALSE(tester().isVisible(*oldest));
    const gfx::Rect box = table->superview()->convertRect(table->frame(), nullptr);
    tester().drag({box.midX(), box.maxY() - 5}, {box.midX(), box.minY() + 5}, 1, 10);
    runFor(1);
    EXPECT_TRUE(tester().isVisible(*oldest));
    const auto& pages = *screen->detailScroll();
    EXPECT_FALSE(pages.showsHorizontalScrollIndicator());
    EXPECT_FALSE(pages.showsVerticalScrollIndicator());
    EXPECT_FALSE(pages.bounces());

    EXPECT_EQ(screen->usageChart()->lineColor(), (gfx::Color{0.98, 0.53, 0.42, 1}));
    EXPECT_EQ(screen->usageChart()->prefixLabel()->text(),
              CustomUtil::langStr("LOCALIZE_COMMON_REMAINING"));
    EXPECT_TRUE(tester().isVisible(*screen->usageChart()->prefixLabel()));

    auto dots = tester().find<ui::PageControl>();
    ASSERT_TRUE(dots);
    EXPECT_EQ(dots->pageIndicatorTintColor(), gfx::Color::gray());
    EXPECT_EQ(dots->currentPageIndicatorTintColor(), gfx::Color::black());

    const auto& items = navigation->navigationBar()->rightItemViews();
    ASSERT_EQ(items.size(), 2u);
    auto settings = std::dynamic_pointer_cast<ui::Button>(items[1]);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->accessibilityLabel(),
              CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_ALERT_TITLE"));
    EXPECT_FALSE(settings->image(ui::ControlState::Normal).isNull());
    EXPECT_EQ(settings->frame().size, (gfx::Size{30, 30}));
    auto reset = tester().find<ui::Button>([](const ui::Button& button) {
        return button.accessibilityLabel() ==
               CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_RESET_ALERT_TITLE");
    });
    ASSERT_TRUE(reset);
    EXPECT_FALSE(reset->image(ui::ControlState::Normal).isNull());
    EXPECT_TRUE(seenWhole(tester(), *reset, "the reset button"));

    // A light grey rule over the page and one under the totals, on white, as the whole screen
    // (not the screen beneath it while it slides in).
    const auto& detail = *pages.superview();
    EXPECT_EQ(detail.backgroundColor(), gfx::Color::white());
    EXPECT_EQ(screen->view()->backgroundColor(), gfx::Color::white());
    int rules = 0;
    for (const ui::View* holder : {&detail, static_cast<const ui::View*>(&pages)})
        for (const auto& view : holder->subviews())
            if (view->frame().height() == 1) {
                ++rules;
                EXPECT_EQ(view->backgroundColor(), gfx::Color::white(0.9));
            }
    EXPECT_EQ(rules, 2);

    // The plan panel fades in over a white veil across the screen, the settings button dimmed
    // meanwhile, and both fade out as it closes.
    tester().tap(*settings);
    runFor(0.25);  // half way through fading in
    ASSERT_TRUE(screen->managementPanel());
    auto panel = screen->managementPanel()->view();
    const auto& layers = screen->view()->subviews();
    const auto fading = [](const ui::View& view) {
        const double opacity = view.layer().presentationOpacity();
        return opacity > 0.1 && opacity < 0.9;
    };
    const auto at = std::find(layers.begin(), layers.end(), panel);
    ASSERT_TRUE(at != layers.end() && at != layers.begin());
    const std::shared_ptr<ui::View> veil = *(at - 1);
    EXPECT_TRUE(fading(*veil));
    EXPECT_TRUE(fading(*panel));
    runFor(1);
    EXPECT_EQ(veil->backgroundColor(), gfx::Color::white(1, 0.8));
    EXPECT_TRUE(veil->frame().contains(screen->view()->bounds()));
    EXPECT_DOUBLE_EQ(veil->alpha(), 1);
    const double width = screen->view()->bounds().width();
    EXPECT_DOUBLE_EQ(panel->frame().midX(), width / 2);
    EXPECT_DOUBLE_EQ(panel->frame().width(), 0.85 * width);
    EXPECT_FALSE(settings->isEnabled());
    screen->managementPanel()->closePressed();
    runFor(0.25);  // half way through fading out
    EXPECT_TRUE(fading(*veil));
    EXPECT_TRUE(fading(*panel));
    runFor(1);
    EXPECT_TRUE(settings->isEnabled());
    EXPECT_EQ(veil->superview(), nullptr);
}

// A new payday set in the panel moves the period as the person closes it: the month row, the day
// row and the table's newest row count the new period's traffic.
TEST_F(NetworkScreenTest, ANewPaydayMovesThePeriodOnTheScreen) {
    planOfAThousandMBWithHalfUsedOnThe9th();
    auto screen = open();
    auto panel = openPanel(screen);
    ASSERT_TRUE(panel);
    typeInto(panel->paydayField(), "7");
    confirm();
    panel->closePressed();
    runFor(1);
    // From the 8th of March to the 7th of April: only today's 100 MB; 1000 MB spread over the 29
    // days to the payday.
    EXPECT_TRUE(tester().isShowing("100 / 1000 MB")) << tester().screenText();
    EXPECT_EQ(screen->monthString()[0], "2026.03");
    EXPECT_EQ(screen->cellularUsage()[0], 100 * 1024);
    EXPECT_EQ(screen->usageChart()->valueLabel()->text(), "900MB");
    EXPECT_TRUE(tester().isShowing("100 / 34 MB")) << tester().screenText();
}

// A part of the screen as it stands in the window.
gfx::Rect inWindow(const ui::View& view) {
    return view.superview()->convertRect(view.frame(), nullptr);
}

// The table's grey head is as wide as the rows under it, each heading centred over its column of
// figures.
TEST_F(NetworkScreenTest, TheTablesHeadingsStandOverTheirColumns) {
    auto screen = openReminded();
    auto month =
        tester().findByText(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TABLE_MONTH"));
    ASSERT_TRUE(month);
    const ui::View& head = *month->superview();
    const ui::View* newest = nullptr;
    for (const auto& view : tester().allViews(true))
        if (auto label = std::dynamic_pointer_cast<ui::Label>(view);
            label && label->text() == screen->monthString()[0] && !isInside<HistogramView>(*label))
            newest = label->superview();
    ASSERT_TRUE(newest);
    EXPECT_NEAR(inWindow(head).minX(), inWindow(*newest).minX(), 0.5);
    EXPECT_NEAR(inWindow(head).maxX(), inWindow(*newest).maxX(), 0.5);
    ASSERT_EQ(head.subviews().size(), 3u);
    ASSERT_EQ(newest->subviews().size(), 3u);
    for (size_t column = 0; column < 3; ++column)
        EXPECT_NEAR(inWindow(*head.subviews()[column]).midX(),
                    inWindow(*newest->subviews()[column]).midX(), 0.5)
            << column;
}

// Past a whole GB left the gauge reads in GB of 1024 MB, to a tenth rounded to the nearest.
TEST_F(NetworkScreenTest, TheGaugeReadsGigabytesPastAWholeOne) {
    struct Case {
        int64_t leftKB;
        const char* shown;
    };
    // Of a 2048 MB plan; a tenth's half lies at 1 101 004.8 KB.
    const Case cases[] = {{1048577, "1.0GB"}, {1101004, "1.0GB"}, {1101005, "1.1GB"}};
    monitor()->setQuota(2048);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftKB);
        auto& db = DBHelper::getInstance();
        db.exeSQL("DELETE FROM network_usage");
        const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
        db.exeSQL("INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', ?, 0)",
                  {os::format("%d-%02d-%02d", today.year, today.month, today.day),
                   int64_t{2048 * 1024} - c.leftKB});
        auto screen = openReminded();
        EXPECT_EQ(screen->usageChart()->valueLabel()->text(), c.shown);
    }
}

// From top to bottom: the gauge in the band over the summary, the two pages under it down to the
// dots, the dots on screen within a table row of the pages; past the history there is no page.
TEST_F(NetworkScreenTest, TheGaugeThePagesAndTheDotsStandInOrder) {
    auto screen = openReminded();
    const ui::ScrollView& pages = *screen->detailScroll();
    const gfx::Rect gauge = inWindow(*screen->usageChart()), block = inWindow(*pages.superview());
    EXPECT_TRUE(seenWhole(tester(), *screen->usageChart(), "the gauge"));
    EXPECT_NEAR(gauge.maxY(), block.minY(), 0.5);
    auto dots = tester().find<ui::PageControl>();
    ASSERT_TRUE(dots);
    EXPECT_TRUE(tester().isVisible(*dots));
    EXPECT_LT(inWindow(*dots).midY() + 4, window->bounds().maxY());
    auto month =
        tester().findByText(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TABLE_MONTH"));
    ASSERT_TRUE(month);
    EXPECT_GE(inWindow(*dots).minY() + 0.5, inWindow(pages).maxY());
    EXPECT_LT(inWindow(*dots).midY() - inWindow(pages).maxY(), month->frame().height());
    // The history's chart shows whole, and a swipe on past it stays there.
    const gfx::Rect frame = inWindow(pages);
    for (int swipe = 0; swipe < 2; ++swipe) {
        tester().swipe({frame.midX(), frame.minY() + 5}, ui::Tester::Direction::Left,
                       0.4 * frame.width());
        runFor(2);
        EXPECT_DOUBLE_EQ(pages.contentOffset().x, frame.width()) << swipe;
        EXPECT_EQ(dots->currentPage(), 1) << swipe;
        EXPECT_TRUE(seenWhole(tester(), *screen->histogram(), "the history's chart")) << swipe;
    }
}

// Without a plan the month row says so beside the period's traffic, in whole MB of 1024 KB.
TEST_F(NetworkScreenTest, WithoutAPlanTheMonthRowCountsWholeMegabytes) {
    const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
    DBHelper::getInstance().exeSQL(
        "INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', 0, ?)",
        {os::format("%d-%02d-%02d", today.year, today.month, today.day), int64_t{1024 * 1024}});
    auto screen = openReminded();
    const std::string row =
        "1024 MB / " + CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA_UNSETTING");
    EXPECT_EQ(screen->monthRowText(), row);
    EXPECT_TRUE(tester().isShowing(row)) << tester().screenText();
}

// The summary's rows read as two small tables: captions flush on one left edge, figures on one
// right edge, rows a line apart, and each blue heading in the middle of the band between the rule
// over it and its first row.
TEST_F(NetworkScreenTest, TheSummarysRowsAndHeadingsLineUp) {
    keepCellularTotals();
    monitor()->setQuota(1000);
    auto screen = openReminded();
    const auto frameOf = [&](const std::string& text) {
        auto label = tester().findByText(text);
        EXPECT_TRUE(label) << text;
        return label ? inWindow(*label) : gfx::Rect();
    };
    const auto caption = [&](const char* key) { return frameOf(CustomUtil::langStr(key)); };
    const gfx::Rect upload = caption("LOCALIZE_STATUSNETWORK_CELLULAR_UPLOAD"),
                    download = caption("LOCALIZE_STATUSNETWORK_CELLULAR_DOWNLOAD"),
                    month = caption("LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA"),
                    day = caption("LOCALIZE_STATUSNETWORK_DETAIL_DAY_QUOTA");
    EXPECT_NEAR(upload.minX(), download.minX(), 0.5);
    EXPECT_NEAR(month.minX(), day.minX(), 0.5);
    EXPECT_NEAR(frameOf(screen->uploadText()).maxX(), frameOf(screen->downloadText()).maxX(), 0.5);
    EXPECT_NEAR(frameOf(screen->monthRowText()).maxX(), frameOf(screen->dayRowText()).maxX(), 0.5);
    const double size = CustomSetting::scaledSizeOf(12);
    EXPECT_LT(download.midY() - upload.midY(), 1.5 * size);
    EXPECT_LT(day.midY() - month.midY(), 1.5 * size);
    // The rule over the summary runs along the page's top; the one under the totals lies on it.
    const ui::ScrollView& pages = *screen->detailScroll();
    const ui::View* rule = nullptr;
    for (const auto& view : pages.subviews())
        if (view->frame().height() == 1) rule = view.get();
    ASSERT_TRUE(rule);
    const gfx::Rect cellular = caption("LOCALIZE_STATUSNETWORK_CELLULAR_TITLE"),
                    detail = caption("LOCALIZE_STATUSNETWORK_DETAIL_TITLE");
    EXPECT_NEAR(cellular.midY(), (inWindow(pages).minY() + upload.minY()) / 2, 0.5);
    EXPECT_NEAR(detail.midY(), (inWindow(*rule).maxY() + month.minY()) / 2, 0.5);
}

}  // namespace
}  // namespace kvtest
