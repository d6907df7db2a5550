/*
 * Builds the common status screen and runs its rank overlay. viewDidLoad measures the screen, then
 * adds the gauge and the detail block; the latter creates the scroll view and page control before
 * calling setSummaryBlock, where a subclass fills in its content, with layoutCardAndTitle for the
 * upper part. The page control and the scroll view keep each other in step through pageTurn and
 * scrollViewDidEndDecelerating. A tap on the card opens the overlay, and rankViewController_ being
 * set marks it as open until the closing fade has ended.
 */
#include "status/StatusGaugeViewController.h"

#include "core/CustomUtil.h"
#include "gfx/Font.h"
#include "os/Format.h"
#include "status/StatusScreenSupport.h"
#include "status/views/UsageCircleView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/PageControl.h"
#include "ui/View.h"

// A negative score selects the undone text and drops the unit; 0 still counts as a score. Numbers
// are right-aligned in ten places, so 85 gets eight spaces before it in addition to the separating
// one.
std::string statusScoreLine(const std::string& captionKey, int score, const std::string& undoneKey,
                            const std::string& unit) {
    const std::string caption = CustomUtil::langStr(captionKey);
    if (score < 0) return os::format("%@ %10@", caption, CustomUtil::langStr(undoneKey));
    return os::format("%@ %10d", caption, score) + unit;
}

void StatusGaugeViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::white());
    // Both builders below compute their frames from these two sizes, so they must be set first.
    screenWidth_ = static_cast<float>(status::screenWidth());
    screenHeight_ = static_cast<float>(status::contentHeight());
    setChartView();
    setDetailBlock();
}

void StatusGaugeViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    status::setFloatingTabBarHidden(*this, true);
}

void StatusGaugeViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // Moving from the parent means the screen is being popped; when another screen merely covers
    // it, the tab bar stays hidden.
    if (isMovingFromParentViewController()) status::setFloatingTabBarHidden(*this, false);
}

void StatusGaugeViewController::setChartView() {
    usageChart_ = UsageCircleView::initWithFrame_IsNeedPrefix(
        gfx::Rect(0, 0, screenWidth_, screenHeight_ / 3), true);
    usageChart_->setLineColor(lineColor());
    usageChart_->setValuePrefix(CustomUtil::langStr(gaugePrefixKey()));
    usageChart_->setValueSuffix("%");
    view()->addSubview(usageChart_);
}

void StatusGaugeViewController::updateChart(float percent) {
    if (usageChart_)
        usageChart_->setProgressValue_Valuestring(percent, os::format("%.0f", percent));
}

// With a height of 600 the block starts at 200 and is 400 high; a scroll share of 0.95 gives the
// scroll view 380 and the page control the remaining 20. shared_from_this needs the controller to
// be held by a shared_ptr already.
void StatusGaugeViewController::setDetailBlock() {
    const double W = screenWidth_, H = screenHeight_;
    detailView_ = std::make_shared<ui::View>(gfx::Rect(0, H / 3, W, 2 * H / 3));
    detailView_->setBackgroundColor(gfx::Color::white());
    view()->addSubview(detailView_);
    detailTopLine_ = std::make_shared<ui::View>(gfx::Rect(0, 0, W, 1));
    detailTopLine_->setBackgroundColor(gfx::Color::white(0.9));
    detailView_->addSubview(detailTopLine_);

    const double scrollHeight = scrollShare() * 2 * H / 3;
    detailScroll_ = std::make_shared<ui::ScrollView>(gfx::Rect(0, 0, W, scrollHeight));
    detailScroll_->setContentSize({W * pageCount(), scrollHeight});
    detailScroll_->setPagingEnabled(pageCount() > 1);
    detailScroll_->setBounces(false);
    detailScroll_->setShowsHorizontalScrollIndicator(false);
    detailScroll_->setShowsVerticalScrollIndicator(false);
    detailScroll_->setScrollsToTop(false);
    detailScroll_->setDelegate(
        std::static_pointer_cast<StatusGaugeViewController>(shared_from_this()));
    detailView_->addSubview(detailScroll_);

    detailPageCtrl_ =
        std::make_shared<ui::PageControl>(gfx::Rect(0, scrollHeight, W, 2 * H / 3 - scrollHeight));
    detailPageCtrl_->setNumberOfPages(pageCount());
    detailPageCtrl_->setCurrentPage(0);
    detailPageCtrl_->setPageIndicatorTintColor(gfx::Color::gray());
    detailPageCtrl_->setCurrentPageIndicatorTintColor(gfx::Color::black());
    detailPageCtrl_->setHidden(pageCount() < 2);
    // A weak pointer, because the controller owns the control that holds this action, and a strong
    // one would keep both alive.
    std::weak_ptr<StatusGaugeViewController> weak =
        std::static_pointer_cast<StatusGaugeViewController>(shared_from_this());
    detailPageCtrl_->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto self = weak.lock()) self->pageTurn();
        },
        ui::ControlEvent::ValueChanged);
    detailView_->addSubview(detailPageCtrl_);

    // Runs after the scroll view and page control exist, since the subclass measures and fills the
    // scroll view here.
    setSummaryBlock();
    view()->bringSubviewToFront(detailView_.get());
}

// Sizes follow the scroll height T: the card takes a quarter and the title a twelfth, parted by
// margins of 5% of the screen width. With T = 380 and a width of 400 the margin is 20, the line's
// bottom lies at 20 + 95 + 20 + 1 = 136 and the title ends at about 187.7, the value returned for
// placing what follows.
double StatusGaugeViewController::layoutCardAndTitle() {
    const double S = detailScroll_->frame().width();
    const double T = detailScroll_->frame().height();
    const double m = screenWidth_ * 0.05;
    const double u = T / 4;
    const double r = u / 3;
    rankView_ = std::make_shared<ui::View>(gfx::Rect(0.05 * S, m, 0.9 * S, u));
    rankView_->setBackgroundColor(lineColor());
    rankView_->layer().setCornerRadius(u / 20);
    rankView_->setClipsToBounds(true);
    detailScroll_->addSubview(rankView_);
    rankImg_ = std::make_shared<ui::ImageView>(gfx::Rect(0, 0, u, u));
    rankImg_->setHidden(true);
    rankView_->addSubview(rankImg_);
    // The floor of 1 point keeps a zero-height layout from asking for a zero-size font.
    const auto cardFont = gfx::Font::named("Helvetica", std::max(1.0, u / 2 * 0.35))
                              .value_or(gfx::Font::systemFont(std::max(1.0, u / 2 * 0.35)));
    // Loops over the addresses of the members so that each new label is stored in its field: title
    // in the upper half, score in the lower.
    for (auto* label : {&rankTitleLabel_, &rankScoreLabel_}) {
        const double y = label == &rankTitleLabel_ ? 0 : u / 2;
        *label = std::make_shared<ui::Label>(gfx::Rect(0.045 * S, y, 0.81 * S, u / 2));
        (*label)->setFont(cardFont);
        (*label)->setTextColor(gfx::Color::white());
        (*label)->setTextAlignment(gfx::TextAlignment::Center);
        (*label)->setAdjustsFontSizeToFitWidth(true);
        rankView_->addSubview(*label);
    }
    // The card is the overlay's trigger.
    auto cardButton = ui::Button::make();
    cardButton->setFrame({0, 0, 0.9 * S, u});
    std::weak_ptr<StatusGaugeViewController> weak =
        std::static_pointer_cast<StatusGaugeViewController>(shared_from_this());
    cardButton->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto self = weak.lock()) self->showRankView();
        },
        ui::ControlEvent::TouchUpInside);
    // Added after the labels so that it lies on top and takes taps on the whole card.
    rankView_->addSubview(cardButton);

    detailInnerLine_ = std::make_shared<ui::View>(
        gfx::Rect(0.025 * S, rankView_->frame().maxY() + m, 0.95 * S, 1));
    detailInnerLine_->setBackgroundColor(gfx::Color::white(0.9));
    detailScroll_->addSubview(detailInnerLine_);
    detailTitleLabel_ =
        std::make_shared<ui::Label>(gfx::Rect(0, detailInnerLine_->frame().maxY() + m, S, r));
    detailTitleLabel_->setText(CustomUtil::langStr(detailTitleKey()));
    detailTitleLabel_->setTextAlignment(gfx::TextAlignment::Center);
    detailTitleLabel_->setFont(gfx::Font::named("Helvetica-Bold", std::max(1.0, r * 0.5))
                                   .value_or(gfx::Font::boldSystemFont(std::max(1.0, r * 0.5))));
    detailTitleLabel_->setTextColor(gfx::Color::darkGray());
    detailScroll_->addSubview(detailTitleLabel_);
    return detailTitleLabel_->frame().maxY();
}

void StatusGaugeViewController::showRankView() {
    // Still set during the closing fade, so a tap in that half second opens nothing.
    if (rankViewController_) return;
    const double W = screenWidth_, H = screenHeight_;
    blurView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, W, H));
    blurView_->setBackgroundColor(gfx::Color::white(1, 0.8));
    view()->addSubview(blurView_);
    rankViewController_ = std::make_shared<StatusRankViewController>();
    rankViewController_->setStatusRankViewControllerDelegate(
        std::static_pointer_cast<StatusGaugeViewController>(shared_from_this()));
    auto panel = rankViewController_->view();
    panel->setFrame({(W - 0.85 * W) / 2, (H - 0.8 * H) / 2, 0.85 * W, 0.8 * H});
    view()->addSubview(panel);
    blurView_->setAlpha(0);
    panel->setAlpha(0);
    auto veil = blurView_;
    ui::View::animate(0.5, [veil, panel] {
        veil->setAlpha(1);
        panel->setAlpha(1);
    });
}

// Fades both views out and drops them only in the completion. The lambdas hold the views
// themselves but the controller weakly, so the views are still removed if the controller has gone
// by then.
void StatusGaugeViewController::closeRankView() {
    if (!rankViewController_) return;
    auto panel = rankViewController_->viewIfLoaded();
    auto veil = blurView_;
    std::weak_ptr<StatusGaugeViewController> weak =
        std::static_pointer_cast<StatusGaugeViewController>(shared_from_this());
    ui::View::animate(
        0.5,
        [veil, panel] {
            if (veil) veil->setAlpha(0);
            if (panel) panel->setAlpha(0);
        },
        [weak, veil, panel](bool) {
            if (panel) panel->removeFromSuperview();
            if (veil) veil->removeFromSuperview();
            auto self = weak.lock();
            if (!self) return;
            if (self->rankViewController_)
                self->rankViewController_->setStatusRankViewControllerDelegate({});
            self->rankViewController_.reset();
            self->blurView_.reset();
        });
}

void StatusGaugeViewController::pageTurn() {
    const double width = detailScroll_->frame().width();
    detailScroll_->setContentOffset({detailPageCtrl_->currentPage() * width, 0}, true);
}

void StatusGaugeViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    const double width = scrollView.frame().width();
    // Rounds down to the page: an offset of 400 at width 400 gives page 1. The width check avoids
    // dividing by zero.
    if (width > 0)
        detailPageCtrl_->setCurrentPage(static_cast<int>(scrollView.contentOffset().x / width));
}
