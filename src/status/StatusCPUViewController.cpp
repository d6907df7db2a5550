/*
 * Lays out one row per processor, with a name, a percentage and a bar, and keeps the rows in step
 * with the sampled loads. setSummaryBlock builds the rows and appends their views to three
 * parallel vectors; refreshSummaryChart takes a sample, updates row i from load i and hands the
 * mean to the gauge. Appearing refreshes once and starts a 2 s timer, which disappearing stops.
 */
#include "status/StatusCPUViewController.h"

#include "core/CustomUtil.h"
#include "gfx/Font.h"
#include "os/Format.h"
#include "status/StatusScores.h"
#include "status/StatusScreenSupport.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace {

// Sizes derived from the layout can come out near 0, hence the floor of 1; an unknown font name
// falls back to the system font.
gfx::Font cpuFont(const char* name, double size) {
    const double points = std::max(size, 1.0);
    return gfx::Font::named(name, points).value_or(gfx::Font::systemFont(points));
}

}  // namespace

std::array<int, 2> StatusCPUViewController::getCPUScore() {
    auto scores = status::storedScores({"CPU_SINGLE_SCORE", "CPU_MULTI_SCORE"});
    return {scores["CPU_SINGLE_SCORE"], scores["CPU_MULTI_SCORE"]};
}

void StatusCPUViewController::setSummaryBlock() {
    const auto score = getCPUScore();
    const double titleBottom = layoutCardAndTitle();
    rankTitleLabel_->setText(statusScoreLine("LOCALIZE_STATUSCPU_PERF_SINGLE", score[0],
                                             "LOCALIZE_STATUSCPU_PERF_UNDONE"));
    rankScoreLabel_->setText(statusScoreLine("LOCALIZE_STATUSCPU_PERF_MULTI", score[1],
                                             "LOCALIZE_STATUSCPU_PERF_UNDONE"));

    const double S = detailScroll_->frame().width();
    const double T = detailScroll_->frame().height();
    // Each core takes a label of r, a track of r and a gap of r / 3. With T = 240, r is 20: the
    // first track spans 20 to 40 and the second label starts at about 46.7.
    const double r = T / 4 / 3;
    detailCoreScroll_ = std::make_shared<ui::ScrollView>(
        gfx::Rect(0.05 * S, titleBottom, 0.9 * S, T - titleBottom));
    detailCoreScroll_->setShowsVerticalScrollIndicator(false);
    detailScroll_->addSubview(detailCoreScroll_);

    const int cores = getNumOfCore();
    const gfx::Font font = cpuFont("Helvetica-Bold", r * 0.4);
    double y = 0;
    for (int i = 0; i < cores; ++i) {
        const gfx::Rect labelFrame((0.9 * S - 0.8 * S) / 2, y, 0.8 * S, r);
        auto name = std::make_shared<ui::Label>(labelFrame);
        name->setText(
            os::format("%@ %d", CustomUtil::langStr("LOCALIZE_STATUSCPU_DETAIL_CORE"), i + 1));
        name->setFont(font);
        name->setTextAlignment(gfx::TextAlignment::Left);
        detailCoreScroll_->addSubview(name);
        // Shares the name's frame; the opposite alignments keep the two texts apart.
        auto value = std::make_shared<ui::Label>(labelFrame);
        value->setFont(font);
        value->setTextAlignment(gfx::TextAlignment::Right);
        detailCoreScroll_->addSubview(value);
        auto track = std::make_shared<ui::View>(
            gfx::Rect((0.9 * S - 0.85 * S) / 2, labelFrame.maxY(), 0.85 * S, r));
        track->layer().setCornerRadius(r / 8);
        track->setBackgroundColor(gfx::Color::white(0.9));
        // Clipping makes the square-cornered fill follow the track's rounded ends.
        track->setClipsToBounds(true);
        auto fill = std::make_shared<ui::View>(gfx::Rect(0, 0, 0, r));
        fill->setBackgroundColor(lineColor());
        track->addSubview(fill);
        detailCoreScroll_->addSubview(track);
        // The three vectors grow together, so one index means the same core in each of them.
        usageBarView_.push_back(track);
        usedBarView_.push_back(fill);
        usedLabel_.push_back(value);
        y = track->frame().maxY() + r / 3;
    }
    detailCoreScroll_->setContentSize({0.9 * S, y});
}

void StatusCPUViewController::viewDidAppear(bool animated) {
    StatusGaugeViewController::viewDidAppear(animated);
    status::recordScreen(*this, "StatusCPU");
    setTitle(CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS_CPU"));
    refreshSummaryChart();
    // The timer's callback holds only a weak pointer, so a running timer doesn't keep the screen
    // alive.
    std::weak_ptr<StatusCPUViewController> weak =
        std::static_pointer_cast<StatusCPUViewController>(shared_from_this());
    updateTimer_ = os::Timer::repeating(2.0, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->refreshSummaryChart();
    });
}

void StatusCPUViewController::viewDidDisappear(bool animated) {
    StatusGaugeViewController::viewDidDisappear(animated);
    updateTimer_.reset();
}

std::vector<float> StatusCPUViewController::getCPUUsage() {
    return sampler_.sample().value_or(std::vector<float>{});
}

void StatusCPUViewController::refreshSummaryChart() {
    const std::vector<float> loads = getCPUUsage();
    // A failed sample leaves the bars, the texts and the mean as they were.
    if (loads.empty()) return;
    const size_t n = std::min({loads.size(), usedBarView_.size(), usedLabel_.size()});
    // Guards both the access to track 0 and the division by n below.
    if (n == 0) return;
    const double T = usageBarView_[0]->frame().width();
    std::vector<std::pair<std::shared_ptr<ui::View>, gfx::Rect>> moves;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const gfx::Rect f = usedBarView_[i]->frame();
        // A load of 1 fills the track: 0.25 on a track 200 wide gives a bar of 50 and the text
        // "25.0%".
        moves.emplace_back(usedBarView_[i],
                           gfx::Rect(f.origin.x, f.origin.y, loads[i] * T, f.height()));
        usedLabel_[i]->setText(os::format("%.1f%%", loads[i] * 100.0));
        // Loads are fractions but the mean is in percent: 0.2 and 0.6 on two rows add 10 and 30,
        // giving 40.
        sum += loads[i] * 100.0 / static_cast<double>(n);
    }
    // The block captures its own copy of the list, whose shared pointers keep the bars alive for
    // as long as it is held.
    ui::View::animate(0.5, [moves] {
        for (const auto& [bar, frame] : moves) bar->setFrame(frame);
    });
    average_ = static_cast<float>(sum);
    updateChart(average_);
}
