/*
 * Fills a rank panel with a share and a close button, a medal picture and a text block, all sized
 * in proportion to the view or the screen. The parts are made anew on each appearance, from the
 * bounds of that moment, and the previous set is taken out first. Closing is handed to the
 * delegate, so the panel does not remove itself.
 */
#include "status/views/StatusRankViewController.h"

#include "gfx/Font.h"
#include "gfx/Image.h"
#include "ui/Screen.h"

namespace {

// On the first appearance the members are still null and there is nothing to remove. Later this
// keeps a second copy from piling up over the old one.
void replace(const std::shared_ptr<ui::View>& old) {
    if (old) old->removeFromSuperview();
}

}  // namespace

void StatusRankViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::white());
    view()->layer().setCornerRadius(5);
}

void StatusRankViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    addBtn();
    addMedal();
    addLabel();
}

void StatusRankViewController::closePressed() {
    // The delegate is held weakly; once it is gone, the press does nothing.
    if (auto delegate = delegate_.lock()) delegate->closeRankView();
}

void StatusRankViewController::addBtn() {
    const double w = view()->bounds().width();
    // A ninth of the width is the button side, with half a side as margin left and right. At width
    // 360 the buttons are 40 wide and start at x 20 and x 300.
    const double b = w / 9;
    replace(shareBtn_);
    replace(closeBtn_);
    shareBtn_ = ui::Button::make();
    shareBtn_->setFrame(gfx::Rect(b / 2, 0.3 * b, b, b));
    shareBtn_->setImage(gfx::Image::named("rank_share_btn.png"));
    shareBtn_->setAccessibilityIdentifier("StatusRank.share");
    view()->addSubview(shareBtn_);
    closeBtn_ = ui::Button::make();
    closeBtn_->setFrame(gfx::Rect(w - 1.5 * b, 0.3 * b, b, b));
    closeBtn_->setImage(gfx::Image::named("rank_close_btn.png"));
    closeBtn_->setAccessibilityIdentifier("StatusRank.close");
    // The controller owns the button and the button owns this action, so a strong capture would
    // form a cycle and keep both alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    closeBtn_->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto self = std::static_pointer_cast<StatusRankViewController>(weak.lock()))
                self->closePressed();
        },
        ui::ControlEvent::TouchUpInside);
    view()->addSubview(closeBtn_);
}

void StatusRankViewController::addMedal() {
    const double w = view()->bounds().width();
    // The panel has no navigation bar of its own.
    const double e = ui::Screen::main().bounds().height() - ui::Screen::main().statusBarHeight();
    // The medal's size and top follow the screen height, and only its horizontal centring uses the
    // panel's width. A height of 780 below the status bar gives a side of 312 at y 195.
    const double side = e / 2.5;
    replace(medalImg_);
    medalImg_ = std::make_shared<ui::ImageView>(gfx::Rect((w - side) / 2, e / 4, side, side));
    medalImg_->setImage(gfx::Image::named("rank_medal.png"));
    view()->addSubview(medalImg_);
}

void StatusRankViewController::addLabel() {
    const double w = view()->bounds().width(), h = view()->bounds().height();
    replace(rankLabel_);
    rankLabel_ =
        std::make_shared<ui::Label>(gfx::Rect((w - 0.7 * w) / 2, 0.75 * h, 0.7 * w, 0.25 * h));
    rankLabel_->setNumberOfLines(0);
    rankLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    // The font size is a sixth of the label's height: a panel 480 high gives a 120-point label and
    // 20-point text.
    const double size = 0.25 * h / 6;
    rankLabel_->setFont(gfx::Font::named("Helvetica", size).value_or(gfx::Font::systemFont(size)));
    rankLabel_->setTextColor(gfx::Color::white());
    rankLabel_->setText(kRankText);
    // Fitting comes last because it measures the text with the font and wrapping set above.
    rankLabel_->sizeToFit();
    view()->addSubview(rankLabel_);
}
