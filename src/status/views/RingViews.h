#pragma once
// The gauge's two relatives: a full ring (CircleView) and an upper half ring (HalfCircleView), each
// with a progress ring animated from the last accepted value, a chart name below and one or two
// value lines by `customizeLevel`. No screen shows them; they keep the gauge's busy rule.
#include <memory>
#include <optional>
#include <string>

#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/View.h"

class RingChartView : public ui::View {
  public:
    void draw(gfx::Context& context) override;
    void layoutSubviews() override;
    // Builds the rings and labels on the first call.
    void buildIfNeeded();

    // Progress ring green up to 60, orange up to 90, red above; first line "%.0f%%".
    void setProgressValue(float percent);
    // First line: prefix, text and suffix of the first value.
    void setProgressValue_valuestring(float percent, const std::string& text);
    // Each line that exists: its prefix, text and suffix.
    void setProgressValue_value1string_value2string(float percent, const std::string& text1,
                                                    const std::string& text2);
    void animationDidStop_finished(bool finished);

    // Set before the first draw.
    float lineWidth = 15;
    float animationDuration = 0;
    std::optional<std::string> chartName;
    float chartNameFontSize = 20;
    std::string value1Prefix, value1Suffix, value2Prefix, value2Suffix;
    float valueFontSize = 14;
    int customizeLevel = 0;

    float radius() const { return radius_; }
    float toPercent() const { return toPercent_; }
    float fromPercent() const { return fromPercent_; }
    bool isAnimate() const { return isAnimate_; }
    double startAngle() const { return startAngle_; }
    double endAngle() const { return endAngle_; }
    const std::shared_ptr<ui::Label>& value1Label() const { return value1Label_; }
    const std::shared_ptr<ui::Label>& value2Label() const { return value2Label_; }
    const std::shared_ptr<ui::View>& circleLayerView() const { return circleLayerView_; }
    const std::shared_ptr<ui::ShapeLayer>& circleBackground() const { return circleBackground_; }
    const std::shared_ptr<ui::ShapeLayer>& circleProgress() const { return circleProgress_; }

  protected:
    RingChartView(const gfx::Rect& frame, double startAngle, double endAngle, bool half);

  private:
    bool begin(float percent);
    void addChartAnimation();

    std::shared_ptr<ui::Label> value1Label_, value2Label_;
    double startAngle_, endAngle_;
    bool half_;
    std::shared_ptr<ui::View> circleLayerView_;
    std::shared_ptr<ui::ShapeLayer> circleBackground_, circleProgress_;
    float radius_ = 0;
    float toPercent_ = 0, fromPercent_ = 0;
    bool isAnimate_ = false;
    bool built_ = false;
};

// A full ring starting at the bottom.
class CircleView : public RingChartView {
  public:
    explicit CircleView(const gfx::Rect& frame);
};

// The upper half of a ring, from the left over the top to the right.
class HalfCircleView : public RingChartView {
  public:
    explicit HalfCircleView(const gfx::Rect& frame);
};
