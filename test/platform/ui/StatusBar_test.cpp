// The status bar shows the device as its profile says: a carrier and signal bars only on a device
// with cellular, the network it is on, and the battery's level. It used to draw four bars and a
// full battery on every device.
#include <gmock/gmock.h>

#include <optional>
#include <string>

#include "DeviceFixture.h"
#include "UITest.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "hw/Telephony.h"
#include "net/Reachability.h"
#include "ui/DeviceScreen.h"
#include "ui/StatusBarItems.h"

namespace {

class StatusBarTest : public UITest {
  protected:
    void load(const std::string& profile) {
        device_.load(profile);
        ui::followDeviceScreen();
    }
    hw::Device& device() { return device_.device(); }

    // Any dark pixel inside `r` (points) of a snapshot taken on white.
    static bool hasInk(const ui::Image& image, const ui::Rect& r) {
        for (double y = r.minY(); y < r.maxY(); y += 0.5)
            for (double x = r.minX(); x < r.maxX(); x += 0.5)
                if (pixelAt(image, x, y).r < 128) return true;
        return false;
    }

  private:
    kvtest::DeviceFixture device_;
};

TEST_F(StatusBarTest, ItemsFollowTheProfile) {
    struct Case {
        const char* profile;
        std::optional<std::string> carrier;
        std::optional<int> bars;
        const char* network;
        int percent;
        bool charging;
    };
    const Case cases[] = {
        {"iphone-15-pro", "Harbor Mobile", 4, "Wi-Fi", 82, false},
        {"iphone-8", "Formosa Telecom", 4, "LTE", 47, true},
        {"ipad-air-wifi", std::nullopt, std::nullopt, "Wi-Fi", 64, false},
        {"ipod-touch-7", std::nullopt, std::nullopt, "Wi-Fi", 56, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        load(c.profile);
        const auto items = ui::StatusBarItems::current();
        EXPECT_THAT(items.time, testing::MatchesRegex("[0-9]?[0-9]:[0-9][0-9]"));
        EXPECT_EQ(items.carrier, c.carrier);
        EXPECT_EQ(items.signalBars, c.bars);
        EXPECT_EQ(items.network, c.network);
        EXPECT_EQ(items.batteryPercent, c.percent);
        EXPECT_EQ(items.charging, c.charging);
    }
}

TEST_F(StatusBarTest, ItemsFollowTheDeviceAsItChanges) {
    load("iphone-8");
    device().battery().setLevel(0.05);
    device().telephony().setRadio("NR");
    device().telephony().setSignalBars(1);
    auto items = ui::StatusBarItems::current();
    EXPECT_EQ(items.batteryPercent, 5);
    EXPECT_EQ(items.network, "5G");
    EXPECT_EQ(items.signalBars, 1);

    device().telephony().setRadio(std::nullopt);
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    items = ui::StatusBarItems::current();
    EXPECT_EQ(items.carrier, "No Service");
    EXPECT_EQ(items.signalBars, 0);
    EXPECT_EQ(items.network, "");

    load("ipad-air-wifi");
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    items = ui::StatusBarItems::current();
    EXPECT_EQ(items.network, "") << "a Wi-Fi-only device off its network shows no network";
    EXPECT_FALSE(items.signalBars);
    EXPECT_FALSE(items.carrier);
}

TEST_F(StatusBarTest, SnapshotsOfAWiFiOnlyAndACellularDevice) {
    struct Case {
        const char* profile;
        bool cellular;
        ui::Color batteryFill;  // of its left part
    };
    const Case cases[] = {
        {"ipad-air-wifi", false, ui::Color::black()},
        {"iphone-8", true, ui::Color::rgb255(52, 199, 89)},  // charging
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        load(c.profile);
        auto window = makeWindow();
        const ui::Image shot = window->snapshot(2);
        ASSERT_TRUE(shot.writePNG(kvtest::Environment::outputDir() /
                                  ("status-bar-" + std::string(c.profile) + ".png")));
        const auto items = ui::StatusBarItems::current();
        const auto place = items.layout(window->bounds().width(), window->statusBarHeight());

        EXPECT_TRUE(hasInk(shot, place.time));
        EXPECT_TRUE(hasInk(shot, place.network));
        EXPECT_TRUE(hasInk(shot, place.percent));
        EXPECT_EQ(hasInk(shot, place.carrier), c.cellular);
        EXPECT_EQ(hasInk(shot, place.bars), c.cellular);
        if (!c.cellular) {
            // Nothing at all between the time and the network symbol: no bars, no carrier.
            EXPECT_FALSE(hasInk(
                shot, {place.time.maxX(), place.battery.minY(),
                       place.network.minX() - place.time.maxX() - 1, place.battery.height()}));
        }

        // The battery is filled as far as its level: coloured on the left, empty past the level.
        const ui::Rect inside = place.battery.insetBy(2, 2);
        const double level = items.batteryPercent / 100.0;
        const double midY = inside.midY();
        const auto fill = [](const ui::Color& color) {
            auto q = [](double v) { return static_cast<int>(std::lround(v * 255)); };
            return Px{q(color.r), q(color.g), q(color.b), 255};
        };
        EXPECT_TRUE(near(pixelAt(shot, inside.minX() + inside.width() * level * 0.5, midY),
                         fill(c.batteryFill), 8))
            << pixelAt(shot, inside.minX() + inside.width() * level * 0.5, midY);
        EXPECT_EQ(pixelAt(shot, inside.minX() + inside.width() * (level + 1) / 2, midY),
                  (Px{255, 255, 255, 255}));
    }
}

}  // namespace
