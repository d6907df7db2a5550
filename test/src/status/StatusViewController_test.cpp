// The status dashboard: its six tiles, their live figures, their detail screens and its refresh
// timer that runs only while the tab is shown.
#include "status/StatusViewController.h"

#include <cmath>
#include <typeinfo>
#include <utility>
#include <vector>

#include "PictureChecks.h"
#include "StatusScreenTest.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "hw/Battery.h"
#include "hw/SystemInfo.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "os/UserDefaults.h"
#include "radios/Bluetooth.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/ShellScreens.h"
#include "status/ChargeManager.h"
#include "status/NetworkMonitor.h"
#include "status/StatusBatteryViewController.h"
#include "status/StatusCPUViewController.h"
#include "status/StatusCircleView.h"
#include "status/StatusHDDViewController.h"
#include "status/StatusMemoryViewController.h"
#include "status/StatusNetworkViewController.h"
#include "status/StatusScreenSupport.h"
#include "status/StatusSpecViewController.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace kvtest {
namespace {

class DashboardTest : public StatusScreenTest {
  protected:
    std::shared_ptr<StatusViewController> openDashboard() {
        dashboard = std::make_shared<StatusViewController>();
        show(dashboard);
        return dashboard;
    }
    // Cellular KB on today's row, as the recorder books it.
    static void bookCellularToday(int64_t kb) {
        const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
        DBHelper::getInstance().exeSQL(
            "INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', 0, ?)",
            {os::format("%d-%02d-%02d", today.year, today.month, today.day), kb});
    }

    std::shared_ptr<StatusViewController> dashboard;
};

TEST_F(DashboardTest, SixTilesInTwoColumnsAndThreeRows) {
    auto screen = openDashboard();
    const double W = screen->layoutSize().width, H = screen->layoutSize().height;
    EXPECT_EQ(W, screen->view()->bounds().width());
    const double g = W / 20, a = (W - 3 * g) / 2, d = (H - 4 * g) / 3;
    for (size_t i = 0; i < 6; ++i) {
        const gfx::Rect f = screen->tile(i)->frame();
        EXPECT_NEAR(f.x(), g + double(i % 2) * (a + g), 1e-3) << i;
        EXPECT_NEAR(f.y(), g + double(i / 2) * (d + g), 1e-3) << i;
        EXPECT_NEAR(f.width(), a, 1e-3);
        EXPECT_NEAR(f.height(), d, 1e-3);
        EXPECT_LE(f.maxY(), screen->view()->bounds().height() + 1e-3) << i;
    }
    // The title, in the tab's blue.
    EXPECT_TRUE(tester().isShowing(CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS")));
    const auto colour = navigation->navigationBar()->titleTextAttributes().foregroundColor;
    ASSERT_TRUE(colour);
    EXPECT_EQ(*colour, status::kTitleBlue);
    // Coming back to the tab makes no further tiles.
    const auto first = screen->tile(0);
    screen->viewWillAppear(false);
    EXPECT_EQ(screen->tile(0), first);
}

TEST_F(DashboardTest, FiguresAreLiveAndTheirFontsHaveASizeBeforeAnyDraw) {
    device().system().setStorage(128'000'000'000ULL, 32'000'000'000ULL);
    device().battery().setLevel(0.5);
    // A quarter of the memory free.
    const uint64_t page = device().system().pageSize();
    device().system().setPhysicalMemory(4000 * page);
    device().system().setVmStatistics({1000, 1200, 800, 600});
    // 200 of a 1000 MB plan used.
    NetworkMonitor::getInstance()->setQuota(1000);
    bookCellularToday(200 * 1024);
    auto screen = openDashboard();
    const std::string remaining = CustomUtil::langStr("LOCALIZE_COMMON_REMAINING");
    EXPECT_FLOAT_EQ(screen->tile(3)->toPercent(), 25.0f);
    EXPECT_EQ(screen->tile(3)->valueText(),
              remaining + "\n" + StatusViewController::getFormattedSize(int64_t(1000 * page)));
    EXPECT_FLOAT_EQ(screen->tile(5)->toPercent(), 80.0f);
    EXPECT_EQ(screen->tile(5)->valueText(), remaining + "\n800MB");
    // Storage: a quarter free.
    EXPECT_FLOAT_EQ(screen->tile(1)->toPercent(), 25.0f);
    EXPECT_NE(
        screen->tile(1)->valueText().find(CustomUtil::getFormattedSizeFloor(32'000'000'000ULL)),
        std::string::npos);
    EXPECT_FLOAT_EQ(screen->tile(0)->toPercent(), 50.0f);
    EXPECT_NE(screen->tile(0)->valueText().find("h"), std::string::npos);
    // The CPU figure is the busy share of the profile's model.
    EXPECT_GT(screen->tile(2)->toPercent(), 0.0f);
    EXPECT_LT(screen->tile(2)->toPercent(), 100.0f);
    for (size_t i = 0; i < 6; ++i) {
        const auto& label = screen->tile(i)->valueLabel();
        ASSERT_TRUE(label->attributedText()) << i;
        const auto attributes = label->attributedText()->attributesAt(0);
        ASSERT_TRUE(attributes.font) << i;
        EXPECT_GT(attributes.font->pointSize(), 5.0) << i;
    }
    // In the figures the units are half the size of the digits, which fill most of the ring.
    for (size_t i : {0, 1, 3, 5}) {
        SCOPED_TRACE(i);
        const auto& tile = *screen->tile(i);
        const gfx::AttributedString& text = *tile.valueLabel()->attributedText();
        const std::string& plain = text.string();
        const size_t digit = plain.find('\n') + 1;
        const size_t unit = plain.find_first_not_of("0123456789. ", digit);
        ASSERT_LT(unit, plain.size()) << plain;
        const double big = text.attributesAt(digit).font->pointSize();
        EXPECT_NEAR(big, 0.6 * tile.radius(), 0.5);
        EXPECT_NEAR(text.attributesAt(unit).font->pointSize(), big / 2, 0.5) << plain;
    }
}

// The CPU tile's figure is the load since its last refresh, not the average since start-up, which
// a 30-second refresh would barely move.
TEST_F(DashboardTest, TheCPUTileShowsTheLoadSinceItsLastRefresh) {
    device().system().setProcessorTicks(std::vector<hw::CpuTicks>(6, {100, 0, 900, 0}));
    auto screen = openDashboard();
    EXPECT_NEAR(screen->tile(2)->toPercent(), 10.0f, 0.01f);
    device().system().setProcessorTicks(std::vector<hw::CpuTicks>(6, {150, 50, 1000, 0}));
    // Refreshed every 30 s from the dashboard's appearance, a second before this.
    runFor(28.5);
    EXPECT_NEAR(screen->tile(2)->toPercent(), 10.0f, 0.01f);
    runFor(1);
    EXPECT_NEAR(screen->tile(2)->toPercent(), 50.0f, 0.01f);
    const std::string prefix = CustomUtil::langStr("LOCALIZE_STATUS_CPU_PREFIX");
    EXPECT_EQ(screen->tile(2)->valueText(), prefix + "\n50%");
    // Statistics without a core: an empty ring and 0%.
    device().system().setProcessorTicks({});
    runFor(30);
    EXPECT_EQ(screen->tile(2)->toPercent(), 0.0f);
    EXPECT_EQ(screen->tile(2)->valueText(), prefix + "\n0%");
}

// An empty battery draws an empty ring, a full one a full ring; memory of unknown size an empty
// ring.
TEST_F(DashboardTest, RingsAtTheEdgesOfTheirFigures) {
    for (const auto& [level, shown] : {std::pair{0.0f, 0.0f}, {1.0f, 100.0f}}) {
        SCOPED_TRACE(level);
        device().battery().setLevel(level);
        EXPECT_FLOAT_EQ(openDashboard()->tile(0)->toPercent(), shown);
    }
    device().system().setPhysicalMemory(0);
    EXPECT_FLOAT_EQ(openDashboard()->tile(3)->toPercent(), 0.0f);
}

TEST_F(DashboardTest, AStoredQuotaBeyondThePanelsLimitCountsAsTheLimit) {
    DBHelper::getInstance().exeSQL(
        "UPDATE app_config SET value='10000000000000' WHERE key='NETWORK_CELLULAR_MONTH_QUOTA'");
    auto screen = openDashboard();
    // 1 000 000 MB left.
    EXPECT_FLOAT_EQ(screen->tile(5)->toPercent(), 100.0f);
    EXPECT_NE(screen->tile(5)->valueText().find("976.6GB"), std::string::npos);
}

// The top and bottom edges of what `view` draws, in `in`'s coordinates.
std::pair<double, double> drawnRows(ui::View& view, const ui::View& in) {
    const gfx::Image picture = view.snapshot(1);
    int top = -1, bottom = -1;
    for (int y = 0; y < picture.pixelHeight(); ++y)
        for (int x = 0; x < picture.pixelWidth(); ++x)
            if (picture.pixel(x, y).a > 0.05) {
                if (top < 0) top = y;
                bottom = y + 1;
                break;
            }
    const gfx::Rect rows = view.convertRect({0, double(top), 1, double(bottom - top)}, &in);
    return {rows.y(), rows.maxY()};
}

// Pixels of `picture` within 0.03 of `colour` in each channel.
int pixelsOf(const gfx::Image& picture, const gfx::Color& colour) {
    int count = 0;
    for (int y = 0; y < picture.pixelHeight(); ++y)
        for (int x = 0; x < picture.pixelWidth(); ++x) {
            const gfx::Color p = picture.pixel(x, y);
            if (std::abs(p.r - colour.r) < 0.03 && std::abs(p.g - colour.g) < 0.03 &&
                std::abs(p.b - colour.b) < 0.03)
                ++count;
        }
    return count;
}

// The Specifications tile's pictogram takes 0.8 of its card, centred, and what it draws stays above
// the tile's name.
TEST_F(DashboardTest, TheSpecificationsNameStandsClearOfItsPictogram) {
    struct Case {
        const char* profile;
        const char* language;
        const char* picture;
    };
    for (const Case& c : {Case{"iphone-8", "ko-KR", "status-dashboard-phone-ko"},
                          Case{"iphone-15-pro", "zh-Hans-CN", "status-dashboard-phone-hans"},
                          Case{"ipad-air-wifi", "ko-KR", "status-dashboard-tablet-ko"}}) {
        SCOPED_TRACE(c.picture);
        useDevice(c.profile);
        os::Locale::current().setPreferredLanguages({c.language});
        auto screen = openDashboard();
        auto& tile = *screen->tile(4);
        const auto& name = *tile.nameLabel();
        ASSERT_EQ(name.text(), CustomUtil::langStr("LOCALIZE_STATUS_SPEC"));
        EXPECT_TRUE(tester().isShowing(name.text()));
        const gfx::Rect card = tile.iconView()->superview()->bounds();
        const gfx::Rect icon = tile.iconView()->frame();
        EXPECT_NEAR(icon.width(), 0.8 * card.width(), 1e-6);
        EXPECT_NEAR(icon.height(), 0.8 * card.height(), 1e-6);
        EXPECT_NEAR(icon.midX(), card.midX(), 1e-6);
        EXPECT_NEAR(icon.midY(), card.midY(), 1e-6);
        const gfx::Rect text = name.convertRect(name.textRectForBounds(name.bounds()), &tile);
        const auto [drawnTop, drawnBottom] = drawnRows(*tile.iconView(), tile);
        EXPECT_GT(drawnBottom - drawnTop, tile.bounds().height() / 3);  // a pictogram, not a dot
        EXPECT_LE(drawnBottom, text.y()) << "the pictogram runs into the name";
        for (size_t i = 0; i < 6; ++i) {
            const auto& other = *screen->tile(i);
            const auto& label = *other.nameLabel();
            // Every name stands on its card, also where the tile is taller than wide.
            EXPECT_LE(label.convertRect(label.textRectForBounds(label.bounds()), &other).maxY(),
                      other.iconView()->superview()->frame().maxY() - other.lineWidth())
                << i;
        }
        EXPECT_LE(text.width(), name.bounds().width());
        writeScreenshot(c.picture);
    }
}

// The tiles keep their percentage and line colour but draw no ring; a 1-point grey line runs
// along the bottom edge of the navigation bar.
TEST_F(DashboardTest, NoRingOnTheTilesAndALineUnderTheBar) {
    device().battery().setLevel(0.5);
    NetworkMonitor::getInstance()->setQuota(1000);
    auto screen = openDashboard();
    for (size_t i = 0; i < 6; ++i) {
        auto& tile = *screen->tile(i);
        EXPECT_GT(tile.toPercent(), 0.0f) << i;
        EXPECT_EQ(pixelsOf(tile.snapshot(2), tile.lineColor()), 0) << i;
    }
    const gfx::Image picture = window->snapshot(1);
    const gfx::Rect bar = navigation->navigationBar()->frame();
    for (const double x : {1.0, bar.midX(), bar.maxX() - 2}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(picture.pixel(int(x), int(bar.maxY()) - 1), status::kLineGrey);
        EXPECT_NE(picture.pixel(int(x), int(bar.maxY()) - 2), status::kLineGrey);
        EXPECT_NE(picture.pixel(int(x), int(bar.maxY())), status::kLineGrey);
    }
    // The detail screens pushed on the same bar keep it.
    tester().tap(*screen->tile(0));
    runFor(1);
    closeAlerts();
    const gfx::Image pushed = window->snapshot(1);
    EXPECT_EQ(pushed.pixel(int(bar.midX()), int(bar.maxY()) - 1), status::kLineGrey);
}

TEST_F(DashboardTest, TextsOfTheFigures) {
    EXPECT_EQ(StatusViewController::getFormattedSize(3'000'000'000), "2.8GB");
    EXPECT_EQ(StatusViewController::getFormattedSize(1'048'576), "1024KB");
    EXPECT_EQ(StatusViewController::getFormattedSize(1'048'577), "1MB");
}

TEST_F(DashboardTest, BatteryTileRunningTimes) {
    struct Case {
        int minutes;
        const char* text;
    };
    for (const Case& c :
         {Case{125, "02h05m"}, Case{9000, "150h00m"}, Case{59, "00h59m"}, Case{60, "01h00m"},
          Case{1, "00h01m"}, Case{0, "11h20m"}, Case{-40, "11h20m"}}) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(StatusViewController::runningTimeText(c.minutes), c.text);
    }
    // The tile shows the recorder's estimate: half of this model's battery, every radio off, runs
    // 675 minutes.
    device().battery().setLevel(0.5);
    CustomSetting::sharedInstance().setNetworkTypeProvider([] { return 0; });
    radios::BluetoothRadio::current().setPoweredOn(false);
    auto manager = ChargeManager::getInstance();
    manager->setWiFiEnabled(false);
    manager->setWWANEnabled(false);
    manager->setGPSEnabled(false);
    manager->setBTEnabled(false);
    auto screen = openDashboard();
    EXPECT_EQ(screen->tile(0)->valueText(),
              CustomUtil::langStr("LOCALIZE_STATUS_BATTERY_PREFIX") + "\n11h15m");
}

// The cellular data left in the billing period that holds today: the payday is its last day.
TEST_F(DashboardTest, NetworkTileCountsTheBillingPeriodOfToday) {
    struct Case {
        int payday, month, day;
        const char* inside[2];   // days whose traffic counts
        const char* outside[2];  // days whose traffic does not
    };
    const Case cases[] = {
        {25, 3, 10, {"2026-02-26", "2026-03-10"}, {"2026-02-25", "2026-03-26"}},
        {25, 12, 26, {"2026-12-26", "2027-01-25"}, {"2026-12-25", "2027-01-26"}},
        {25, 12, 25, {"2026-11-26", "2026-12-25"}, {"2026-11-25", "2026-12-26"}},
        {1, 1, 5, {"2026-01-02", "2026-02-01"}, {"2026-01-01", "2026-02-02"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "payday " << c.payday << " on " << c.month << "/" << c.day);
        auto& db = DBHelper::getInstance();
        db.exeSQL("DELETE FROM network_usage");
        os::Clock::shared().setNow(os::Calendar::dateFromComponents(
            {2026, c.month, c.day, 12, 0, 0, 0}, os::Clock::shared().timeZone()));
        auto monitor = NetworkMonitor::getInstance();
        monitor->setPayday(c.payday);
        monitor->setQuota(1000);  // 1 024 000 KB
        // 100 MB on each day inside, 300 MB on each outside.
        for (const char* day : c.inside)
            db.exeSQL("INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', ?, 0)",
                      {std::string(day), int64_t{100 * 1024}});
        for (const char* day : c.outside)
            db.exeSQL("INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', 0, ?)",
                      {std::string(day), int64_t{300 * 1024}});
        auto screen = openDashboard();
        EXPECT_FLOAT_EQ(screen->tile(5)->toPercent(), 80.0f);
        EXPECT_EQ(screen->tile(5)->valueText(),
                  CustomUtil::langStr("LOCALIZE_COMMON_REMAINING") + "\n800MB");
    }
    // No plan: nothing is left and the ring is empty; a plan used up shows 0 too.
    NetworkMonitor::getInstance()->setQuota(0);
    EXPECT_EQ(openDashboard()->tile(5)->valueText(),
              CustomUtil::langStr("LOCALIZE_COMMON_REMAINING") + "\n0KB");
    EXPECT_FLOAT_EQ(dashboard->tile(5)->toPercent(), 0.0f);
    NetworkMonitor::getInstance()->setQuota(100);
    EXPECT_EQ(openDashboard()->tile(5)->valueText(),
              CustomUtil::langStr("LOCALIZE_COMMON_REMAINING") + "\n0KB");
    EXPECT_FLOAT_EQ(dashboard->tile(5)->toPercent(), 0.0f);
    // The last kilobyte still shows.
    DBHelper::getInstance().exeSQL("DELETE FROM network_usage");
    NetworkMonitor::getInstance()->setQuota(1000);
    bookCellularToday(1000 * 1024 - 1);
    EXPECT_EQ(openDashboard()->tile(5)->valueText(),
              CustomUtil::langStr("LOCALIZE_COMMON_REMAINING") + "\n1KB");
}

TEST_F(DashboardTest, EachTileOpensItsScreen) {
    auto screen = openDashboard();
    // A screen reader names each tile's button as the tile is named.
    int buttons = 0;
    for (const auto& v : screen->view()->subviews())
        if (auto* button = dynamic_cast<ui::Button*>(v.get())) {
            ++buttons;
            EXPECT_EQ(button->accessibilityLabel(),
                      screen->tile(size_t(button->tag()))->nameLabel()->text());
        }
    EXPECT_EQ(buttons, 6);
    const std::vector<const std::type_info*> expected{
        &typeid(StatusBatteryViewController), &typeid(StatusHDDViewController),
        &typeid(StatusCPUViewController),     &typeid(StatusMemoryViewController),
        &typeid(StatusSpecViewController),    &typeid(StatusNetworkViewController)};
    for (size_t i = 0; i < expected.size(); ++i) {
        tester().tap(*screen->tile(i));
        runFor(1);
        ASSERT_EQ(navigation->viewControllers().size(), 2u) << i;
        const auto& top = *navigation->topViewController();
        EXPECT_EQ(typeid(top), *expected[i]) << i;
        // Only while it is shown does the dashboard refresh.
        EXPECT_FALSE(screen->isRefreshing());
        closeAlerts();
        navigation->popViewControllerAnimated(false);
        runFor(1);
        EXPECT_TRUE(screen->isRefreshing());
    }
}

// In the app's tab shell: the tab titled, the tiles above the floating tab bar, the maker icon in
// the tab's blue; the Specifications screen hides the tab bar and the dashboard shows it again.
TEST_F(DashboardTest, InTheTabShellTheTilesStayAboveTheTabBar) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        SCOPED_TRACE(profile);
        useDevice(profile);
        os::UserDefaults::standard().setBool(ShellScreens::kPrivacyTermsAgreedKey, true);
        StatusViewController::registerInStoryboard();
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(gfx::Color::white());
        window->makeKeyAndVisible();
        auto shell = ShellScreens::makeTabBarContainer();
        window->setRootViewController(shell);
        CustomSetting::sharedInstance().initializeLinkButtons();
        runFor(1);
        shell->setSelectedIndex(1);
        runFor(1);
        auto tab =
            std::dynamic_pointer_cast<ui::NavigationController>(shell->currentViewController());
        ASSERT_TRUE(tab);
        auto screen =
            std::dynamic_pointer_cast<StatusViewController>(tab->viewControllers().front());
        ASSERT_TRUE(screen);
        ui::Tester tester(window);
        EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS")));
        EXPECT_EQ(screen->view()->backgroundColor(), gfx::Color::white());
        const auto& bar = *shell->customTabBar();
        ASSERT_FALSE(bar.isHidden());
        const double barTop = bar.convertRect(bar.bounds(), nullptr).y();
        for (size_t i = 4; i < 6; ++i) {
            const auto& tile = *screen->tile(i);
            EXPECT_LE(tile.convertRect(tile.bounds(), nullptr).maxY(), barTop + 1e-3) << i;
            EXPECT_TRUE(kvtest::seenWhole(tester, *tile.nameLabel(), "a bottom tile's name"));
        }
        auto icon = CustomSetting::sharedInstance().makerButton();
        ASSERT_TRUE(icon);
        EXPECT_TRUE(tester.isVisible(*icon));
        // The icon in the tab's blue.
        const gfx::Image mark = icon->image(ui::ControlState::Normal);
        int blue = 0, other = 0;
        for (int y = 0; y < mark.pixelHeight(); ++y)
            for (int x = 0; x < mark.pixelWidth(); ++x)
                if (const gfx::Color p = mark.pixel(x, y); p.a > 0.5)
                    ++(std::abs(p.r - status::kTitleBlue.r) < 0.02 &&
                               std::abs(p.b - status::kTitleBlue.b) < 0.02
                           ? blue
                           : other);
        EXPECT_GT(blue, 0);
        EXPECT_EQ(other, 0);
        // Spec screen: no tab bar, a back button without the dashboard's title.
        tester.tap(*screen->tile(4));
        runFor(1);
        EXPECT_TRUE(bar.isHidden());
        EXPECT_FALSE(tester.isVisible(*icon));
        EXPECT_FALSE(tester.isShowing(CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS")));
        tab->popViewControllerAnimated(false);
        runFor(1);
        EXPECT_FALSE(bar.isHidden());
        EXPECT_TRUE(tester.isVisible(*icon));
        window.reset();
    }
}

}  // namespace
}  // namespace kvtest
