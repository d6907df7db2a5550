/*
 * Shows an alert over whatever the window displays and removes its scaffolding afterwards. show()
 * takes one of two routes by presentation style: a popover is presented from a controller already
 * on screen, while any other style gets a temporary container that is kept in
 * containerViewController. viewDidDisappear undoes the second route and finds nothing to undo
 * after the first.
 */
#include "console/ConsoleAlertController.h"

#include "console/ConsoleViewController.h"
#include "ui/Button.h"
#include "ui/Screen.h"
#include "ui/TabBarController.h"
#include "ui/TextField.h"

ConsoleAlertController::ConsoleAlertController(std::string title, std::string message,
                                               ui::AlertControllerStyle style)
    : ui::AlertController(std::move(title), std::move(message), style) {}

std::shared_ptr<ConsoleAlertController>
ConsoleAlertController::alertControllerWithTitle_message_preferredStyle(
    std::string title, std::string message, ui::AlertControllerStyle style) {
    // show() and addAction() obtain the object's own shared or weak pointer, so an instance has to
    // be owned by a shared_ptr; one on the stack would make show() throw.
    return std::make_shared<ConsoleAlertController>(std::move(title), std::move(message), style);
}

void ConsoleAlertController::show() {
    ui::Window* window = ConsoleViewController::applicationWindow();
    if (!window) return;
    auto self = std::static_pointer_cast<ConsoleAlertController>(shared_from_this());
    if (modalPresentationStyle() == ui::ModalPresentationStyle::Popover) {
        std::shared_ptr<ui::ViewController> presenter = window->rootViewController();
        // The presenter is narrowed from the root to the selected tab, then to whatever that
        // controller already presents, so that the popover comes from the screen in front.
        if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(presenter))
            presenter = tabs->selectedViewController();
        if (presenter) {
            if (auto presented = presenter->presentedViewController()) presenter = presented;
        }
        if (!presenter) return;
        auto console = ConsoleViewController::sharedInstance();
        const auto& button = console->settingBtn();
        if (auto* popover = popoverPresentationController(); popover && button) {
            popover->setSourceView(presenter->view());
            const gfx::Rect frame = button->frame();
            const gfx::Rect panel =
                button->superview() ? button->superview()->frame() : gfx::Rect();
            // The button's frame is relative to its panel, so the panel's origin is added: a
            // button at (10, 5) in a panel at (0, 400) gives a source rectangle at (10, 405).
            popover->setSourceRect(
                {frame.x() + panel.x(), frame.y() + panel.y(), frame.width(), frame.height()});
        }
        presenter->presentViewController(self, true);
        return;
    }
    auto container = std::make_shared<ui::ViewController>();
    container->view()->setFrame(ui::Screen::main().bounds());
    // The container's view joins the window before presenting, because a controller outside the
    // window's view hierarchy cannot present properly.
    window->addSubview(container->view());
    container->presentViewController(self, true);
    // The alert now owns the controller that presents it; viewDidDisappear must reset this pointer
    // to end that mutual hold.
    containerViewController = container;
}

void ConsoleAlertController::viewDidDisappear(bool animated) {
    ui::AlertController::viewDidDisappear(animated);
    if (containerViewController) {
        // viewIfLoaded avoids creating a view just to remove it.
        if (auto view = containerViewController->viewIfLoaded()) view->removeFromSuperview();
        containerViewController.reset();
    }
}

void ConsoleAlertController::addAction(const std::string& title, ui::AlertActionStyle style,
                                       std::function<void(ConsoleAlertController&)> handler) {
    // The alert owns the action, so the handler holds it weakly to avoid a cycle. An empty handler
    // is allowed and gives a button that runs no code of its own.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::AlertController::addAction(ui::AlertAction::actionWithTitle_style_handler(
        title, style, [weak, handler = std::move(handler)](ui::AlertAction&) {
            auto self = std::static_pointer_cast<ConsoleAlertController>(weak.lock());
            if (self && handler) handler(*self);
        }));
}

std::string ConsoleAlertController::firstFieldText() const {
    const auto& fields = textFields();
    return fields.empty() ? std::string() : fields.front()->text();
}
