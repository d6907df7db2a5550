#pragma once
// One tile of the status dashboard: a grey card with a large watermark icon, the tile's name on
// the card's lower part and the live figure in it. The percentage and the line colour are kept
// but not drawn. The card and its labels are made as soon as the tile has a size, so a figure set
// before the first draw already has its font sizes.
#include <memory>
#include <optional>
#include <string>

#include "gfx/Color.h"
#include "gfx/Text.h"
#include "ui/View.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class StatusCircleView : public ui::View {
  public:
    explicit StatusCircleView(const gfx::Rect& frame);
    static std::shared_ptr<StatusCircleView> initWithFrame(const gfx::Rect& frame) {
        return std::make_shared<StatusCircleView>(frame);
    }

    double radius() const { return radius_; }
    void setRadius(double r) { radius_ = r; }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w) { lineWidth_ = w; }
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double d) { animationDuration_ = d; }
    int customizeLevel() const { return customizeLevel_; }
    void setCustomizeLevel(int level) { customizeLevel_ = level; }
    const std::optional<std::string>& chartName() const { return chartName_; }
    void setChartName(std::string name);
    double chartNameFontSize() const { return chartNameFontSize_; }
    void setChartNameFontSize(double size) { chartNameFontSize_ = size; }
    const std::string& iconName() const { return iconName_; }
    void setIconName(std::string name);
    const std::string& valuePrefix() const { return valuePrefix_; }
    void setValuePrefix(std::string prefix) { valuePrefix_ = std::move(prefix); }
    const std::string& valueSuffix() const { return valueSuffix_; }
    void setValueSuffix(std::string suffix) { valueSuffix_ = std::move(suffix); }
    double valueFontSize() const { return valueFontSize_; }
    void setValueFontSize(double size) { valueFontSize_ = size; }
    const gfx::Color& lineColor() const { return lineColor_; }
    void setLineColor(const gfx::Color& color) { lineColor_ = color; }

    // The percentage passed with the last figure, 0..100.
    double toPercent() const { return toPercent_; }
    double fromPercent() const { return fromPercent_; }
    // The figure as the label shows it.
    std::string valueText() const;
    const std::shared_ptr<ui::Label>& valueLabel() const { return valueLabel_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::ImageView>& iconView() const { return stateIcon_; }

    // Prefix line, then the value in the heading blue and the suffix.
    void setProgressValue_valueString(float percent, const std::string& value);
    // Prefix line, then a text styled by the caller.
    void setProgressValue_customString(float percent, const gfx::AttributedString& styled);

    void setFrameAndBuild(const gfx::Rect& frame);
    void layoutSubviews() override;
    void draw(gfx::Context& context) override;

  private:
    // Builds the card, icon and labels for the current size (once; later only re-placed).
    void build();
    void placeValueLabel();
    gfx::Rect cardFrame() const;

    std::shared_ptr<ui::ImageView> stateIcon_;
    std::shared_ptr<ui::Label> valueLabel_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::View> circleLayerView_;
    double startAngle_ = 0, endAngle_ = 0;
    gfx::Color lineColor_ = gfx::Color::black();
    double radius_ = 0;
    double animationDuration_ = 0.8;
    double lineWidth_ = 5;
    double toPercent_ = 0, fromPercent_ = 0;
    std::optional<std::string> chartName_;
    double chartNameFontSize_ = 20;
    std::string iconName_;
    std::string valuePrefix_, valueSuffix_;
    double valueFontSize_ = 14;
    int customizeLevel_ = 0;
    bool built_ = false;
};
