// The custom alert card: growth with the message's length, showing and fading, and what each
// control and a tap on the cover does.
#include <gtest/gtest.h>

#include "ShellTest.h"
#include "core/CustomSetting.h"
#include "shell/MCAlertView.h"
#include "tester/Tester.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Screen.h"

namespace {

class AlertViewTest : public ShellTest {
  protected:
    void SetUp() override { makeWindow(); }
    // The card's parts, in the order it adds them.
    struct Parts {
        std::shared_ptr<ui::Label> message, secondary;
        std::shared_ptr<ui::Button> main, close;
    };
    // The parts are found by their position among the subviews: message, secondary text, main
    // button, close button. A part of another type comes back null, and at() throws if there are
    // too few, so a changed order shows up here first.
    static Parts parts(const MCAlertView& card) {
        const auto& s = card.subviews();
        EXPECT_EQ(s.size(), 4u);
        return {std::dynamic_pointer_cast<ui::Label>(s.at(0)),
                std::dynamic_pointer_cast<ui::Label>(s.at(1)),
                std::dynamic_pointer_cast<ui::Button>(s.at(2)),
                std::dynamic_pointer_cast<ui::Button>(s.at(3))};
    }
    // Shows a card whose actions count into `main` and `secondary`.
    std::weak_ptr<MCAlertView> showCounting(int& main, int& secondary) {
        // Both counters are captured by reference, so they must outlive the card.
        auto card = MCAlertView::alertViewWithMessage_mainButton_action_secondaryButton_action(
            "Allow the microphone to hear the speaker?", "Allow", [&main] { ++main; }, "Not now",
            [&secondary] { ++secondary; });
        card->show();
        runFor(0.3);
        // Returning a weak pointer drops the last strong one held by the test. From here the card
        // lives through the window's views, which lets callers check that closing it really
        // releases it.
        return card;
    }
    // The window starts without subviews, so a single one is the cover.
    bool coverShowing() const { return window->subviews().size() == 1; }
};

TEST_F(AlertViewTest, TheCardGrowsWithTheMessage) {
    struct Case {
        const char* what;
        std::string message;
        bool grows;
    };
    std::string longText;
    // Twelve repeats of 48 characters make 576, far more than fits the card's smallest height.
    for (int i = 0; i < 12; ++i) longText += "The speaker test needs a quiet room to measure. ";
    const Case cases[] = {
        {"one line", "Test finished.", false},
        {"three lines",
         "Please hold the phone upright and keep the screen facing you while the test runs.",
         false},
        {"many lines", longText, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto card = MCAlertView::alertViewWithMessage_mainButton_action_secondaryButton_action(
            c.message, "OK", nullptr, "Skip", nullptr);
        // The card has not been shown yet, so these checks prove that the layout is finished when
        // the factory method returns.
        const Parts p = parts(*card);
        ASSERT_TRUE(p.message && p.secondary && p.main && p.close);
        EXPECT_EQ(p.message->frame().origin, (gfx::Point{30, 39}));
        // The card is 300 wide, and 30 points of margin on each side leave 240 for the text. Zero
        // lines below means no limit, so the label can wrap as far as it needs.
        EXPECT_EQ(p.message->frame().width(), 240);
        EXPECT_EQ(p.message->numberOfLines(), 0);
        EXPECT_EQ(p.message->textAlignment(), gfx::TextAlignment::Center);
        EXPECT_EQ(p.message->textColor(), CustomSetting::customColor(23));
        // The button and the secondary text keep their 20-point spacing.
        EXPECT_NEAR(p.secondary->frame().minY() - p.main->frame().maxY(), 20, 1e-9);
        EXPECT_EQ(p.main->frame().width(), 210);
        EXPECT_EQ(p.main->frame().height(), 48);
        // Half of the card's width of 300, so the button and the secondary text are centred in it.
        EXPECT_EQ(p.main->center().x, 150);
        EXPECT_EQ(p.secondary->center().x, 150);
        EXPECT_EQ(p.close->frame(), (gfx::Rect{260, 10, 30, 30}));
        if (c.grows) {
            // A long message pushes the controls down. The button starts 20 points below the text,
            // and the card ends 20 points below the secondary text.
            EXPECT_NEAR(p.main->frame().minY(), p.message->frame().maxY() + 20, 1e-9);
            EXPECT_NEAR(card->frame().height(), p.secondary->frame().maxY() + 20, 1e-9);
            EXPECT_GT(card->frame().height(), 260);
        } else {
            // A short message keeps the smallest card, and the controls are placed from its
            // bottom: 260 less 20 puts the end of the secondary text at 240. The gap above the
            // button may then exceed 20, hence the comparison with "at least".
            EXPECT_EQ(card->frame(), (gfx::Rect{0, 0, 300, 260}));
            EXPECT_NEAR(p.secondary->frame().maxY(), 240, 1e-9);
            EXPECT_GE(p.main->frame().minY(), p.message->frame().maxY() + 20);
        }
    }
}

TEST_F(AlertViewTest, IsAWhiteRoundedCardWithItsButtons) {
    auto card = MCAlertView::alertViewWithMessage_mainButton_action_secondaryButton_action(
        "Message", "Go", nullptr, "Later", nullptr);
    EXPECT_EQ(card->backgroundColor(), gfx::Color::white(1, 0.9));
    EXPECT_EQ(card->layer().cornerRadius(), 20);
    const Parts p = parts(*card);
    EXPECT_EQ(p.main->currentTitle(), "Go");
    EXPECT_EQ(p.main->titleColor(ui::ControlState::Normal), gfx::Color::white());
    // Half of the button's height of 48, which makes its ends round. Clipping is needed so that
    // the background image follows that curve.
    EXPECT_EQ(p.main->layer().cornerRadius(), 24);
    EXPECT_TRUE(p.main->clipsToBounds());
    // The highlighted image checked next mixes each channel with 255: (60 + 255) / 2 is 157.5,
    // which rounds to 158, and 150 and 221 give 203 and 238 in the same way.
    EXPECT_TRUE(nearPx(pixelAt(p.main->backgroundImage(ui::ControlState::Normal), 0, 0),
                       {60, 150, 221, 255}, 1));
    // Halfway to white while highlighted.
    EXPECT_TRUE(nearPx(pixelAt(p.main->backgroundImage(ui::ControlState::Highlighted), 0, 0),
                       {158, 203, 238, 255}, 1));
    // A template image is drawn in the tint colour, so both settings are needed for the cross to
    // get its colour.
    EXPECT_TRUE(p.close->image(ui::ControlState::Normal).isTemplate());
    EXPECT_EQ(p.close->tintColor(), CustomSetting::customColor(24));
    EXPECT_EQ(p.secondary->text(), "Later");
    EXPECT_TRUE(p.secondary->isUserInteractionEnabled());
    EXPECT_EQ(p.secondary->gestureRecognizers().size(), 1u);
}

TEST_F(AlertViewTest, ShowsCentredOverACoverAndFadesIn) {
    auto card = MCAlertView::alertViewWithMessage_mainButton_action_secondaryButton_action(
        "Message", "Go", nullptr, "Later", nullptr);
    card->show();
    ASSERT_TRUE(coverShowing());
    const auto cover = window->subviews()[0];
    EXPECT_EQ(cover->frame(), ui::Screen::main().bounds());
    // The cover draws nothing itself but still takes taps beside the card.
    EXPECT_FALSE(cover->backgroundColor().has_value());
    EXPECT_EQ(card->superview(), cover.get());
    EXPECT_EQ(card->center(), (gfx::Point{195, 422}));
    // The alpha is at its final value at once. The fade can be seen just in the presentation
    // value, which is why the next checks read that one.
    EXPECT_EQ(card->alpha(), 1);
    runFor(0.125);
    // The wide tolerance accepts different easing curves and still proves that the fade is under
    // way.
    EXPECT_NEAR(card->layer().presentationOpacity(), 0.5, 0.25);
    runFor(0.2);
    EXPECT_EQ(card->layer().presentationOpacity(), 1);
    ui::Tester tester(window);
    EXPECT_TRUE(tester.isShowing("Message"));
    EXPECT_TRUE(tester.isShowing("Go"));
    window->setBackgroundColor(gfx::Color::white(0.6));  // so that the card stands out
    const auto shot = tester.screenshot(2);
    EXPECT_TRUE(shot.writePNG(kvtest::Environment::outputDir() / "shell_alert_card.png"));
    // The button's blue at its centre, the card's near-white above it.
    const gfx::Point button = parts(*card).main->convertPoint({105, 24}, nullptr);
    // The point {105, 24} is the middle of the 210 by 48 button. Sampling 12 points lower keeps
    // clear of the title's white letters.
    EXPECT_TRUE(nearPx(pixelAt(shot, button.x, button.y + 12), {60, 150, 221, 255}, 2));
}

TEST_F(AlertViewTest, EachControlRunsItsActionOnceAndCloses) {
    struct Case {
        const char* what;
        std::function<void(ui::Tester&, MCAlertView&)> touch;
        int main, secondary;
    };
    const Case cases[] = {
        {"main button", [](ui::Tester& t, MCAlertView&) { t.tap("Allow"); }, 1, 0},
        {"secondary text", [](ui::Tester& t, MCAlertView&) { t.tap("Not now"); }, 0, 1},
        {"close cross", [](ui::Tester& t, MCAlertView& c) { t.tap(*parts(c).close); }, 0, 0},
        {"cover outside the card",
         [](ui::Tester& t, MCAlertView&) {
             // The card is 300 wide and centred at x 195, so it covers 45 to 345. A tap at x 20
             // therefore lands on the cover.
             t.tapAt({20, 80});
         },
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int main = 0, secondary = 0;
        auto weak = showCounting(main, secondary);
        ASSERT_TRUE(coverShowing());
        {
            // The tester remembers the view it touched last: scoped, so the card can go.
            ui::Tester tester(window);
            // The locked pointer is a temporary that ends with this statement, so the test does
            // not keep the card alive.
            c.touch(tester, *weak.lock());
        }
        // The action has already run when the tap returns, before the fade-out has finished.
        EXPECT_EQ(main, c.main);
        EXPECT_EQ(secondary, c.secondary);
        // Fading out, then gone with its cover; nothing else holds the card.
        EXPECT_TRUE(coverShowing());
        runFor(0.3);
        EXPECT_FALSE(coverShowing());
        EXPECT_TRUE(weak.expired());
        // Counted again after the fade so that an action repeated at the end of the closing would
        // be noticed.
        EXPECT_EQ(main, c.main);
        EXPECT_EQ(secondary, c.secondary);
    }
}

TEST_F(AlertViewTest, ClosesWithoutActions) {
    auto card = MCAlertView::alertViewWithMessage_mainButton_action_secondaryButton_action(
        "Message", "Go", nullptr, "Later", nullptr);
    std::weak_ptr<MCAlertView> weak = card;
    card->show();
    // After show() the window's views hold the card, so the caller may let go of it.
    card.reset();
    {
        // The card fades in; the person taps once they see it.
        ui::Tester tester(window);
        ASSERT_TRUE(tester.waitForText("Go"));
        // The main action is null here, so the press has to skip it and still close the card.
        tester.tap("Go");
    }
    runFor(0.3);
    EXPECT_FALSE(coverShowing());
    EXPECT_TRUE(weak.expired());

    // Closing a card that was never shown just lets it go.
    auto unshown = MCAlertView::alertViewWithMessage_mainButton_action_secondaryButton_action(
        "Message", "Go", nullptr, "Later", nullptr);
    // Called directly because a card that is not on screen cannot be tapped. There is no cover to
    // remove either, and the wait afterwards lets any closing work run.
    unshown->secondaryButtonPressed();
    runFor(0.3);
    EXPECT_EQ(unshown->superview(), nullptr);
}

}  // namespace
