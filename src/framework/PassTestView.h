#pragma once
// The round all-passed badge: a white disc, the round picture and a white ring, drawn once at the
// first drawing pass.
#include <memory>

#include "ui/ImageView.h"
#include "ui/Layer.h"
#include "ui/View.h"

class PassTestView : public ui::View {
  public:
    explicit PassTestView(const gfx::Rect& frame);
    void layoutSubviews() override;
    void draw(gfx::Context& context) override;

    float borderWidth() const { return borderWidth_; }
    const std::shared_ptr<ui::ShapeLayer>& circleLayer() const { return circleLayer_; }
    const std::shared_ptr<ui::View>& circleBackgroundView() const { return circleBackgroundView_; }
    const std::shared_ptr<ui::View>& circleLayerView() const { return circleLayerView_; }
    bool isBuilt() const { return built_; }

  private:
    void build();

    std::shared_ptr<ui::View> circleBackgroundView_;
    std::shared_ptr<ui::View> circleLayerView_;
    std::shared_ptr<ui::ShapeLayer> circleLayer_;
    std::shared_ptr<ui::ImageView> animationImg_;  // not used
    float borderWidth_ = 5.0f;
    bool built_ = false;
};
