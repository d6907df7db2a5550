/*
 * Holds one shared panel and drives it from the main thread. The static calls fetch it through
 * sharedInstance and hand their work to the main thread, where infoArray_ and the views are
 * changed; the mutex in Shared covers the panel pointer and the creation flag, not the panel's
 * contents. Queue changes reach the screen through showFirstInfo and showNow, or through hideNow
 * once nothing is left. A button press comes back through skipButtonPressed, which can advance the
 * queue before it runs the stored action. initHUD must run before any of this, because it makes
 * the labels and the button that the other steps write to.
 */
#include "shell/HUDView.h"

#include <algorithm>

#include "core/CustomSetting.h"
#include "os/EnvironmentSlot.h"
#include "os/Queue.h"
#include "ui/Screen.h"
#include "ui/Window.h"

// The mutex guards both fields below. While creating is true, panel is null: both are changed
// under the lock, and whoever creates the panel clears the flag too.
struct HUDView::Shared {
    std::mutex mutex;
    std::shared_ptr<HUDView> panel;
    bool creating = false;  // a creation waits on the main queue
};

std::shared_ptr<HUDView::Shared> HUDView::makeShared() {
    return std::make_shared<Shared>();
}

namespace {

HUDView::Shared& shared() {
    return os::shared<HUDView::Shared>();
}

// initHUD cannot be part of the constructor: it calls shared_from_this, which needs a shared_ptr
// that already owns the object.
std::shared_ptr<HUDView> createPanel() {
    auto panel = std::make_shared<HUDView>();
    panel->initHUD();
    return panel;
}

// The application's window: the key window, else the first one shown.
ui::Window* applicationWindow() {
    auto& screen = ui::Screen::main();
    if (auto* key = screen.keyWindow()) return key;
    auto windows = screen.windows();
    return windows.empty() ? nullptr : windows.front();
}

// Font size `size` of a 256-point panel, scaled with the panel's side.
double panelFontSize(double size) {
    // The width function and the limit of 400 repeat the formula for the side S in initHUD, so the
    // two must change together or the text no longer fits the panel's proportions.
    return CustomSetting::scaledSizeOf_referredSizeFunction_maximumReferredSize(
        size, [](double width) { return 0.8 * width; }, 400);
}

}  // namespace

HUDView::HUDView() = default;

std::shared_ptr<HUDView> HUDView::sharedInstance() {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    if (!s.panel) {
        if (os::isMainThread()) {
            s.panel = createPanel();
            // A block queued earlier by another thread may still be waiting; clearing the flag
            // makes it return without doing anything.
            s.creating = false;
        } else if (!s.creating) {
            // One creation is queued however many threads ask before it has run.
            s.creating = true;
            os::Queue::main().async([] {
                auto& st = shared();
                std::lock_guard inner(st.mutex);
                if (!st.creating) return;  // reset meanwhile
                // After a reset a second block can be queued behind an older one. The first to run
                // clears the flag and creates the panel, and the other then stops at the check
                // above.
                st.creating = false;
                if (!st.panel) st.panel = createPanel();
            });
        }
    }
    // Null here means that another thread asked before the main queue got to the creation; the
    // static calls below then return without doing anything.
    return s.panel;
}

void HUDView::resetSharedInstance() {
    std::shared_ptr<HUDView> panel;
    {
        auto& s = shared();
        std::lock_guard lock(s.mutex);
        // The pointer is moved to a local so that the view leaves its superview, and is perhaps
        // destroyed, after the mutex has been released.
        panel = std::move(s.panel);
        s.panel.reset();
        // Also cancels a creation that is still queued, which would otherwise bring a panel back
        // after the reset.
        s.creating = false;
    }
    if (panel) panel->removeFromSuperview();
}

// ---- class operations ------------------------------------------------------------------------

void HUDView::showWithAddedInfo_buttonTitle_target_method(const std::string& info,
                                                          const std::string& buttonTitle,
                                                          HUDButtonTarget target) {
    showWithAddedInfoDictionary({info, buttonTitle, std::move(target), false});
}

void HUDView::showWithAddedInfo_closeButtonTitle_target_method(const std::string& info,
                                                               const std::string& buttonTitle,
                                                               HUDButtonTarget target) {
    showWithAddedInfoDictionary({info, buttonTitle, std::move(target), true});
}

void HUDView::showWithAddedInfoDictionary(const HUDInfo& info) {
    auto panel = sharedInstance();
    if (!panel) return;
    // The block holds its own reference and a copy of the request, so both outlive the caller and
    // a reset that comes before the block runs.
    os::runOnMain([panel, info] { panel->addInfo(info); });
}

void HUDView::removeInfo(const std::string& text) {
    auto panel = sharedInstance();
    if (!panel) return;
    os::runOnMain([panel, text] { panel->removeInfoNow(text); });
}

void HUDView::hide() {
    auto panel = sharedInstance();
    if (!panel) return;
    os::runOnMain([panel] { panel->hideNow(); });
}

void HUDView::setNotice(const std::string& text) {
    auto panel = sharedInstance();
    if (!panel) return;
    os::runOnMain([panel, text] { panel->setCountDownLabelTitle(text); });
}

void HUDView::showWithTitle_buttonTitle_target_method(const std::string& title,
                                                      const std::string& buttonTitle,
                                                      HUDButtonTarget target) {
    auto panel = sharedInstance();
    if (!panel) return;
    os::runOnMain(
        [panel, title, buttonTitle, target] { panel->showNow(title, buttonTitle, target); });
}

// ---- the panel -------------------------------------------------------------------------------

void HUDView::initHUD() {
    const gfx::Rect screen = ui::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();
    // Four fifths of the screen width, at most 400: a width of 320 gives 256, and a width of 600
    // would give 480 and is cut to 400.
    const double S = static_cast<float>(std::min(0.8f * static_cast<float>(W), 400.0f));
    const double titleFont = panelFontSize(20), noticeFont = panelFontSize(16),
                 buttonFont = panelFontSize(24);

    infoArray_.clear();

    setFrame({(W - S) / 2, (H - S) / 2, S, S});
    layer().setCornerRadius(0.05 * S);
    setClipsToBounds(true);
    // Opaque: the screen behind a waiting panel goes on changing, and its texts would read
    // through the panel's own.
    setBackgroundColor(gfx::Color::black());
    setAlpha(1);

    hudLabel_ = std::make_shared<ui::Label>(gfx::Rect{0.05 * S, 0.05 * S, 0.9 * S, S / 3});
    hudLabel_->setTextColor(gfx::Color::white());
    hudLabel_->setFont(gfx::Font::systemFont(titleFont));
    hudLabel_->setTextAlignment(gfx::TextAlignment::Center);
    hudLabel_->setNumberOfLines(0);
    hudLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    hudLabel_->setAdjustsFontSizeToFitWidth(true);
    addSubview(hudLabel_);

    activity_ =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::WhiteLarge);
    activity_->sizeToFit();
    const gfx::Rect title = hudLabel_->frame();
    // The centre is half way down, or lower if the title needs the room. With S = 256 the title
    // ends at about 98.1, so an indicator taller than about 29.9 is centred below 128. bounds() is
    // read here, so sizeToFit has to come first.
    activity_->setCenter({S / 2, std::max(S / 2, title.maxY() + activity_->bounds().height())});
    addSubview(activity_);
    activity_->startAnimating();

    // The y of 0 is provisional; the label is centred at the end of initHUD, once the indicator
    // and the button have their frames.
    countDownLabel_ = std::make_shared<ui::Label>(gfx::Rect{0.05 * S, 0, 0.9 * S, noticeFont});
    countDownLabel_->setTextColor(gfx::Color::white());
    countDownLabel_->setFont(gfx::Font::systemFont(noticeFont));
    countDownLabel_->setTextAlignment(gfx::TextAlignment::Center);
    countDownLabel_->setNumberOfLines(1);
    addSubview(countDownLabel_);

    skipBtn_ = ui::Button::make(ui::Button::Type::Custom);
    skipBtn_->titleLabel()->setFont(gfx::Font::systemFont(buttonFont));
    // A long word ("Überspringen") shrinks to the button's width rather than losing its middle.
    skipBtn_->titleLabel()->setNumberOfLines(1);
    skipBtn_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    skipBtn_->titleLabel()->setMinimumScaleFactor(0.5);
    // With S = 256 and a font of 24 the button starts at y = 193.6 and is 28.8 high, so it ends at
    // 222.4, inside the panel.
    skipBtn_->setFrame({(S - 0.6 * S) / 2, 0.85 * S - buttonFont, 0.6 * S, 1.2 * buttonFont});
    skipBtn_->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    skipBtn_->setTitleColor(gfx::Color::lightGray(), ui::ControlState::Highlighted);
    addSubview(skipBtn_);

    // With no window the panel is built all the same but has no superview, which is why showNow
    // and hideNow check for one.
    if (auto* window = applicationWindow()) window->addSubview(shared_from_this());
    setHidden(true);

    // The notice sits midway between the indicator and the button.
    const double between = (activity_->frame().maxY() + skipBtn_->frame().minY()) / 2;
    countDownLabel_->setCenter({countDownLabel_->center().x, between});
}

// The title alone decides what counts as a duplicate: a second request with the same title is
// dropped even if its button or action differs.
void HUDView::addInfo(const HUDInfo& info) {
    for (const auto& queued : infoArray_)
        if (queued.labelTitle == info.labelTitle) return;
    infoArray_.push_back(info);
    // A size of 1 means the queue was empty, so the new request goes straight on the panel; a
    // later one waits until those before it are removed.
    if (infoArray_.size() == 1) showFirstInfo();
}

// The text must not refer to a string inside infoArray_, because it is read again after the erase.
void HUDView::removeInfoNow(const std::string& text) {
    auto it = std::find_if(infoArray_.begin(), infoArray_.end(),
                           [&](const HUDInfo& i) { return i.labelTitle == text; });
    if (it != infoArray_.end()) infoArray_.erase(it);
    // What is on the panel decides, not the place in the queue. With A shown and B waiting,
    // removing B changes just the queue, while removing A puts B on the panel. A title shown
    // without being queued is also cleared this way.
    if (hudLabel_->text() != text) return;
    if (!infoArray_.empty())
        showFirstInfo();
    else
        hideNow();
}

// The title, the button's title and buttonTarget_ keep their last values; showNow writes over them
// at the next request.
void HUDView::hideNow() {
    infoArray_.clear();
    countDownLabel_->setText("");
    setHidden(true);
    if (auto* parent = superview()) parent->sendSubviewToBack(this);
}

void HUDView::showFirstInfo() {
    if (infoArray_.empty()) return;
    const HUDInfo first = infoArray_.front();
    showNow(first.labelTitle, first.buttonTitle, first.target);
}

void HUDView::showNow(const std::string& title, const std::string& buttonTitle,
                      const HUDButtonTarget& target) {
    // The texts are set before the panel is unhidden, so it does not appear with the previous
    // request's title. Bringing it to the front puts it above views added to the window since.
    setButtonTitle_Target_method(buttonTitle, target);
    setLabelTitle(title);
    setHidden(false);
    if (auto* parent = superview()) parent->bringSubviewToFront(this);
}

void HUDView::setButtonTitle_Target_method(const std::string& title,
                                           const HUDButtonTarget& target) {
    skipBtn_->setTitle(title, ui::ControlState::Normal);
    if (!target.answers()) return;  // the pair in force stays
    buttonTarget_ = target;
    auto self = std::static_pointer_cast<HUDView>(shared_from_this());
    // The button is wired to skipButtonPressed and not to the request's own target, so the action
    // is looked up in buttonTarget_ when the press comes.
    skipBtn_->addTarget(self, &HUDView::skipButtonPressed, ui::ControlEvent::TouchUpInside);
}

void HUDView::setLabelTitle(const std::string& text) {
    hudLabel_->setText(text);
}

void HUDView::setCountDownLabelTitle(const std::string& text) {
    countDownLabel_->setText(text);
}

void HUDView::skipButtonPressed() {
    // The action is that of the request whose button was pressed, even when removing it puts
    // the next request (and its pair) on the panel.
    const HUDButtonTarget noted = buttonTarget_;
    if (!infoArray_.empty() && infoArray_.front().closeAfterButtonPressed) {
        const std::string title = infoArray_.front().labelTitle;  // outlives the erase
        removeInfoNow(title);
    }
    // Runs after the removal, so an action that queues a request with the same title again is not
    // turned away as a duplicate.
    noted.perform();
}
