#pragma once
// A button: title, attributed title, title colour, image and background image per control state
// (a state without its own value uses the normal one), content/title/image insets and tint. A
// system button draws its title and images in the tint colour and dims while highlighted.
#include <map>
#include <optional>
#include <string>

#include "ui/Control.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace ui {

class Button : public Control {
  public:
    enum class Type { Custom, System };

    explicit Button(Type type = Type::Custom);
    Button(const Rect& frame, Type type = Type::Custom);
    static std::shared_ptr<Button> make(Type type = Type::Custom) {
        return std::make_shared<Button>(type);
    }

    Type buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, uint32_t state = ControlState::Normal);
    std::optional<std::string> title(uint32_t state) const;
    void setAttributedTitle(std::optional<gfx::AttributedString> title,
                            uint32_t state = ControlState::Normal);
    std::optional<gfx::AttributedString> attributedTitle(uint32_t state) const;
    void setTitleColor(std::optional<Color> color, uint32_t state = ControlState::Normal);
    std::optional<Color> titleColor(uint32_t state) const;
    void setImage(Image image, uint32_t state = ControlState::Normal);
    Image image(uint32_t state) const;
    void setBackgroundImage(Image image, uint32_t state = ControlState::Normal);
    Image backgroundImage(uint32_t state) const;

    // What the current state shows.
    std::string currentTitle() const;
    Color currentTitleColor() const;
    Image currentImage() const;
    Image currentBackgroundImage() const;

    // Created on first use; the title label's font is the title font.
    const std::shared_ptr<Label>& titleLabel();
    const std::shared_ptr<ImageView>& imageView();

    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& e);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& e);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& e);
    bool adjustsImageWhenHighlighted() const { return adjustsHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool a) { adjustsHighlighted_ = a; }
    bool adjustsImageWhenDisabled() const { return adjustsDisabled_; }
    void setAdjustsImageWhenDisabled(bool a) { adjustsDisabled_ = a; }

    // Layout rectangles (bounds coordinates).
    Rect contentRectForBounds(const Rect& bounds) const;
    Rect titleRectForContentRect(const Rect& content) const;
    Rect imageRectForContentRect(const Rect& content) const;

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void draw(gfx::Context& context) override;
    std::string displayedText() const override { return currentTitle(); }

  protected:
    void stateDidChange() override;
    void tintColorDidChange() override { setNeedsLayout(); }

  private:
    // The width the title may take beside an image `imageWidth` wide, its insets applied.
    double titleRoom(const Rect& content, double imageWidth) const;
    template <typename T>
    static std::optional<T> lookup(const std::map<uint32_t, T>& m, uint32_t state) {
        if (auto it = m.find(state); it != m.end()) return it->second;
        if (auto it = m.find(ControlState::Normal); it != m.end()) return it->second;
        return std::nullopt;
    }
    Size titleSize(double maxWidth) const;
    void applyState();

    Type type_;
    std::map<uint32_t, std::string> titles_;
    std::map<uint32_t, gfx::AttributedString> attributedTitles_;
    std::map<uint32_t, Color> titleColors_;
    std::map<uint32_t, Image> images_, backgrounds_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets contentInsets_, titleInsets_, imageInsets_;
    bool adjustsHighlighted_ = true, adjustsDisabled_ = true;
};

}  // namespace ui
