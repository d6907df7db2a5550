/*
 * Runs an alert panel through its life: build the buttons, fade in, report a tap, fade out, report
 * the end. The shared base keeps the titles and the visible, presenting and dismissing flags,
 * which decide whether a show, a tap or a dismissal is acted on, put off or dropped. The two
 * concrete panels supply button specs and pass the base's hooks on to their weak delegates. A tap
 * runs the clicked hook and then takes the same dismissal path as a call from code. Showing needs
 * an object owned by a shared_ptr, as the make functions give.
 */
#include "ui/LegacyAlerts.h"

#include "os/SystemLog.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace ui {

// ---- shared -------------------------------------------------------------------------------------

long LegacyAlertBase::addButtonWithTitle(const std::string& title) {
    // New buttons go at the end, so existing indexes, the cancel index among them, stay valid.
    // With a cancel button at 0 and one other at 1, the new button gets and returns 2.
    titles_.push_back(title);
    rebuild();
    return static_cast<long>(titles_.size()) - 1;
}

std::string LegacyAlertBase::buttonTitleAtIndex(long index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return titles_[static_cast<size_t>(index)];
}

long LegacyAlertBase::firstOtherButtonIndex() const {
    // Only the cancel button is passed over: titles {Cancel, OK} with cancel at 0 give 1, while a
    // sheet whose destructive button is at 0 gives 0. A lone cancel button, or no buttons, gives
    // -1.
    for (long i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_) return i;
    return -1;
}

void LegacyAlertBase::rebuild() {
    std::weak_ptr<View> weak = weak_from_this();
    // The weak pointer is empty while no shared_ptr owns the object, as during construction.
    // Changes made then are just stored, and showIn builds the panel from them later.
    if (weak.expired()) return;  // built when shown
    // The handler holds the alert weakly, so it does not itself keep the alert alive and does
    // nothing once the alert is gone.
    configure(kind_, title_, messageForPanel(), fields(), specs(), [weak](size_t i) {
        auto self = std::static_pointer_cast<LegacyAlertBase>(weak.lock());
        // Taps that come during the fade-out or after removal are dropped, so the delegate hears
        // of no click for a dismissal already under way.
        if (!self || self->dismissing_ || !self->visible_) return;
        long index = static_cast<long>(i);
        // The click is reported before the dismissal starts. If the delegate dismisses the alert
        // itself in that call, the flags make the next line do nothing or replace the waiting
        // request.
        self->clicked(index);
        self->dismissWithClickedButtonIndex_animated(index, true);
    });
}

void LegacyAlertBase::showIn(View* host, bool animated) {
    if (visible_) return;
    if (!host) {
        os::SystemLog::shared().write("An alert was shown with no window to show it in");
        return;
    }
    rebuild();
    setFrame(host->bounds());
    // This hook runs while visible_ is still false, so a dismissal asked for from inside it is
    // ignored.
    willPresent();
    visible_ = true;
    dismissing_ = false;
    host->addSubview(shared_from_this());
    layoutIfNeeded();
    auto self = std::static_pointer_cast<LegacyAlertBase>(shared_from_this());
    if (animated) {
        // Alpha starts at 0 outside the animation block, so the block has a change from 0 to 1 to
        // animate.
        setAlpha(0);
        presenting_ = true;
        View::animate(
            0.2, [&] { setAlpha(1); },
            [self](bool) {
                // Cleared before the hook, so a dismissal asked for in didPresent starts at once
                // instead of being stored.
                self->presenting_ = false;
                self->didPresent();
                if (auto pending = self->pendingDismiss_) {
                    // The request was copied above, so the stored one can be cleared before it is
                    // carried out and cannot run again at a later show. If didPresent has already
                    // begun a dismissal, the guard there drops this one.
                    self->pendingDismiss_.reset();
                    self->dismissWithClickedButtonIndex_animated(pending->first, pending->second);
                }
            });
    } else {
        didPresent();
    }
}

void LegacyAlertBase::dismissWithClickedButtonIndex_animated(long index, bool animated) {
    // A second request during the fade-out returns here, so willDismiss and didDismiss run once
    // per showing.
    if (!visible_ || dismissing_) return;
    if (presenting_) {
        // A dismissal during the fade-in waits for its completion. There is one slot, so the
        // latest request wins: asking for 0 and then 1 dismisses with 1.
        pendingDismiss_ = {index, animated};
        return;
    }
    // Set before the fields and the delegate are called, so a dismissal made from those calls is
    // refused instead of starting a second one.
    dismissing_ = true;
    // Editing ends before willDismiss, while the fields are still in the view tree.
    for (auto& f : fields()) f->finishEditing();
    auto self = std::static_pointer_cast<LegacyAlertBase>(shared_from_this());
    willDismiss(index);
    // The strong pointer keeps the alert alive after its superview lets go of it, until didDismiss
    // has returned.
    auto finish = [self, index](bool) {
        self->removeFromSuperview();
        self->visible_ = false;
        self->dismissing_ = false;
        // Alpha goes back to 1 and the flags are cleared before didDismiss, so the same alert can
        // be shown again, even from inside that hook.
        self->setAlpha(1);
        self->didDismiss(index);
    };
    if (animated)
        View::animate(
            0.2, [&] { setAlpha(0); }, finish);
    else
        finish(true);
}

// ---- AlertView ----------------------------------------------------------------------------------

AlertView::AlertView(std::string title, std::string message,
                     std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : LegacyAlertBase(Kind::Alert), message_(std::move(message)), delegate_(std::move(delegate)) {
    title_ = std::move(title);
    // The cancel button comes first when there is one: Cancel with {A, B} gives 0, 1 and 2.
    // Without it the others start at 0 and cancelIndex_ stays -1.
    if (cancelButtonTitle) {
        titles_.push_back(*cancelButtonTitle);
        cancelIndex_ = 0;
    }
    for (auto& t : otherButtonTitles) titles_.push_back(t);
}

std::shared_ptr<AlertView> AlertView::make(std::string title, std::string message,
                                           std::weak_ptr<AlertViewDelegate> delegate,
                                           std::optional<std::string> cancelButtonTitle,
                                           std::vector<std::string> otherButtonTitles) {
    return std::make_shared<AlertView>(std::move(title), std::move(message), std::move(delegate),
                                       std::move(cancelButtonTitle), std::move(otherButtonTitles));
}

void AlertView::setAlertViewStyle(Style s) {
    style_ = s;
    // The fields are made anew at each call, even for the same style, so text typed before and
    // pointers from textFieldAtIndex no longer belong to the alert.
    fields_.clear();
    int count = s == Style::Default ? 0 : (s == Style::LoginAndPasswordInput ? 2 : 1);
    for (int i = 0; i < count; ++i) {
        auto f = std::make_shared<TextField>();
        // Of the two login fields, the one at index 1 is secure. A plain text style gives one
        // field that is not.
        bool secure = s == Style::SecureTextInput || (s == Style::LoginAndPasswordInput && i == 1);
        f->setSecureTextEntry(secure);
        if (s == Style::LoginAndPasswordInput) f->setPlaceholder(i == 0 ? "Login" : "Password");
        fields_.push_back(f);
    }
    rebuild();
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(long index) const {
    if (index < 0 || index >= static_cast<long>(fields_.size())) return nullptr;
    return fields_[static_cast<size_t>(index)];
}

std::vector<AlertContentView::ButtonSpec> AlertView::specs() const {
    std::vector<ButtonSpec> out;
    for (long i = 0; i < numberOfButtons(); ++i)
        out.push_back({titles_[static_cast<size_t>(i)],
                       i == cancelIndex_ ? AlertActionStyle::Cancel : AlertActionStyle::Default});
    return out;
}

void AlertView::show() {
    showIn(Screen::main().keyWindow(), true);
    // visible_ tells whether there was a window to show in. Focus waits until the alert is in the
    // view tree.
    if (visible_ && !fields_.empty()) fields_.front()->becomeFirstResponder();
}

void AlertView::clicked(long index) {
    if (auto d = delegate()) d->alertView_clickedButtonAtIndex(*this, index);
}
void AlertView::willPresent() {
    if (auto d = delegate()) d->willPresentAlertView(*this);
}
void AlertView::didPresent() {
    if (auto d = delegate()) d->didPresentAlertView(*this);
}
void AlertView::willDismiss(long index) {
    if (auto d = delegate()) d->alertView_willDismissWithButtonIndex(*this, index);
}
void AlertView::didDismiss(long index) {
    if (auto d = delegate()) d->alertView_didDismissWithButtonIndex(*this, index);
}

// ---- ActionSheet --------------------------------------------------------------------------------

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : LegacyAlertBase(Kind::Sheet), delegate_(std::move(delegate)) {
    title_ = std::move(title);
    // Order is destructive, others, cancel: with both special buttons and {A, B}, the destructive
    // one is 0, A is 1, B is 2 and cancel is 3.
    if (destructiveButtonTitle) {
        destructiveIndex_ = 0;
        titles_.push_back(*destructiveButtonTitle);
    }
    for (auto& t : otherButtonTitles) titles_.push_back(t);
    if (cancelButtonTitle) {
        // The size is read before the push, so it is the index the cancel title is about to take.
        cancelIndex_ = static_cast<long>(titles_.size());
        titles_.push_back(*cancelButtonTitle);
    }
}

std::shared_ptr<ActionSheet> ActionSheet::make(std::string title,
                                               std::weak_ptr<ActionSheetDelegate> delegate,
                                               std::optional<std::string> cancelButtonTitle,
                                               std::optional<std::string> destructiveButtonTitle,
                                               std::vector<std::string> otherButtonTitles) {
    return std::make_shared<ActionSheet>(
        std::move(title), std::move(delegate), std::move(cancelButtonTitle),
        std::move(destructiveButtonTitle), std::move(otherButtonTitles));
}

std::vector<AlertContentView::ButtonSpec> ActionSheet::specs() const {
    std::vector<ButtonSpec> out;
    for (long i = 0; i < numberOfButtons(); ++i) {
        // Cancel is tested first, so it wins if both indexes name the same button.
        AlertActionStyle style = i == cancelIndex_        ? AlertActionStyle::Cancel
                                 : i == destructiveIndex_ ? AlertActionStyle::Destructive
                                                          : AlertActionStyle::Default;
        out.push_back({titles_[static_cast<size_t>(i)], style});
    }
    return out;
}

void ActionSheet::showInView(View& view) {
    View* host = view.window();
    // A view outside any window falls back to the key window; if that is null too, showIn logs and
    // shows nothing.
    if (!host) host = Screen::main().keyWindow();
    showIn(host, true);
}

void ActionSheet::showFromRect_inView_animated(const Rect& rect, View& view, bool animated) {
    // Recorded even when showIn then returns early because the sheet is already up or has no host.
    sourceRect_ = rect;
    View* host = view.window();
    if (!host) host = Screen::main().keyWindow();
    showIn(host, animated);
}

void ActionSheet::clicked(long index) {
    if (auto d = delegate()) d->actionSheet_clickedButtonAtIndex(*this, index);
}
void ActionSheet::willPresent() {
    if (auto d = delegate()) d->willPresentActionSheet(*this);
}
void ActionSheet::didPresent() {
    if (auto d = delegate()) d->didPresentActionSheet(*this);
}
void ActionSheet::willDismiss(long index) {
    if (auto d = delegate()) d->actionSheet_willDismissWithButtonIndex(*this, index);
}
void ActionSheet::didDismiss(long index) {
    if (auto d = delegate()) d->actionSheet_didDismissWithButtonIndex(*this, index);
}

}  // namespace ui
