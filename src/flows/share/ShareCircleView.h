#pragma once
// One row of the share tab: an icon in black on the left and a title beside it. The parts are made
// at the tile's first draw (or when asked), in the size the tile has then; later draws and title
// changes leave the drawn label as it is.
#include <memory>
#include <optional>
#include <string>

#include "ui/View.h"

namespace ui {
class ImageView;
class Label;
class ShapeLayer;
}  // namespace ui

class ShareCircleView : public ui::View {
  public:
    // Clear background, no title.
    explicit ShareCircleView(const gfx::Rect& frame);

    const std::string& iconName() const { return iconName_; }
    void setIconName(std::string name) { iconName_ = std::move(name); }
    const std::optional<std::string>& chartName() const { return chartName_; }
    void setChartName(std::optional<std::string> name) { chartName_ = std::move(name); }

    void draw(gfx::Context& context) override;
    // Makes the icon and the label now if no draw has (the tab's first look needs them).
    void buildIfNeeded();

    const std::shared_ptr<ui::ImageView>& iconImg() const { return iconImg_; }
    const std::shared_ptr<ui::View>& circleLayerView() const { return circleLayerView_; }
    // The drawn title; null for a tile drawn without one.
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    float radius() const { return radius_; }

  private:
    std::string iconName_;
    std::optional<std::string> chartName_;
    std::shared_ptr<ui::ImageView> iconImg_;
    std::shared_ptr<ui::View> circleLayerView_;
    std::shared_ptr<ui::Label> titleLabel_;
    float radius_ = 0;
};
