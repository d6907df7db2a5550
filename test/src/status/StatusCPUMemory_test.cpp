// The CPU and memory screens: live figures between refreshes, their layout by the processor count,
// the stored scores, and the refresh that stops when the screen is covered.
#include <iterator>

#include "StatusScreenTest.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "hw/SystemInfo.h"
#include "status/StatusCPUViewController.h"
#include "status/StatusFigures.h"
#include "status/StatusMemoryViewController.h"
#include "status/views/UsageCircleView.h"
#include "ui/Label.h"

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
    runFor(2.1);
    EXPECT_EQ(screen->coreLabels()[0]->text(), "50.0%");
    EXPECT_EQ(screen->coreLabels()[5]->text(), "0.0%");
    EXPECT_NEAR(screen->average(), (5 * 50.0f + 0.0f) / 6, 0.01f);
    // A failed reading leaves the figures; the next refresh tries again.
    device().system().setStatisticsFail(true);
    runFor(2.1);
    EXPECT_EQ(screen->coreLabels()[0]->text(), "50.0%");
}

TEST_F(CPUMemoryTest, FewerLoadsThanCoresDrawOnlyThoseAndAverageThem) {
    device().system().setProcessorTicks({{300, 0, 700, 0}, {100, 0, 900, 0}});
    auto screen = open<StatusCPUViewController>();
    EXPECT_EQ(screen->coreRows(), 6u);
    EXPECT_NEAR(screen->average(), 20.0f, 0.01f);
    EXPECT_EQ(screen->coreLabels()[2]->text(), "");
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
    auto screen = open<StatusCPUViewController>();
    EXPECT_TRUE(screen->isRefreshing());
    push(std::make_shared<ui::ViewController>());
    EXPECT_FALSE(screen->isRefreshing());
    navigation->popViewControllerAnimated(false);
    runFor(1);
    EXPECT_TRUE(screen->isRefreshing());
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

TEST_F(CPUMemoryTest, MemorySizeTexts) {
    EXPECT_EQ(StatusMemoryViewController::getFormattedSize(1LL << 30), "1024 MB");
    EXPECT_EQ(StatusMemoryViewController::getFormattedSize((1LL << 30) + 1), "1.0 GB");
    EXPECT_EQ(StatusMemoryViewController::getFormattedSize(1LL << 20), "1024 KB");
}

}  // namespace
}  // namespace kvtest
