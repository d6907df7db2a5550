/*
 * Draws physical memory as one stacked bar, a legend of percentages and a gauge figure, and keeps
 * them current. setSummaryBlock builds the labels and zero-width segments; refreshSummaryChart
 * only resizes and relabels them, so the views have to exist before the first refresh. Refreshes
 * start when the screen appears and go on from a timer that is dropped when it disappears. The
 * free share has no segment: it is the bar's own background showing through.
 */
#include "status/StatusMemoryViewController.h"

#include "core/CustomUtil.h"
#include "gfx/Font.h"
#include "os/Format.h"
#include "status/StatusFigures.h"
#include "status/StatusScores.h"
#include "status/StatusScreenSupport.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace {

// Sizes here are fractions of the view, so they are held to at least one point; when the named
// font can't be found, the system font of the same size is used.
gfx::Font memoryFont(const char* name, double size) {
    const double points = std::max(size, 1.0);
    return gfx::Font::named(name, points).value_or(gfx::Font::systemFont(points));
}

// Bar and legend both take their colours from these constants, which is what ties a row to its
// segment.
constexpr gfx::Color kWired{1.0, 0.47, 0.47, 1};
constexpr gfx::Color kActive{0.14, 0.70, 1.0, 1};
constexpr gfx::Color kInactive{0.68, 0.31, 0.90, 1};
constexpr gfx::Color kFree{0.52, 0.84, 0.37, 1};
constexpr gfx::Color kOther{1.0, 0.73, 0.15, 1};

}  // namespace

// A failed reading turns into an empty vector, which refreshSummaryChart rejects by its size.
std::vector<int64_t> StatusMemoryViewController::getMemUsage() {
    return status::memoryReading().value_or(std::vector<int64_t>{});
}

std::string StatusMemoryViewController::getFormattedSize(int64_t bytes) {
    return status::formattedMemorySize(bytes);
}

int StatusMemoryViewController::getMemoryScore() {
    return status::storedScores({"MEM_SCORE"})["MEM_SCORE"];
}

// All measures follow the detail area's size. At a height of 400, u is 100, the total label and
// the bar are about 33 high each, and a legend row is 25.
void StatusMemoryViewController::setSummaryBlock() {
    const int score = getMemoryScore();
    const double titleBottom = layoutCardAndTitle();
    const double S = detailScroll_->frame().width();
    const double T = detailScroll_->frame().height();
    const double u = T / 4, r = u / 3;
    rankTitleLabel_->setHidden(true);
    rankScoreLabel_->setFrame({0.045 * S, u / 4, 0.81 * S, u / 2});
    rankScoreLabel_->setText(statusScoreLine("LOCALIZE_STATUSMEMORY_PERF", score,
                                             "LOCALIZE_STATUSMEMORY_PERF_UNDONE", " MB/sec"));

    totalSizeLabel_ =
        std::make_shared<ui::Label>(gfx::Rect((S - 0.8 * S) / 2, titleBottom, 0.8 * S, r));
    totalSizeLabel_->setTextAlignment(gfx::TextAlignment::Right);
    totalSizeLabel_->setFont(memoryFont("Helvetica-Bold", r * 0.4));
    detailScroll_->addSubview(totalSizeLabel_);

    usageBarView_ = std::make_shared<ui::View>(
        gfx::Rect((S - 0.85 * S) / 2, totalSizeLabel_->frame().maxY(), 0.85 * S, r));
    usageBarView_->layer().setCornerRadius(r / 8);
    // Whatever the segments leave uncovered reads as free memory.
    usageBarView_->setBackgroundColor(kFree);
    // Clipping keeps the square segments inside the bar's rounded corners.
    usageBarView_->setClipsToBounds(true);
    detailScroll_->addSubview(usageBarView_);
    // This order has to match the frames in refreshSummaryChart. Free is left out, so it differs
    // from the legend's order.
    const std::array<gfx::Color, 4> segmentColours{kWired, kActive, kInactive, kOther};
    for (size_t i = 0; i < segments_.size(); ++i) {
        segments_[i] = std::make_shared<ui::View>(gfx::Rect(0, 0, 0, r));
        segments_[i]->setBackgroundColor(segmentColours[i]);
        usageBarView_->addSubview(segments_[i]);
    }

    struct Entry {
        const char* key;
        gfx::Color colour;
    };
    // Values are filled by index, so these rows must stay in the order of the shares in
    // refreshSummaryChart.
    const std::array<Entry, 5> legend{{{"LOCALIZE_STATUSMEMORY_DETAIL_WIRED", kWired},
                                       {"LOCALIZE_STATUSMEMORY_DETAIL_ACTIVED", kActive},
                                       {"LOCALIZE_STATUSMEMORY_DETAIL_INACTIVED", kInactive},
                                       {"LOCALIZE_STATUSMEMORY_DETAIL_FREE", kFree},
                                       {"LOCALIZE_STATUSMEMORY_DETAIL_OTHER", kOther}}};
    const double rowHeight = u / 4;
    const gfx::Font font = memoryFont("Helvetica", 0.65 * rowHeight);
    double y = usageBarView_->frame().maxY();
    for (size_t i = 0; i < legend.size(); ++i) {
        auto name = std::make_shared<ui::Label>(
            gfx::Rect(S / 4 - S / 5.5 + 10, y, 3.5 * S / 5.5, rowHeight));
        name->setText(CustomUtil::langStr(legend[i].key));
        name->setTextColor(legend[i].colour);
        name->setFont(font);
        name->setTextAlignment(gfx::TextAlignment::Left);
        detailScroll_->addSubview(name);
        values_[i] = std::make_shared<ui::Label>(gfx::Rect(S / 1.4, y, S / 5.5, rowHeight));
        values_[i]->setTextColor(legend[i].colour);
        values_[i]->setFont(font);
        values_[i]->setTextAlignment(gfx::TextAlignment::Right);
        detailScroll_->addSubview(values_[i]);
        y += rowHeight;
    }
}

void StatusMemoryViewController::viewDidAppear(bool animated) {
    StatusGaugeViewController::viewDidAppear(animated);
    status::recordScreen(*this, "StatusMemory");
    setTitle(CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS_MEMORY"));
    // The timer first fires after two seconds, so the first figures are drawn right away.
    refreshSummaryChart();
    // The screen owns the timer; a strong pointer in its callback would keep the screen alive.
    std::weak_ptr<StatusMemoryViewController> weak =
        std::static_pointer_cast<StatusMemoryViewController>(shared_from_this());
    updateTimer_ = os::Timer::repeating(2.0, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->refreshSummaryChart();
    });
}

void StatusMemoryViewController::viewDidDisappear(bool animated) {
    StatusGaugeViewController::viewDidDisappear(animated);
    updateTimer_.reset();
}

void StatusMemoryViewController::refreshSummaryChart() {
    const std::vector<int64_t> reading = getMemUsage();
    // An incomplete reading leaves the last figures standing, and a total of zero never reaches
    // the divisions below.
    if (reading.size() != 6 || reading[0] <= 0) return;
    const auto total = static_cast<double>(reading[0]);
    const double w = reading[1] / total, a = reading[2] / total, i = reading[3] / total,
                 f = reading[4] / total, o = reading[5] / total;
    const double T = usageBarView_->frame().width();
    const double h = usageBarView_->frame().height();
    // Each segment starts where the one before it ends. With shares of 25% wired, 25% active,
    // 12.5% inactive and 12.5% other on a bar 272 wide, they start at 0, 68, 136 and 170, and the
    // last 68 stay free.
    const std::array<gfx::Rect, 4> frames{gfx::Rect(0, 0, w * T, h), gfx::Rect(w * T, 0, a * T, h),
                                          gfx::Rect((w + a) * T, 0, i * T, h),
                                          gfx::Rect((w + a + i) * T, 0, o * T, h)};
    // The animation block holds its own shared pointers to the segments, so it does not depend on
    // the screen.
    auto segments = segments_;
    ui::View::animate(0.5, [segments, frames] {
        for (size_t k = 0; k < segments.size(); ++k) segments[k]->setFrame(frames[k]);
    });
    totalSizeLabel_->setText(getFormattedSize(reading[0]));
    // Each share is rounded by itself, so the five labels need not add up to 100.
    const std::array<double, 5> shares{w, a, i, f, o};
    for (size_t k = 0; k < shares.size(); ++k)
        values_[k]->setText(os::format("%.0f%%", shares[k] * 100));
    updateChart(static_cast<float>((1 - f) * 100));
}
