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
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Locale.h"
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
        EXPECT_THAT(items.time, testing::HasSubstr(":"));
        EXPECT_EQ(items.carrier, c.carrier);
        EXPECT_EQ(items.signalBars, c.bars);
        EXPECT_EQ(items.network, c.network);
        EXPECT_EQ(items.batteryPercent, c.percent);
        EXPECT_EQ(items.charging, c.charging);
    }
}

// The clock reads as the device's locale keeps it: 12-hour where the region keeps a 12-hour
// clock (with the day period where it leads the time), 24-hour where it keeps that.
TEST_F(StatusBarTest, TheClockFollowsTheLocalesHourCycle) {
    struct Case {
        const char* profile;
        const char* language;  // chosen on the device; empty: the profile's
        int hour;              // local
        const char* time;
    };
    const Case cases[] = {
        {"iphone-8", "", 13,
         "\xe4\xb8\x8b\xe5\x8d\x88"
         "1:05"},  // Taiwan, afternoon
        {"iphone-8", "", 9,
         "\xe4\xb8\x8a\xe5\x8d\x88"
         "9:05"},  // and morning
        {"iphone-8", "en", 13, "1:05"},
        {"iphone-15-pro", "", 13, "1:05"},
        {"iphone-15-pro", "", 0, "12:05"},
        {"ipod-touch-7", "", 13, "13:05"},
        {"ipod-touch-7", "", 9, "09:05"},
        {"ipad-air-wifi", "", 13, "13:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.language + " " + std::to_string(c.hour));
        load(c.profile);
        if (*c.language) os::Locale::current().chooseLanguage(c.language);
        // 2026-12-15 at the case's hour and 5 minutes past, in the profile's zone.
        os::DateComponents when;
        when.year = 2026;
        when.month = 12;
        when.day = 15;
        when.hour = c.hour;
        when.minute = 5;
        os::Clock::shared().setNow(os::Calendar::dateFromComponents(when));
        EXPECT_EQ(ui::StatusBarItems::current().time, c.time);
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
