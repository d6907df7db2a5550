// The gauge of each detail screen as a person opens it: the share it draws and the figure it
// writes, from the device's storage and memory and from the cellular plan, on a phone and a
// tablet.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PictureChecks.h"
#include "StatusScreenTest.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "gfx/Image.h"
#include "hw/Battery.h"
#include "hw/SystemInfo.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "shell/CustomTabBarContainer.h"
#include "status/NetworkMonitor.h"
#include "status/StatusBatteryViewController.h"
#include "status/StatusCPUViewController.h"
#include "status/StatusHDDViewController.h"
#include "status/StatusMemoryViewController.h"
#include "status/StatusNetworkViewController.h"
#include "status/views/UsageCircleView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/PageControl.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

namespace kvtest {
namespace {

// Sets a device profile and a known state, opens a detail screen through the navigation
// controller, then reads the gauge through the view objects and through screenshots. The first
// fixture adds the data-plan setup; the one derived from it adds helpers that turn colours into
// bytes and window points into pixels, so view frames and screenshots can be compared. Order
// matters: the profile is chosen before the readings are set, and both before the screen is
// pushed. The last test builds its own window with a tab bar and follows the bar's visibility
// through a series of pushes and pops.
class GaugeTest : public StatusScreenTest {
  protected:
    // The plan, with the cellular KB used in the billing period so far booked today.
    static void setPlan(int quotaMB, int64_t usedKB) {
        // The quota is in MB while the booked usage is in KB, so callers multiply by 1024:
        // setPlan(1000, 200 * 1024) leaves 800 of 1000 MB. The quota sits on a shared instance and
        // outlives the case, which is why each network case sets its own.
        NetworkMonitor::getInstance()->setQuota(quotaMB);
        // The date comes from the same shared clock as the rest of the program rather than from
        // the host's time, and it is today, so the row falls in the current billing period
        // whichever day that period starts on.
        const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
        // Clearing the table first leaves one row as the whole usage. Without it the rows of
        // earlier cases would add up and the expected share would depend on the order of the
        // cases.
        DBHelper::getInstance().exeSQL("DELETE FROM network_usage");
        DBHelper::getInstance().exeSQL(
            "INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', 0, ?)",
            {os::format("%d-%02d-%02d", today.year, today.month, today.day), usedKB});
    }
};

// Each case pairs a reading with the percentage the circle must draw and the exact text it must
// write. The two are checked apart because they differ in kind for the network screen: it draws
// the remaining share but writes the remaining amount, 80 and "800MB".
TEST_F(GaugeTest, EachScreenDrawsItsShareAndWritesItsFigure) {
    enum Screen { Battery, Storage, Memory, Network };
    struct Case {
        const char* name;
        Screen screen;
        std::function<void(hw::SystemInfo&)> setUp;
        float percent;
        const char* text;
    };
    // Which share is meant varies by screen. Storage draws what is free, 32 / 128 = 25 %, and
    // memory what is used. The network gauge draws what is left, (2000 - 500) / 2000 = 75 %, and
    // stops at zero when usage exceeds the quota: 100 - 150 MB gives 0 and "0MB", not a negative
    // figure.
    const Case cases[] = {
        {"battery at 73 %", Battery,
         [](hw::SystemInfo&) { hw::Device::current().battery().setLevel(0.73); }, 73, "73%"},
        {"storage, 32 of 128 GB free: the free share", Storage,
         [](hw::SystemInfo& system) { system.setStorage(128'000'000'000, 32'000'000'000); }, 25,
         "25%"},
        {"memory, a quarter free: the used share", Memory,
         [](hw::SystemInfo& system) {
             // The total is given in pages so that the counts below read as thousandths. The four
             // counts add up to 900, not 1000, so the case also fixes the divisor: (1000 - 250) /
             // 1000 is 75 %, while 650 / 900 would give 72.2 % and fail.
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
            // The readings go in after the profile is chosen, because they are set on the device
            // that is current then, and before the screen is created, so that its first display
            // already has them.
            c.setUp(device().system());
            // Declared outside the switch so that the controller and its gauge outlive the case
            // blocks. Each block keeps a pointer of the concrete type as well, since usageChart()
            // is called on that type and not on the plain view controller.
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
                    // Any alert opened with the screen is closed before the checks, since the
                    // figure must be showing on the screen and not lie under a dialog.
                    closeAlerts();
                    gauge = network->usageChart();
                    break;
                }
            }
            ASSERT_TRUE(gauge);
            // The number is held to a hundredth of a percent, so a share rounded from a slightly
            // different formula would not pass, even if its text looked the same.
            EXPECT_NEAR(gauge->toPercent(), c.percent, 0.01f);
            EXPECT_EQ(gauge->valueLabel()->text(), c.text);
            EXPECT_TRUE(tester().isShowing(c.text));
        }
    }
}

// What the CPU, memory and storage screens share, as a person sees it: the gauge and the card in
// the screen's colour, the texts whole, the rank overlay behind the card and the page control.
class GaugeShapeTest : public GaugeTest {
  protected:
    // Rounds each channel to a byte and drops alpha, so the colours of views and of pixels compare
    // on one scale. The CPU colour 0.99, 0.46, 0.45 becomes 252, 117, 115.
    static std::array<int, 3> px(const gfx::Color& c) {
        auto q = [](double v) { return static_cast<int>(std::lround(v * 255)); };
        return {q(c.r), q(c.g), q(c.b)};
    }
    // Takes a point in window coordinates and multiplies by the scale of the shot, cutting off the
    // fraction: at three pixels a point, x = 1 reads pixel 3 and x = 0.25 reads pixel 0. There is
    // no range check, so callers keep their points inside the window.
    static std::array<int, 3> at(const gfx::Image& shot, double x, double y) {
        return px(
            shot.pixel(static_cast<int>(x * shot.scale()), static_cast<int>(y * shot.scale())));
    }
    // Allows a difference of 2 in each channel, enough for rounding in drawing and blending. Where
    // a check must be exact, such as pure white or the grey of a line, the arrays are compared
    // with == instead.
    static bool near(const std::array<int, 3>& a, const std::array<int, 3>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs(a[i] - b[i]) > 2) return false;
        return true;
    }
    // Converting to a null view gives window coordinates, the same ones at() uses to look up a
    // pixel. A frame taken from a nested view would point at the wrong place in the screenshot.
    static gfx::Rect inWindow(const ui::View& view) {
        return view.convertRect(view.bounds(), nullptr);
    }
};

// For each profile and screen, the test first measures one still screenshot from top to bottom,
// then touches the pages and the rank overlay. The touching comes last because it changes what is
// drawn, while the rectangles measured before it are reused as places to probe.
TEST_F(GaugeShapeTest, EachScreenShowsItsColourTextsWholeAndTheRankBehindItsCard) {
    enum Screen { CPU, Memory, Storage };
    const struct {
        Screen screen;
        gfx::Color colour;
        const char* prefix;
        const char* title;
    } cases[] = {
        {CPU, {0.99, 0.46, 0.45, 1}, "LOCALIZE_STATUSCPU_USAGE", "LOCALIZE_STATUSCPU_DETAIL_TITLE"},
        {Memory,
         {0.68, 0.31, 0.90, 1},
         "LOCALIZE_STATUSMEMORY_USAGE",
         "LOCALIZE_STATUSMEMORY_DETAIL_TITLE"},
        {Storage,
         {0.94, 0.72, 0.14, 1},
         "LOCALIZE_COMMON_REMAINING",
         "LOCALIZE_STATUSHDD_ALLOCATION_TITLE"},
    };
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << profile << ": " << c.title);
            useDevice(profile);
            std::shared_ptr<StatusGaugeViewController> screen;
            switch (c.screen) {
                case CPU:
                    screen = std::make_shared<StatusCPUViewController>();
                    break;
                case Memory:
                    screen = std::make_shared<StatusMemoryViewController>();
                    break;
                case Storage:
                    screen = std::make_shared<StatusHDDViewController>();
                    break;
            }
            show(std::make_shared<ui::ViewController>());
            // Nothing of what lies behind the screen shows through it.
            window->setBackgroundColor(gfx::Color::black());
            navigation->view()->setBackgroundColor(std::nullopt);
            push(screen);
            // Taken before any touch; the still checks below all read this one picture. Later
            // steps that need the current state take a new screenshot.
            const gfx::Image shot = tester().screenshot();
            const gfx::Rect bounds = window->bounds();

            // The gauge over the top, in the screen's colour, its share named.
            const auto& gauge = *screen->usageChart();
            EXPECT_TRUE(tester().isVisible(gauge));
            EXPECT_TRUE(near(px(gauge.lineColor()), px(c.colour)));
            EXPECT_EQ(gauge.prefixLabel()->text(), CustomUtil::langStr(c.prefix));
            EXPECT_TRUE(gauge.valueLabel()->text().ends_with("%")) << gauge.valueLabel()->text();
            const gfx::Rect gaugeAt = inWindow(gauge);

            // Below it the card in the same colour, its two lines white, centred on the screen.
            const ui::View& card = *screen->rankTitleLabel()->superview();
            const gfx::Rect cardAt = inWindow(card);
            const std::array<int, 3> white{255, 255, 255};
            // The four samples run down the left edge, one point in. With the window painted black
            // behind the screen, a strip the screen leaves unpainted would read as black here and
            // fail.
            EXPECT_EQ(at(shot, 1, gaugeAt.minY() + 1), white);
            EXPECT_EQ(at(shot, 1, gaugeAt.maxY() - 1), white);
            EXPECT_EQ(at(shot, 1, cardAt.minY() - 1), white);
            EXPECT_EQ(at(shot, 1, bounds.maxY() - 1), white);
            EXPECT_GE(cardAt.minY(), gaugeAt.maxY() - 0.5);
            EXPECT_NEAR(cardAt.minX(), bounds.maxX() - cardAt.maxX(), 1);
            EXPECT_GT(cardAt.width(), bounds.width() * 0.8);
            // Two points in from the left edge at half height, the sample misses both the rounded
            // corners and the centred text. The same spot is used later to watch the veil come and
            // go.
            EXPECT_TRUE(near(at(shot, cardAt.minX() + 2, cardAt.midY()), px(c.colour)));
            const auto title = std::dynamic_pointer_cast<ui::Label>(
                tester().findByText(CustomUtil::langStr(c.title)));
            ASSERT_TRUE(title);
            // (The memory screen shows one line, in the middle.)
            for (const auto& line : {screen->rankTitleLabel(), screen->rankScoreLabel()}) {
                if (line->isHidden()) continue;
                EXPECT_EQ(px(line->textColor()), px(gfx::Color::white()));
                // Readable, and within its half of the card.
                const double size = line->font().pointSize() * line->fontScaleForBounds();
                EXPECT_GE(size, 9);
                EXPECT_LE(size, inWindow(*line).height());
                EXPECT_TRUE(seenWhole(tester(), *line, line->text()));
                const gfx::Rect lineAt = inWindow(*line);
                EXPECT_GE(lineAt.minY(), cardAt.minY() - 0.5);
                EXPECT_LE(lineAt.maxY(), cardAt.maxY() + 0.5);
                // The text is drawn in the middle of the card.
                double inkFrom = -1, inkTo = -1;
                // Walks the card in half-point columns and samples the inner part of the line's
                // height in each. The first and last columns that differ from the card's colour
                // bound the text: ink from 100 to 290 has its middle at 195. If nothing is drawn,
                // both stay at -1 and the check below fails.
                for (double x = cardAt.minX() + 0.25; x < cardAt.maxX(); x += 0.5)
                    for (double dy = 0.2; dy < 0.8; dy += 0.1)
                        if (!near(at(shot, x, lineAt.minY() + dy * lineAt.height()),
                                  px(c.colour))) {
                            if (inkFrom < 0) inkFrom = x;
                            inkTo = x;
                            break;
                        }
                EXPECT_NEAR((inkFrom + inkTo) / 2, cardAt.midX(), cardAt.width() * 0.01)
                    << line->text();
                // About as large as the section title under the card (none of these lines is
                // long enough to be shrunk).
                const double titleSize = title->font().pointSize() * title->fontScaleForBounds();
                EXPECT_NEAR(size / titleSize, 1, 0.1) << size << " " << titleSize;
            }
            {
                // The text stands in the middle of the card's height: as much colour above as
                // below it (away from the rounded corners).
                const double inset = cardAt.height() / 10;
                // The same search turned round, row by row. It starts a point inside the top edge
                // and a tenth of the height in from the sides, so that edge blending and corners
                // do not count as text. For a card 100 points high the margins above and below may
                // differ by 5.
                double inkTop = -1, inkBottom = -1;
                for (double y = cardAt.minY() + 1; y < cardAt.maxY() - 1; y += 0.5)
                    for (double x = cardAt.minX() + inset; x < cardAt.maxX() - inset; x += 0.5)
                        if (!near(at(shot, x, y), px(c.colour))) {
                            if (inkTop < 0) inkTop = y;
                            inkBottom = y;
                            break;
                        }
                EXPECT_NEAR(inkTop - cardAt.minY(), cardAt.maxY() - inkBottom,
                            cardAt.height() * 0.05);
            }
            if (!screen->rankTitleLabel()->isHidden()) {
                EXPECT_LT(inWindow(*screen->rankTitleLabel()).maxY(),
                          inWindow(*screen->rankScoreLabel()).midY());
            }

            // Under the card, a grey line, then the section's title in dark grey.
            EXPECT_TRUE(seenWhole(tester(), *title, "the section title"));
            EXPECT_EQ(px(title->textColor()), px(gfx::Color::darkGray()));
            const gfx::Rect titleAt = inWindow(*title);
            EXPECT_GT(titleAt.minY(), cardAt.maxY());
            const double lineY = (cardAt.maxY() + titleAt.minY()) / 2;
            const std::array<int, 3> lineGrey = px(gfx::Color::white(0.9));
            double greyAt = -1;
            // Steps of a quarter point are finer than a pixel up to a scale of four, so no row is
            // skipped. The match is exact, so the line must fill at least one whole row of pixels
            // with its grey; a merely blended row is passed over.
            for (double y = cardAt.maxY() + 1; y < titleAt.minY() && greyAt < 0; y += 0.25)
                if (at(shot, bounds.midX(), y) == lineGrey) greyAt = y;
            EXPECT_GT(greyAt, 0) << "no line between the card and the title near " << lineY;
            // The line stops short of the sides; the title is centred and bold.
            EXPECT_EQ(at(shot, 1, greyAt), white);
            EXPECT_EQ(at(shot, bounds.maxX() - 1, greyAt), white);
            double inkFrom = -1, inkTo = -1;
            for (double x = 0.25; x < bounds.maxX(); x += 0.5)
                if (!near(at(shot, x, titleAt.midY()), white)) {
                    if (inkFrom < 0) inkFrom = x;
                    inkTo = x;
                }
            EXPECT_NEAR((inkFrom + inkTo) / 2, bounds.midX(), bounds.width() * 0.03);
            EXPECT_NE(title->font().name().find("Bold"), std::string::npos) << title->font().name();
            // A grey line parts the gauge from the detail; the card's corners are rounded.
            int darkest = 255;
            // The line may fall between two rows of pixels, so the darkest sample around the
            // gauge's lower edge is taken. The red channel is enough because a grey has equal
            // channels. With no line there, the result stays at 255 and fails.
            for (double y = gaugeAt.maxY() - 0.5; y < gaugeAt.maxY() + 1.5; y += 0.25)
                darkest = std::min(darkest, at(shot, bounds.minX() + 5, y)[0]);
            EXPECT_NEAR(darkest, lineGrey[0], 3);
            // Both lines are hairlines: what is not white across them is under two points high
            // (a point, spread over the pixels it straddles).
            for (const auto& [x, from] : {std::pair{bounds.minX() + 5, gaugeAt.maxY() - 1.5},
                                          std::pair{bounds.midX(), greyAt - 1.5}}) {
                double high = 0;
                for (double y = from; y < from + 4; y += 0.25)
                    if (at(shot, x, y) != white) high += 0.25;
                EXPECT_GT(high, 0);
                EXPECT_LT(high, 2) << "at " << from;
            }
            EXPECT_FALSE(near(at(shot, cardAt.minX() + 0.25, cardAt.minY() + 0.25), px(c.colour)));
            // (only slightly: the top edge is straight a little way in)
            EXPECT_TRUE(near(at(shot, cardAt.minX() + cardAt.height() / 10, cardAt.minY() + 1),
                             px(c.colour)));
            EXPECT_EQ(unseenTexts(tester()), std::vector<std::string>{});

            // Only the storage screen has a second page, and dots to say so.
            const auto dots = tester().find<ui::PageControl>();
            if (c.screen == Storage) {
                ASSERT_TRUE(dots);
                EXPECT_EQ(dots->numberOfPages(), 2);
                EXPECT_EQ(dots->currentPage(), 0);
                // The page shown is a black dot, the other a grey one.
                EXPECT_EQ(at(shot, dots->convertPoint(dots->dotCenter(0), nullptr).x,
                             dots->convertPoint(dots->dotCenter(0), nullptr).y),
                          px(gfx::Color::black()));
                EXPECT_EQ(at(shot, dots->convertPoint(dots->dotCenter(1), nullptr).x,
                             dots->convertPoint(dots->dotCenter(1), nullptr).y),
                          px(gfx::Color::gray()));
                EXPECT_GE(inWindow(*dots).minY(), inWindow(*screen->detailScroll()).maxY() - 0.5);
                EXPECT_EQ(screen->detailScroll()->contentSize().width,
                          2 * screen->detailScroll()->frame().width());
                // The first page does not follow a finger pulling it further right.
                const auto& pages = *screen->detailScroll();
                const gfx::Point from = pages.convertPoint(
                    {pages.bounds().midX(), pages.bounds().minY() + 12}, nullptr);
                // The finger goes down once and is then moved in six steps of 20 points. The
                // offset is read while it still rests on the screen, because a page that gave way
                // would spring back after the lift and the fault would go unseen.
                const uint64_t finger = tester().touchDown(from);
                for (double dx = 20; dx <= 120; dx += 20)
                    tester().touchMove(finger, {from.x + dx, from.y});
                EXPECT_EQ(pages.contentOffset().x, 0);
                tester().touchUp(finger);
                runFor(1);
                // A tap on the second dot slides the page over; a swipe back turns the dots
                // back.
                tester().tapAt(dots->convertPoint(dots->dotCenter(1), nullptr));
                // A tenth of a second in, the offset must lie strictly between the two pages,
                // which tells an animated slide from a jump. The full second is then completed
                // before the final page is checked.
                runFor(0.1);
                EXPECT_GT(screen->detailScroll()->contentOffset().x, 1);
                EXPECT_LT(screen->detailScroll()->contentOffset().x,
                          screen->detailScroll()->frame().width() - 1);
                runFor(0.9);
                EXPECT_EQ(dots->currentPage(), 1);
                EXPECT_NEAR(screen->detailScroll()->contentOffset().x,
                            screen->detailScroll()->frame().width(), 0.5);
                const auto& scroll = *screen->detailScroll();
                // Read after the slide has ended and converted from the scroll view's own
                // coordinates, so that the swipe begins on the page now in view.
                const gfx::Rect shown = scroll.bounds();
                tester().swipe(scroll.convertPoint({shown.midX(), shown.y() + 12}, nullptr),
                               ui::Tester::Direction::Right);
                runFor(1);
                EXPECT_NEAR(scroll.contentOffset().x, 0, 0.5);
                EXPECT_EQ(dots->currentPage(), 0);
            } else {
                EXPECT_FALSE(dots);
                EXPECT_EQ(screen->detailScroll()->contentSize().width,
                          screen->detailScroll()->frame().width());
            }

            // The card opens the rank over a veil; its close button takes both away, and the
            // card opens it again.
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round);
                tester().tap(card);
                // The veil fades in.
                runFor(0.25);
                // The opening is sampled at 0.25, 0.6 and 1 second after the tap. The first must
                // differ from both the bare card and the final colour, and the second must equal
                // the final one, which pins the fade as gradual and finished by 0.6 seconds.
                const gfx::Image opening = tester().screenshot();
                const auto halfway = at(opening, cardAt.minX() + 2, cardAt.midY());
                // and is done in about half a second.
                runFor(0.35);
                const auto done = at(tester().screenshot(), cardAt.minX() + 2, cardAt.midY());
                runFor(0.4);
                ASSERT_TRUE(screen->isRankViewOpen());
                const auto close = tester().findByIdentifier("StatusRank.close");
                ASSERT_TRUE(close);
                // The panel fades in with the veil, and both fade out on closing.
                const gfx::Point button = inWindow(*close).center();
                const auto shown = at(tester().screenshot(), button.x, button.y);
                EXPECT_FALSE(near(at(opening, button.x, button.y), shown));
                ASSERT_TRUE(close);
                EXPECT_TRUE(tester().isVisible(*close));
                const ui::View* panelView = close->superview();
                const gfx::Rect panelAt = inWindow(*panelView);
                EXPECT_NEAR(panelAt.minX(), bounds.maxX() - panelAt.maxX(), 1);
                const gfx::Rect screenAt = inWindow(*screen->view());
                // Height is centred on the screen's own view and not on the window, which may also
                // hold bars; the sideways check above uses the window.
                EXPECT_NEAR(panelAt.midY(), screenAt.midY(), panelAt.height() * 0.01);
                EXPECT_GT(panelAt.width(), bounds.width() / 2);
                EXPECT_GT(panelAt.height(), bounds.height() / 2);
                // The negative inset widens the window by half a point on each side, so that a
                // panel edge off by rounding still counts as inside.
                EXPECT_TRUE(bounds.insetBy(-0.5, -0.5).contains(panelAt));
                // The veil pales what is behind the panel.
                const auto behind = at(tester().screenshot(), cardAt.minX() + 2, cardAt.midY());
                EXPECT_FALSE(near(behind, px(c.colour)));
                EXPECT_EQ(behind, done);
                // (it still shows through, faintly)
                EXPECT_NE(behind, white);
                // A veil that pales can raise a channel or leave it, but not lower it. With the
                // CPU colour each channel must be at least 252, 117, 115; a dark veil would fail
                // here though it also changes the colour.
                for (size_t i = 0; i < behind.size(); ++i) EXPECT_GE(behind[i], px(c.colour)[i]);
                EXPECT_FALSE(near(halfway, px(c.colour)));
                EXPECT_FALSE(near(halfway, behind)) << halfway[0] << " " << behind[0];
                EXPECT_FALSE(tester().isVisible(*screen->rankScoreLabel()));
                tester().tap(*close);
                runFor(0.25);
                // A quarter second into closing, the button's spot must have left its full look,
                // and the card's spot must lie between veiled and bare. An overlay removed at once
                // would fail the last of these three checks.
                const gfx::Image closing = tester().screenshot();
                EXPECT_FALSE(near(at(closing, button.x, button.y), shown));
                EXPECT_FALSE(near(at(closing, cardAt.minX() + 2, cardAt.midY()), behind));
                EXPECT_FALSE(near(at(closing, cardAt.minX() + 2, cardAt.midY()), px(c.colour)));
                runFor(0.75);
                EXPECT_FALSE(screen->isRankViewOpen());
                EXPECT_FALSE(tester().isVisible(*close));
                EXPECT_TRUE(near(at(tester().screenshot(), cardAt.minX() + 2, cardAt.midY()),
                                 px(c.colour)));
            }
            // The screen is taken off and given a second to settle before the next case switches
            // the device profile and builds a new stack.
            navigation->popViewControllerAnimated(false);
            runFor(1);
        }
    }
}

// Hiding must last as long as the storage screen is on the stack, not just while it is on top. An
// ordinary controller pushed over it must not bring the bar back; popping the storage screen must.
TEST_F(GaugeShapeTest, TheTabBarStaysHiddenFromOpeningToLeaving) {
    auto tabs = ui::NavigationController::make(std::make_shared<ui::ViewController>());
    auto shell = CustomTabBarContainer::initWithViewControllers({tabs});
    window = std::make_shared<ui::Window>();
    window->setRootViewController(shell);
    window->makeKeyAndVisible();
    runFor(1);
    const auto& bar = *shell->customTabBar();
    // The bar has to be visible at the start, otherwise the steps that expect it hidden would pass
    // without proving anything.
    ASSERT_TRUE(tester().isVisible(bar));
    // The steps share one navigation stack and depend on their order: root, storage, a plain
    // screen above it, storage again, root. Each starts from what the step before it left.
    const struct {
        const char* step;
        std::function<void()> act;
        bool barShown;
    } steps[] = {
        {"the storage screen opens",
         [&] { tabs->pushViewController(std::make_shared<StatusHDDViewController>(), false); },
         false},
        {"a screen covers it",
         [&] { tabs->pushViewController(std::make_shared<ui::ViewController>(), false); }, false},
        {"it shows again", [&] { tabs->popViewControllerAnimated(false); }, false},
        {"it is left", [&] { tabs->popViewControllerAnimated(false); }, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.act();
        // Visibility is read after a second, so a bar still on its way in or out is not mistaken
        // for the final state.
        runFor(1);
        EXPECT_EQ(tester().isVisible(bar), step.barShown);
    }
}

}  // namespace
}  // namespace kvtest
