// The console panel: creation, placement, the information buffer, the monitor poll, the label of
// the test under way and the touches that move and resize the panel.
#include "console/ConsoleViewController.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "console/ConsoleImages.h"
#include "console/ConsoleLogBuffer.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "os/LogText.h"
#include "os/NotificationCenter.h"
#include "os/Queue.h"
#include "os/Timer.h"
#include "os/UserDefaults.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/TextView.h"
#include "ui/Window.h"

namespace {

constexpr double kButtonSide = 40;
constexpr double kAnimation = 0.25;
// Opacity of the panel while it is collapsed to its tab; bringToFront fades to this value, not to
// 1, when the panel is not showing.
constexpr double kCollapsedAlpha = 0.3;

gfx::Rect screenBounds() {
    return ui::Screen::main().bounds();
}

// A stored top tool: taken only when it is text.
std::string storedTopTool(const char* key) {
    const os::Value value = os::UserDefaults::standard().objectForKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace

// --- Creation ---

struct ConsoleViewController::Shared {
    // Guards console and is held through the whole first creation, so a second thread waits for a
    // finished panel instead of getting one half set up.
    std::mutex mutex;
    std::shared_ptr<ConsoleViewController> console;
};

std::shared_ptr<ConsoleViewController::Shared> ConsoleViewController::makeShared() {
    return std::make_shared<Shared>();
}

std::shared_ptr<ConsoleViewController> ConsoleViewController::sharedInstance() {
    auto& shared = os::shared<Shared>();
    std::lock_guard lock(shared.mutex);
    auto& slot = shared.console;
    if (slot) return slot;
    auto console = std::make_shared<ConsoleViewController>();
    slot = console;
    // setUp needs the object to be owned by a shared_ptr already, because it calls
    // shared_from_this, and it must run before setViewFrame, which uses the text view made there.
    console->setUp();
    // The view is loaded with the screen's bounds, so the first remembered frame is the full
    // screen. showing_ is still false, so the panel starts as the tab at the right edge.
    console->setViewFrame(console->view()->frame());
    // With no key window yet the panel is left without a parent; bringToFront adds it once there
    // is one.
    if (ui::Window* window = applicationWindow()) window->addSubview(console->view());
    if (!CustomSetting::sharedInstance().isAdministrator()) {
        console->view()->setHidden(true);
    } else if (console->isShowingInfoPaused()) {
        // Newer models show lines fast enough not to disturb the tests.
        const os::Value parts = CustomUtil::getMachRawNameArray();
        // A missing part becomes an empty family or major 0, so an unrecognised device stays
        // paused. "iPhone" with 7 passes the test below and with 6 does not; "iPad" passes from 4
        // on.
        const std::string family = parts.size() > 0 ? os::stringValue(parts[0]) : std::string();
        const int64_t major = parts.size() > 1 ? os::intValue(parts[1]) : 0;
        if ((family == "iPhone" && major > 6) || (family == "iPad" && major >= 4)) {
            console->switchShowingInfoPaused();
            console->addInformation_ignoreShowingInfoPause(
                "Automatically stop pausing showing information because of using a better "
                "device.",
                true);
        }
    }
    return console;
}

void ConsoleViewController::discardSharedInstance() {
    std::shared_ptr<ConsoleViewController> console;
    {
        auto& shared = os::shared<Shared>();
        std::lock_guard lock(shared.mutex);
        // Taken out under the lock but torn down after the lock is released, so neither the
        // teardown nor the console's destructor runs with the mutex held.
        console = std::move(shared.console);
    }
    if (!console) return;
    // Others may still own the console after the shared slot lets go of it, so the timer and the
    // observation are ended here and not left to the destructor.
    console->stopMonitoring();
    console->testingObservation_.reset();
    if (auto view = console->viewIfLoaded()) view->removeFromSuperview();
}

// The buffer exists from construction, so information can be added before setUp has made a view to
// show it.
ConsoleViewController::ConsoleViewController() : buffer_(std::make_shared<ConsoleLogBuffer>()) {}

ConsoleViewController::~ConsoleViewController() = default;

ui::Window* ConsoleViewController::applicationWindow() {
    return ui::Screen::main().keyWindow();
}

void ConsoleViewController::loadView() {
    setView(std::make_shared<ui::View>(screenBounds()));
}

// Makes the parts that exist once per console and connects them to the buffer and the settings.
// The buttons and gesture recognisers are not made here but on the first layout, through
// setViewFrame.
void ConsoleViewController::setUp() {
    screenBounds_ = screenBounds();
    auto panel = view();
    monitorTextView_ = std::make_shared<ui::TextView>();
    monitorTextView_->setEditable(false);
    // One finger scrolls the lines (older ones lie below); two fingers stay the panel's own move
    // and resize. The pan's delegate keeps the sideways swipe and the collapsed tab's drag too.
    monitorTextView_->panGestureRecognizer()->setMaximumNumberOfTouches(1);
    // Keeps safe-area insets from being added to the lines, whose place inside the panel
    // setViewTempFrame sets itself.
    monitorTextView_->setContentInsetAdjustmentBehavior(ui::ContentInsetAdjustmentBehavior::Never);
    monitorTextView_->setTextColor(ui::Color::white());
    monitorTextView_->setFont(ConsoleLogBuffer::lineFont());
    panel->addSubview(monitorTextView_);

    monitorLabel_ = std::make_shared<ui::Label>(ui::Rect(32, 2, screenBounds_.width() - 4, 10));
    monitorLabel_->setBackgroundColor(ui::Color::white(0.75, 0.75));
    monitorLabel_->setTextColor(ui::Color::black());
    monitorLabel_->setFont(ui::Font::systemFont(9));
    monitorLabel_->setText(" ");
    // setMonitorLabelText changes the text alone, so making the label visible is a separate step.
    monitorLabel_->setHidden(true);
    CustomSetting::setLabel_withLines_alignment(*monitorLabel_, 0, gfx::TextAlignment::Left);
    panel->addSubview(monitorLabel_);

    // The console owns the buffer and the observation that keep these callbacks; a strong pointer
    // in them would form a cycle and the console would not be destroyed.
    std::weak_ptr<ConsoleViewController> weak =
        std::static_pointer_cast<ConsoleViewController>(shared_from_this());
    buffer_->setShownObserver([weak](const gfx::AttributedString& shown) {
        if (auto self = weak.lock(); self && self->monitorTextView_)
            self->monitorTextView_->setAttributedText(shown);
    });

    const auto& settings = CustomSetting::sharedInstance();
    // Listens to this one settings object. The token is kept in a member so that
    // discardSharedInstance can let go of it.
    testingObservation_ = os::NotificationCenter::defaultCenter().addObserver(
        CustomSettingTestingIDDidChangeNotification, &settings, [weak](const os::Notification&) {
            if (auto self = weak.lock())
                self->observeValueForKeyPath_ofObject_change_context("testingID");
        });

    topTool1_ = storedTopTool(kTopTool1Key);
    topTool2_ = storedTopTool(kTopTool2Key);
}

// --- Placement ---

void ConsoleViewController::setViewFrame(const gfx::Rect& frame) {
    // The first call finds an empty frame and leaves viewLastSetFrame_ alone; later calls move the
    // old frame there for toFullHeight to return to. Each step of a drag passes here too, so the
    // frame before is then the previous step.
    if (viewSetFrame_.width() > 0 && viewSetFrame_.height() > 0) viewLastSetFrame_ = viewSetFrame_;
    viewSetFrame_ = frame;
    auto panel = view();
    // Must be set before setViewTempFrame is called, since the buttons made there derive their
    // half-transparent background from the panel's colour.
    panel->setBackgroundColor(ui::Color::gray());
    panel->setUserInteractionEnabled(true);
    panel->setMultipleTouchEnabled(true);
    monitorTextView_->setBackgroundColor(ui::Color::black());
    monitorTextView_->setClipsToBounds(true);
    // This method runs again for each step of a drag, and without the flag another tap and swipe
    // recogniser would be added each time.
    if (!recognizersMade_) {
        recognizersMade_ = true;
        auto self = std::static_pointer_cast<ConsoleViewController>(shared_from_this());
        std::weak_ptr<ConsoleViewController> weak = self;
        auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& r) {
            if (r.state() != ui::GestureRecognizer::State::Ended) return;
            if (auto console = weak.lock()) console->showView();
        });
        tap->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self));
        panel->addGestureRecognizer(tap);
        auto swipe = std::make_shared<ui::SwipeGestureRecognizer>([weak](ui::GestureRecognizer& r) {
            if (r.state() != ui::GestureRecognizer::State::Ended) return;
            if (auto console = weak.lock()) console->hideView();
        });
        swipe->setDirection(ui::SwipeGestureRecognizer::Right);
        swipe->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self));
        // The swipe sits on the text view while the tap sits on the whole panel, so the collapsed
        // tab can be tapped open anywhere outside its buttons.
        monitorTextView_->addGestureRecognizer(swipe);
        monitorTextView_->panGestureRecognizer()->setDelegate(
            std::weak_ptr<ui::GestureRecognizerDelegate>(self));
    }
    setViewTempFrame(frame);
}

// Turns the content's frame into the panel's: 60 wider, with 30 hanging over on each side. For
// content {0, 0, 390, 844} the expanded panel is at x -30 and 450 wide, and the text view's 32
// puts the lines at screen x 2, 386 wide. Collapsed, the panel is at x 360 and 30 points of it
// remain visible.
void ConsoleViewController::setViewTempFrame(const gfx::Rect& frame) {
    auto panel = view();
    // The expanded x comes from the remembered frame; of the frame passed in, only y and the size
    // are used.
    const double x = showing_ ? viewSetFrame_.x() - 30 : screenBounds().width() - 30;
    panel->setFrame({x, frame.y(), frame.width() + 60, frame.height()});
    panel->layer().setCornerRadius(15);
    panel->setClipsToBounds(true);
    monitorTextView_->setFrame({32, 2, frame.width() - 4, frame.height() - 4});

    // Also adds the button to the panel. That happens after setUp has added the text view, so the
    // buttons lie above the lines.
    auto styleButton = [&](const std::shared_ptr<ui::Button>& button, const gfx::Image& image,
                           double inset) {
        button->layer().setCornerRadius(kButtonSide / 2);
        button->setClipsToBounds(true);
        button->setImage(image.withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
        button->setImageEdgeInsets({inset, inset, inset, inset});
        button->setTintColor(ui::Color::white());
        const ui::Color background = panel->backgroundColor().value_or(ui::Color::gray());
        button->setBackgroundImage(CustomSetting::imageWithColor(background.withAlpha(0.5)),
                                   ui::ControlState::Normal);
        button->setBackgroundImage(
            CustomSetting::imageWithColor(ui::Color::lightGray().withAlpha(0.5)),
            ui::ControlState::Highlighted);
        panel->addSubview(button);
    };
    auto self = std::static_pointer_cast<ConsoleViewController>(shared_from_this());
    // Made on the first layout; later ones just move it.
    if (!closeBtn_) {
        closeBtn_ = std::make_shared<ui::Button>(ui::Rect(0, 0, kButtonSide, kButtonSide));
        styleButton(closeBtn_, ConsoleImages::closeButtonImage(), 11);
        closeBtn_->addTarget(self, &ConsoleViewController::hideView,
                             ui::ControlEvent::TouchUpInside);
        // Pressing the button and lifting the finger away from it clears the lines instead of
        // collapsing the panel.
        closeBtn_->addTarget(self, &ConsoleViewController::clearInformation,
                             ui::ControlEvent::TouchUpOutside);
    }
    // If setSettingBtn has already supplied a button, this block is skipped and that button gets
    // no styling, targets or parent here.
    if (!settingBtn_) {
        settingBtn_ = std::make_shared<ui::Button>(ui::Rect(0, 0, kButtonSide, kButtonSide));
        styleButton(settingBtn_, ConsoleImages::toolButtonImage(), 5);
        settingBtn_->addTarget(self, &ConsoleViewController::showSetting,
                               ui::ControlEvent::TouchUpInside);
        // Lifting the finger away from the button switches between full height and the frame
        // before, instead of opening the menu.
        settingBtn_->addTarget(self, &ConsoleViewController::toFullHeight,
                               ui::ControlEvent::TouchUpOutside);
    }
    const gfx::Rect bounds = panel->bounds();
    // In a panel 450 wide the centre is at 390, which is 360 on a screen 390 wide; the 40-point
    // button ends 10 points short of the content's right edge.
    closeBtn_->setCenter({bounds.width() - 60, 30});
    panel->setAlpha(showing_ ? 1 : kCollapsedAlpha);
    layoutButtons(showing_);
}

// The state is a parameter and not read from showing_, because hideView lays out the collapsed
// buttons while showing_ is still true.
void ConsoleViewController::layoutButtons(bool expanded) {
    const gfx::Rect bounds = view()->bounds();
    if (expanded) {
        // Comes to the same x as the close button, bounds.width() - 60, with 10 points left below
        // it.
        settingBtn_->setCenter(
            {bounds.width() - 30 - kButtonSide / 2 - 10, bounds.height() - kButtonSide / 2 - 10});
    } else {
        // The middle of the 30 points that stay on screen, so the button serves as the tab's icon.
        settingBtn_->setCenter({15, bounds.height() / 2});
    }
}

void ConsoleViewController::setSettingBtn(std::shared_ptr<ui::Button> button) {
    settingBtn_ = std::move(button);
}

void ConsoleViewController::setMonitorTextView(std::shared_ptr<ui::TextView> textView) {
    monitorTextView_ = std::move(textView);
}

void ConsoleViewController::bringToFront() {
    auto panel = view();
    // Made transparent before its place among the views changes, then faded in to the alpha that
    // suits its present state.
    panel->setAlpha(0);
    if (!panel->superview()) {
        if (ui::Window* window = applicationWindow()) window->addSubview(panel);
    }
    if (ui::View* parent = panel->superview()) parent->bringSubviewToFront(panel.get());
    const double alpha = showing_ ? 1 : kCollapsedAlpha;
    ui::View::animate(kAnimation, [panel, alpha] { panel->setAlpha(alpha); });
}

void ConsoleViewController::showView() {
    // Set before the slide begins, while hideView clears it after its own slide has ended; during
    // both the touch handling treats the panel as expanded.
    showing_ = true;
    auto panel = view();
    auto self = std::static_pointer_cast<ConsoleViewController>(shared_from_this());
    ui::View::animate(kAnimation, [self, panel] {
        gfx::Rect frame = panel->frame();
        // Only x moves; y and the size stay as the last layout left them.
        frame.origin.x = self->viewSetFrame_.x() - 30;
        panel->setAlpha(1);
        panel->setFrame(frame);
        self->layoutButtons(true);
    });
}

void ConsoleViewController::hideView() {
    auto panel = view();
    std::weak_ptr<ConsoleViewController> weak =
        std::static_pointer_cast<ConsoleViewController>(shared_from_this());
    ui::View::animate(
        kAnimation,
        [weak, panel] {
            gfx::Rect frame = panel->frame();
            frame.origin.x = screenBounds().width() - 30;
            panel->setAlpha(kCollapsedAlpha);
            panel->setFrame(frame);
            if (auto self = weak.lock()) self->layoutButtons(false);
        },
        [weak](bool finished) {
            // A slide cut short, for example by showView, reports false and must not mark the
            // panel as collapsed.
            if (!finished) return;
            if (auto self = weak.lock()) self->showing_ = false;
        });
}

void ConsoleViewController::toFullHeight() {
    // With a panel at {0, 500, 390, 200} on a screen 844 high, the first call remembers that frame
    // and fills the screen; the second finds height 844 and goes back to it.
    const gfx::Rect screen = screenBounds();
    const gfx::Rect target =
        view()->frame().height() == screen.height() ? viewLastSetFrame_ : screen;
    auto self = std::static_pointer_cast<ConsoleViewController>(shared_from_this());
    ui::View::animate(kAnimation, 0, ui::AnimationOptions::None, [self, target] {
        // Comes first because showView takes its x from the frame remembered here.
        self->setViewFrame(target);
        self->showView();
    });
}

void ConsoleViewController::hideViewEntirelyForSeconds(double seconds) {
    auto panel = view();
    ui::View::animate(
        kAnimation, [panel] { panel->setAlpha(0); },
        [panel, seconds](bool) {
            // The view is hidden once the fade has ended, and the wait is counted from that
            // moment. The closures hold the panel itself, so it returns even if the console has
            // been released meanwhile.
            panel->setHidden(true);
            os::Queue::main().after(seconds, [panel] {
                panel->setHidden(false);
                ui::View::animate(kAnimation, [panel] { panel->setAlpha(1); });
            });
        });
}

// --- Information ---

gfx::Color ConsoleViewController::colorOfInfoType(uint64_t type) {
    return ConsoleLogBuffer::colorOfInfoType(type);
}

// The plain-text variants differ in time, colour and whether they pass a pause. They meet in
// addInformation_withTime_forced_color, which redacts and styles the text, and the line then goes
// through addAttributedInformation_withTime_forced to the buffer.
void ConsoleViewController::addInformation(const std::string& text) {
    addInformation_withTime_forced_color(text, os::Clock::shared().now(), false,
                                         colorOfInfoType(0));
}

void ConsoleViewController::addInformation_type(const std::string& text, uint64_t type) {
    addInformation_withTime_forced_color(text, os::Clock::shared().now(),
                                         ConsoleLogBuffer::isForcedInfoType(type),
                                         colorOfInfoType(type));
}

void ConsoleViewController::addInformation_ignoreShowingInfoPause(const std::string& text,
                                                                  bool ignore) {
    addInformation_withTime_forced_color(text, os::Clock::shared().now(), ignore,
                                         colorOfInfoType(ignore ? 4 : 0));
}

// Redaction is applied to plain text; a styled line reaches the buffer unchanged, so its caller
// has to see to that.
void ConsoleViewController::addAttributedInformation(const gfx::AttributedString& line) {
    addAttributedInformation_withTime_forced(line, os::Clock::shared().now(), false);
}

void ConsoleViewController::addInformation_withTime_forced_color(const std::string& text,
                                                                 double time, bool forced,
                                                                 const gfx::Color& color) {
    // Lines of the monitor sources come here without the logging entry point's redaction.
    addAttributedInformation_withTime_forced(
        ConsoleLogBuffer::lineWithText_color_forced(os::redactSecrets(text), color, forced), time,
        forced);
}

void ConsoleViewController::addAttributedInformation_withTime_forced(
    const gfx::AttributedString& line, double time, bool forced) {
    buffer_->addLine_withTime_forced(line, time, forced);
}

void ConsoleViewController::clearInformation() {
    buffer_->clearShown();
}

void ConsoleViewController::switchShowingInfoPaused() {
    buffer_->switchPaused();
}

bool ConsoleViewController::isShowingInfoPaused() const {
    return buffer_->isPaused();
}

gfx::AttributedString ConsoleViewController::shownInformation() const {
    return buffer_->shown();
}

// --- Monitor poll ---

void ConsoleViewController::setDelegate(std::weak_ptr<ConsoleMonitorSource> delegate) {
    delegate_ = std::move(delegate);
}

void ConsoleViewController::startMonitoring() {
    // Does nothing without a living source or while already running, so a second call cannot start
    // a second timer.
    if (!delegate() || monitoring_) return;
    monitoring_ = true;
    std::weak_ptr<ConsoleViewController> weak =
        std::static_pointer_cast<ConsoleViewController>(shared_from_this());
    // The timer holds the console weakly and invalidates itself on the first tick after the
    // console is gone.
    monitorTimer_ = os::Timer::repeating(monitorTimeInterval_, [weak](os::Timer& timer) {
        if (auto self = weak.lock())
            self->getMonitorInformation();
        else
            timer.invalidate();
    });
}

void ConsoleViewController::getMonitorInformation() {
    // Returns without stopping the timer, so polling resumes on the next tick once the switch is
    // turned back.
    if (neverMonitor_) return;
    auto source = delegate();
    if (monitoring_ && source) {
        // An empty answer means there is nothing to report and adds no line.
        const std::string line = source->testMonitor(*this);
        if (!line.empty()) addInformation(line);
        return;
    }
    // Reached when monitoring is off or the weakly held source has been destroyed; the poll then
    // ends itself, and startMonitoring is needed to resume it.
    stopMonitoring();
}

void ConsoleViewController::stopMonitoring() {
    monitoring_ = false;
    monitorTimer_.reset();
}

void ConsoleViewController::setMonitorTimeInterval(double seconds) {
    monitorTimeInterval_ = seconds;
    // A running timer keeps the interval it was made with, so it is replaced. The stop must come
    // first, as startMonitoring returns at once while monitoring_ is true. When idle, the new
    // value just waits for the next start.
    if (delegate() && monitoring_) {
        stopMonitoring();
        startMonitoring();
    }
}

void ConsoleViewController::switchNeverMonitor() {
    neverMonitor_ = !neverMonitor_;
}

// --- The test under way ---

void ConsoleViewController::observeValueForKeyPath_ofObject_change_context(
    const std::string& keyPath) {
    if (keyPath != "testingID") return;
    if (!CustomSetting::sharedInstance().isAdministrator()) return;
    // No test under way gives "Not testing". The text is worked out on the notifying thread and
    // copied into the block, which touches the label on the main thread.
    const auto testing = CustomSetting::sharedInstance().testingID();
    const std::string text = testing ? TestUtil::getTestName(*testing) : "Not testing";
    std::weak_ptr<ConsoleViewController> weak =
        std::static_pointer_cast<ConsoleViewController>(shared_from_this());
    CustomUtil::runBlockInMainThread([weak, text] {
        if (auto self = weak.lock()) self->setMonitorLabelText(text);
    });
}

void ConsoleViewController::setMonitorLabelText(const std::string& text) {
    if (monitorLabel_) monitorLabel_->setText(text);
}

// --- Touches ---

void ConsoleViewController::touchesBegan(const ui::Touches& touches, const ui::Event&) {
    for (const auto& touch : touches) {
        // A finger already tracked is not added twice. New ones go to the end, so touches_ stays
        // in the order the fingers landed.
        auto it = std::find_if(touches_.begin(), touches_.end(),
                               [&](const auto& t) { return t.identifier == touch.identifier; });
        if (it == touches_.end())
            touches_.push_back({touch.identifier, touch.locationInWindow, {}});
    }
}

void ConsoleViewController::touchesMoved(const ui::Touches& touches, const ui::Event&) {
    // Touches that did not move in this event count as standing still.
    for (auto& tracked : touches_) tracked.vector = {};
    for (const auto& touch : touches) {
        auto it = std::find_if(touches_.begin(), touches_.end(),
                               [&](const auto& t) { return t.identifier == touch.identifier; });
        // A finger whose start was not seen here is taken in with this move, so it counts at once.
        if (it == touches_.end()) {
            touches_.push_back({touch.identifier, touch.locationInWindow,
                                touch.locationInWindow - touch.previousLocationInWindow});
        } else {
            it->vector = touch.locationInWindow - touch.previousLocationInWindow;
            it->location = touch.locationInWindow;
        }
    }

    gfx::Point points[2];
    gfx::Point vectors[2];
    const size_t count = touchCountWithTouchSet_points_vectors(points, vectors);
    // Copied because setViewFrame replaces it. The sums start from the content's frame and not the
    // panel's own, which carries the 30-point overhang.
    const gfx::Rect set = viewSetFrame_;
    const double screenHeight = screenBounds().height();
    // Keeps the panel on screen. With height 200 on a screen 844 high, y 700 becomes 644 and y -10
    // becomes 0; the top is checked last and so wins.
    auto limitedY = [&](double y, double height) {
        if (y + height >= screenHeight) y = screenHeight - height;
        if (y <= 0) y = 0;
        return y;
    };
    if (count == 2) {
        // The upper finger moves the panel; the distance between the two sizes it.
        const size_t upper = points[0].y < points[1].y ? 0 : 1;
        const size_t lower = 1 - upper;
        const double y = limitedY(set.y() + vectors[upper].y, set.height());
        // From y 300 and height 200, an upper finger moving by -10 and a lower one by 20 give y
        // 290 and height 230. If the upper one moves alone, y 290 and height 210 leave the bottom
        // edge at 500.
        double height = set.height() + (vectors[lower].y - vectors[upper].y);
        if (height >= screenHeight) height = screenHeight;
        // Checked after the screen limit, so the minimum height would win if the two ever
        // conflicted.
        if (height <= minHeight_) height = minHeight_;
        setViewFrame({set.x(), y, set.width(), height});
    } else if (count == 1 && !showing_ && set.height() != screenHeight) {
        // One finger moves the panel up and down while it is collapsed and below full height,
        // where there is room to move. Expanded, a single finger is left to the scrolling lines.
        const double y = limitedY(set.y() + vectors[0].y, set.height());
        setViewFrame({set.x(), y, set.width(), set.height()});
    }
}

void ConsoleViewController::touchesEnded(const ui::Touches& touches, const ui::Event&) {
    for (const auto& touch : touches) {
        std::erase_if(touches_, [&](const auto& t) { return t.identifier == touch.identifier; });
    }
}

void ConsoleViewController::touchesCancelled(const ui::Touches& touches, const ui::Event& event) {
    // A cancelled touch must be forgotten like a lifted one, or it would count as a second finger
    // in the next gesture.
    touchesEnded(touches, event);
}

size_t ConsoleViewController::touchCountWithTouchSet_points_vectors(gfx::Point points[2],
                                                                    gfx::Point vectors[2]) const {
    size_t count = 0;
    // Takes the two fingers that landed first among those still down. A third stays tracked and
    // moves into the pair when one of them lifts. Entries of the arrays beyond the answered count
    // are not written.
    for (const auto& touch : touches_) {
        if (count == 2) break;
        points[count] = touch.location;
        vectors[count] = touch.vector;
        ++count;
    }
    return count;
}

bool ConsoleViewController::isTextScrolling(const ui::GestureRecognizer& recognizer) const {
    // Compares identity and not type, so another pan recogniser is not mistaken for the text
    // view's own.
    return monitorTextView_ && &recognizer == monitorTextView_->panGestureRecognizer().get();
}

bool ConsoleViewController::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) {
    if (!isTextScrolling(recognizer)) return true;
    // The lines only scroll up and down; a stroke more sideways than that is the swipe.
    const gfx::Point moved =
        static_cast<ui::PanGestureRecognizer&>(recognizer).translationInView(nullptr);
    // A move of (3, 12) scrolls; (12, 3) does not, nor does an exact diagonal such as (10, 10),
    // because the comparison is strict.
    return std::abs(moved.y) > std::abs(moved.x);
}

bool ConsoleViewController::gestureRecognizer_shouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                                                 const ui::Touch& touch) {
    // Collapsed, a finger on the panel moves it.
    if (isTextScrolling(recognizer)) return showing_;
    // typeid matches the exact class, so recognisers derived from the pan or tap class are not
    // covered by these tests and receive their touches.
    const bool isPan = typeid(recognizer) == typeid(ui::PanGestureRecognizer);
    if (isPan && showing_) return false;
    // A tap on one of the panel's buttons is the button's, not the panel's.
    const bool isTap = typeid(recognizer) == typeid(ui::TapGestureRecognizer);
    // Other kinds, such as the sideways swipe, receive their touches in both states.
    if (!isTap) return true;
    auto panel = view();
    // The touch is in window coordinates and is converted to the panel's before the hit test. A
    // plain view or no hit gives a null cast, so the tap is accepted and showView can run.
    auto hit = panel->hitTest(panel->convertPointFrom(touch.locationInWindow, nullptr), nullptr);
    return !std::dynamic_pointer_cast<ui::Control>(hit);
}
