/*
 * Shows a row of equally wide tabs with a bar marking the current page, drawn as a thin track or
 * as a pill. Setting titles, frame, font or maximum tab width runs updateLayout, which derives the
 * tab size and side margin that the tap handling and bar placement then rely on. A tap is turned
 * into a tab index and passed to the same move routine that code can call; it stores the page,
 * animates the bar and, if asked, tells the delegate. Badges are kept by tab index and dropped
 * when the titles change.
 */
#include "shell/MCPageIndicator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gfx/Text.h"
#include "ui/GestureRecognizers.h"
#include "ui/Label.h"

namespace {

constexpr double kMoveDuration = 0.25;
// The pill's corners are no rounder than this.
constexpr double kMaximumPillRadius = 10;
// How far the pill stays inside the track at style 1.
constexpr double kPillInset = 6;

}  // namespace

std::shared_ptr<MCPageIndicator> MCPageIndicator::pageIndicator() {
    return pageIndicatorWithStyle(StyleTrack);
}

std::shared_ptr<MCPageIndicator> MCPageIndicator::pageIndicatorWithStyle(uint64_t style) {
    auto indicator = std::make_shared<MCPageIndicator>(style);
    // The recogniser's action must not keep the indicator alive or outlive it.
    std::weak_ptr<MCPageIndicator> weak = indicator;
    // Attached here and not in the constructor, because the weak pointer can only be taken once
    // the shared_ptr exists.
    indicator->tapGesture_ =
        std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& r) {
            if (auto self = weak.lock()) self->viewTapped(r);
        });
    indicator->addGestureRecognizer(indicator->tapGesture_);
    return indicator;
}

// The bar is added after the slider and the title labels come later still, so they stack in that
// order. For a style other than track or pill neither view is made, hence the null checks
// elsewhere; the two exist together or not at all.
MCPageIndicator::MCPageIndicator(uint64_t style) : style_(style) {
    barEdgeMarginX_ = parameter(3);
    if (style_ == StyleTrack) {
        indicatorSlider_ = std::make_shared<ui::View>(gfx::Rect{0, 0, 0, parameter(1)});
        indicatorSlider_->layer().setCornerRadius(parameter(1) / 2);
        indicatorBar_ = std::make_shared<ui::View>(gfx::Rect{0, 0, 0, parameter(0)});
        indicatorBar_->layer().setCornerRadius(parameter(0) / 2);
    } else if (style_ == StylePill) {
        // Made without a size: the pill's heights depend on the frame, so updateLayout sets them.
        indicatorSlider_ = std::make_shared<ui::View>();
        indicatorBar_ = std::make_shared<ui::View>();
    }
    if (indicatorSlider_) {
        indicatorSlider_->setBackgroundColor(color(1));
        indicatorBar_->setBackgroundColor(color(0));
        addSubview(indicatorSlider_);
        addSubview(indicatorBar_);
    }
}

// The measures by index: 0 bar height, 1 slider height, 2 title font size, 3 initial side margin,
// 4 and 5 the space above and below the tabs. The pill's heights follow the current frame: at a
// height of 30 the slider is 30 and the bar 24.
double MCPageIndicator::parameter(uint64_t index) const {
    const bool pill = style_ == StylePill;
    const double h = frame().height();
    switch (index) {
        case 0:
            return pill ? h - kPillInset : 4;
        case 1:
            return pill ? h : 2;
        case 2:
            return 16;
        case 3:
            return 0;
        case 4:
        case 5:
            return pill ? 0 : 5;
        default:
            return 0;
    }
}

// Index 0 is the bar and the default badge background, 1 the slider. Callers that dereference the
// result directly must keep to these two.
std::optional<gfx::Color> MCPageIndicator::color(uint64_t index) {
    switch (index) {
        case 0:
            return gfx::Color::black();
        case 1:
            return gfx::Color::rgb255(197, 197, 197);
        default:
            return std::nullopt;
    }
}

// Goes back to page 0 without telling the delegate. With an empty list updateLayout returns at
// once, so the slider and bar keep their last frames.
void MCPageIndicator::setTitles(const std::vector<std::string>& titles) {
    pageIndex_ = 0;
    for (const auto& label : labels_) label->removeFromSuperview();
    labels_.clear();
    titles_ = titles;
    // The badges belonged to the old tabs.
    for (const auto& [index, note] : noteLabelDict_) note->removeFromSuperview();
    noteLabelDict_.clear();
    for (const auto& title : titles_) {
        auto label = std::make_shared<ui::Label>();
        label->setText(title);
        label->setFont(gfx::Font::systemFont(parameter(2)));
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setNumberOfLines(0);
        label->setClipsToBounds(true);
        addSubview(label);
        labels_.push_back(std::move(label));
    }
    updateLayout();
}

void MCPageIndicator::setFrame(const gfx::Rect& frame) {
    ui::View::setFrame(frame);
    updateLayout();
}

void MCPageIndicator::setMaximumWidthOfTab(double width) {
    maximumWidthOfTab_ = width;
    updateLayout();
}

void MCPageIndicator::setTabFont(const gfx::Font& font) {
    tabFont_ = font;
    for (const auto& label : labels_) label->setFont(font);
    updateLayout();
}

void MCPageIndicator::setTabFontColor(const gfx::Color& color) {
    for (const auto& label : labels_) label->setTextColor(color);
}

void MCPageIndicator::setSliderColor(const gfx::Color& color) {
    if (indicatorSlider_) indicatorSlider_->setBackgroundColor(color);
}

void MCPageIndicator::setBarColor(const gfx::Color& color) {
    if (indicatorBar_) indicatorBar_->setBackgroundColor(color);
}

// Affects taps only; moveToPage_notifyDelegate still works from code.
void MCPageIndicator::setEnabled(bool enabled) {
    if (tapGesture_) tapGesture_->setEnabled(enabled);
}

// Where the bar belongs for the current page, by the same formulas as updateLayout. It reads the
// bar's height and the stored tab measures, so a layout must have run before the result means
// anything.
std::optional<gfx::Rect> MCPageIndicator::barFrame() const {
    if (!indicatorBar_) return std::nullopt;
    const double h = frame().height();
    const double index = static_cast<double>(pageIndex_);
    const double barHeight = indicatorBar_->frame().height();
    if (style_ == StyleTrack)
        return gfx::Rect{barEdgeMarginX_ + index * barLength_, h - parameter(5) - barHeight / 2,
                         barLength_, barHeight};
    const double d = (parameter(1) - parameter(0)) / 2;
    return gfx::Rect{d + index * tabSize_.width + barEdgeMarginX_, d + parameter(4), barLength_,
                     barHeight};
}

void MCPageIndicator::updateLayout() {
    if (labels_.empty()) return;
    const double n = static_cast<double>(labels_.size());
    const double w = frame().width(), h = frame().height();
    // From the initial margin every time: a margin left by an earlier, wider frame (where the
    // tabs were centred) would otherwise squeeze the tabs of a narrower one.
    barEdgeMarginX_ = parameter(3);
    sliderLength_ = w - 2 * barEdgeMarginX_;
    // With w = 400, three tabs and a maximum of 100, each tab would get 133.3, so the slider is
    // cut to 300 and centred with a margin of 50. The early return for no labels keeps n above
    // zero.
    if (sliderLength_ / n > maximumWidthOfTab_) {
        sliderLength_ = maximumWidthOfTab_ * n;
        barEdgeMarginX_ = (w - sliderLength_) / 2;
    }
    tabSize_ = {sliderLength_ / n, h - parameter(4) - parameter(5)};

    if (style_ == StyleTrack) {
        barLength_ = tabSize_.width;
        const double trackHeight = indicatorSlider_->frame().height();
        indicatorSlider_->setFrame(
            {barEdgeMarginX_, h - parameter(5) - trackHeight / 2, sliderLength_, trackHeight});
        const double barHeight = indicatorBar_->frame().height();
        indicatorBar_->setFrame({barEdgeMarginX_ + static_cast<double>(pageIndex_) * barLength_,
                                 h - parameter(5) - barHeight / 2, barLength_, barHeight});
    } else if (style_ == StylePill) {
        // The gap between pill and bar on each side: heights of 30 and 24 give d = 3, so the bar
        // is 6 points shorter than its tab.
        const double d = (parameter(1) - parameter(0)) / 2;
        barLength_ = tabSize_.width - 2 * d;
        indicatorSlider_->setFrame({barEdgeMarginX_, parameter(4), sliderLength_, parameter(1)});
        indicatorBar_->setFrame(
            {d + static_cast<double>(pageIndex_) * tabSize_.width + barEdgeMarginX_,
             d + parameter(4), barLength_, parameter(0)});
        // The slider's radius is the bar's plus the gap, which keeps the curves concentric. A bar
        // 24 high gets min(12, 10) = 10 and the slider 13.
        const double barRadius = std::min(indicatorBar_->frame().height() / 2, kMaximumPillRadius);
        indicatorBar_->layer().setCornerRadius(barRadius);
        indicatorSlider_->layer().setCornerRadius(d + barRadius);
    }

    for (size_t i = 0; i < labels_.size(); ++i)
        labels_[i]->setFrame({barEdgeMarginX_ + static_cast<double>(i) * tabSize_.width,
                              parameter(4), tabSize_.width, tabSize_.height});
}

void MCPageIndicator::viewTapped(ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureRecognizer::State::Ended) return;
    const double x = recognizer.locationInView(this).x;
    const double tabWidth = tabSize_.width;
    if (!(tabWidth > 0)) return;  // no tabs laid out: nothing to select
    // With a margin of 50 and tabs 100 wide, x = 260 gives 2.1 and so tab 2.
    const double position = std::trunc((x - barEdgeMarginX_) / tabWidth);
    // Truncated toward zero, so a tap less than a tab's width left of the first selects it;
    // anything farther left is no tab.
    if (!std::isfinite(position) || position < 0 ||
        position >= static_cast<double>(std::numeric_limits<int64_t>::max()))
        return;
    // The range test above is needed first: converting a negative whole number, a NaN or a value
    // too large for the type would be undefined.
    const auto index = static_cast<uint64_t>(position);
    if (checkTabIndex(index)) moveToPage_notifyDelegate(index, true);
}

bool MCPageIndicator::moveToPage_notifyDelegate(uint64_t index, bool notify) {
    if (!checkTabIndex(index)) return false;
    // The old page is saved for the delegate, and the new one stored before barFrame, which
    // computes from it. The delegate therefore already sees the new page, and choosing the current
    // page again is reported through its own call.
    const uint64_t previous = pageIndex_;
    pageIndex_ = index;
    if (auto target = barFrame()) {
        auto bar = indicatorBar_;
        // The block captures locals by reference, so animate has to run it before this scope ends.
        ui::View::animate(kMoveDuration, [&] { bar->setFrame(*target); });
    }
    if (notify) {
        if (auto delegate = delegate_.lock()) {
            if (previous == index)
                delegate->mcPageIndicator_didSelectSamePage(*this, index);
            else
                delegate->mcPageIndicator_didChangePage_fromPage(*this, index, previous);
        }
    }
    return true;
}

std::shared_ptr<ui::Label> MCPageIndicator::noteLabel(uint64_t index) const {
    auto it = noteLabelDict_.find(index);
    return it == noteLabelDict_.end() ? nullptr : it->second;
}

void MCPageIndicator::setTabNoteText_font_index_backgroundColor(
    const std::optional<std::string>& text, const std::optional<gfx::Font>& font, uint64_t index,
    const std::optional<gfx::Color>& backgroundColor) {
    setTabNoteText_font_index_backgroundColor_marginX_marginY(text, font, index, backgroundColor, 0,
                                                              0);
}

void MCPageIndicator::setTabNoteText_font_index_backgroundColor_marginX_marginY(
    const std::optional<std::string>& text, const std::optional<gfx::Font>& font, uint64_t index,
    const std::optional<gfx::Color>& backgroundColor, double marginX, double marginY) {
    if (!checkTabIndex(index)) return;
    // No text means no badge: the label leaves the view and its entry is erased, which is harmless
    // if there was none.
    if (!text) {
        if (auto note = noteLabel(index)) note->removeFromSuperview();
        noteLabelDict_.erase(index);
        return;
    }
    // Looking up a new index inserts a null entry, filled on the next line; an existing badge is
    // reused and keeps its font if none is given.
    auto& note = noteLabelDict_[index];
    if (!note) note = std::make_shared<ui::Label>();
    if (font) note->setFont(*font);
    note->setText(*text);
    note->setTextAlignment(gfx::TextAlignment::Center);
    note->sizeToFit();
    gfx::Size size = note->frame().size;
    size.width += 2 * marginX;
    size.height += 2 * marginY;

    // The title's text, centred in its tab label.
    const auto& tab = labels_[index];
    gfx::TextLayoutOptions options;
    options.font = tab->font();
    const gfx::Size textSize = tab->attributedText()
                                   ? gfx::measureText(*tab->attributedText(), 0, options).size
                                   : gfx::measureText(tab->text(), 0, options).size;
    const gfx::Point c = tab->center();
    // The badge's bottom left corner meets the title text's top right corner. For a tab centred at
    // (150, 20), text of 40 x 18 and a badge 16 high, that is x = 170, y = 20 - 9 - 16 = -5.
    note->setFrame({c.x + textSize.width / 2, c.y - textSize.height / 2 - size.height, size.width,
                    size.height});
    note->layer().setCornerRadius(size.height / 2);
    note->setTextColor(gfx::Color::white());
    note->setBackgroundColor(backgroundColor ? *backgroundColor : *color(0));
    note->setClipsToBounds(true);
    addSubview(note);
}
