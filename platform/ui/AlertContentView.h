#pragma once
// The look shared by alerts and action sheets (the controller and the legacy views): a dimmed
// full-window backdrop with a rounded panel of title, message, text fields and one button per
// action. An alert sits in the middle; a sheet sits at the bottom with its cancel button apart.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextField.h"

namespace ui {

enum class AlertActionStyle { Default, Cancel, Destructive };

class AlertContentView : public View {
  public:
    enum class Kind { Alert, Sheet };
    struct ButtonSpec {
        std::string title;
        AlertActionStyle style = AlertActionStyle::Default;
        bool enabled = true;
        bool preferred = false;
    };

    AlertContentView();

    // Rebuilds the panel; `onTap` gets the index of the spec whose button was tapped.
    void configure(Kind kind, const std::string& title, const std::string& message,
                   std::vector<std::shared_ptr<TextField>> fields, std::vector<ButtonSpec> buttons,
                   std::function<void(size_t)> onTap);

    Kind kind() const { return kind_; }
    const std::string& titleText() const { return title_; }
    const std::string& messageText() const { return message_; }
    // One per spec, in spec order.
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return fields_; }
    std::vector<std::string> buttonTitles() const;
    const std::shared_ptr<View>& panel() const { return panel_; }

    void layoutSubviews() override;

  private:
    Kind kind_ = Kind::Alert;
    std::string title_, message_;
    std::vector<ButtonSpec> specs_;
    std::shared_ptr<View> panel_, cancelPanel_;
    std::shared_ptr<Label> titleLabel_, messageLabel_;
    std::vector<std::shared_ptr<TextField>> fields_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::vector<std::shared_ptr<View>> separators_;
};

}  // namespace ui
