/*
 * Builds a card with a message, a main button, a tappable text and a close cross, and shows it
 * over a screen-sized cover. The factory makes the card and calls build, which lays it out from
 * the bottom up; show then centres it and fades it in. Each way out, including a tap on the cover,
 * ends in close, which fades the card and takes the cover away. The card is the delegate of both
 * tap recognisers and uses coverTap_ and secondaryLabel_ to decide which taps may dismiss it.
 */
#include "shell/MCAlertView.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace {

// Card geometry, in points.
constexpr double kCardWidth = 300;
constexpr double kCardHeight = 260;
constexpr double kCenterX = kCardWidth / 2;
// The bottom edge of the secondary text, 20 points above the card's own bottom edge at its
// starting height.
constexpr double kSecondaryBottom = 240;
constexpr double kButtonGap = 20;  // between the message and the button, and the button and text
constexpr double kFadeDuration = 0.25;
constexpr double kFontSize = 16;

// Palette entries.
constexpr uint64_t kTextColor = 23;
constexpr uint64_t kButtonColor = 14;
constexpr uint64_t kCrossColor = 24;

}  // namespace

MCAlertView::MCAlertView() : ui::View(gfx::Rect{0, 0, kCardWidth, kCardHeight}) {}

std::shared_ptr<MCAlertView>
MCAlertView::alertViewWithMessage_mainButton_action_secondaryButton_action(
    const std::string& message, const std::string& mainButtonTitle, Action mainAction,
    const std::string& secondaryText, Action secondaryAction) {
    auto card = std::make_shared<MCAlertView>();
    card->build(message, mainButtonTitle, secondaryText);
    // The actions are stored after build, which does not need them: the handlers look them up when
    // a press comes.
    card->mainButtonAction_ = std::move(mainAction);
    card->secondaryButtonAction_ = std::move(secondaryAction);
    return card;
}

void MCAlertView::build(const std::string& message, const std::string& mainButtonTitle,
                        const std::string& secondaryText) {
    // Needs a shared_ptr that already owns the card, so build runs after make_shared and not in
    // the constructor.
    auto self = std::static_pointer_cast<MCAlertView>(shared_from_this());
    setBackgroundColor(gfx::Color::white(1, 0.9));
    layer().setCornerRadius(20);

    auto messageLabel = std::make_shared<ui::Label>(gfx::Rect{30, 39, 240, 10});
    messageLabel->setText(message);
    messageLabel->setFont(gfx::Font::systemFont(kFontSize));
    messageLabel->setTextColor(CustomSetting::customColor(kTextColor));
    // Text and font are set before this call and the frame is read after it, because the layout
    // below depends on the label's height.
    CustomSetting::setLabel_withLines_alignment(*messageLabel, 0, gfx::TextAlignment::Center);
    addSubview(messageLabel);

    auto secondary = std::make_shared<ui::Label>(gfx::Rect{45, 0, 210, 10});
    secondary->setFont(gfx::Font::systemFont(kFontSize));
    secondary->setText(secondaryText);
    secondary->setTextColor(CustomSetting::customColor(kTextColor));
    CustomSetting::setLabel_withLines_alignment(*secondary, 0, gfx::TextAlignment::Center);
    // Fixes the bottom edge at 240 whatever the height: a text 20 high is centred at 230 and
    // starts at 220.
    secondary->setCenter({kCenterX, kSecondaryBottom - secondary->frame().height() / 2});
    // The card owns the label and so its recogniser; a strong reference in the handler would form
    // a cycle and keep the card alive.
    std::weak_ptr<MCAlertView> weak = self;
    auto secondaryTap =
        std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& r) {
            if (r.state() != ui::GestureRecognizer::State::Ended) return;
            if (auto card = weak.lock()) card->secondaryButtonPressed();
        });
    secondaryTap->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self));
    secondary->addGestureRecognizer(secondaryTap);
    secondary->setUserInteractionEnabled(true);
    addSubview(secondary);
    secondaryLabel_ = secondary;

    auto mainButton = std::make_shared<ui::Button>(gfx::Rect{45, 0, 210, 48});
    const gfx::Color fill = CustomSetting::customColor(kButtonColor);
    mainButton->setBackgroundImage(CustomSetting::imageWithColor(fill), ui::ControlState::Normal);
    mainButton->setBackgroundImage(
        CustomSetting::imageWithColor(
            CustomUtil::getColorBetween_andColor_adjust(fill, gfx::Color::white(), 0.5f)),
        ui::ControlState::Highlighted);
    // Half the height of 48, which makes the ends round. The background is an image, so it also
    // needs the clipping below to follow the corners.
    mainButton->layer().setCornerRadius(24);
    mainButton->setClipsToBounds(true);
    mainButton->setTitle(mainButtonTitle);
    mainButton->titleLabel()->setFont(gfx::Font::systemFont(kFontSize));
    mainButton->setTitleColor(gfx::Color::white());
    mainButton->addTarget(self, &MCAlertView::mainButtonPressed, ui::ControlEvent::TouchUpInside);
    // Placed upwards from the secondary text: if that starts at 220, the button ends at 200, is
    // centred at 176 and starts at 152.
    mainButton->setCenter(
        {kCenterX, secondary->frame().minY() - kButtonGap - mainButton->frame().height() / 2});
    addSubview(mainButton);

    auto closeButton = std::make_shared<ui::Button>(gfx::Rect{260, 10, 30, 30});
    // As a template the image gives just the shape, and the tint colour set below fills it.
    closeButton->setImage(gfx::Image::named("common_cross.png")
                              .withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    closeButton->setTintColor(CustomSetting::customColor(kCrossColor));
    closeButton->addTarget(self, &MCAlertView::closeButtonPressed, ui::ControlEvent::TouchUpInside);
    addSubview(closeButton);

    // A long message pushes the button and the secondary text down and the card grows with it.
    const double overlap = messageLabel->frame().maxY() + kButtonGap - mainButton->frame().minY();
    // With the button starting at 152, a message that begins at 39 fits up to a height of 93. At
    // 120 it ends at 159, the overlap is 27, and the card grows from 260 to 287. The gap between
    // button and text stays the same because both move together.
    if (overlap > 0) {
        for (auto* v :
             {static_cast<ui::View*>(mainButton.get()), static_cast<ui::View*>(secondary.get())})
            v->setFrame(v->frame().offsetBy(0, overlap));
        setFrame({0, 0, frame().width(), frame().height() + overlap});
    }
}

void MCAlertView::show() {
    ui::Window* window = ui::Screen::main().keyWindow();
    if (!window) return;  // nowhere to show it
    auto self = std::static_pointer_cast<MCAlertView>(shared_from_this());
    const gfx::Rect screen = ui::Screen::main().bounds();
    auto cover = std::make_shared<ui::View>(screen);
    std::weak_ptr<MCAlertView> weak = self;
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& r) {
        if (r.state() != ui::GestureRecognizer::State::Ended) return;
        if (auto card = weak.lock()) card->closeButtonPressed();
    });
    tap->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self));
    // Remembered so that gestureRecognizer_shouldReceiveTouch can tell this recogniser from the
    // one on the secondary text.
    coverTap_ = tap;
    cover->addGestureRecognizer(tap);
    setCenter({screen.midX(), screen.midY()});
    cover->addSubview(self);
    // From here the window holds the cover and the cover holds the card, so the caller need not
    // keep a reference while it is shown.
    window->addSubview(cover);
    // Set outside the animation, so that the fade starts from fully transparent.
    setAlpha(0);
    ui::View::animate(kFadeDuration, [&] { setAlpha(1); });
}

void MCAlertView::close() {
    auto self = std::static_pointer_cast<MCAlertView>(shared_from_this());
    ui::View::animate(
        kFadeDuration, [&] { setAlpha(0); },
        [self](bool) {
            if (ui::View* cover = self->superview())
                cover->removeFromSuperview();
            else
                self->removeFromSuperview();
        });
}

void MCAlertView::mainButtonPressed() {
    // The action runs before the fade starts; with no action set, the press just closes the card.
    if (mainButtonAction_) mainButtonAction_();
    close();
}

void MCAlertView::secondaryButtonPressed() {
    if (secondaryButtonAction_) secondaryButtonAction_();
    close();
}

void MCAlertView::closeButtonPressed() {
    close();
}

bool MCAlertView::gestureRecognizer_shouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                                       const ui::Touch& touch) {
    // Any other recogniser, such as the one on the secondary text, gets its touches unfiltered.
    if (coverTap_.lock().get() != &recognizer) return true;
    // Hit-tested here: the touch does not carry its view yet when recognisers are chosen.
    const auto hit = hitTest(convertPointFrom(touch.locationInWindow, nullptr), nullptr);
    // No hit means that the touch is outside the card, on the bare cover, so the tap may close it.
    if (!hit) return true;
    // Buttons handle their own touches; if the cover's tap took them too, a press would also count
    // as a dismissal.
    if (std::dynamic_pointer_cast<ui::Control>(hit)) return false;
    // Walks up from the view that was hit, so a touch on something inside the secondary text
    // counts as the text, whose own tap runs the secondary action.
    for (const ui::View* v = hit.get(); v; v = v->superview())
        if (v == secondaryLabel_.lock().get()) return false;
    // What remains is the card's background or the message, and a tap there closes the card just
    // as one on the cover does.
    return true;
}
