#pragma once
// The animated 225-degree gauge at the top of the status detail screens: a grey arc open at the
// bottom whose coloured part grows from the last accepted percentage to the new one, with the value
// text (and a caption above it, or a second line below it) in the opening. Built at its first draw
// (or layout); values offered while an animation runs are dropped.
#include <memory>
#include <string>

#include "gfx/Color.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/View.h"

class UsageCircleView : public ui::View {
  public:
    UsageCircleView(const gfx::Rect& frame, bool hasPrefix);
    static std::shared_ptr<UsageCircleView> initWithFrame_IsNeedPrefix(const gfx::Rect& frame,
                                                                       bool hasPrefix);

    void draw(gfx::Context& context) override;
    void layoutSubviews() override;
    // Builds the arc layers and labels on the first call; later calls do nothing.
    void drawRect(const gfx::Rect& rect);

    // Animates to the percentage (0..100) and shows the text followed by the suffix.
    void setProgressValue_Valuestring(float percent, const std::string& value);
    // The same, and the second line's text (a gauge without caption has that line).
    void setProgressValue_Valuestring_SubValuestring(float percent, const std::string& value,
                                                     const std::string& subValue);
    void addChartAnimation();
    void animationDidStop_finished(bool finished);

    // Set before the first draw; later changes of the arc's figures have no effect.
    float lineWidth() const { return lineWidth_; }
    void setLineWidth(float width) { lineWidth_ = width; }
    gfx::Color lineColor() const { return lineColor_; }
    void setLineColor(const gfx::Color& color);
    float animationDuration() const { return animationDuration_; }
    void setAnimationDuration(float seconds) { animationDuration_ = seconds; }
    const std::string& valuePrefix() const { return valuePrefix_; }
    void setValuePrefix(std::string prefix) { valuePrefix_ = std::move(prefix); }
    const std::string& valueSuffix() const { return valueSuffix_; }
    void setValueSuffix(std::string suffix) { valueSuffix_ = std::move(suffix); }
    // Kept, without effect on the view.
    float valueFontSize() const { return valueFontSize_; }
    void setValueFontSize(float size) { valueFontSize_ = size; }
    const std::string& subValueString() const { return subValueString_; }
    void setSubValueString(std::string text) { subValueString_ = std::move(text); }

    bool hasPrefix() const { return hasPrefix_; }
    double startAngle() const { return startAngle_; }
    double endAngle() const { return endAngle_; }
    float radius() const { return radius_; }
    float toPercent() const { return toPercent_; }
    float fromPercent() const { return fromPercent_; }
    bool isAnimate() const { return isAnimate_; }
    const std::shared_ptr<ui::Label>& prefixLabel() const { return prefixLabel_; }
    const std::shared_ptr<ui::Label>& valueLabel() const { return valueLabel_; }
    const std::shared_ptr<ui::Label>& subValueLabel() const { return subValueLabel_; }
    const std::shared_ptr<ui::View>& circleLayerView() const { return circleLayerView_; }
    const std::shared_ptr<ui::ShapeLayer>& circleBackground() const { return circleBackground_; }
    const std::shared_ptr<ui::ShapeLayer>& circleProgress() const { return circleProgress_; }

  private:
    std::shared_ptr<ui::Label> makeLabel(double y, double width, double height) const;

    std::shared_ptr<ui::Label> prefixLabel_, valueLabel_, subValueLabel_;
    double startAngle_, endAngle_;
    std::shared_ptr<ui::View> circleLayerView_;
    std::shared_ptr<ui::ShapeLayer> circleBackground_, circleProgress_;
    gfx::Color lineColor_;
    bool hasPrefix_;
    float radius_ = 0;
    float animationDuration_ = 0.8f;
    float lineWidth_ = 15;
    float toPercent_ = 0, fromPercent_ = 0;
    bool isAnimate_ = false;
    std::string valuePrefix_, valueSuffix_;
    float valueFontSize_ = 14;
    std::string subValueString_;
    bool built_ = false;
};
