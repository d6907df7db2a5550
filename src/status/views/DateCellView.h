#pragma once
// One day of the charge-usage calendar: the date, a dark circle when selected, and a coloured dot
// when the day's charging passed a level.
#include <memory>
#include <optional>
#include <string>

#include "gfx/Color.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/View.h"

class DateCellView : public ui::View {
  public:
    static const gfx::Color kEnabledTextColor;
    static const gfx::Color kDisabledTextColor;

    explicit DateCellView(const gfx::Rect& frame);

    void setDateText(const std::string& text);
    // Fills the dot with the colour and shows it; none hides it.
    void setPointColor(std::optional<gfx::Color> color);
    void setEnable();
    void setDisable();
    void showCircle();
    void hideCircle();

    bool isEnabled() const { return isEnabled_; }
    int usage() const { return usage_; }
    void setUsage(int usage) { usage_ = usage; }
    std::optional<gfx::Color> pointColor() const { return pointColor_; }
    const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<ui::View>& selectedCircleView() const { return selectedCircleView_; }
    const std::shared_ptr<ui::View>& pointView() const { return pointView_; }

    // Keeps the parts in place when the calendar moves or resizes the cell.
    void layoutSubviews() override;

  private:
    std::shared_ptr<ui::View> selectedCircleView_;
    std::shared_ptr<ui::ShapeLayer> circleLayer_;
    std::shared_ptr<ui::Label> dateLabel_;
    std::shared_ptr<ui::View> pointView_;
    std::shared_ptr<ui::ShapeLayer> pointLayer_;
    std::optional<gfx::Color> pointColor_;
    bool isEnabled_ = true;
    int usage_ = 0;
};
