/*
 * Keeps the title, message, actions and fields of an alert and hands them to an AlertContentView.
 * Changes end in rebuild(), which does nothing until the view is loaded; loadView() calls it to
 * catch up. A tap comes back as an index into actions_ and goes through chooseAction(), which
 * dismisses the controller and then runs the handler. The controller has to be owned by a
 * shared_ptr, as its callbacks reach it through weak_from_this().
 */
#include "ui/AlertController.h"

#include <algorithm>

#include "hw/Device.h"
#include "os/SystemLog.h"

namespace ui {

// ---- AlertAction --------------------------------------------------------------------------------

AlertAction::AlertAction(std::string title, AlertActionStyle style, Handler handler)
    : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

std::shared_ptr<AlertAction> AlertAction::actionWithTitle_style_handler(std::string title,
                                                                        AlertActionStyle style,
                                                                        Handler handler) {
    return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
}

void AlertAction::setEnabled(bool e) {
    enabled_ = e;
    if (changed_) changed_();
}

// Holds the action itself and a copy of its handler for the length of the call, so a handler that
// drops the last reference to the action does not destroy what is running.
void AlertAction::run() {
    auto keep = weak_from_this().lock();
    if (handler_) {
        auto h = handler_;
        h(*this);
    }
}

// ---- AlertController ----------------------------------------------------------------------------

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : message_(std::move(message)), style_(style) {
    // The base setter is called directly, as the override would also rebuild and no content view
    // exists yet.
    ViewController::setTitle(std::move(title));
    // Action sheets point at their source on a tablet; everything else floats over the screen.
    bool pad = hw::Device::current().userInterfaceIdiom() == hw::Idiom::Pad;
    setModalPresentationStyle(style == AlertControllerStyle::ActionSheet && pad
                                  ? ModalPresentationStyle::Popover
                                  : ModalPresentationStyle::OverFullScreen);
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
}

std::shared_ptr<AlertController> AlertController::alertControllerWithTitle_message_preferredStyle(
    std::string title, std::string message, AlertControllerStyle style) {
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

void AlertController::setMessage(std::string m) {
    message_ = std::move(m);
    rebuild();
}

void AlertController::setTitle(std::string title) {
    ViewController::setTitle(std::move(title));
    rebuild();
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    if (!action) return;
    // One cancel action at most: a second one is dropped.
    if (action->style() == AlertActionStyle::Cancel &&
        std::any_of(actions_.begin(), actions_.end(),
                    [](const auto& a) { return a->style() == AlertActionStyle::Cancel; })) {
        os::SystemLog::shared().write("An alert can have only one cancel action; '" +
                                      action->title() + "' was not added");
        return;
    }
    // The controller owns the action and the action holds the observer, so a strong pointer here
    // would be a cycle that keeps both alive.
    std::weak_ptr<ViewController> weak = weak_from_this();
    action->setObserver([weak] {
        if (auto self = std::static_pointer_cast<AlertController>(weak.lock())) self->rebuild();
    });
    actions_.push_back(std::move(action));
    rebuild();
}

// rebuild() compares pointers, so an action that was not added marks no button, and null clears
// the mark.
void AlertController::setPreferredAction(std::shared_ptr<AlertAction> a) {
    preferred_ = std::move(a);
    rebuild();
}

void AlertController::addTextFieldWithConfigurationHandler(
    std::function<void(TextField&)> configure) {
    if (style_ != AlertControllerStyle::Alert) return;
    auto field = std::make_shared<TextField>();
    if (configure) configure(*field);
    fields_.push_back(field);
    rebuild();
}

void AlertController::loadView() {
    // The view has to be set first, since rebuild() finds it through viewIfLoaded().
    setView(std::make_shared<AlertContentView>());
    rebuild();
}

void AlertController::rebuild() {
    auto content = std::dynamic_pointer_cast<AlertContentView>(viewIfLoaded());
    if (!content) return;
    std::vector<AlertContentView::ButtonSpec> specs;
    // Specs follow the order of actions_, which lets the tap callback below turn its index back
    // into an action.
    for (auto& a : actions_)
        specs.push_back({a->title(), a->style(), a->isEnabled(), a == preferred_});
    std::weak_ptr<ViewController> weak = weak_from_this();
    content->configure(style_ == AlertControllerStyle::Alert ? AlertContentView::Kind::Alert
                                                             : AlertContentView::Kind::Sheet,
                       title(), message_, fields_, std::move(specs), [weak](size_t i) {
                           // The buttons hold this callback and the controller holds their view,
                           // so the pointer is weak; the index is checked against the list as it
                           // stands at the tap.
                           auto self = std::static_pointer_cast<AlertController>(weak.lock());
                           if (self && i < self->actions_.size())
                               self->chooseAction(self->actions_[i]);
                       });
    // A popover sheet has no backdrop of its own.
    content->setBackgroundColor(modalPresentationStyle() == ModalPresentationStyle::Popover
                                    ? std::optional<Color>{}
                                    : std::optional<Color>{Color(0, 0, 0, 0.4)});
}

void AlertController::viewDidDisappear(bool) {
    chosen_ = false;  // shown again, it may be chosen again
}

void AlertController::viewDidAppear(bool) {
    if (!fields_.empty()) fields_.front()->becomeFirstResponder();
}

void AlertController::chooseAction(const std::shared_ptr<AlertAction>& action) {
    // chosen_ drops a second tap that comes while the dismissal is still under way.
    if (chosen_ || !action || !action->isEnabled()) return;
    if (std::find(actions_.begin(), actions_.end(), action) == actions_.end()) return;
    chosen_ = true;
    for (auto& f : fields_) f->finishEditing();
    // The strong pointer keeps the controller and its fields alive until the handler has run, also
    // when the presenter lets go of it during the dismissal.
    auto self = shared_from_this();
    auto run = [self, action] { action->run(); };
    if (presentingViewController())
        dismissViewControllerAnimated(true, run);
    else
        run();
}

}  // namespace ui
