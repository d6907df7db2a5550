// The battery screen: the charging card by charge state, and the power-saving card.
#include "status/StatusBatteryViewController.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Languages.h"
#include "PictureChecks.h"
#include "StatusScreenTest.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "gfx/Image.h"
#include "gfx/Text.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "hw/Location.h"
#include "hw/SystemInfo.h"
#include "net/Reachability.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "os/NotificationCenter.h"
#include "radios/Bluetooth.h"
#include "shell/CustomTabBarContainer.h"
#include "status/ChargeManager.h"
#include "status/views/UsageCircleView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

namespace kvtest {
namespace {

class BatteryScreenTest : public StatusScreenTest {
  protected:
    std::shared_ptr<StatusBatteryViewController> open() {
        auto screen = std::make_shared<StatusBatteryViewController>();
        show(std::make_shared<ui::ViewController>());
        push(screen);
        return screen;
    }
};

// Where a view is drawn in the window.
gfx::Rect drawnAt(const ui::View& view) {
    return view.convertRect(view.bounds(), nullptr);
}

// A picture of the window at one pixel a point, and the colour seen at a point of it.
struct Picture {
    gfx::Image image;
    gfx::Color at(double x, double y) const {
        return image.pixel(static_cast<int>(x), static_cast<int>(y));
    }
};

::testing::AssertionResult looksLike(const gfx::Color& seen, const gfx::Color& expected,
                                     const char* where) {
    if (coloursNear(seen, expected, 0.015)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << where << ": (" << seen.r * 255 << ", " << seen.g * 255 << ", " << seen.b * 255
           << "), expected (" << expected.r * 255 << ", " << expected.g * 255 << ", "
           << expected.b * 255 << ")";
}

constexpr gfx::Color kPage{240 / 255.0, 240 / 255.0, 240 / 255.0, 1};
constexpr gfx::Color kCard{1, 1, 1, 1};
constexpr gfx::Color kDone{0.12, 0.47, 0.71, 1};
constexpr gfx::Color kToDo{0.96, 0.96, 0.96, 1};
constexpr gfx::Color kGauge{0.6, 0.98, 0.44, 1};

TEST_F(BatteryScreenTest, ChargingCardFollowsTheChargeState) {
    struct Case {
        double level;
        hw::BatteryState state;
        const char* messageKey;  // null: the time to full
        const char* trickle;
        const char* finish;
        bool line1Blue, line2Blue;
    };
    const Case cases[] = {
        {0.6, hw::BatteryState::Unplugged, "LOCALIZE_STATUSBATTERY_CHARGE_DISCHARGE",
         "charge_step_trickle.png", "charge_step_complete.png", false, false},
        {1.0, hw::BatteryState::Charging, "LOCALIZE_STATUSBATTERY_CHARGE_COMPLETE",
         "charge_step_trickle_done.png", "charge_step_complete_done.png", true, true},
        {0.45, hw::BatteryState::Charging, nullptr, "charge_step_trickle_done.png",
         "charge_step_complete.png", true, false},
    };
    for (const Case& c : cases) {
        device().battery().setLevel(c.level);
        device().battery().setState(c.state);
        auto screen = open();
        const std::string message = screen->chargeMessage()->text();
        if (c.messageKey)
            EXPECT_EQ(message, CustomUtil::langStr(c.messageKey)) << c.level;
        else
            EXPECT_NE(message, CustomUtil::langStr("LOCALIZE_STATUSBATTERY_CHARGE_DISCHARGE"));
        EXPECT_EQ(screen->trickleImageName(), c.trickle) << c.level;
        EXPECT_EQ(screen->finishImageName(), c.finish) << c.level;
        const gfx::Color blue{0.12, 0.47, 0.71, 1};
        EXPECT_EQ(screen->line1Colour() == blue, c.line1Blue) << c.level;
        EXPECT_EQ(screen->line2Colour() == blue, c.line2Blue) << c.level;
    }
}

// Taken off the charger after a long full charge, at 99 %: the card still says charged until the
// recorder's next reading, then that the battery is not charging.
TEST_F(BatteryScreenTest, UnpluggedAfterALongFullChargeItShowsChargedUntilTheNextReading) {
    device().battery().setLevel(1.0);
    device().battery().setState(hw::BatteryState::Full);
    auto manager = ChargeManager::getInstance();
    runFor(ChargeManager::kSampleInterval);
    ASSERT_TRUE(manager->isFull());
    runFor(20 * ChargeManager::kSampleInterval);
    device().battery().setLevel(0.99);
    device().battery().setState(hw::BatteryState::Unplugged);
    auto screen = open();
    ASSERT_TRUE(manager->isFull());
    EXPECT_EQ(screen->chargeMessage()->text(),
              CustomUtil::langStr("LOCALIZE_STATUSBATTERY_CHARGE_COMPLETE"));
    runFor(ChargeManager::kSampleInterval);
    ASSERT_FALSE(manager->isFull());
    EXPECT_EQ(screen->chargeMessage()->text(),
              CustomUtil::langStr("LOCALIZE_STATUSBATTERY_CHARGE_DISCHARGE"));
}

// The gauge's running time and the charging card's time to full, in hours and minutes of the
// recorder's estimates (this model's battery: 1 800 minutes at full use).
TEST_F(BatteryScreenTest, RunningTimeAndTimeToFullInHoursAndMinutes) {
    struct Case {
        double level;
        hw::BatteryState state;
        const char* left;
        const char* charge;  // null: not charging
    };
    const Case cases[] = {
        {1.0, hw::BatteryState::Unplugged, "22 h 30 min left", nullptr},
        {0.5, hw::BatteryState::Charging, "11 h 15 min left", "1 h 42 min to full charge"},
        {0.9, hw::BatteryState::Charging, "20 h 15 min left", "0 h 29 min to full charge"},
        // Just under and at a whole number of hours.
        {0.88, hw::BatteryState::Unplugged, "19 h 48 min left", nullptr},
        {0.41, hw::BatteryState::Charging, "9 h 13 min left", "1 h 58 min to full charge"},
        {0.40, hw::BatteryState::Charging, "9 h 0 min left", "2 h 0 min to full charge"},
        {0.04, hw::BatteryState::Unplugged, "0 h 54 min left", nullptr},
        {0.0, hw::BatteryState::Unplugged, "0 h 0 min left", nullptr},
    };
    CustomSetting::sharedInstance().setNetworkTypeProvider([] { return 0; });
    radios::BluetoothRadio::current().setPoweredOn(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        device().battery().setLevel(c.level);
        device().battery().setState(c.state);
        // Every radio off, until the recorder's next sample a minute later.
        auto manager = ChargeManager::getInstance();
        manager->setWiFiEnabled(false);
        manager->setWWANEnabled(false);
        manager->setGPSEnabled(false);
        manager->setBTEnabled(false);
        auto screen = open();
        EXPECT_EQ(screen->usageChart()->subValueLabel()->text(), c.left);
        EXPECT_EQ(screen->usageChart()->valueLabel()->text(), os::format("%.0f%%", c.level * 100));
        if (c.charge) {
            EXPECT_EQ(screen->chargeMessage()->text(), c.charge);
        }
    }
}

// The four saving buttons follow the radios: Wi-Fi while the phone is on Wi-Fi, mobile data only
// off Wi-Fi, GPS and Bluetooth while they are on; each shows its picture for on or off. Tapping an
// enabled button selects it alone and shows its advice; a disabled one cannot be tapped.
TEST_F(BatteryScreenTest, SavingButtonsFollowTheRadiosAndGiveTheAdviceOfTheOneTapped) {
    struct Case {
        bool onWiFi, cellular, gps, bluetooth;
        std::array<bool, 4> enabled;
    };
    const Case cases[] = {
        {true, true, true, false, {true, false, true, false}},
        {false, true, false, true, {false, true, false, true}},
        {false, false, true, true, {false, false, true, true}},
    };
    const char* advice[] = {
        "LOCALIZE_STATUSBATTERY_SAVING_WIFI", "LOCALIZE_STATUSBATTERY_SAVING_CELLULAR",
        "LOCALIZE_STATUSBATTERY_SAVING_GPS", "LOCALIZE_STATUSBATTERY_SAVING_BLUETOOTH"};
    const char* pictures[][2] = {{"saving_wifi_off.png", "saving_wifi_open.png"},
                                 {"saving_cellular_off.png", "saving_cellular_open.png"},
                                 {"saving_gps_off.png", "saving_gps_open.png"},
                                 {"saving_bluetooth_off.png", "saving_bluetooth_open.png"}};
    const char* selected[] = {"saving_wifi_selected.png", "saving_cellular_selected.png",
                              "saving_gps_selected.png", "saving_bluetooth_selected.png"};
    // The network type the app keeps, from the platform's reachability, as the app sets it up.
    CustomSetting::sharedInstance().setNetworkTypeProvider([] {
        return net::Reachability::shared().currentStatus() == net::NetworkStatus::ReachableViaWiFi
                   ? 0
                   : 2;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.onWiFi << c.cellular << c.gps << c.bluetooth);
        auto screen = open();
        tester().switchWiFi(c.onWiFi);
        auto manager = ChargeManager::getInstance();
        manager->setWWANEnabled(c.cellular);
        manager->setGPSEnabled(c.gps);
        manager->setBTEnabled(c.bluetooth);
        runFor(2.5);  // the card looks at the radios every two seconds
        const auto& buttons = screen->savingButtons();
        EXPECT_FALSE(tester().isShowing(CustomUtil::langStr(advice[0])));
        for (size_t i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(buttons[i]->isEnabled(), c.enabled[i]);
            EXPECT_TRUE(buttons[i]->image(ui::ControlState::Normal).pngData() ==
                        gfx::Image::named(pictures[i][c.enabled[i]]).pngData());
        }
        for (size_t i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE(i);
            tester().tap(*buttons[i]);
            runFor(0.5);
            if (!c.enabled[i]) {
                EXPECT_FALSE(buttons[i]->isSelected());
                continue;
            }
            for (size_t j = 0; j < buttons.size(); ++j) EXPECT_EQ(buttons[j]->isSelected(), i == j);
            EXPECT_TRUE(tester().isShowing(CustomUtil::langStr(advice[i])));
            // The one tapped shows its picture for selected.
            EXPECT_TRUE(buttons[i]->image(ui::ControlState::Selected).pngData() ==
                        gfx::Image::named(selected[i]).pngData());
        }
        navigation->popViewControllerAnimated(false);
        runFor(1);
    }
}

// The running-time estimate is asked for again whenever any one radio changes, from any state
// (all off included), and not while none does. The radios are switched on the device; the card
// sees them at the recorder's next sample, a minute on at most.
TEST_F(BatteryScreenTest, TheEstimateIsAskedForAgainWhenAnyOneRadioChanges) {
    CustomSetting::sharedInstance().setNetworkTypeProvider([] {
        return net::Reachability::shared().currentStatus() == net::NetworkStatus::ReachableViaWiFi
                   ? 0
                   : 2;
    });
    auto interfaces = device().profile().network.interfaces;
    const auto withMobileData = [&](bool on) {
        auto changed = interfaces;
        for (auto& spec : changed)
            if (spec.name.rfind("pdp_ip", 0) == 0 && !on) spec.ipv4.reset();
        device().system().setInterfaces(changed);
    };
    withMobileData(false);
    device().location().setServicesEnabled(true);
    radios::BluetoothRadio::current().setPoweredOn(false);
    auto screen = open();
    tester().switchWiFi(true);
    runFor(61);
    const std::function<void()> changes[] = {
        [&] { device().location().setServicesEnabled(false); },
        [&] { radios::BluetoothRadio::current().setPoweredOn(true); },
        [&] { tester().switchWiFi(false); },  // mobile data off: only Wi-Fi changes
        [&] { radios::BluetoothRadio::current().setPoweredOn(false); },  // every radio off
        [&] { withMobileData(true); },
        [&] { device().location().setServicesEnabled(true); },
    };
    // A change of the battery's level asks for one too: those are counted aside.
    int levelChanges = 0;
    const auto levels = os::NotificationCenter::defaultCenter().addObserver(
        hw::kBatteryLevelDidChangeNotification, nullptr, [&](const auto&) { ++levelChanges; });
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        const int before = screen->estimateRefreshes() - levelChanges;
        runFor(61);
        EXPECT_EQ(screen->estimateRefreshes() - levelChanges, before);
        changes[i]();
        runFor(61);
        EXPECT_EQ(screen->estimateRefreshes() - levelChanges, before + 1);
    }
}

TEST_F(BatteryScreenTest, SavingButtonsAndAdvice) {
    auto screen = open();
    EXPECT_NE(screen->previousSavingStat(), -1);
    // Wi-Fi is on in the profile: its button works, and tapping it shows its advice.
    const auto& buttons = screen->savingButtons();
    ASSERT_TRUE(buttons[0]->isEnabled());
    tester().tap(*buttons[0]);
    runFor(0.5);
    EXPECT_TRUE(buttons[0]->isSelected());
    EXPECT_FALSE(buttons[1]->isSelected());
    EXPECT_EQ(screen->savingMessage()->text(),
              CustomUtil::langStr("LOCALIZE_STATUSBATTERY_SAVING_WIFI"));
    screen->refreshSavingBlock();
    const int before = screen->estimateRefreshes();
    // The same radios ask for no new estimate; a radio that changes asks for one.
    screen->refreshSavingBlock();
    EXPECT_EQ(screen->estimateRefreshes(), before);
    auto manager = ChargeManager::getInstance();
    manager->setBTEnabled(!manager->isBTEnabled());
    screen->refreshSavingBlock();
    EXPECT_EQ(screen->estimateRefreshes(), before + 1);
    // Leaving stops both timers.
    navigation->popViewControllerAnimated(false);
    runFor(1);
    EXPECT_FALSE(screen->areTimersRunning());
}

// The gauge on top, then the two white cards one under the other, centred on the page: the
// charging card holds its title, the three phase pictures spread evenly on one row joined by their
// lines (blue up to the phase reached) and its message; the saving card holds its title, the four
// buttons at equal gaps with their names under them and, once one is tapped, a line and its advice.
// Every text on show is read whole, on a phone, a tablet and a small phone.
TEST_F(BatteryScreenTest, TheCardsHoldTheirPicturesAndTextsInOrder) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi", "iphone-8"}) {
        SCOPED_TRACE(profile);
        useDevice(profile);
        device().battery().setLevel(0.45);
        device().battery().setState(hw::BatteryState::Charging);
        auto screen = open();
        const gfx::Rect page = window->bounds();
        const gfx::Rect chart = drawnAt(*screen->usageChart());
        const gfx::Rect charge = drawnAt(*screen->chargeCard());
        EXPECT_EQ(unseenTexts(tester()), std::vector<std::string>{});
        EXPECT_LE(chart.maxY(), charge.minY());
        EXPECT_NEAR(charge.midX(), page.midX(), 1);

        // The charging card.
        const gfx::Rect title = drawnAt(*screen->chargeTitle());
        const gfx::Rect message = drawnAt(*screen->chargeMessage());
        const auto pictures = screen->stepPictures();
        const gfx::Rect fast = drawnAt(*pictures[0]), trickle = drawnAt(*pictures[1]),
                        finish = drawnAt(*pictures[2]);
        // The title's label runs on past the card; its text, at the left, stays inside.
        EXPECT_TRUE(charge.contains(title.origin));
        // The title sits at the top of its card, as the saving card's does.
        EXPECT_GE(title.minY(), charge.minY());
        EXPECT_LE(title.minY(), charge.minY() + 4);
        for (const gfx::Rect& part : {message, fast, trickle, finish})
            EXPECT_TRUE(charge.contains(part)) << part.minX() << "," << part.minY();
        // The first phase is drawn by its animation, over it.
        for (const auto& picture : {pictures[1], pictures[2]})
            EXPECT_TRUE(seenWhole(tester(), *picture, "a phase"));
        EXPECT_LE(title.maxY(), fast.minY());
        EXPECT_LE(fast.maxY(), message.minY());
        EXPECT_NEAR(trickle.midX(), charge.midX(), 1);
        for (const gfx::Rect& step : {fast, finish}) {
            EXPECT_EQ(step.size, trickle.size);
            EXPECT_NEAR(step.midY(), trickle.midY(), 0.5);
        }
        EXPECT_NEAR(fast.width(), fast.height(), 0.5);
        EXPECT_NEAR(trickle.midX() - fast.midX(), finish.midX() - trickle.midX(), 0.5);
        EXPECT_LT(fast.maxX(), trickle.minX());
        EXPECT_LT(trickle.maxX(), finish.minX());
        Picture shot{tester().screenshot(1)};
        // The gauge: its figures, and its arc in green on the page's grey.
        EXPECT_TRUE(seenWhole(tester(), *screen->usageChart()->valueLabel(), "the level"));
        EXPECT_TRUE(seenWhole(tester(), *screen->usageChart()->subValueLabel(), "the time left"));
        EXPECT_TRUE(looksLike(shot.at(chart.minX() + 2, chart.minY() + 2), kPage, "the gauge's"));
        int green = 0;
        for (double y = chart.minY(); y < chart.maxY(); y += 2)
            for (double x = chart.minX(); x < chart.maxX(); x += 2)
                green += coloursNear(shot.at(x, y), kGauge, 0.015);
        EXPECT_GT(green, 100);
        const double row = trickle.midY();
        EXPECT_TRUE(looksLike(shot.at((fast.maxX() + trickle.minX()) / 2, row), kDone, "line 1"));
        EXPECT_TRUE(looksLike(shot.at((trickle.maxX() + finish.minX()) / 2, row), kToDo, "line 2"));
        EXPECT_TRUE(looksLike(shot.at(fast.minX() - 2, row), kCard, "before the first phase"));
        EXPECT_TRUE(looksLike(shot.at(finish.maxX() + 2, row), kCard, "after the last phase"));
        EXPECT_TRUE(looksLike(shot.at(charge.minX() + 3, message.midY()), kCard, "card"));
        EXPECT_TRUE(looksLike(shot.at(charge.minX() - 3, message.midY()), kPage, "page"));
        EXPECT_TRUE(looksLike(shot.at(charge.minX() + 1, charge.minY() + 1), kPage, "corner"));
        EXPECT_TRUE(looksLike(shot.at(charge.midX(), charge.maxY() + 2), kPage, "under the card"));
        // The phases' pictures: the first two done (blue), the last one to come (grey), seen
        // near the top of each, above the lines.
        const auto inside = [&](const gfx::Rect& r) {
            return shot.at(r.midX(), r.minY() + 0.2 * r.height());
        };
        EXPECT_TRUE(looksLike(inside(fast), inside(trickle), "the first phase"));
        EXPECT_FALSE(coloursNear(inside(trickle), kCard, 0.015));
        EXPECT_FALSE(coloursNear(inside(finish), kCard, 0.015));
        EXPECT_FALSE(coloursNear(inside(finish), inside(trickle), 0.015));
        // No line over the advice before a button is tapped.
        const double lineY = drawnAt(*screen->adviceLine()).midY();
        const gfx::Rect savingBefore = drawnAt(*screen->savingCard());
        if (lineY < page.maxY()) {
            EXPECT_TRUE(looksLike(shot.at(savingBefore.minX() + 3, lineY), kCard, "no line yet"));
        }
        // The message's text is set low in the card: nearly twice the room above it (to the
        // pictures, past the rule) as below it (to the card's edge).
        const ui::Label& messageLabel = *screen->chargeMessage();
        const gfx::Rect messageText = messageLabel.convertRect(
            messageLabel.textRectForBounds(messageLabel.bounds()), nullptr);
        EXPECT_NEAR((messageText.minY() - fast.maxY()) / (charge.maxY() - messageText.maxY()), 1.8,
                    0.25);
        // Before a button is tapped the saving card ends a short way under the names.
        double namesBottom = 0;
        for (const auto& name : screen->savingNames())
            namesBottom = std::max(namesBottom, drawnAt(*name).maxY());
        EXPECT_GT(savingBefore.maxY(), namesBottom);
        EXPECT_LT(savingBefore.maxY() - namesBottom,
                  drawnAt(*screen->savingButtons()[0]).height() / 2);
        // A rule across the card between the pictures and the message, and none under it.
        for (const double x : {charge.minX() + 3, charge.maxX() - 3}) {
            int rule = 0;
            for (double y = fast.maxY(); y < message.minY(); ++y) rule += shot.at(x, y).r < 0.985;
            EXPECT_GE(rule, 1) << x;
            EXPECT_LE(rule, 2) << x;
            for (double y = message.maxY(); y < charge.maxY() - 10; ++y)
                EXPECT_TRUE(looksLike(shot.at(x, y), kCard, "under the message"));
        }
        // The titles read, in a size to read; the message a little smaller than its title.
        for (const auto& label : {screen->chargeTitle(), screen->savingTitle()}) {
            EXPECT_FALSE(label->text().empty());
            EXPECT_GE(label->font().pointSize(), 14);
        }
        EXPECT_TRUE(tester().isShowing(screen->chargeTitle()->text()));
        const double titleSize = screen->chargeTitle()->font().pointSize();
        EXPECT_EQ(screen->savingTitle()->font(), screen->chargeTitle()->font());
        EXPECT_LT(screen->chargeMessage()->font().pointSize(), titleSize);
        EXPECT_GT(screen->chargeMessage()->font().pointSize(), 0.8 * titleSize);

        // The saving card, scrolled into view where the screen is too short for it.
        const auto& buttons = screen->savingButtons();
        tester().tap(*buttons[0]);
        runFor(0.5);
        auto* scroll = dynamic_cast<ui::ScrollView*>(screen->savingCard()->superview());
        ASSERT_TRUE(scroll);
        const gfx::Rect inScroll = screen->savingCard()->frame();
        scroll->setContentOffset({0, std::max(0.0, inScroll.maxY() - scroll->bounds().height())});
        runFor(0.5);
        if (scroll->contentOffset().y == 0) {
            EXPECT_EQ(unseenTexts(tester()), std::vector<std::string>{});
        }
        EXPECT_TRUE(seenWhole(tester(), *screen->savingMessage(), "the advice"));
        for (const auto& name : screen->savingNames())
            EXPECT_TRUE(seenWhole(tester(), *name, "a saving name"));
        const gfx::Rect saving = drawnAt(*screen->savingCard());
        EXPECT_LT(drawnAt(*screen->chargeCard()).maxY(), saving.minY());
        EXPECT_NEAR(saving.midX(), page.midX(), 1);
        EXPECT_NEAR(saving.width(), charge.width(), 0.5);
        const gfx::Rect savingTitle = drawnAt(*screen->savingTitle());
        const gfx::Rect advice = drawnAt(*screen->savingMessage());
        EXPECT_NEAR(savingTitle.minY(), saving.minY(), 0.5);
        EXPECT_GT(savingTitle.minX(), saving.minX());
        EXPECT_TRUE(saving.contains(advice));
        EXPECT_TRUE(tester().isShowing(screen->savingTitle()->text()));
        EXPECT_TRUE(tester().isShowing(screen->savingMessage()->text()));
        std::array<gfx::Rect, 4> drawn;
        for (size_t i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE(i);
            drawn[i] = drawnAt(*buttons[i]);
            const gfx::Rect name = drawnAt(*screen->savingNames()[i]);
            EXPECT_TRUE(seenWhole(tester(), *buttons[i], "a saving button"));
            EXPECT_TRUE(saving.contains(drawn[i]));
            EXPECT_LE(savingTitle.maxY(), drawn[i].minY());
            EXPECT_NEAR(drawn[i].width(), drawn[i].height(), 0.5);
            EXPECT_EQ(drawn[i].size, drawn[0].size);
            EXPECT_NEAR(drawn[i].minY(), drawn[0].minY(), 0.5);
            EXPECT_NEAR(name.midX(), drawn[i].midX(), 0.5);
            // A person who listens to the screen hears the name under the button.
            EXPECT_EQ(buttons[i]->accessibilityLabel(), screen->savingNames()[i]->text());
            EXPECT_LE(drawn[i].maxY(), name.minY());
            EXPECT_LE(name.maxY(), advice.minY());
            if (i > 0) {
                EXPECT_NEAR(drawn[i].minX() - drawn[i - 1].maxX(),
                            drawn[1].minX() - drawn[0].maxX(), 0.5);
                EXPECT_LT(drawn[i - 1].maxX(), drawn[i].minX());
            }
        }
        EXPECT_NEAR(drawn[0].minX() - saving.minX(), saving.maxX() - drawn[3].maxX(), 1);
        shot = Picture{tester().screenshot(1)};
        EXPECT_TRUE(looksLike(shot.at((drawn[0].maxX() + drawn[1].minX()) / 2, drawn[0].midY()),
                              kCard, "between two buttons"));
        // The line over the advice, across the card.
        const double line = drawnAt(*screen->adviceLine()).midY();
        EXPECT_TRUE(looksLike(shot.at(saving.minX() + 3, line), kPage, "the line over the advice"));
        EXPECT_TRUE(looksLike(shot.at(saving.maxX() - 3, line), kPage, "the line's end"));
        // The card ends a short way under the advice's text.
        const ui::Label& adviceLabel = *screen->savingMessage();
        const gfx::Rect adviceText =
            adviceLabel.convertRect(adviceLabel.textRectForBounds(adviceLabel.bounds()), nullptr);
        EXPECT_GT(saving.maxY(), adviceText.maxY());
        EXPECT_LT(saving.maxY() - adviceText.maxY(), 0.7 * drawn[0].height());
        // The advice a little smaller than the charge message, and not shrunk to fit.
        const double messageSize = screen->chargeMessage()->font().pointSize();
        EXPECT_LT(screen->savingMessage()->font().pointSize(), messageSize);
        EXPECT_GT(screen->savingMessage()->font().pointSize(), 0.8 * messageSize);
        EXPECT_GE(screen->savingMessage()->fontScaleForBounds(), 0.75);
        EXPECT_TRUE(
            looksLike(shot.at(saving.minX() + 3, advice.midY()), kCard, "beside the advice"));
        EXPECT_TRUE(
            looksLike(shot.at(saving.midX(), advice.maxY() + 3), kCard, "under the advice"));
        EXPECT_TRUE(looksLike(shot.at(saving.minX() - 3, advice.midY()), kPage, "beside the card"));
        EXPECT_TRUE(looksLike(shot.at(saving.maxX() - 1, saving.minY() + 1), kPage, "corner"));
        // What the charging card holds scrolls with it.
        const gfx::Rect chargeNow = drawnAt(*screen->chargeCard());
        const gfx::Rect messageNow = drawnAt(*screen->chargeMessage());
        EXPECT_NEAR(messageNow.minY() - chargeNow.minY(), message.minY() - charge.minY(), 0.5);
        navigation->popViewControllerAnimated(false);
        runFor(1);
    }
}

// The person drags the cards up to read the advice of the button tapped: it comes whole into view,
// and the cards go no further than the end of the saving card (there is no other page to go to).
TEST_F(BatteryScreenTest, DraggingTheCardsUpShowsTheWholeAdviceAndNoFurther) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi", "iphone-8"}) {
        SCOPED_TRACE(profile);
        useDevice(profile);
        auto screen = open();
        tester().tap(*screen->savingButtons()[0]);
        runFor(0.5);
        auto* cards = dynamic_cast<ui::ScrollView*>(screen->savingCard()->superview());
        ASSERT_TRUE(cards);
        const ui::EdgeInsets inset = cards->adjustedContentInset();
        const double room = std::max(
            0.0, cards->contentSize().height + inset.top + inset.bottom - cards->bounds().height());
        const gfx::Rect before = drawnAt(*screen->savingCard());
        const gfx::Point from = drawnAt(*screen->chargeMessage()).center();
        tester().drag(from, {from.x, from.y - 400}, 0.3);
        runFor(1);
        EXPECT_GE(drawnAt(*screen->savingCard()).minY(), before.minY() - room - 1);
        EXPECT_TRUE(seenWhole(tester(), *screen->savingMessage(), "the advice"));
        navigation->popViewControllerAnimated(false);
        runFor(1);
    }
}

// The screen is titled in the bar, and the floating tab bar steps aside while it shows and comes
// back when the person leaves it.
TEST_F(BatteryScreenTest, TitledAndTheTabBarStepsAsideWhileItShows) {
    navigation = ui::NavigationController::make(std::make_shared<ui::ViewController>());
    auto shell = CustomTabBarContainer::initWithViewControllers(
        {navigation, std::make_shared<ui::ViewController>()});
    shell->setSelectedIndex(0);
    window = std::make_shared<ui::Window>();
    window->setRootViewController(shell);
    window->makeKeyAndVisible();
    runFor(1);
    EXPECT_FALSE(shell->customTabBar()->isHidden());
    push(std::make_shared<StatusBatteryViewController>());
    EXPECT_TRUE(shell->customTabBar()->isHidden());
    EXPECT_TRUE(tester().isShowing(CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS_BATTERY")));
    navigation->popViewControllerAnimated(false);
    runFor(1);
    EXPECT_FALSE(shell->customTabBar()->isHidden());
}

// Each power-saving name shows whole under its button in every language, on a phone and a
// tablet: a long one goes on to a second line between its words rather than losing its end or
// breaking inside a word, and stays inside its card, above the advice.
TEST_F(BatteryScreenTest, EverySavingNameShowsWholeInsideItsCard) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi", "iphone-8"}) {
        for (const char* language : kEveryLanguage) {
            SCOPED_TRACE(std::string(profile) + " " + language);
            useDevice(profile);
            os::Locale::current().chooseLanguage(language);
            auto screen = open();
            const gfx::Rect card = screen->savingCard()->frame();
            // The person scrolls the card into view where the screen is too short for it.
            if (auto* scroll = dynamic_cast<ui::ScrollView*>(screen->savingCard()->superview()))
                scroll->setContentOffset(
                    {0, std::max(0.0, card.maxY() - scroll->bounds().height())});
            runFor(0.5);
            EXPECT_TRUE(seenWhole(tester(), *screen->chargeMessage(), "the charge message"));
            for (const auto& name : screen->savingNames()) {
                ASSERT_TRUE(name);
                EXPECT_TRUE(seenWhole(tester(), *name, "the name \"" + name->text() + "\""));
                // A line breaks only between words: a name without a space ("モバイル通信")
                // is one word and is drawn on one line.
                gfx::TextLayoutOptions drawn;
                drawn.font =
                    name->font().withSize(name->font().pointSize() * name->fontScaleForBounds());
                drawn.numberOfLines = 0;
                if (name->text().find(' ') == std::string::npos) {
                    EXPECT_EQ(
                        gfx::measureText(name->text(), name->frame().width(), drawn).totalLineCount,
                        1)
                        << name->text();
                }
                EXPECT_GE(name->fontScaleForBounds(), 0.75) << name->text();
                EXPECT_TRUE(card.contains(name->frame())) << name->text();
                EXPECT_LE(name->frame().maxY(), screen->savingMessage()->frame().minY());
            }
            if (std::string(profile) == "iphone-8" && std::string(language) == "ru") {
                // The longest advice, on the narrowest screen, takes three lines: it shows whole at
                // its size, not shrunk.
                tester().tap(*screen->savingButtons()[3]);
                runFor(0.5);
                const auto& advice = *screen->savingMessage();
                ASSERT_EQ(advice.text(),
                          CustomUtil::langStr("LOCALIZE_STATUSBATTERY_SAVING_BLUETOOTH"));
                if (auto* scroll = dynamic_cast<ui::ScrollView*>(screen->savingCard()->superview()))
                    scroll->setContentOffset(
                        {0, std::max(0.0, screen->savingCard()->frame().maxY() -
                                              scroll->bounds().height())});
                runFor(0.5);
                EXPECT_TRUE(seenWhole(tester(), advice, "the advice"));
                EXPECT_GE(advice.fontScaleForBounds(), 0.75);
            }
            if (std::string(profile) == "iphone-15-pro" && std::string(language) == "ja")
                writeScreenshot("status-battery-phone-ja");
            if (std::string(profile) == "iphone-15-pro" && std::string(language) == "ru") {
                // The Russian "Сотовая связь" wraps between its two words.
                const auto& cellular = *screen->savingNames()[1];
                EXPECT_EQ(cellular.text(),
                          CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_TITLE"));
                EXPECT_GT(cellular.frame().height(),
                          1.5 * screen->savingNames()[0]->frame().height());
                writeScreenshot("status-battery-phone-ru");
            }
            navigation->popViewControllerAnimated(false);
            runFor(1);
        }
    }
}

}  // namespace
}  // namespace kvtest
