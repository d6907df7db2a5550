#pragma once
// The shape the CPU, memory and storage status screens share: a gauge over the top third and a
// detail block below with a coloured benchmark card (which opens the rank overlay), a thin line, a
// section title and the screen's live detail. The floating tab bar is hidden while the screen is
// on the stack.
#include <memory>
#include <string>

#include "gfx/Color.h"
#include "status/views/StatusRankViewController.h"
#include "ui/ScrollView.h"
#include "ui/ViewController.h"

class UsageCircleView;
namespace ui {
class Label;
class ImageView;
class PageControl;
class View;
}  // namespace ui

class StatusGaugeViewController : public ui::ViewController,
                                  public ui::ScrollViewDelegate,
                                  public StatusRankViewControllerDelegate {
  public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool hidesBottomBarWhenPushed() const { return true; }

    void setChartView();
    void setDetailBlock();
    void updateChart(float percent);
    void showRankView();
    void closeRankView() override;
    void pageTurn();
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    const std::shared_ptr<UsageCircleView>& usageChart() const { return usageChart_; }
    bool isRankViewOpen() const { return rankViewController_ != nullptr; }
    const std::shared_ptr<ui::Label>& rankTitleLabel() const { return rankTitleLabel_; }
    const std::shared_ptr<ui::Label>& rankScoreLabel() const { return rankScoreLabel_; }
    const std::shared_ptr<ui::ScrollView>& detailScroll() const { return detailScroll_; }

  protected:
    // What each screen says about itself.
    virtual gfx::Color lineColor() const = 0;
    virtual std::string gaugePrefixKey() const = 0;
    virtual std::string detailTitleKey() const = 0;
    // Height share of the detail scroll in the detail view (1: no page control).
    virtual double scrollShare() const { return 0.95; }
    virtual int pageCount() const { return 1; }
    // Builds the card texts, the section title and the live detail below it.
    virtual void setSummaryBlock() = 0;

    // Lays out the benchmark card, the inner line and the section title on the first page;
    // answers the title's bottom.
    double layoutCardAndTitle();

    float screenWidth_ = 0, screenHeight_ = 0;
    std::shared_ptr<UsageCircleView> usageChart_;
    std::shared_ptr<ui::View> detailView_, detailTopLine_, rankView_, detailInnerLine_;
    std::shared_ptr<ui::ScrollView> detailScroll_;
    std::shared_ptr<ui::Label> rankTitleLabel_, rankScoreLabel_, detailTitleLabel_;
    std::shared_ptr<ui::ImageView> rankImg_;
    std::shared_ptr<ui::PageControl> detailPageCtrl_;
    std::shared_ptr<StatusRankViewController> rankViewController_;
    std::shared_ptr<ui::View> blurView_;
};

// "%@ %10d" of a card caption and a score, or the caption with the not-done text.
std::string statusScoreLine(const std::string& captionKey, int score, const std::string& undoneKey,
                            const std::string& unit = "");
