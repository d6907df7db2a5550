// The gauge of each detail screen as a person opens it: the share it draws and the figure it
// writes, from the device's storage and memory and from the cellular plan, on a phone and a
// tablet.
#include <functional>

#include "StatusScreenTest.h"
#include "core/DBHelper.h"
#include "hw/Battery.h"
#include "hw/SystemInfo.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "status/NetworkMonitor.h"
#include "status/StatusBatteryViewController.h"
#include "status/StatusHDDViewController.h"
#include "status/StatusMemoryViewController.h"
#include "status/StatusNetworkViewController.h"
#include "status/views/UsageCircleView.h"
#include "ui/Label.h"

namespace kvtest {
namespace {

class GaugeTest : public StatusScreenTest {
  protected:
    // The plan, with the cellular KB used in the billing period so far booked today.
    static void setPlan(int quotaMB, int64_t usedKB) {
        NetworkMonitor::getInstance()->setQuota(quotaMB);
        const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
        DBHelper::getInstance().exeSQL("DELETE FROM network_usage");
        DBHelper::getInstance().exeSQL(
            "INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', 0, ?)",
            {os::format("%d-%02d-%02d", today.year, today.month, today.day), usedKB});
    }
};

TEST_F(GaugeTest, EachScreenDrawsItsShareAndWritesItsFigure) {
    enum Screen { Battery, Storage, Memory, Network };
    struct Case {
        const char* name;
        Screen screen;
        std::function<void(hw::SystemInfo&)> setUp;
        float percent;
        const char* text;
    };
    const Case cases[] = {
        {"battery at 73 %", Battery,
         [](hw::SystemInfo&) { hw::Device::current().battery().setLevel(0.73); }, 73, "73%"},
        {"storage, 32 of 128 GB free: the free share", Storage,
         [](hw::SystemInfo& system) { system.setStorage(128'000'000'000, 32'000'000'000); }, 25,
         "25%"},
        {"memory, a quarter free: the used share", Memory,
         [](hw::SystemInfo& system) {
             system.setPhysicalMemory(1000 * system.pageSize());
             system.setVmStatistics({250, 300, 200, 150});
         },
         75, "75%"},
        {"200 of 1000 MB used", Network, [](hw::SystemInfo&) { setPlan(1000, 200 * 1024); }, 80,
         "800MB"},
        {"1500 MB left", Network, [](hw::SystemInfo&) { setPlan(2000, 500 * 1024); }, 75, "1.5GB"},
        {"over the quota", Network, [](hw::SystemInfo&) { setPlan(100, 150 * 1024); }, 0, "0MB"},
    };
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << profile << ": " << c.name);
            useDevice(profile);
            c.setUp(device().system());
            std::shared_ptr<ui::ViewController> screen;
            std::shared_ptr<UsageCircleView> gauge;
            switch (c.screen) {
                case Battery: {
                    auto battery = std::make_shared<StatusBatteryViewController>();
                    screen = battery;
                    show(std::make_shared<ui::ViewController>());
                    push(screen);
                    gauge = battery->usageChart();
                    // Below the level, the running time left.
                    EXPECT_FALSE(gauge->subValueLabel()->text().empty());
                    break;
                }
                case Storage: {
                    auto storage = std::make_shared<StatusHDDViewController>();
                    screen = storage;
                    show(std::make_shared<ui::ViewController>());
                    push(screen);
                    gauge = storage->usageChart();
                    break;
                }
                case Memory: {
                    auto memory = std::make_shared<StatusMemoryViewController>();
                    screen = memory;
                    show(std::make_shared<ui::ViewController>());
                    push(screen);
                    gauge = memory->usageChart();
                    break;
                }
                case Network: {
                    auto network = std::make_shared<StatusNetworkViewController>();
                    screen = network;
                    show(std::make_shared<ui::ViewController>());
                    push(screen);
                    closeAlerts();
                    gauge = network->usageChart();
                    break;
                }
            }
            ASSERT_TRUE(gauge);
            EXPECT_NEAR(gauge->toPercent(), c.percent, 0.01f);
            EXPECT_EQ(gauge->valueLabel()->text(), c.text);
            EXPECT_TRUE(tester().isShowing(c.text));
        }
    }
}

}  // namespace
}  // namespace kvtest
