/*
 * Draws a tile: a rounded grey card with a tinted icon, a value text of mixed font sizes over it
 * and an optional name near the card's lower edge. Layout, drawing and both progress setters all
 * go through build, which creates the subviews the first time the bounds are not empty and
 * afterwards only refits the card and the value label. The radius computed there drives the card's
 * side, the font sizes and the label positions, so it has to be current before any text is styled.
 */
#include "status/StatusCircleView.h"

#include <algorithm>
#include <numbers>

#include "gfx/Context.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "os/Format.h"
#include "status/StatusScreenSupport.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

gfx::Font namedFont(const std::string& name, double size) {
    // A size of 0 would make Pango pick its default; keep a readable minimum.
    const double points = std::max(size, 1.0);
    return gfx::Font::named(name, points).value_or(gfx::Font::systemFont(points));
}

}  // namespace

StatusCircleView::StatusCircleView(const gfx::Rect& frame) : ui::View(frame) {
    // From a quarter turn to five quarters, which is one full turn.
    startAngle_ = std::numbers::pi / 2;
    endAngle_ = 5 * std::numbers::pi / 2;
    setBackgroundColor(gfx::Color::clear());
}

// The label exists only if a name was set before the first successful build; from then on a new
// name goes straight into it.
void StatusCircleView::setChartName(std::string name) {
    chartName_ = std::move(name);
    if (nameLabel_) nameLabel_->setText(*chartName_);
}

// The name is read once, when build creates the icon, so it has to be set before that.
void StatusCircleView::setIconName(std::string name) {
    iconName_ = std::move(name);
}

// Relies on radius_ being up to date. With bounds of 100 x 140 and a line width of 10 the radius
// is 40, so the side is 90 and the card sits at (5, 25).
gfx::Rect StatusCircleView::cardFrame() const {
    const gfx::Rect b = bounds();
    const double side = 2 * radius_ + lineWidth_;
    return {(b.width() - side) / 2, (b.height() - side) / 2, side, side};
}

void StatusCircleView::layoutSubviews() {
    build();
}

void StatusCircleView::setFrameAndBuild(const gfx::Rect& frame) {
    setFrame(frame);
    build();
}

void StatusCircleView::build() {
    const gfx::Rect b = bounds();
    // Without a size nothing is created and built_ stays false, so a later call with real bounds
    // still does the full set-up.
    if (b.width() <= 0 || b.height() <= 0) return;
    radius_ = std::min(b.width(), b.height()) / 2 - lineWidth_;
    const double R = radius_;
    const gfx::Rect card = cardFrame();
    if (!built_) {
        built_ = true;
        circleLayerView_ = std::make_shared<ui::View>(card);
        circleLayerView_->setBackgroundColor(gfx::Color::rgb255(247, 247, 247));
        circleLayerView_->layer().setCornerRadius(20);
        circleLayerView_->setClipsToBounds(true);
        circleLayerView_->setUserInteractionEnabled(false);
        addSubview(circleLayerView_);

        const bool spec = iconName_.find("status_spec_icon") != std::string::npos;
        stateIcon_ = std::make_shared<ui::ImageView>(gfx::Rect(0, 0, card.width(), card.height()));
        // Template rendering discards the picture's own colours, which lets the tint below take
        // effect.
        stateIcon_->setImage(
            gfx::Image::named(iconName_).withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
        stateIcon_->setContentMode(ui::ContentMode::ScaleAspectFit);
        stateIcon_->setTintColor(spec ? status::kTitleBlue : status::kLineGrey);
        if (spec) {
            // Its picture keeps its lower part free for the tile's name.
            const double s = 0.8 * card.width();
            stateIcon_->setFrame({(card.width() - s) / 2, (card.height() - s) / 2, s, s});
        }
        circleLayerView_->addSubview(stateIcon_);

        valueLabel_ = std::make_shared<ui::Label>(gfx::Rect(0, 0, 2 * R, 2 * R));
        valueLabel_->setTextAlignment(gfx::TextAlignment::Center);
        valueLabel_->setTextColor(gfx::Color::black());
        valueLabel_->setNumberOfLines(2);
        valueLabel_->setUserInteractionEnabled(false);
        addSubview(valueLabel_);
        // The value is still empty here, so the text is the prefix, a line break and the suffix;
        // the progress setters replace it as a whole.
        gfx::AttributedString text(
            os::format("%@\n%@%@", valuePrefix_, "", valueSuffix_),
            status::textAttributes(namedFont("HelveticaNeue-Thin", 0.6 * R)));
        if (!valuePrefix_.empty())
            text.addAttributes(status::textAttributes(namedFont("Helvetica", 0.2 * R)), 0,
                               valuePrefix_.size());
        if (auto at = valueSuffix_.empty() ? std::nullopt : text.find(valueSuffix_, 1))
            text.addAttributes(status::textAttributes(namedFont("Helvetica", 0.2 * R)), *at,
                               valueSuffix_.size());
        valueLabel_->setAttributedText(text);

        if (chartName_) {
            // Placed from the card's bottom edge rather than the tile's, so that it stays on the
            // card where the tile is taller than wide.
            const double n = R / 2;
            // With R = 40 and the card's bottom at 115, n is 20 and the label spans 85 to 105,
            // leaving R / 4 below it.
            nameLabel_ =
                std::make_shared<ui::Label>(gfx::Rect(0, card.maxY() - 1.5 * n, b.width(), n));
            nameLabel_->setText(*chartName_);
            nameLabel_->setTextAlignment(gfx::TextAlignment::Center);
            nameLabel_->setFont(namedFont("Helvetica", 0.2 * R));
            nameLabel_->setTextColor(gfx::Color::black());
            nameLabel_->setUserInteractionEnabled(false);
            addSubview(nameLabel_);
        }
    } else {
        circleLayerView_->setFrame(card);
    }
    placeValueLabel();
}

// Starts again from the full 2R square, so that a longer value is not measured against the size
// fitted to a shorter one. The label is then centred slightly high, by 4 when R is 40.
void StatusCircleView::placeValueLabel() {
    if (!valueLabel_) return;
    const double R = radius_;
    valueLabel_->setFrame({0, 0, 2 * R, 2 * R});
    valueLabel_->sizeToFit();
    valueLabel_->setCenter({bounds().width() / 2, bounds().height() / 2 - R / 10});
}

std::string StatusCircleView::valueText() const {
    return valueLabel_ ? valueLabel_->text() : std::string();
}

void StatusCircleView::setProgressValue_valueString(float percent, const std::string& value) {
    // Brings the radius up to date for the font sizes and creates the label if the bounds allow
    // it.
    build();
    // The previous target becomes the new start. The percentage does not affect the text, which
    // comes from the value string alone.
    fromPercent_ = toPercent_;
    toPercent_ = percent;
    const double R = radius_;
    const gfx::Font big = namedFont("PingFangTC-Regular", 0.6 * R);
    const gfx::Font small = namedFont("Helvetica", 0.2 * R);
    const std::string text = os::format("%@\n%@%@", valuePrefix_, value, valueSuffix_);
    gfx::AttributedString styled(text, status::textAttributes(big));
    // Offsets count bytes, plus one for the line break. Prefix "CPU", value "42%" and suffix
    // "used" put the value at 4 and the suffix at 7.
    const size_t valueAt = valuePrefix_.size() + 1;
    // Only a colour is given, so the value keeps the big font set for the whole text.
    styled.addAttributes(status::textAttributes(std::nullopt, status::kTitleBlue), valueAt,
                         value.size());
    if (auto percentAt = styled.find("%"))
        styled.addAttributes(status::textAttributes(big, status::kTitleBlue), *percentAt, 1);
    // Prefix and suffix are styled after the percent sign, so that their small font prevails if
    // the sign found lies in one of them.
    if (!valuePrefix_.empty())
        styled.addAttributes(status::textAttributes(small), 0, valuePrefix_.size());
    if (!valueSuffix_.empty())
        styled.addAttributes(status::textAttributes(small), valueAt + value.size(),
                             valueSuffix_.size());
    if (valueLabel_) valueLabel_->setAttributedText(styled);
    // The new text may need a different size, so the label is fitted and centred again.
    build();
}

// Like the setter above, but the caller's text keeps its own styling after the small prefix line,
// and the suffix is not added.
void StatusCircleView::setProgressValue_customString(float percent,
                                                     const gfx::AttributedString& custom) {
    build();
    fromPercent_ = toPercent_;
    toPercent_ = percent;
    gfx::AttributedString styled(os::format("%@\n", valuePrefix_),
                                 status::textAttributes(namedFont("Helvetica", 0.2 * radius_)));
    styled.append(custom);
    if (valueLabel_) valueLabel_->setAttributedText(styled);
    build();
}

void StatusCircleView::draw(gfx::Context& context) {
    // Makes sure the subviews exist and fit the current bounds even if no layout pass came first.
    build();
    ui::View::draw(context);
}
