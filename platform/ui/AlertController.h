#pragma once
// Alerts and action sheets as view controllers: a title, a message, actions (default, cancel,
// destructive) and, for alerts, text fields. Presented like any controller; choosing an action
// dismisses the alert and then runs the action's handler.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/AlertContentView.h"
#include "ui/ViewController.h"

namespace ui {

enum class AlertControllerStyle { ActionSheet, Alert };

class AlertAction : public std::enable_shared_from_this<AlertAction> {
  public:
    using Handler = std::function<void(AlertAction&)>;

    AlertAction(std::string title, AlertActionStyle style, Handler handler);
    static std::shared_ptr<AlertAction> actionWithTitle_style_handler(std::string title,
                                                                      AlertActionStyle style,
                                                                      Handler handler = {});

    const std::string& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);
    // Internal: runs the handler.
    void run();

    void setObserver(std::function<void()> changed) { changed_ = std::move(changed); }

  private:
    std::string title_;
    AlertActionStyle style_;
    Handler handler_;
    bool enabled_ = true;
    std::function<void()> changed_;
};

class AlertController : public ViewController {
  public:
    AlertController(std::string title, std::string message, AlertControllerStyle style);
    static std::shared_ptr<AlertController> alertControllerWithTitle_message_preferredStyle(
        std::string title, std::string message, AlertControllerStyle style);

    const std::string& message() const { return message_; }
    void setMessage(std::string m);
    void setTitle(std::string title) override;
    AlertControllerStyle preferredStyle() const { return style_; }

    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    std::shared_ptr<AlertAction> preferredAction() const { return preferred_; }
    void setPreferredAction(std::shared_ptr<AlertAction> a);
    // Alerts only (ignored for action sheets).
    void addTextFieldWithConfigurationHandler(std::function<void(TextField&)> configure = {});
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return fields_; }

    // Chooses the action (as a tap on its button does): dismisses, then runs its handler. Does
    // nothing for a disabled or unknown action, or once an action has been chosen.
    void chooseAction(const std::shared_ptr<AlertAction>& action);

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

  private:
    void rebuild();

    std::string message_;
    AlertControllerStyle style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::shared_ptr<AlertAction> preferred_;
    std::vector<std::shared_ptr<TextField>> fields_;
    bool chosen_ = false;
};

}  // namespace ui
