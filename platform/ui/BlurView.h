#pragma once
// A frosted backdrop: blurs what lies behind it and lays a tint of its style over it. Subviews go
// into its content view, which is drawn sharp above the blur.
#include "ui/View.h"

namespace ui {

class BlurView : public View {
  public:
    enum class Style {
        ExtraLight,
        Light,
        Dark,
        Regular,
        Prominent,
        SystemUltraThinMaterial,
        SystemThinMaterial,
        SystemMaterial,
        SystemThickMaterial,
        SystemChromeMaterial,
        SystemMaterialDark,
    };

    explicit BlurView(Style style = Style::SystemMaterial);

    Style style() const { return style_; }
    void setStyle(Style s) { style_ = s; }
    const std::shared_ptr<View>& contentView() const { return content_; }

    // Blur radius and tint of the style.
    double blurRadius() const;
    Color tint() const;

    void draw(gfx::Context& context) override;

  private:
    Style style_;
    std::shared_ptr<View> content_;
};

}  // namespace ui
