// The CPU and memory screens: live figures between refreshes, their layout by the processor count,
// the stored scores, and the refresh that stops when the screen is covered.
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "PictureChecks.h"
#include "StatusScreenTest.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "hw/SystemInfo.h"
#include "os/Format.h"
#include "status/StatusCPUViewController.h"
#include "status/StatusFigures.h"
#include "status/StatusMemoryViewController.h"
#include "status/views/UsageCircleView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

namespace kvtest {
namespace {

class CPUMemoryTest : public StatusScreenTest {
  protected:
    template <typename T>
    std::shared_ptr<T> open() {
        auto screen = std::make_shared<T>();
        show(std::make_shared<ui::ViewController>());
        push(screen);
        return screen;
    }
    static void storeScore(const std::string& key, const std::string& value) {
        auto& db = DBHelper::getInstance();
        db.exeSQL("DELETE FROM phone_info WHERE key=?", {key});
        db.exeSQL("INSERT INTO phone_info (key, value) VALUES (?, ?)", {key, value});
    }
};

TEST_F(CPUMemoryTest, CoreRowsFollowTheProcessorCountAndLoadIsBetweenRefreshes) {
    // Since start-up the cores were mostly idle; since then they are half busy.
    std::vector<hw::CpuTicks> boot(6, hw::CpuTicks{100, 0, 900, 0});
    device().system().setProcessorTicks(boot);
    auto screen = open<StatusCPUViewController>();
    ASSERT_EQ(screen->coreRows(), static_cast<size_t>(status::processorCount()));
    EXPECT_EQ(screen->coreRows(), 6u);
    EXPECT_NEAR(screen->average(), 10.0f, 0.01f);
    EXPECT_EQ(screen->coreLabels()[0]->text(), "10.0%");
    std::vector<hw::CpuTicks> later(6, hw::CpuTicks{150, 50, 1000, 0});
    later[5] = {100, 0, 1100, 0};
    device().system().setProcessorTicks(later);
    // The figures refresh two seconds after the screen appeared (a second ago), and each bar
    // slides to its new length in half a second.
    runFor(0.9);
    EXPECT_EQ(screen->coreLabels()[0]->text(), "10.0%");
    const ui::View& track = *screen->coreLabels()[0]->superview()->subviews()[2];
    ASSERT_EQ(track.subviews().size(), 1u);
    const auto drawn = [&track] {
        return track.subviews()[0]->layer().presentationBounds().width() / track.frame().width();
    };
    EXPECT_NEAR(drawn(), 0.1, 1e-6);
    runFor(0.35);
    EXPECT_GT(drawn(), 0.11);
    EXPECT_LT(drawn(), 0.49);
    runFor(0.3);
    EXPECT_NEAR(drawn(), 0.5, 1e-6);
    EXPECT_EQ(screen->coreLabels()[0]->text(), "50.0%");
    EXPECT_EQ(screen->coreLabels()[5]->text(), "0.0%");
    EXPECT_NEAR(screen->average(), (5 * 50.0f + 0.0f) / 6, 0.01f);
    // A failed reading leaves the figures; the next refresh tries again.
    device().system().setStatisticsFail(true);
    runFor(2.1);
    EXPECT_EQ(screen->coreLabels()[0]->text(), "50.0%");
}

// Each core's figure is the busy share (user, system and nice) of its ticks: since start-up on
// opening, then between two refreshes; a core whose ticks did not move or went back (a reset) shows
// its share since start-up, and one that never ticked shows nothing busy.
TEST_F(CPUMemoryTest, EachCoreShowsItsBusyShare) {
    const struct {
        const char* what;
        hw::CpuTicks boot, later;
        const char* opened;
        const char* refreshed;
    } cores[] = {
        {"every counter moves", {200, 100, 600, 100}, {300, 150, 700, 150}, "40.0%", "66.7%"},
        {"no tick in between", {200, 100, 600, 100}, {200, 100, 600, 100}, "40.0%", "40.0%"},
        {"one busy tick in between", {100, 0, 900, 0}, {101, 0, 900, 0}, "10.0%", "100.0%"},
        {"one busy tick since start-up", {1, 0, 0, 0}, {1, 0, 0, 0}, "100.0%", "100.0%"},
        {"counters went back", {200, 100, 600, 100}, {50, 10, 100, 0}, "40.0%", "37.5%"},
        {"never ticked", {0, 0, 0, 0}, {0, 0, 0, 0}, "0.0%", "0.0%"},
        {"user wrapped at 32 bits", {4294967196u, 0, 100, 0}, {100, 0, 300, 0}, "100.0%", "50.0%"},
        {"idle only", {0, 0, 500, 0}, {0, 0, 800, 0}, "0.0%", "0.0%"},
    };
    std::vector<hw::CpuTicks> boot, later;
    for (const auto& core : cores) {
        boot.push_back(core.boot);
        later.push_back(core.later);
    }
    device().system().setControlValue("hw.ncpu", static_cast<int64_t>(std::size(cores)));
    device().system().setProcessorTicks(boot);
    auto screen = open<StatusCPUViewController>();
    ASSERT_EQ(screen->coreRows(), std::size(cores));
    for (size_t i = 0; i < std::size(cores); ++i)
        EXPECT_EQ(screen->coreLabels()[i]->text(), cores[i].opened) << cores[i].what;
    device().system().setProcessorTicks(later);
    runFor(2.1);
    for (size_t i = 0; i < std::size(cores); ++i)
        EXPECT_EQ(screen->coreLabels()[i]->text(), cores[i].refreshed) << cores[i].what;
}

// Each core's row: its name on the left and its figure on the right of one line, in bold at 0.4
// of the line's height, over a track whose red part is as long as the core's load; the rows follow
// one under the other a third of a line apart, and the list scrolls to its last row; the gauge
// shows the cores' mean.
TEST_F(CPUMemoryTest, EachCoreRowNamesItsCoreBesideItsFigureOverABarAsLongAsItsLoad) {
    std::vector<hw::CpuTicks> boot;
    for (uint32_t i = 0; i < 6; ++i) boot.push_back({100 * (i + 1), 0, 1000 - 100 * (i + 1), 0});
    device().system().setProcessorTicks(boot);
    auto screen = open<StatusCPUViewController>();
    runFor(1);  // the bars move in half a second
    auto* list = dynamic_cast<ui::ScrollView*>(screen->coreLabels()[0]->superview());
    ASSERT_TRUE(list);
    const auto& views = list->subviews();
    ASSERT_EQ(views.size(), 3 * screen->coreRows());
    const gfx::Rect area = list->bounds();
    // The list fills the detail area under its title, centred, and scrolls without a bar.
    const auto& detail = screen->detailScroll();
    ASSERT_EQ(list->superview(), detail.get());
    EXPECT_NEAR(list->frame().maxY(), detail->frame().height(), 1e-6);
    EXPECT_NEAR(list->frame().midX(), detail->frame().width() / 2, 1e-6);
    EXPECT_LT(list->frame().width(), detail->frame().width());
    EXPECT_FALSE(list->showsVerticalScrollIndicator());
    EXPECT_EQ(screen->title(), CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS_CPU"));
    double gap = -1;
    for (size_t i = 0; i < screen->coreRows(); ++i) {
        SCOPED_TRACE(i);
        const auto name = std::dynamic_pointer_cast<ui::Label>(views[3 * i]);
        const auto& value = screen->coreLabels()[i];
        const auto& track = views[3 * i + 2];
        ASSERT_TRUE(name);
        ASSERT_EQ(views[3 * i + 1], value);
        EXPECT_EQ(name->text(), CustomUtil::langStr("LOCALIZE_STATUSCPU_DETAIL_CORE") + " " +
                                    std::to_string(i + 1));
        EXPECT_EQ(value->text(), os::format("%d0.0%%", int(i + 1)));
        EXPECT_EQ(value->frame(), name->frame());
        EXPECT_EQ(name->textAlignment(), gfx::TextAlignment::Left);
        EXPECT_EQ(value->textAlignment(), gfx::TextAlignment::Right);
        for (const auto& label : {name, value}) {
            EXPECT_NEAR(label->font().pointSize(), 0.4 * label->frame().height(), 1e-6);
            EXPECT_NE(label->font().name().find("Bold"), std::string::npos);
        }
        const gfx::Rect line = name->frame(), bar = track->frame();
        // Two rows, each a line over its bar, take a third of the detail area.
        EXPECT_NEAR(line.height(), detail->frame().height() / 12, 1e-6);
        EXPECT_NEAR(line.midX(), area.width() / 2, 1e-6);
        EXPECT_NEAR(bar.midX(), area.width() / 2, 1e-6);
        EXPECT_GT(bar.width(), line.width());
        EXPECT_LE(bar.width(), area.width());
        EXPECT_NEAR(bar.y(), line.maxY(), 1e-6);
        EXPECT_NEAR(bar.height(), line.height(), 1e-6);
        EXPECT_NEAR(track->layer().cornerRadius(), bar.height() / 8, 1e-6);
        ASSERT_EQ(track->subviews().size(), 1u);
        const gfx::Rect fill = track->subviews()[0]->frame();
        EXPECT_NEAR(fill.x(), 0, 1e-6);
        EXPECT_NEAR(fill.y(), 0, 1e-6);
        EXPECT_NEAR(fill.width(), 0.1 * double(i + 1) * bar.width(), 1e-3);
        EXPECT_NEAR(fill.height(), bar.height(), 1e-6);
        // A light grey track with rounded ends that also round its part in the gauge's colour.
        EXPECT_EQ(track->subviews()[0]->backgroundColor(), screen->usageChart()->lineColor());
        EXPECT_EQ(track->backgroundColor(), gfx::Color::white(0.9));
        EXPECT_TRUE(track->clipsToBounds());
        if (i == 0) {
            EXPECT_NEAR(line.y(), 0, 1e-6);
        } else {
            const double between = line.y() - views[3 * i - 1]->frame().maxY();
            EXPECT_NEAR(between, line.height() / 3, 1e-6);
            if (gap >= 0) {
                EXPECT_NEAR(between, gap, 1e-6);
            }
            gap = between;
        }
    }
    EXPECT_NEAR(list->contentSize().height, views.back()->frame().maxY() + gap, 1e-6);
    EXPECT_EQ(screen->usageChart()->valueLabel()->text(), "35%");
    EXPECT_NEAR(list->contentSize().width, area.width(), 1e-6);
}

// The screen has a row per processor the system counts, and one when it counts none or cannot say.
TEST_F(CPUMemoryTest, ARowPerCountedProcessorAndOneWhenTheCountIsMissing) {
    const struct {
        const char* what;
        std::optional<int64_t> count;  // none: the system cannot give it
        size_t rows;
    } cases[] = {{"two", 2, 2}, {"none counted", 0, 1}, {"below none", -3, 1}, {"missing", {}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.count)
            device().system().setControlValue("hw.ncpu", *c.count);
        else
            device().system().removeControlValue("hw.ncpu");
        auto screen = open<StatusCPUViewController>();
        EXPECT_EQ(screen->coreRows(), c.rows);
        for (size_t i = 0; i < c.rows; ++i) EXPECT_NE(screen->coreLabels()[i]->text(), "") << i;
    }
}

TEST_F(CPUMemoryTest, FewerLoadsThanCoresDrawOnlyThoseAndAverageThem) {
    device().system().setProcessorTicks({{300, 0, 700, 0}, {100, 0, 900, 0}});
    auto screen = open<StatusCPUViewController>();
    EXPECT_EQ(screen->coreRows(), 6u);
    EXPECT_NEAR(screen->average(), 20.0f, 0.01f);
    EXPECT_EQ(screen->coreLabels()[2]->text(), "");
    // The cores without a load keep empty tracks.
    auto* list = screen->coreLabels()[0]->superview();
    ASSERT_TRUE(list);
    const auto& views = list->subviews();
    ASSERT_EQ(views.size(), 3 * screen->coreRows());
    for (size_t i = 0; i < screen->coreRows(); ++i) {
        ASSERT_EQ(views[3 * i + 2]->subviews().size(), 1u);
        EXPECT_EQ(views[3 * i + 2]->subviews()[0]->frame().width() > 0, i < 2) << i;
    }
}

TEST_F(CPUMemoryTest, ScoresAndNotDoneTexts) {
    storeScore("CPU_SINGLE_SCORE", "");
    storeScore("CPU_MULTI_SCORE", "4321");
    const auto scores = StatusCPUViewController::getCPUScore();
    EXPECT_EQ(scores[0], -1);
    EXPECT_EQ(scores[1], 4321);
    auto screen = open<StatusCPUViewController>();
    EXPECT_NE(screen->rankTitleLabel()->text().find(
                  CustomUtil::langStr("LOCALIZE_STATUSCPU_PERF_UNDONE")),
              std::string::npos);
    EXPECT_NE(screen->rankScoreLabel()->text().find("4321"), std::string::npos);
}

TEST_F(CPUMemoryTest, RefreshStopsWhileCoveredAndRestartsOnReturn) {
    auto check = [this](const auto& screen) {
        EXPECT_TRUE(screen->isRefreshing());
        push(std::make_shared<ui::ViewController>());
        EXPECT_FALSE(screen->isRefreshing());
        navigation->popViewControllerAnimated(false);
        runFor(1);
        EXPECT_TRUE(screen->isRefreshing());
    };
    check(open<StatusCPUViewController>());
    check(open<StatusMemoryViewController>());
}

// The gauge shows the share of memory in use (all but the free part) and the legend each share,
// rounded to whole percent.
TEST_F(CPUMemoryTest, MemoryGaugeShowsTheShareInUse) {
    const uint64_t page = device().system().pageSize();
    device().system().setPhysicalMemory(1000 * page);
    device().system().setVmStatistics({100, 604, 96, 156});  // free, active, inactive, wired
    auto screen = open<StatusMemoryViewController>();
    runFor(1);
    EXPECT_EQ(screen->usageChart()->valueLabel()->text(), "90%");
    EXPECT_FLOAT_EQ(screen->usageChart()->toPercent(), 90.0f);
    const char* shares[] = {"16%", "60%", "10%", "10%", "4%"};  // 15.6, 60.4, 9.6, 10, 4.4
    for (size_t i = 0; i < std::size(shares); ++i)
        EXPECT_EQ(screen->legendValues()[i]->text(), shares[i]) << i;
    // The figures refresh every two seconds from the screen's appearing, two and a half seconds
    // ago: half the memory freed shows at the fourth second.
    runFor(0.5);
    device().system().setVmStatistics({550, 154, 96, 156});
    runFor(1);
    EXPECT_EQ(screen->usageChart()->valueLabel()->text(), "90%");
    runFor(0.6);
    EXPECT_EQ(screen->usageChart()->valueLabel()->text(), "45%");
    // The track's segments slide to their new widths in half a second.
    const ui::View& active = *screen->usageBarView()->subviews()[1];
    const auto drawn = [&] {
        return active.layer().presentationBounds().width() /
               screen->usageBarView()->frame().width();
    };
    runFor(0.15);
    EXPECT_GT(drawn(), 0.16);
    EXPECT_LT(drawn(), 0.6);
    runFor(0.35);
    EXPECT_NEAR(drawn(), 0.154, 1e-6);
}

// Memory statistics the system does not give, or a total of nothing: the screen shows no share
// rather than figures of nothing, and keeps asking.
TEST_F(CPUMemoryTest, MemoryScreenWithoutStatisticsShowsNoShare) {
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails);
        if (fails) {
            device().system().setStatisticsFail(true);
        } else {
            device().system().setStatisticsFail(false);
            device().system().setPhysicalMemory(0);
        }
        auto screen = open<StatusMemoryViewController>();
        runFor(5);
        for (const auto& value : screen->legendValues()) EXPECT_EQ(value->text(), "") << fails;
        for (const auto& segment : screen->usageBarView()->subviews())
            EXPECT_EQ(segment->frame().width(), 0);
    }
}

TEST_F(CPUMemoryTest, MemoryLegendUnderTheTrackShowsEachShare) {
    const uint64_t page = device().system().pageSize();
    const uint64_t pages = 1000;
    device().system().setPhysicalMemory(pages * page);
    device().system().setVmStatistics({250, 300, 200, 150});
    storeScore("MEM_SCORE", "12000");
    auto screen = open<StatusMemoryViewController>();
    const auto reading = StatusMemoryViewController::getMemUsage();
    ASSERT_EQ(reading.size(), 6u);
    EXPECT_EQ(reading[5], static_cast<int64_t>(100 * page));  // other
    const auto& legend = screen->legendValues();
    // The legend's first row starts where the track ends; the rows follow one under the other.
    const gfx::Rect track = screen->usageBarView()->frame();
    EXPECT_NEAR(legend[0]->frame().y(), track.maxY(), 1e-6);
    for (size_t i = 1; i < legend.size(); ++i)
        EXPECT_NEAR(legend[i]->frame().y(), legend[i - 1]->frame().maxY(), 1e-6) << i;
    EXPECT_EQ(legend[0]->text(), "15%");  // wired
    EXPECT_EQ(legend[3]->text(), "25%");  // free
    EXPECT_EQ(legend[4]->text(), "10%");  // other
    // Each row: the share's name beside its figure, both in the share's colour; the bar shows
    // the shares but the free one, from the left in the legend's order, each as wide as its part.
    const struct {
        const char* name;
        const char* share;
        double part;  // of the bar; free memory is the bar's empty rest
    } rows[] = {{"LOCALIZE_STATUSMEMORY_DETAIL_WIRED", "15%", 0.15},
                {"LOCALIZE_STATUSMEMORY_DETAIL_ACTIVED", "30%", 0.30},
                {"LOCALIZE_STATUSMEMORY_DETAIL_INACTIVED", "20%", 0.20},
                {"LOCALIZE_STATUSMEMORY_DETAIL_FREE", "25%", 0},
                {"LOCALIZE_STATUSMEMORY_DETAIL_OTHER", "10%", 0.10}};
    runFor(1);  // the bar's segments move in half a second
    const auto& segments = screen->usageBarView()->subviews();
    ASSERT_EQ(segments.size(), 4u);
    double x = 0;
    size_t segment = 0;
    for (size_t i = 0; i < legend.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(legend[i]->text(), rows[i].share);
        const auto name = std::dynamic_pointer_cast<ui::Label>(
            tester().findByText(CustomUtil::langStr(rows[i].name)));
        ASSERT_TRUE(name);
        EXPECT_NEAR(name->frame().y(), legend[i]->frame().y(), 1e-6);
        EXPECT_LT(name->frame().maxX(), legend[i]->frame().maxX());
        EXPECT_EQ(name->textColor(), legend[i]->textColor());
        if (rows[i].part == 0) {
            EXPECT_EQ(screen->usageBarView()->backgroundColor(), legend[i]->textColor());
            continue;
        }
        const auto& bar = segments[segment++];
        EXPECT_NEAR(bar->frame().x(), x, 1e-6);
        EXPECT_EQ(bar->frame().y(), 0);
        EXPECT_EQ(bar->frame().height(), track.height());
        EXPECT_NEAR(bar->frame().width(), rows[i].part * track.width(), 1e-6);
        EXPECT_EQ(bar->backgroundColor(), legend[i]->textColor());
        x += bar->frame().width();
    }
    for (size_t i = 1; i < legend.size(); ++i)
        EXPECT_NE(legend[i]->textColor(), legend[i - 1]->textColor()) << i;
    EXPECT_NE(screen->rankScoreLabel()->text().find("12000 MB/sec"), std::string::npos);
    EXPECT_EQ(screen->totalSizeLabel()->text(),
              StatusMemoryViewController::getFormattedSize(int64_t(pages * page)));
}

// Over the track the total in bold, to the right; the track centred with rounded ends; the
// legend's names on the left and figures on the right, every text whole; the card shows only the
// score, in its middle.
TEST_F(CPUMemoryTest, MemoryDetailShowsTheTotalOverTheTrackAndEveryTextWhole) {
    const uint64_t page = device().system().pageSize();
    device().system().setPhysicalMemory(4000 * page);
    device().system().setVmStatistics({1000, 1200, 800, 600});
    auto screen = open<StatusMemoryViewController>();
    runFor(1);
    const auto& total = screen->totalSizeLabel();
    const gfx::Rect track = screen->usageBarView()->frame();
    const double width = screen->detailScroll()->frame().width();
    EXPECT_EQ(total->text(), StatusMemoryViewController::getFormattedSize(int64_t(4000 * page)));
    EXPECT_EQ(total->textAlignment(), gfx::TextAlignment::Right);
    EXPECT_NE(total->font().name().find("Bold"), std::string::npos);
    EXPECT_NEAR(total->font().pointSize(), 0.4 * total->frame().height(), 1e-6);
    // A line as high as a core's on the CPU screen: a twelfth of the detail area.
    EXPECT_NEAR(total->frame().height(), screen->detailScroll()->frame().height() / 12, 1e-6);
    EXPECT_NEAR(total->frame().midX(), width / 2, 1e-6);
    EXPECT_NEAR(total->frame().maxY(), track.y(), 1e-6);
    EXPECT_LT(total->frame().width(), track.width());
    EXPECT_TRUE(seenWhole(tester(), *total, "total"));
    EXPECT_TRUE(seenWhole(tester(), *screen->usageBarView(), "track"));
    EXPECT_NEAR(track.midX(), width / 2, 1e-6);
    EXPECT_NEAR(track.height(), total->frame().height(), 1e-6);
    EXPECT_NEAR(screen->usageBarView()->layer().cornerRadius(), track.height() / 8, 1e-6);
    EXPECT_TRUE(screen->usageBarView()->clipsToBounds());
    for (const auto& value : screen->legendValues()) {
        SCOPED_TRACE(value->text());
        EXPECT_EQ(value->textAlignment(), gfx::TextAlignment::Right);
        EXPECT_NEAR(value->font().pointSize(), 0.65 * value->frame().height(), 1e-6);
        // Five rows fill under the track what a core's line and bar fill on the CPU screen.
        EXPECT_NEAR(value->frame().height(), screen->detailScroll()->frame().height() / 16, 1e-6);
        // The figures end where the total over the track ends.
        EXPECT_NEAR(value->frame().maxX(), total->frame().maxX(), 0.01 * width);
        EXPECT_LE(value->frame().maxX(), width);
        EXPECT_TRUE(seenWhole(tester(), *value, value->text()));
    }
    for (const char* key :
         {"LOCALIZE_STATUSMEMORY_DETAIL_WIRED", "LOCALIZE_STATUSMEMORY_DETAIL_FREE",
          "LOCALIZE_STATUSMEMORY_DETAIL_OTHER"}) {
        const auto name =
            std::dynamic_pointer_cast<ui::Label>(tester().findByText(CustomUtil::langStr(key)));
        ASSERT_TRUE(name) << key;
        EXPECT_EQ(name->textAlignment(), gfx::TextAlignment::Left);
        // Indented a little within the track's span.
        EXPECT_GT(name->frame().x(), track.x());
        EXPECT_LT(name->frame().x(), track.x() + 0.05 * track.width());
        EXPECT_NEAR(name->font().pointSize(), 0.65 * name->frame().height(), 1e-6);
        EXPECT_TRUE(seenWhole(tester(), *name, key));
    }
    EXPECT_EQ(unseenTexts(tester()), std::vector<std::string>{});
    EXPECT_TRUE(screen->rankTitleLabel()->isHidden());
    const auto* card = screen->rankScoreLabel()->superview();
    ASSERT_TRUE(card);
    EXPECT_NEAR(screen->rankScoreLabel()->frame().midY(), card->bounds().height() / 2, 1e-6);
    EXPECT_TRUE(card->bounds().contains(screen->rankScoreLabel()->frame()));
    EXPECT_NEAR(screen->rankScoreLabel()->frame().midX(), card->bounds().width() / 2, 1e-6);
    EXPECT_EQ(screen->title(), CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS_MEMORY"));
}

TEST_F(CPUMemoryTest, MemorySizeTexts) {
    EXPECT_EQ(StatusMemoryViewController::getFormattedSize(1LL << 30), "1024 MB");
    EXPECT_EQ(StatusMemoryViewController::getFormattedSize((1LL << 30) + 1), "1.0 GB");
    EXPECT_EQ(StatusMemoryViewController::getFormattedSize(1LL << 20), "1024 KB");
}

}  // namespace
}  // namespace kvtest
