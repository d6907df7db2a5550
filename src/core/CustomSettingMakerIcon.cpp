// The floating maker icon and the repair link button that the settings object keeps on the key
// window, above every screen.
#include <optional>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/Deployment.h"
#include "gfx/Context.h"
#include "gfx/Font.h"
#include "os/Clock.h"
#include "os/Random.h"
#include "os/SystemLog.h"
#include "os/Timer.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace {

// Puts a round maker icon and a repair link button on the host window and animates both.
// initializeLinkButtons has to run first: it builds the two views hidden and starts the timer, and
// show calls made before it find no icon to show. The animated show and hide calls hand their view
// work to runBlockInMainThread, and each fade-out checks a showing flag at its end, so that a
// newer show is not undone. While the link flag is set, the timer makes the repair link bounce.
// The views, centres and flags live in one MakerIconState, which the animation and timer callbacks
// reach by reference.
constexpr const char* kMakerIconImage = "maker_rabbit_circle_large.png";
constexpr int kRepairLinkTag = 100;
constexpr double kIconFade = 0.125;
constexpr double kLinkFade = 0.25;

// The key window, else the application's first window.
ui::Window* hostWindow() {
    auto& app = ui::Application::shared();
    if (ui::Window* key = app.keyWindow()) return key;
    auto windows = app.windows();
    // Null when the application has no windows, so callers test the pointer before they add a
    // subview.
    return windows.empty() ? nullptr : windows.front();
}

// Models with a Dynamic Island from major 17 on (except 17,5) put the icon lower.
double verticalOffsetForModel(const std::string& machName) {
    if (!iDeviceUtil::isHardware_supported(DeviceHardwareKind::DynamicIsland, machName)) return 22;
    // The number before the comma is major and the one after it is minor. "iPhone17,1" gives 17
    // and 1 and so 44 points, "iPhone16,2" gives 22 because 16 is too low, and "iPhone17,5" gives
    // 22 as the exception.
    const auto comma = machName.find(',');
    // A name with no comma or with more than one cannot be split into major and minor, so it gets
    // the usual 22.
    if (comma == std::string::npos || machName.find(',', comma + 1) != std::string::npos) return 22;
    const std::string first = machName.substr(0, comma);
    // The first six characters, the length of "iPhone", are cut off. The size test comes first
    // because substr throws when the start lies beyond the end of a shorter name.
    const int64_t major = os::intValueOf(first.size() > 6 ? first.substr(6) : std::string());
    const int64_t minor = os::intValueOf(machName.substr(comma + 1));
    return (major >= 17 && !(major == 17 && minor == 5)) ? 44 : 22;
}

}  // namespace

// State of the icon and the link buttons, kept as one object. Fade and timer callbacks hold plain
// references to it, so it must live as long as they can run.
struct CustomSetting::MakerIconState {
    mutable std::mutex mutex;  // guards the centres and the dates
    // Read and replaced under the mutex. makerButton() returns a copy of the pointer, so a caller
    // keeps the icon alive after the lock is released.
    std::shared_ptr<ui::Button> makerButton;
    // Atomic because show and hide set it on the calling thread, while the end of a fade-out reads
    // it later.
    std::atomic<bool> makerButtonShowing{false};
    // Written by saveMakerIconState and compared with the live flag by resumeMakerIconState.
    std::atomic<bool> makerButtonSavedShowingState{false};
    gfx::Point makerButtonOriginalCenterP;
    gfx::Point makerButtonTestingCenterP{35, 35};
    // The centre last asked for, which showMakerIcon uses again. It is set before the view moves,
    // so it can run ahead of the icon's real position.
    gfx::Point makerButtonCurrentCenterP;
    // Main thread only from here on.
    bool makerRepairViewAnimating = false;
    // True from the start of the rise to the end of the fall, so that timer ticks in between start
    // no second bounce.
    bool makerInsuranceViewAnimating = false;
    // Taken once when the container is built. Each bounce starts from it and returns to it, so the
    // button cannot drift.
    gfx::Point makerRepairViewOriginalCenter;
    gfx::Point makerInsuranceViewOriginalCenter;
    std::shared_ptr<ui::View> makerRepairButtonView;
    std::shared_ptr<ui::View> makerInsuranceButtonView;  // never built
    std::shared_ptr<ui::View> makerRepairWarnView;       // never built
    std::shared_ptr<ui::View> makerInsuranceWarnView;    // never built
    std::shared_ptr<ui::ImageView> makerRepairWarnImageView;
    // Empty until the first bounce has ended, which lets that first one start without a pause.
    std::optional<double> makerRepairLastAnimationEndDate;
    std::optional<double> makerInsuranceLastAnimationEndDate;
    os::TimerSlot makerLinkButtonCheckTimer;
};

// Creates the state on first use. call_once makes threads that arrive together wait for a single
// instance, and later calls return the same one.
CustomSetting::MakerIconState& CustomSetting::makerIconState() {
    std::call_once(makerIconOnce_, [this] { makerIcon_ = std::make_shared<MakerIconState>(); });
    return *makerIcon_;
}

std::shared_ptr<ui::Button> CustomSetting::makerButton() const {
    // The state may have to be created here even though the getter is const, hence the cast. The
    // two centre getters and the testing one below do the same.
    auto& s = const_cast<CustomSetting*>(this)->makerIconState();
    std::lock_guard lock(s.mutex);
    return s.makerButton;
}

void CustomSetting::setMakerButton(std::shared_ptr<ui::Button> button) {
    auto& s = makerIconState();
    std::lock_guard lock(s.mutex);
    s.makerButton = std::move(button);
}

// Copies the point under the lock, so x and y come from the same write.
gfx::Point CustomSetting::makerButtonOriginalCenterP() const {
    auto& s = const_cast<CustomSetting*>(this)->makerIconState();
    std::lock_guard lock(s.mutex);
    return s.makerButtonOriginalCenterP;
}

gfx::Point CustomSetting::makerButtonTestingCenterP() const {
    auto& s = const_cast<CustomSetting*>(this)->makerIconState();
    std::lock_guard lock(s.mutex);
    return s.makerButtonTestingCenterP;
}

gfx::Point CustomSetting::makerButtonCurrentCenterP() const {
    auto& s = const_cast<CustomSetting*>(this)->makerIconState();
    std::lock_guard lock(s.mutex);
    return s.makerButtonCurrentCenterP;
}

// --- Building ---

void CustomSetting::initializeLinkButtons() {
    auto& s = makerIconState();
    ui::Window* window = hostWindow();

    // An icon whose window is gone (a relaunch within one process) counts as not built.
    auto existing = makerButton();
    if (!existing || !existing->superview()) {
        const double offset = verticalOffsetForModel(CustomUtil::getMachRawName());
        gfx::Point current;
        {
            std::lock_guard lock(s.mutex);
            // The vertical offset is added to the status bar height: an offset of 22 and a bar of
            // 20 points give the centre {35, 42}.
            s.makerButtonOriginalCenterP = {35, offset + heightOfStatusBar()};
            s.makerButtonTestingCenterP = {35, 35};
            s.makerButtonCurrentCenterP = s.makerButtonOriginalCenterP;
            current = s.makerButtonCurrentCenterP;
        }
        // 37 is half of the 74-point height, so the frame's vertical middle lies at current.y.
        auto icon = std::make_shared<ui::Button>(gfx::Rect{37, current.y - 37, 74, 74});
        // Insets of 7 on each side leave 60 by 60 points for the picture inside the 74-point
        // button, so the touch area is larger than the image.
        icon->setImageEdgeInsets({7, 7, 7, 7});
        icon->setImage(gfx::Image::named(kMakerIconImage));
        icon->addAction(
            [](ui::Control&, const ui::Event*) {
                CustomSetting::sharedInstance().makerButtonPressed();
            },
            ui::ControlEvent::TouchUpInside);
        icon->setTintColor(gfx::Color::white());
        icon->setAlpha(0);
        // Hidden and at alpha 0, so the first show has something to fade in from.
        icon->setHidden(true);
        s.makerButtonShowing = false;
        // Touches stay off until setMakerIconPressable turns them on. Showing the icon does not do
        // it.
        icon->setUserInteractionEnabled(false);
        // Without a window the icon is stored with no superview, and the next call therefore
        // builds it again.
        if (window) window->addSubview(icon);
        setMakerButton(icon);
    }

    if (s.makerInsuranceButtonView) return;

    s.makerRepairWarnView = nullptr;
    const double index = 0, pictogramOffset = -2;
    const gfx::Rect screen = screenBounds();
    // Bottom safe-area inset, from the window if there is one and otherwise from the screen. Any
    // inset above zero selects the 30-point margin instead of 15.
    const double bottomInset =
        window ? window->windowSafeAreaInsets().bottom : screenSafeEdgeInsets().bottom;
    const double bottomMargin = bottomInset > 0 ? 30 : 15;
    // With index 0 on a 390 by 844 screen that has a bottom inset, the origin is 390 - 18 - 50 =
    // 322 and 844 - 30 - 50 = 764. Each further index would move the button 60 points to the left.
    auto container = std::make_shared<ui::View>(gfx::Rect{
        screen.width() - 18 - 50 - 60 * index, screen.height() - bottomMargin - 50, 50, 50});
    container->setTag(kRepairLinkTag);

    auto button = std::make_shared<ui::Button>(container->bounds());
    // Half of the 50-point width turns the square into a circle. The background images follow that
    // shape only because clipping is switched on as well.
    button->layer().setCornerRadius(button->frame().width() / 2);
    button->setClipsToBounds(true);
    // The one-point colour images are stretched over the button, which gives a plain fill that
    // becomes lighter while it is pressed.
    button->setBackgroundImage(imageWithColor(gfx::Color::gray()), ui::ControlState::Normal);
    button->setBackgroundImage(imageWithColor(gfx::Color::lightGray()),
                               ui::ControlState::Highlighted);
    button->addAction(
        [](ui::Control& sender, const ui::Event*) {
            CustomSetting::sharedInstance().linkBtnPressed(sender);
        },
        ui::ControlEvent::TouchUpInside);
    // Added before the picture, title and hint, so that these are drawn above the round
    // background.
    container->addSubview(button);

    // Centres the 28-point picture, the 1-point gap and the 7-point text as one block, then lifts
    // it by 2: (50 - 28 - 1 - 7) / 2 - 2 = 5.
    const double pictogramY = (50 - 28 - 1 - 7) / 2 + pictogramOffset;
    auto pictogram = std::make_shared<ui::ImageView>(gfx::Rect{11, pictogramY, 28, 28});
    // Template rendering uses only the picture's shape, so the white tint below decides its
    // colour.
    pictogram->setImage(
        gfx::Image::named("maker_fix.png").withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    pictogram->setTintColor(gfx::Color::white());
    container->addSubview(pictogram);

    auto title = std::make_shared<ui::Label>(gfx::Rect{0, 0, 50, 10});
    title->setFont(gfx::Font::systemFont(7));
    title->setTextColor(gfx::Color::white());
    title->setText(CustomUtil::langStr("LOCALIZE_COMMON_MOBILE_REPAIR_CONSULT"));
    setLabel_withLines_alignment(*title, 1, gfx::TextAlignment::Center);
    // Read back from the label after its setup instead of assuming 10. A height of 10 puts the
    // centre at 33 + 1 + 5 = 39, just below the picture, which ends at 33.
    const double titleHeight = title->frame().height();
    title->setCenter({25, pictogram->frame().maxY() + 1 + titleHeight / 2});
    container->addSubview(title);

    auto hint = std::make_shared<ui::ImageView>(gfx::Rect{38, 0, 12, 12});
    hint->setImage(gfx::Image::named("maker_hint_symbol.png"));
    container->addSubview(hint);
    s.makerRepairWarnImageView = hint;

    if (window) window->addSubview(container);
    container->setHidden(true);
    container->setAlpha(0);
    // Recorded before the first bounce can run, while the container is certain to be at rest.
    s.makerRepairViewOriginalCenter = container->center();
    s.makerRepairButtonView = container;
    isLinkButtonsShowing_ = false;

    // The callback holds a plain this, so the settings object must outlive the timer. The bounce
    // pause is checked at this quarter-second pace.
    s.makerLinkButtonCheckTimer =
        os::Timer::repeating(0.25, [this](os::Timer& timer) { makerLinkButtonCheckTimer(timer); });
}

// --- The icon ---

void CustomSetting::showMakerIcon() {
    // Reuses the last centre asked for, so an icon hidden during a full-screen test comes back at
    // the testing position.
    showMakerIconWithCenter(makerButtonCurrentCenterP());
}

void CustomSetting::showMakerIconForMainScreen() {
    showMakerIconWithCenter(makerButtonOriginalCenterP());
}

void CustomSetting::showMakerIconForFullScreenTest() {
    showMakerIconWithCenter(makerButtonTestingCenterP());
}

// Sets the flag and the centre at once on the calling thread and only then hands over the view
// work. A fade-out that ends in the meantime already sees the flag and leaves the icon visible.
void CustomSetting::showMakerIconWithCenter(gfx::Point center) {
    auto& s = makerIconState();
    s.makerButtonShowing = true;
    {
        std::lock_guard lock(s.mutex);
        s.makerButtonCurrentCenterP = center;
    }
    CustomUtil::runBlockInMainThread([this, center] {
        // Stays an empty rectangle without a navigation controller. It is only logged and does not
        // affect where the icon goes.
        gfx::Rect navBarFrame;
        if (auto current = getCurrentVC()) {
            if (auto* navigation = current->navigationController()) {
                const auto& bar = navigation->navigationBar();
                navBarFrame = bar->convertRect(bar->bounds(), nullptr);
            }
        }
        os::SystemLog::shared().write("this navBarFrameInWindow :" + gfx::toString(navBarFrame));

        auto icon = makerButton();
        if (!icon) return;
        ui::View* parent = icon->superview();
        const gfx::Point at = icon->center();
        // Compares with the view's real centre, not the stored one, which already holds the new
        // value. Going from {35, 98} to {35, 35} takes the ghost path, while an equal centre only
        // fades in.
        if (at.x != center.x || at.y != center.y) {
            // A ghost fades out where the icon was while the icon fades in at its new place.
            auto ghost = std::make_shared<ui::Button>(icon->frame());
            ghost->setImageEdgeInsets(icon->imageEdgeInsets());
            ghost->setImage(icon->currentImage());
            // The ghost must not take touches, because it stands where the icon no longer is.
            ghost->setUserInteractionEnabled(false);
            if (parent) parent->addSubview(ghost);
            // Moved and made transparent before it is unhidden, so the icon never appears at full
            // strength in its new place ahead of the fade.
            icon->setCenter(center);
            icon->setAlpha(0);
            icon->setHidden(false);
            // The ghost was added last and would otherwise cover the icon where the two overlap.
            if (parent) parent->bringSubviewToFront(icon.get());
            ui::View::animate(
                kIconFade,
                [icon, ghost] {
                    icon->setAlpha(1);
                    ghost->setAlpha(0);
                },
                [ghost](bool) { ghost->removeFromSuperview(); });
        } else {
            // Alpha is not reset here, so an icon that is already visible stays steady instead of
            // blinking.
            icon->setHidden(false);
            if (parent) parent->bringSubviewToFront(icon.get());
            ui::View::animate(kIconFade, [icon] { icon->setAlpha(1); });
        }
    });
}

void CustomSetting::hideMakerIcon() {
    hideMakerIconWithAnimation(true);
}

void CustomSetting::hideMakerIconWithAnimation(bool animated) {
    auto& s = makerIconState();
    // Cleared even when no icon exists, so the flag always follows the last request.
    s.makerButtonShowing = false;
    auto icon = makerButton();
    if (!icon) return;
    // Without animation the icon is hidden by the time the call returns, because the views are
    // changed right on the calling thread. Such a call belongs on the main thread.
    if (!animated) {
        icon->setAlpha(0);
        icon->setHidden(true);
        return;
    }
    CustomUtil::runBlockInMainThread([&s, icon] {
        icon->setAlpha(1);
        ui::View::animate(
            kIconFade, [icon] { icon->setAlpha(0); },
            [&s, icon](bool) {
                // A show that came during the fade wins.
                if (!s.makerButtonShowing) icon->setHidden(true);
            });
    });
}

void CustomSetting::bringMakerIconToFront() {
    auto icon = makerButton();
    if (!icon) return;
    CustomUtil::runBlockInMainThread([icon] {
        if (auto* parent = icon->superview()) parent->bringSubviewToFront(icon.get());
    });
}

void CustomSetting::setMakerIconPressable(bool pressable) {
    if (auto icon = makerButton()) icon->setUserInteractionEnabled(pressable);
}

// Keeps a single snapshot, so a second save replaces the first and saves cannot be nested. The
// centre is not part of it.
void CustomSetting::saveMakerIconState() {
    auto& s = makerIconState();
    s.makerButtonSavedShowingState = s.makerButtonShowing.load();
}

void CustomSetting::resumeMakerIconState() {
    auto& s = makerIconState();
    const bool saved = s.makerButtonSavedShowingState;
    // Nothing to do when the icon is already as it was saved, which avoids a needless fade. If it
    // was saved as shown and has been hidden since, it returns at the last centre asked for.
    if (saved == s.makerButtonShowing) return;
    if (saved)
        showMakerIcon();
    else
        hideMakerIcon();
}

void CustomSetting::changeMakerButtonColor(const gfx::Color& color) {
    // Starts from the named picture each time and not from the one on the button, so successive
    // colours do not build on each other.
    if (auto icon = makerButton())
        icon->setImage(changeColorOfImage_toColor(gfx::Image::named(kMakerIconImage), color),
                       ui::ControlState::Normal);
}

// Draws the image first and then fills with SourceIn, which keeps the colour only where the image
// has coverage. A pixel of alpha 0.5 takes an opaque colour at half strength, and a clear pixel
// stays clear. A null image gives an empty result.
gfx::Image CustomSetting::changeColorOfImage_toColor(const gfx::Image& image,
                                                     const gfx::Color& color) {
    if (image.isNull()) return {};
    const gfx::Size size = image.size();
    gfx::Context context(size, image.scale(), false);
    const gfx::Rect rect{0, 0, size.width, size.height};
    context.drawImage(image, rect);
    context.setBlendMode(gfx::BlendMode::SourceIn);
    context.setFillColor(color);
    context.fillRect(rect);
    return context.takeImage();
}

void CustomSetting::makerButtonPressed() {
    // With no address configured, a press does nothing.
    const std::string url = Deployment::string("makerWebsiteURL");
    if (!url.empty()) ui::Application::shared().openURL(url);
}

// --- The link buttons ---

void CustomSetting::showLinkButtons() {
    CustomUtil::runBlockInMainThread([this] {
        auto& s = makerIconState();
        // Must be set before bringLinkButtonsToFront, which calls back into this method while the
        // flag is false. In the other order the two would keep calling each other.
        isLinkButtonsShowing_ = true;
        showLinkWarnButtonsIfNeeded();
        bringLinkButtonsToFront();
        auto repair = s.makerRepairButtonView;
        auto insurance = s.makerInsuranceButtonView;
        // Only a view whose function is available is unhidden. The fade below also raises the
        // alpha of the others, which stay invisible because they are still hidden.
        if (insurance && hasInsuranceFunction()) insurance->setHidden(false);
        if (repair && hasRepairFunction()) repair->setHidden(false);
        if (repair) repair->setAlpha(0);
        ui::View::animate(kLinkFade, [repair, insurance] {
            if (repair) repair->setAlpha(1);
            if (insurance) insurance->setAlpha(1);
        });
    });
}

void CustomSetting::hideLinkButtons() {
    CustomUtil::runBlockInMainThread([this] {
        auto& s = makerIconState();
        // Cleared before the fade starts, so the timer begins no new bounce on a button that is
        // disappearing.
        isLinkButtonsShowing_ = false;
        auto repair = s.makerRepairButtonView;
        auto insurance = s.makerInsuranceButtonView;
        ui::View::animate(
            kLinkFade,
            [repair, insurance] {
                if (repair) repair->setAlpha(0);
                if (insurance) insurance->setAlpha(0);
            },
            [this, repair, insurance](bool) {
                // A show that came during the fade wins.
                if (isLinkButtonsShowing_) return;
                if (repair) repair->setHidden(true);
                if (insurance) insurance->setHidden(true);
            });
    });
}

void CustomSetting::bringLinkButtonsToFront() {
    CustomUtil::runBlockInMainThread([this] {
        auto& s = makerIconState();
        for (const auto& view : {s.makerRepairButtonView, s.makerInsuranceButtonView}) {
            if (view && view->superview()) view->superview()->bringSubviewToFront(view.get());
        }
        // Bringing the links to the front also shows them if they were hidden.
        if (!isLinkButtonsShowing_) showLinkButtons();
    });
}

void CustomSetting::showLinkWarnButtonsIfNeeded() {
    auto& s = makerIconState();
    // The database is searched for failed tests only when there is a warn view to update.
    if (s.makerRepairWarnView) s.makerRepairWarnView->setHidden(!isAnyTestFailed());
    if (s.makerInsuranceWarnView) s.makerInsuranceWarnView->setHidden(false);
}

void CustomSetting::hideLinkWarnButtons() {
    auto& s = makerIconState();
    if (s.makerRepairWarnView) s.makerRepairWarnView->setHidden(true);
    if (s.makerInsuranceWarnView) s.makerInsuranceWarnView->setHidden(true);
}

void CustomSetting::linkBtnPressed(ui::Control& sender) {
    auto& s = makerIconState();
    // The sender is the round button, so its container tells which link was pressed. Without the
    // null test on parent, a detached sender would equal a container pointer that is null.
    const ui::View* parent = sender.superview();
    uint64_t webType = 0;
    if (parent && parent == s.makerInsuranceButtonView.get()) {
        webType = 2;
    } else if (parent && parent == s.makerRepairButtonView.get()) {
        if (s.makerRepairWarnImageView) s.makerRepairWarnImageView->setHidden(true);
        webType = 1;
    }
    openMakerWebsiteWithWebType(webType);
}

void CustomSetting::makerLinkButtonCheckTimer(os::Timer&) {
    auto& s = makerIconState();
    if (!isLinkButtonsShowing_) {
        // A bounce interrupted by hiding may not reach the step that clears its flag. Clearing it
        // here lets the bounce start again at the next show.
        s.makerRepairViewAnimating = false;
        s.makerInsuranceViewAnimating = false;
        return;
    }
    // Pointers to members let one lambda serve both buttons, each with its own flag, date and
    // resting centre.
    auto bounce = [&s](const std::shared_ptr<ui::View>& view, bool MakerIconState::*animating,
                       std::optional<double> MakerIconState::*lastEnd,
                       gfx::Point MakerIconState::*resting) {
        if (!view || s.*animating) return;
        const auto& ended = s.*lastEnd;
        if (ended) {
            // At least two seconds plus a random fraction, for example 2.37 for a draw of 37. A
            // new value is drawn at each tick, so the bounces do not fall into a fixed rhythm.
            const double pause =
                2 + static_cast<double>(os::Random::shared().uniformInt(100)) / 100;
            if (os::Clock::shared().now() - *ended <= pause) return;
        }
        s.*animating = true;
        const gfx::Point rest = s.*resting;
        // Slowing down on the way up and speeding up on the way down looks like a small hop. User
        // interaction is allowed so that the link can be pressed while it moves.
        constexpr uint32_t up =
            ui::AnimationOptions::CurveEaseOut | ui::AnimationOptions::AllowUserInteraction;
        constexpr uint32_t down =
            ui::AnimationOptions::CurveEaseIn | ui::AnimationOptions::AllowUserInteraction;
        ui::View::animate(
            0.2, 0, up,
            [view, rest] {
                view->setCenter({rest.x, rest.y - 16});
            },
            // Weak: the running animation belongs to the view's layer, so a strong capture
            // would keep the button alive for ever when the bounce is cut short.
            [&s, weak = std::weak_ptr<ui::View>(view), rest, animating, lastEnd](bool) {
                auto view = weak.lock();
                if (!view) {
                    // The flag belongs to the shared state and not to the view, so it is released
                    // even if the view is gone. Otherwise a newly built button could never bounce.
                    s.*animating = false;
                    return;
                }
                ui::View::animate(
                    0.2, 0, down, [view, rest] { view->setCenter(rest); },
                    [&s, animating, lastEnd](bool) {
                        s.*animating = false;
                        // Taken at the end of the fall, so the pause is the time the button spends
                        // at rest.
                        s.*lastEnd = os::Clock::shared().now();
                    });
            });
    };
    bounce(s.makerRepairButtonView, &MakerIconState::makerRepairViewAnimating,
           &MakerIconState::makerRepairLastAnimationEndDate,
           &MakerIconState::makerRepairViewOriginalCenter);
    bounce(s.makerInsuranceButtonView, &MakerIconState::makerInsuranceViewAnimating,
           &MakerIconState::makerInsuranceLastAnimationEndDate,
           &MakerIconState::makerInsuranceViewOriginalCenter);
}
