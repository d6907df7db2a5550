// The status dashboard: its six tiles, their live figures, their detail screens and its refresh
// timer that runs only while the tab is shown.
#include "status/StatusViewController.h"

#include <typeinfo>

#include "StatusScreenTest.h"
#include "core/CustomUtil.h"
#include "hw/Battery.h"
#include "status/StatusBatteryViewController.h"
#include "status/StatusCPUViewController.h"
#include "status/StatusCircleView.h"
#include "status/StatusHDDViewController.h"
#include "status/StatusMemoryViewController.h"
#include "status/StatusNetworkViewController.h"
#include "status/StatusSpecViewController.h"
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
    // Coming back to the tab makes no further tiles.
    const auto first = screen->tile(0);
    screen->viewWillAppear(false);
    EXPECT_EQ(screen->tile(0), first);
}

TEST_F(DashboardTest, FiguresAreLiveAndTheirFontsHaveASizeBeforeAnyDraw) {
    device().system().setStorage(128'000'000'000ULL, 32'000'000'000ULL);
    device().battery().setLevel(0.5);
    auto screen = openDashboard();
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
}

TEST_F(DashboardTest, TextsOfTheFigures) {
    EXPECT_EQ(StatusViewController::getFormattedSize(3'000'000'000), "2.8GB");
    EXPECT_EQ(StatusViewController::getFormattedSize(1'048'576), "1024KB");
    EXPECT_EQ(StatusViewController::getFormattedSize(1'048'577), "1MB");
}

TEST_F(DashboardTest, EachTileOpensItsScreen) {
    auto screen = openDashboard();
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

}  // namespace
}  // namespace kvtest
