// The gauge, the rank overlay and the charge-usage calendar, with pictures of the overlay and the
// calendar on a phone and a tablet filled from the recorders' data.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "PictureChecks.h"
#include "StatusTest.h"
#include "os/Format.h"
#include "status/views/CalendarView.h"
#include "status/views/RingViews.h"
#include "status/views/StatusRankViewController.h"
#include "status/views/UsageCircleView.h"
#include "tester/Tester.h"
#include "ui/DeviceScreen.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace {

class StatusViewsTest : public StatusTest {
  protected:
    void SetUp() override {
        StatusTest::SetUp();
        ui::followDeviceScreen();  // a tablet's profile gives a tablet's screen
    }

    std::shared_ptr<ui::Window> makeWindow() {
        auto window = std::make_shared<ui::Window>();
        window->setBackgroundColor(gfx::Color::white());
        window->makeKeyAndVisible();
        return window;
    }

    static void writePicture(const std::shared_ptr<ui::Window>& window, const std::string& name) {
        os::RunLoop::main().runFor(1);  // animations end
        EXPECT_TRUE(ui::Tester(window).writeScreenshot(kvtest::Environment::outputDir() / name));
    }

    // A month of charging: days that took half, one and a half and two and a half batteries.
    static void bookCharging(int year, int month) {
        const std::pair<int, int> days[] = {{2, 150}, {3, 80},   {5, 270}, {8, 101},
                                            {9, 100}, {12, 201}, {15, 60}, {16, 130}};
        for (const auto& [day, usage] : days)
            DBHelper::getInstance().exeSQL(
                "INSERT INTO charge_usage VALUES (NULL, ?, ?)",
                {os::format("%04d-%02d-%02d", year, month, day), int64_t{usage}});
    }
};

TEST_F(StatusViewsTest, GaugeGeometryAndBusyRule) {
    auto window = makeWindow();
    auto gauge = UsageCircleView::initWithFrame_IsNeedPrefix(gfx::Rect(0, 0, 375, 222), true);
    window->addSubview(gauge);
    gauge->drawRect(gauge->bounds());
    EXPECT_NEAR(gauge->radius(), 145.56, 0.01);
    const gfx::Rect arc = gauge->circleLayerView()->frame();
    EXPECT_NEAR(arc.width(), 306.1, 0.05);
    EXPECT_NEAR(arc.height(), 235.4, 0.05);
    EXPECT_NEAR(arc.origin.y, -13.4, 0.05);
    EXPECT_EQ(gauge->prefixLabel(), nullptr);  // a caption line without caption text
    EXPECT_EQ(gauge->subValueLabel(), nullptr);

    gauge->setProgressValue_Valuestring(40, "40");
    EXPECT_TRUE(gauge->isAnimate());
    runFor(0.3);
    gauge->setProgressValue_Valuestring(70, "70");  // dropped: the first is still animating
    EXPECT_FLOAT_EQ(gauge->toPercent(), 40);
    EXPECT_EQ(gauge->valueLabel()->attributedText()->string(), "40");
    runFor(1);
    EXPECT_FALSE(gauge->isAnimate());
    EXPECT_FLOAT_EQ(gauge->fromPercent(), 40);
    gauge->setValueSuffix("%");
    gauge->setProgressValue_Valuestring(70, "70");
    EXPECT_FLOAT_EQ(gauge->toPercent(), 70);
    EXPECT_FLOAT_EQ(gauge->fromPercent(), 40);  // the new value animates from the last one
    EXPECT_NEAR(gauge->circleProgress()->strokeEnd(), 0.7, 1e-9);
}

TEST_F(StatusViewsTest, RingsColourTheirProgressAndKeepTheBusyRule) {
    auto window = makeWindow();
    auto ring = std::make_shared<CircleView>(gfx::Rect(0, 100, 200, 220));
    ring->chartName = "CPU";
    ring->animationDuration = 0.5f;
    auto half = std::make_shared<HalfCircleView>(gfx::Rect(0, 400, 300, 200));
    half->customizeLevel = 2;
    half->value1Prefix = "Used";
    half->value2Prefix = "Free";
    window->addSubview(ring);
    window->addSubview(half);
    ring->buildIfNeeded();
    half->buildIfNeeded();
    EXPECT_NEAR(ring->radius(), 196 - 15, 1e-4);  // min(200, 220 - 24) - 15
    EXPECT_NEAR(half->radius(), 150 - 15, 1e-4);
    EXPECT_TRUE(half->value2Label());
    struct Case {
        float percent;
        gfx::Color colour;
    };
    for (const Case& c : {Case{60, gfx::Color(0, 1, 0)}, Case{61, gfx::Color(1.0, 0.58, 0.0)},
                          Case{90, gfx::Color(1.0, 0.58, 0.0)}, Case{91, gfx::Color(1, 0, 0)}}) {
        SCOPED_TRACE(c.percent);
        ring->setProgressValue(c.percent);
        ring->setProgressValue(5);  // dropped while the ring animates
        EXPECT_EQ(ring->circleProgress()->strokeColor(), c.colour);
        EXPECT_EQ(ring->value1Label()->text(), os::format("%.0f%%", c.percent));
        runFor(1);
        EXPECT_FLOAT_EQ(ring->fromPercent(), c.percent);
    }
    half->setProgressValue_value1string_value2string(40, " 12 GB", " 18 GB");
    EXPECT_EQ(half->value1Label()->text(), "Used 12 GB");
    EXPECT_EQ(half->value2Label()->text(), "Free 18 GB");
}

// What the two rings draw: the full ring fills the square above its name and its progress runs
// clockwise from the bottom; the half ring spans its width from the left over the top. The
// track is red, the progress green over it, the inside left clear; the texts grey and centred.
TEST_F(StatusViewsTest, RingsDrawTheirExtentColoursAndTexts) {
    auto window = makeWindow();
    auto ring = std::make_shared<CircleView>(gfx::Rect(0, 100, 200, 220));
    ring->chartName = "Processor load right now";  // shrunk to fit its line
    auto half = std::make_shared<HalfCircleView>(gfx::Rect(0, 400, 300, 200));
    half->customizeLevel = 2;
    half->value1Prefix = "Used";
    half->value2Prefix = "Free";
    // A third, with one line of its own text, sweeps its progress in over a second.
    auto load = std::make_shared<CircleView>(gfx::Rect(200, 100, 190, 190));
    load->customizeLevel = 1;
    load->value1Prefix = "Load ";
    load->value1Suffix = " %";
    load->animationDuration = 1;
    window->addSubview(ring);
    window->addSubview(half);
    window->addSubview(load);
    runFor(0.1);
    auto near = [](const gfx::Color& p, const gfx::Color& c, double by) {
        return std::abs(p.r - c.r) < by && std::abs(p.g - c.g) < by && std::abs(p.b - c.b) < by;
    };
    const gfx::Color red(1, 0, 0), green(0, 1, 0), grey(0.5, 0.5, 0.5);
    // Before a value: the track alone, 0% and the bare prefixes.
    gfx::Image picture = window->snapshot(1);
    auto greenIn = [&](const gfx::Rect& area) {
        int count = 0;
        for (int y = int(area.y()); y < int(area.maxY()); ++y)
            for (int x = int(area.x()); x < int(area.maxX()); ++x)
                count += near(picture.pixel(x, y), green, 0.1) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(greenIn(ring->frame()), 0);
    EXPECT_EQ(greenIn(half->frame()), 0);
    EXPECT_EQ(ring->value1Label()->text(), "0%");
    EXPECT_EQ(half->value1Label()->text(), "Used ");
    EXPECT_EQ(half->value2Label()->text(), "Free ");

    ring->setProgressValue(40);
    half->setProgressValue_value1string_value2string(25, " 12 GB", " 36 GB");
    load->setProgressValue_valuestring(50, "50");
    load->setProgressValue_valuestring(5, "5");  // dropped while the ring animates
    EXPECT_EQ(load->value1Label()->text(), "Load 50 %");
    // Half way through an eased sweep, four fifths of the way: from 0 to 40%, then from 50% to
    // 90%.
    auto sweptAtHalfTime = [&] {
        runFor(0.5);
        picture = window->snapshot(1);
        const double half = greenIn(load->frame());
        runFor(1);
        picture = window->snapshot(1);
        return half / greenIn(load->frame());
    };
    EXPECT_NEAR(sweptAtHalfTime(), 0.8, 0.05);
    load->setProgressValue_valuestring(100, "100");
    EXPECT_NEAR(sweptAtHalfTime(), 0.9, 0.04);
    // The box of the pixels of `colour` (within `by`) inside `area`.
    auto drawn = [&](const gfx::Rect& area, const gfx::Color& colour, double by) {
        double minX = 1e9, minY = 1e9, maxX = -1, maxY = -1;
        for (int y = int(area.y()); y < int(area.maxY()); ++y)
            for (int x = int(area.x()); x < int(area.maxX()); ++x)
                if (near(picture.pixel(x, y), colour, by)) {
                    minX = std::min(minX, double(x));
                    minY = std::min(minY, double(y));
                    maxX = std::max(maxX, x + 1.0);
                    maxY = std::max(maxY, y + 1.0);
                }
        return gfx::Rect(minX, minY, maxX - minX, maxY - minY);
    };
    auto expectBox = [](const gfx::Rect& box, double x, double y, double maxX, double maxY) {
        EXPECT_NEAR(box.x(), x, 1.5);
        EXPECT_NEAR(box.y(), y, 1.5);
        EXPECT_NEAR(box.maxX(), maxX, 1.5);
        EXPECT_NEAR(box.maxY(), maxY, 1.5);
    };
    // The colour on the ring's middle line at `turns` of a turn from the +x axis (down is +y).
    auto onRing = [&](gfx::Point centre, double radius, double turns) {
        const double a = turns * 2 * std::numbers::pi;
        return picture.pixel(int(centre.x + radius * std::cos(a)),
                             int(centre.y + radius * std::sin(a)));
    };
    {
        SCOPED_TRACE("full ring");
        // 196 points square above the 24-point name line, the 15-point track scaled to half.
        const gfx::Point centre{100, 100 + 98};
        expectBox(drawn(ring->frame(), red, 0.1), 100 - 94.25, 100 + 3.75, 100 + 94.25,
                  100 + 192.25);
        // The progress from the bottom (its square end a little past it) to the upper left.
        expectBox(drawn(ring->frame(), green, 0.1), 100 - 92.5, 100 + 22, 102, 100 + 191.5);
        // 40%: from the bottom (a quarter turn) clockwise past the left to 0.65 of a turn.
        for (double turns : {0.28, 0.4, 0.5, 0.6})
            EXPECT_EQ(onRing(centre, 90.5, turns), green) << turns;
        for (double turns : {0.7, 0.85, 0.0, 0.15, 0.22})
            EXPECT_EQ(onRing(centre, 90.5, turns), red) << turns;
        EXPECT_EQ(picture.pixel(int(centre.x), int(centre.y) - 20), gfx::Color::white());
        // "40%" in the middle, the name on its line: grey, centred.
        const gfx::Rect value = drawn({40, 140, 120, 110}, grey, 0.15);
        EXPECT_NEAR(value.midX(), 100, 2);
        EXPECT_NEAR(value.midY(), 100 + 105, 2);  // a little below the ring's centre
        // 14 points bold: 32 points wide, 29 in the regular face.
        EXPECT_GT(value.width(), 30.5);
        EXPECT_LT(value.width(), 33.5);
        const gfx::Rect name = drawn({0, 100 + 196, 200, 24}, grey, 0.15);
        EXPECT_NEAR(name.midX(), 100, 2);
        EXPECT_GT(name.height(), 10);
        EXPECT_GE(name.y(), 100 + 192);
    }
    {
        SCOPED_TRACE("half ring");
        // The 300-point width, its two ends resting on the name line 176 points down.
        const gfx::Point centre{150, 400 + 167.5};
        expectBox(drawn(half->frame(), red, 0.1), 7.5, 400 + 25, 292.5, 400 + 175);
        for (double turns : {0.52, 0.56, 0.6})
            EXPECT_EQ(onRing(centre, 135, turns), green) << turns;
        for (double turns : {0.66, 0.75, 0.9, 0.98})
            EXPECT_EQ(onRing(centre, 135, turns), red) << turns;
        EXPECT_EQ(picture.pixel(150, 400 + 100), gfx::Color::white());
        // Two value lines, one above the other, inside the half ring.
        const gfx::Rect values = drawn({30, 400 + 60, 240, 140}, grey, 0.15);
        EXPECT_NEAR(values.midX(), 150, 3);
        // The two lines low in the half ring, just above the name line.
        EXPECT_NEAR(values.y(), 400 + 129, 2);
        EXPECT_NEAR(values.maxY(), 400 + 173, 2);
        // 14 points bold: 88 points wide, 80 in the regular face.
        EXPECT_GT(values.width(), 84);
        EXPECT_LT(values.width(), 92);
    }
    // Grey texts: nothing darker on the rings.
    for (const ui::View* view :
         std::initializer_list<const ui::View*>{ring.get(), half.get(), load.get()}) {
        int dark = 0;
        const gfx::Rect area = view->frame();
        for (int y = int(area.y()); y < int(area.maxY()); ++y)
            for (int x = int(area.x()); x < int(area.maxX()); ++x) {
                const gfx::Color p = picture.pixel(x, y);
                dark += std::max({p.r, p.g, p.b}) < 0.4 ? 1 : 0;
            }
        EXPECT_EQ(dark, 0);
    }
    ui::Tester tester(window);
    EXPECT_EQ(kvtest::unseenTexts(tester), std::vector<std::string>{});
    writePicture(window, "status_rings.png");
}

// Three gauges as the status screens set them up, filled from the recorders.
struct RankHost : StatusRankViewControllerDelegate {
    int closes = 0;
    void closeRankView() override { ++closes; }
};

TEST_F(StatusViewsTest, RankOverlayClosesThroughItsHost) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        SCOPED_TRACE(profile);
        loadDevice(profile);
        auto window = makeWindow();
        const gfx::Rect screen = window->bounds();
        auto veil = std::make_shared<ui::View>(screen);
        veil->setBackgroundColor(gfx::Color(1, 1, 1, 0.6));
        window->addSubview(veil);
        auto panel = std::make_shared<StatusRankViewController>();
        auto host = std::make_shared<RankHost>();
        panel->view()->setFrame(gfx::Rect(screen.width() * 0.075, screen.height() * 0.1,
                                          screen.width() * 0.85, screen.height() * 0.8));
        window->addSubview(panel->view());  // added as a plain subview: it appears all the same
        runFor(0.1);
        ASSERT_TRUE(panel->closeBtn());
        ASSERT_TRUE(panel->medalImg());
        EXPECT_EQ(panel->rankLabel()->text(), StatusRankViewController::kRankText);
        EXPECT_NE(panel->rankLabel()->text().find("(前ZZ%%)"), std::string::npos);

        ui::Tester tester(window);
        tester.tap(*panel->closeBtn());  // no host yet: nothing happens
        panel->setStatusRankViewControllerDelegate(host);
        tester.tap(*panel->shareBtn());
        EXPECT_EQ(host->closes, 0);
        tester.tap(*panel->closeBtn());
        tester.tap(*panel->closeBtn());
        EXPECT_EQ(host->closes, 2);

        // Shown again, the panel builds one set of content.
        panel->view()->removeFromSuperview();
        window->addSubview(panel->view());
        runFor(0.1);
        EXPECT_EQ(panel->view()->subviews().size(), 4u);  // two buttons, the medal, the text
        writePicture(window, std::string("status_rank_") + profile + ".png");
    }
}

// The panel's look on a phone and a tablet: a white card with rounded corners; the share and close
// pictures in its top corners, alike and mirrored; the medal centred under them; the placeholder
// text white on the white card.
TEST_F(StatusViewsTest, RankPanelLaysItsContentInsideItself) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        SCOPED_TRACE(profile);
        loadDevice(profile);
        auto window = makeWindow();
        const gfx::Rect screen = window->bounds();
        auto panel = std::make_shared<StatusRankViewController>();
        panel->view()->setFrame(gfx::Rect(screen.width() * 0.075, screen.height() * 0.1,
                                          screen.width() * 0.85, screen.height() * 0.8));
        window->addSubview(panel->view());
        runFor(0.1);
        const gfx::Rect card = panel->view()->bounds();
        EXPECT_EQ(panel->view()->backgroundColor(), gfx::Color::white());
        EXPECT_EQ(panel->view()->layer().cornerRadius(), 5);

        const gfx::Rect share = panel->shareBtn()->frame(), close = panel->closeBtn()->frame();
        const gfx::Rect medal = panel->medalImg()->frame(), text = panel->rankLabel()->frame();
        for (const auto& [what, frame] :
             {std::pair{"share", share}, std::pair{"close", close}, std::pair{"medal", medal}}) {
            EXPECT_TRUE(card.contains(frame)) << what;
            EXPECT_GT(frame.width(), 0) << what;
        }
        EXPECT_TRUE(panel->shareBtn()->currentImage());
        EXPECT_TRUE(panel->closeBtn()->currentImage());
        EXPECT_TRUE(panel->medalImg()->image());
        // The buttons: squares of a ninth of the card, as far from the top as from their side.
        EXPECT_NEAR(share.width(), card.width() / 9, 1e-6);
        EXPECT_NEAR(share.width(), close.width(), 1e-6);
        EXPECT_NEAR(close.width(), close.height(), 1e-6);
        EXPECT_NEAR(share.width(), share.height(), 1e-6);
        EXPECT_NEAR(share.y(), close.y(), 1e-6);
        EXPECT_NEAR(share.x(), card.width() - close.maxX(), 1e-6);
        EXPECT_NEAR(share.x(), share.width() / 2, 1e-6);
        EXPECT_NEAR(share.y(), 0.3 * share.width(), 1e-6);
        // The medal: a square of 0.4 of the screen under the status bar, a quarter of it down.
        const double usable =
            ui::Screen::main().bounds().height() - ui::Screen::main().statusBarHeight();
        EXPECT_NEAR(medal.width(), usable / 2.5, 1e-6);
        EXPECT_NEAR(medal.width(), medal.height(), 1e-6);
        EXPECT_NEAR(medal.midX(), card.midX(), 1e-6);
        EXPECT_NEAR(medal.y(), usable / 4, 1e-6);
        EXPECT_GT(medal.y(), share.maxY());
        // White on the white card, the placeholder shows only where it crosses the medal (on the
        // status screens, whose medal lies lower) and where its wrapped lines run past the card:
        // lines of a 24th of the card's height, wrapped to 0.7 of its width, from 0.15 of it and
        // three quarters down.
        EXPECT_EQ(panel->rankLabel()->textColor(), gfx::Color::white());
        EXPECT_TRUE(card.contains(text.origin));
        const double size = panel->rankLabel()->font().pointSize();
        EXPECT_NEAR(size, card.height() / 24, 1e-6);
        EXPECT_NEAR(text.x(), 0.15 * card.width(), 1e-6);
        EXPECT_NEAR(text.y(), 0.75 * card.height(), 1e-6);
        EXPECT_LE(text.width(), 0.7 * card.width());
        EXPECT_GT(text.width(), 0.6 * card.width());
        EXPECT_GT(text.height(), 3 * size);
    }
}

TEST_F(StatusViewsTest, CalendarDotsCyclesAndPaging) {
    setLocal(2026, 4, 20, 10);
    bookCharging(2026, 4);
    bookCharging(2026, 3);
    auto window = makeWindow();
    auto calendar = CalendarView::initWithFrame(gfx::Rect(0, 64, 390, 494));
    window->addSubview(calendar);
    calendar->createMonthCalendar_withYear(4, 2026);
    const int pane = calendar->currentCalendarId();
    EXPECT_EQ(calendar->monthLabel()->text(), "2026.04");
    // 150 + 80 + 270 + 101 + 100 + 201 + 60 + 130 = 1092 points: 10 cycles; all time 21.
    EXPECT_EQ(calendar->chargeRecycleCnt(pane), 10);
    EXPECT_NE(calendar->statisticTotalLabel()->attributedText()->string().find(" 21"),
              std::string::npos);
    struct Dot {
        int day;
        std::optional<gfx::Color> color;
        const char* statistic;
    };
    const Dot dots[] = {{9, std::nullopt, " 1.0"},
                        {8, CalendarView::kLevel1Color, " 1.0"},
                        {12, CalendarView::kLevel2Color, " 2.0"},
                        {5, CalendarView::kLevel2Color, " 2.7"},
                        {1, std::nullopt, " 0"}};
    for (const Dot& d : dots) {
        SCOPED_TRACE(d.day);
        EXPECT_EQ(calendar->dateCell(pane, d.day - 1)->pointColor(), d.color);
        calendar->cellPressed(d.day - 1);
        const std::string text = calendar->bottomPwrUsageDayLabel()->attributedText()->string();
        EXPECT_EQ(text.substr(text.size() - std::string(d.statistic).size()), d.statistic);
    }
    // Today (the 20th) was selected when the month was shown; days after it are disabled.
    EXPECT_TRUE(calendar->dateCell(pane, 19)->isEnabled());
    EXPECT_FALSE(calendar->dateCell(pane, 20)->isEnabled());
    calendar->cellPressed(25);  // disabled cells can still be read
    EXPECT_EQ(calendar->selectedCellId(), 25);

    runFor(1);
    writePicture(window, "status_calendar_iphone-15-pro.png");

    calendar->pressPreviousMonth();
    EXPECT_EQ(calendar->monthLabel()->text(), "2026.03");
    EXPECT_EQ(calendar->selectedCellId(), -1);
    EXPECT_EQ(calendar->chargeRecycleCnt(calendar->currentCalendarId()), 10);
    calendar->pressNextMonth();
    calendar->pressNextMonth();
    EXPECT_EQ(calendar->monthLabel()->text(), "2026.05");
    EXPECT_EQ(calendar->chargeRecycleCnt(calendar->currentCalendarId()), 0);
    for (int i = 0; i < 31; ++i)
        EXPECT_FALSE(calendar->dateCell(calendar->currentCalendarId(), i)->isEnabled());
}

TEST_F(StatusViewsTest, CalendarMonthsAcrossYears) {
    setLocal(2024, 11, 15, 10);
    auto window = makeWindow();
    auto calendar = CalendarView::initWithFrame(gfx::Rect(0, 0, 350, 380));
    window->addSubview(calendar);
    struct Month {
        int year, month, visible;
    };
    for (const Month& m :
         {Month{2024, 2, 29}, Month{2100, 2, 28}, Month{2000, 2, 29}, Month{2025, 4, 30}}) {
        SCOPED_TRACE(m.year * 100 + m.month);
        calendar->createMonthCalendar_withYear(m.month, m.year);
        int shown = 0;
        for (int i = 0; i < 31; ++i)
            shown += calendar->dateCell(calendar->currentCalendarId(), i)->isHidden() ? 0 : 1;
        EXPECT_EQ(shown, m.visible);
    }
    EXPECT_EQ(CalendarView::numberOfDaysinMonth_Year(13, 2024), 0);
    EXPECT_FALSE(CalendarView::isLeapYear(0));

    // March 2025 begins on a Saturday: day 1 in the last column, day 2 starting the second row.
    calendar->createMonthCalendar_withYear(3, 2025);
    const int pane = calendar->currentCalendarId();
    const double cellWidth = 350.0 / 7;
    EXPECT_NEAR(calendar->dateCell(pane, 0)->frame().origin.x, 6 * cellWidth, 1e-9);
    EXPECT_EQ(calendar->dateCell(pane, 0)->frame().origin.y, 0);
    EXPECT_EQ(calendar->dateCell(pane, 1)->frame().origin.x, 0);
    EXPECT_GT(calendar->dateCell(pane, 1)->frame().origin.y, 0);

    // Paging forwards from December 2024 shows January 2025; the hidden pane takes February.
    calendar->createMonthCalendar_withYear(12, 2024);
    calendar->pressNextMonth();
    EXPECT_EQ(calendar->monthLabel()->text(), "2025.01");
    const int after = (calendar->currentCalendarId() + 1) % 3;
    int february = 0;
    for (int i = 0; i < 31; ++i) february += calendar->dateCell(after, i)->isHidden() ? 0 : 1;
    EXPECT_EQ(february, 28);
    // Days after today are disabled in every later month.
    EXPECT_FALSE(calendar->dateCell(calendar->currentCalendarId(), 0)->isEnabled());
    calendar->createMonthCalendar_withYear(11, 2024);
    EXPECT_EQ(calendar->selectedCellId(), 14);  // today, the 15th
    EXPECT_FALSE(calendar->dateCell(calendar->currentCalendarId(), 15)->isEnabled());
}

TEST_F(StatusViewsTest, CalendarOnATablet) {
    loadDevice("ipad-air-wifi");
    os::Clock::shared().setTimeZone(kZone);
    setLocal(2026, 4, 20, 10);
    bookCharging(2026, 4);
    auto window = makeWindow();
    const gfx::Rect screen = window->bounds();
    auto calendar = CalendarView::initWithFrame(
        gfx::Rect(0, screen.height() * 0.1, screen.width(), screen.height() * 0.6));
    window->addSubview(calendar);
    calendar->createMonthCalendar_withYear(4, 2026);
    calendar->cellPressed(4);
    writePicture(window, "status_calendar_ipad-air-wifi.png");
    EXPECT_EQ(calendar->selectedCellId(), 4);
}

}  // namespace
