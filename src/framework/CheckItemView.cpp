#include "framework/CheckItemView.h"

#include <algorithm>

#include "core/CustomSetting.h"
#include "gfx/Font.h"
#include "os/UserDefaults.h"
#include "ui/Animation.h"

CheckItemView::CheckItemView() = default;

void CheckItemView::initNewViewWithFrame_itemName_itemImg_itemScore(const gfx::Rect& frame,
                                                                    const std::string& itemName,
                                                                    const std::string& itemImg,
                                                                    CheckScore itemScore) {
    const double w = frame.width();
    setBackgroundColor(gfx::Color::clear());
    // The square, a 7-point gap and a 49-point title box; the title is not clipped.
    setFrame({frame.x(), frame.y(), w, w + 56});

    circleLayerView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, w, w));
    circleLayerView_->setAlpha(1);
    addSubview(circleLayerView_);
    itemImg_ = std::make_shared<ui::ImageView>(gfx::Rect(0, 0, w, w));
    if (!itemImg.empty())
        itemImg_->setImage(
            gfx::Image::named(itemImg).withRenderingMode(gfx::RenderingMode::AlwaysOriginal));
    addSubview(itemImg_);

    imageName_ = itemImg;
    setScore_animated(itemScore, false);

    itemNameLabel_ = std::make_shared<ui::Label>(gfx::Rect(0, w + 7, w, 49));
    if (!itemName.empty()) itemNameLabel_->setText(itemName);
    itemNameLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    itemNameLabel_->setNumberOfLines(3);
    itemNameLabel_->setTextAlignment(gfx::TextAlignment::Center);
    itemNameLabel_->setFont(gfx::Font::boldSystemFont(14));
    itemNameLabel_->setTextColor(gfx::Color::black());
    itemNameLabel_->setAdjustsFontSizeToFitWidth(true);
    itemNameLabel_->setPreferredMaxLayoutWidth(w);
    // Shrunk only when the title does not fit the whole title box, and only as far as it must, so
    // the titles of a row keep one size; the label is then sized to the text at that size (sized
    // first, a wrapped title's narrow box would shrink it further).
    const double scale = itemNameLabel_->fontScaleForBounds();
    if (scale < 1) itemNameLabel_->setFont(gfx::Font::boldSystemFont(14 * scale));
    const gfx::Size fitted = itemNameLabel_->sizeThatFits({w, 49});
    const double width = std::min(fitted.width, w);
    itemNameLabel_->setFrame({(w - width) / 2, w + 7, width, std::min(fitted.height, 49.0)});
    addSubview(itemNameLabel_);
}

void CheckItemView::setScore(CheckScore score) {
    setScore_animated(score, true);
}

void CheckItemView::setScore_animated(CheckScore score, bool animated) {
    testScore_ = score;
    if (animated) {
        auto& defaults = os::UserDefaults::standard();
        defaults.setBool("isNewTest", true);
        defaults.synchronize();
    }
    if (score != CheckScorePassed && score != CheckScoreFailed) return;
    const ExamMode mode = CustomSetting::sharedInstance().examMode();
    if (mode == ExamModeProfessional) {
        // The professional picture gives way to the plain one for good.
        for (size_t at = imageName_.find("_pro"); at != std::string::npos;
             at = imageName_.find("_pro"))
            imageName_.erase(at, 4);
    } else if (mode != ExamModeGeneral) {
        return;
    }
    if (!itemImg_) return;
    const char* suffix = score == CheckScorePassed ? "_pass" : "_abnormal";
    itemImg_->setImage(gfx::Image::named(imageName_ + suffix)
                           .withRenderingMode(gfx::RenderingMode::AlwaysOriginal));
}

void CheckItemView::changeExamMode(ExamMode mode) {
    std::weak_ptr<CheckItemView> weak = std::static_pointer_cast<CheckItemView>(shared_from_this());
    ui::View::animate(0.25, [weak, mode] {
        if (auto self = weak.lock()) self->setupObjectsWithExamMode(mode);
    });
}

void CheckItemView::setupObjectsWithExamMode(ExamMode mode) {
    if (itemNameLabel_) {
        if (mode == ExamModeProfessional) itemNameLabel_->setTextColor(gfx::Color::white());
        if (mode == ExamModeGeneral) itemNameLabel_->setTextColor(gfx::Color::black());
    }
    setScore_animated(testScore_, true);
}

float CheckItemView::getViewHeightWithWidth(float width) {
    if (width <= 0) return 0;
    return width + 49.0f;
}
