// The network screen's summary page as drawn: each figure whole beside the name of its row, the
// rows lined up over the table of periods, and the page control sliding to the history.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PictureChecks.h"
#include "StatusScreenTest.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "status/HistogramView.h"
#include "status/NetworkMonitor.h"
#include "status/StatusNetworkViewController.h"
#include "ui/Label.h"
#include "ui/PageControl.h"
#include "ui/ScrollView.h"

namespace kvtest {
namespace {

class NetworkFiguresTest : public StatusScreenTest {
  protected:
    // The screen over a plain one, without the first visit's reminder.
    std::shared_ptr<StatusNetworkViewController> openScreen() {
        CustomSetting::setCellularSetupReminderShown();
        auto screen = std::make_shared<StatusNetworkViewController>();
        show(std::make_shared<ui::ViewController>());
        push(screen);
        return screen;
    }
    // Cellular totals kept since the person last reset them, in MB.
    static void keepTotals(int64_t sentMB, int64_t receivedMB) {
        auto& db = DBHelper::getInstance();
        db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_UPLOAD_USAGE'",
                  {sentMB * 1024});
        db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_DOWNLOAD_USAGE'",
                  {receivedMB * 1024});
    }
    // Where the label showing `text` draws it, in the window.
    gfx::Rect drawn(const std::string& text) {
        auto label = std::dynamic_pointer_cast<ui::Label>(tester().findByText(text));
        if (!label) {
            ADD_FAILURE() << "no label \"" << text << "\"";
            return {};
        }
        return label->convertRect(label->textRectForBounds(label->bounds()), nullptr);
    }
    static std::shared_ptr<NetworkMonitor> monitor() { return NetworkMonitor::getInstance(); }
    static gfx::Rect inWindow(const ui::View& view) {
        return view.convertRect(view.bounds(), nullptr);
    }
};

}  // namespace

// On the smallest phone in French, six-figure totals shrink into the room "Envoi" and
// "Téléchargement" leave rather than run over them.
TEST_F(NetworkFiguresTest, SixFigureTotalsReadWholeBesideTheirNames) {
    useDevice("ipod-touch-7");
    os::Locale::current().chooseLanguage("fr");
    keepTotals(123456, 234567);
    openScreen();
    const std::vector<std::string> unseen = unseenTexts(tester());
    EXPECT_TRUE(unseen.empty()) << ::testing::PrintToString(unseen);
    for (const char* figure : {"123456 MB", "234567 MB"})
        EXPECT_EQ(unseenTextReason(tester(), figure), "") << figure;
}

// The totals' rows take the middle half of the page, names from a quarter in and figures ending at
// three quarters, the reset button just after the download figure; a light rule across the page
// stands half a row under them.
TEST_F(NetworkFiguresTest, TheTotalsStandInTheMiddleOverARuleAcrossThePage) {
    keepTotals(3, 7);
    auto screen = openScreen();
    const double width = screen->detailScroll()->frame().width();
    const gfx::Rect upload = drawn(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_UPLOAD"));
    const gfx::Rect download =
        drawn(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_DOWNLOAD"));
    const gfx::Rect sent = drawn("3 MB"), received = drawn("7 MB");
    for (const gfx::Rect& name : {upload, download}) EXPECT_NEAR(name.minX(), width / 4, 1);
    for (const gfx::Rect& figure : {sent, received}) EXPECT_NEAR(figure.maxX(), 3 * width / 4, 1);
    auto reset = tester().find<ui::View>([](const ui::View& view) {
        return view.accessibilityLabel() ==
               CustomUtil::langStr("LOCALIZE_STATUSNETWORK_CELLULAR_RESET_ALERT_TITLE");
    });
    ASSERT_TRUE(reset);
    EXPECT_TRUE(seenWhole(tester(), *reset, "the reset button"));
    const gfx::Rect button = inWindow(*reset);
    EXPECT_GE(button.minX(), received.maxX());
    EXPECT_LE(button.minX(), received.maxX() + 8);
    EXPECT_NEAR(button.midY(), received.midY(), 1);

    std::shared_ptr<ui::View> rule;
    for (const auto& view : screen->detailScroll()->subviews())
        if (view->frame().height() == 1) rule = view;
    ASSERT_TRUE(rule);
    EXPECT_TRUE(seenWhole(tester(), *rule, "the rule under the totals"));
    const gfx::Rect line = inWindow(*rule);
    EXPECT_NEAR(line.minX(), width - line.maxX(), 1);
    EXPECT_GT(line.width(), 0.9 * width);
    const double row = received.midY() - sent.midY();
    EXPECT_NEAR(line.minY() - (received.midY() + row / 2), row / 2, 1);
}

// The plan's heading stands midway between the rule and the plan's rows; the month's and the day's
// rows line up with the table under them, half a row above its head, whose rows are two and a
// half times their text's size.
TEST_F(NetworkFiguresTest, ThePlansRowsLineUpWithTheTable) {
    monitor()->setQuota(1000);
    auto screen = openScreen();
    const gfx::Rect month = drawn(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA"));
    const gfx::Rect day = drawn(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_DAY_QUOTA"));
    const gfx::Rect monthFigure = drawn(screen->monthRowText());
    const gfx::Rect dayFigure = drawn(screen->dayRowText());
    const double row = day.midY() - month.midY();
    ASSERT_GT(row, 0);

    std::shared_ptr<ui::View> rule;
    for (const auto& view : screen->detailScroll()->subviews())
        if (view->frame().height() == 1) rule = view;
    ASSERT_TRUE(rule);
    const gfx::Rect heading = drawn(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TITLE"));
    EXPECT_NEAR(heading.midY(), (inWindow(*rule).maxY() + month.midY() - row / 2) / 2, 1);

    auto headLabel = std::dynamic_pointer_cast<ui::Label>(
        tester().findByText(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TABLE_MONTH")));
    ASSERT_TRUE(headLabel);
    const gfx::Rect head = inWindow(*headLabel->superview());
    for (const gfx::Rect& name : {month, day}) EXPECT_NEAR(name.minX(), head.minX(), 1);
    for (const gfx::Rect& figure : {monthFigure, dayFigure})
        EXPECT_NEAR(figure.maxX(), head.maxX(), 1);
    EXPECT_NEAR(head.minY() - (day.midY() + row / 2), row / 2, 1);
    EXPECT_NEAR(head.height(), 2.5 * headLabel->font().pointSize(), 0.5);
    // Its three heads, and the newest row's three cells, each in the middle of a third.
    const auto thirds = [&](const ui::View& line) {
        ASSERT_EQ(line.subviews().size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(inWindow(*line.subviews()[i]).midX(),
                        head.minX() + (static_cast<double>(i) + 0.5) * head.width() / 3, 1)
                << i;
    };
    thirds(*headLabel->superview());
    auto newest = tester().findByText(screen->monthString()[0]);
    ASSERT_TRUE(newest);
    EXPECT_NEAR(inWindow(*newest->superview()).height(), head.height(), 0.5);
    EXPECT_NEAR(inWindow(*newest->superview()).width(), head.width(), 0.5);
    EXPECT_NEAR(inWindow(*newest->superview()).minY(), head.maxY(), 0.5);
    thirds(*newest->superview());
}

// The table's Wi-Fi column reads whole MB of 1024 KB, cut toward zero, and a sideways drag over the
// table leaves its columns under their heads.
TEST_F(NetworkFiguresTest, TheTablesWiFiColumnStaysUnderItsHead) {
    auto& db = DBHelper::getInstance();
    const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
    db.exeSQL("INSERT INTO network_usage VALUES (NULL, ?, 'WIFI', 0, ?)",
              {os::format("%d-%02d-%02d", today.year, today.month, today.day),
               int64_t{1000 * 1024 + 100}});
    auto screen = openScreen();
    auto newest = tester().findByText(screen->monthString()[0]);
    ASSERT_TRUE(newest);
    const auto& cells = newest->superview()->subviews();
    ASSERT_EQ(cells.size(), 3u);
    auto wifi = std::dynamic_pointer_cast<ui::Label>(cells[1]);
    ASSERT_TRUE(wifi);
    EXPECT_EQ(wifi->text(), "1000");
    auto head =
        tester().findByText(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_TABLE_MONTH"));
    ASSERT_TRUE(head);
    const auto& wifiHead = *head->superview()->subviews()[1];
    const double under = inWindow(*wifi).midX() - inWindow(wifiHead).midX();
    EXPECT_NEAR(under, 0, 0.5);
    EXPECT_TRUE(tester().isVisible(*wifi));

    // The drag turns the page rather than sliding the table under its heads.
    const gfx::Rect row = inWindow(*newest->superview());
    tester().drag({row.maxX() - 10, row.midY()}, {row.minX() + 10, row.midY()}, 1, 10);
    runFor(2);
    EXPECT_NEAR(inWindow(*wifi).midX() - inWindow(wifiHead).midX(), under, 0.5);
}

// A sideways swipe over the table of periods, which scrolls only up and down, turns to the
// history page and leaves the table as it was; one over the history's chart turns back.
TEST_F(NetworkFiguresTest, ASidewaysSwipeOverTheTableTurnsThePage) {
    auto screen = openScreen();
    const auto& pages = *screen->detailScroll();
    const double width = pages.frame().width();
    auto newest = tester().findByText(screen->monthString()[0]);
    ASSERT_TRUE(newest);
    auto* table = dynamic_cast<ui::ScrollView*>(newest->superview()->superview());
    ASSERT_TRUE(table);
    const gfx::Rect row = inWindow(*newest->superview());
    tester().swipe({row.midX(), row.midY()}, ui::Tester::Direction::Left, 0.4 * width);
    runFor(2);
    EXPECT_DOUBLE_EQ(pages.contentOffset().x, width);
    EXPECT_EQ(tester().find<ui::PageControl>()->currentPage(), 1);
    EXPECT_EQ(table->contentOffset(), gfx::Point{});
    EXPECT_TRUE(tester().isVisible(*screen->histogram()));

    const gfx::Rect chart = inWindow(*screen->histogram());
    tester().swipe({chart.midX(), chart.midY()}, ui::Tester::Direction::Right, 0.4 * width);
    runFor(2);
    EXPECT_DOUBLE_EQ(pages.contentOffset().x, 0);
    EXPECT_TRUE(tester().isVisible(*newest));
}

// A tap on the dots slides the history page in rather than jumping to it.
TEST_F(NetworkFiguresTest, TheDotsSlideTheHistoryPageIn) {
    auto screen = openScreen();
    auto dots = tester().find<ui::PageControl>();
    ASSERT_TRUE(dots);
    const double width = screen->detailScroll()->frame().width();
    tester().tap(*dots);  // right of the first dot
    runFor(0.1);
    const double sliding = screen->detailScroll()->contentOffset().x;
    EXPECT_GT(sliding, 0.05 * width);
    EXPECT_LT(sliding, 0.95 * width);
    runFor(1);
    EXPECT_DOUBLE_EQ(screen->detailScroll()->contentOffset().x, width);
}

}  // namespace kvtest
