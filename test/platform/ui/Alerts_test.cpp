/*
 * Presents alerts and action sheets on a fresh window and drives them through a Tester, for both
 * the controller-based API and the older delegate-based one. A test builds the alert, presents it
 * from the shared root, lets the interface settle, taps a button by its title and then checks what
 * was reported. Actions and delegate callbacks are recorded in local variables or in a log, so
 * both the results and their order can be compared. Settling after a tap matters, because handlers
 * are checked only once the dismissal has finished.
 */
#include "ControllerTest.h"
#include "DeviceFixture.h"
#include "ui/AlertController.h"
#include "ui/Keyboard.h"
#include "ui/LegacyAlerts.h"

using namespace ui;

namespace {
class AlertsTest : public ControllerTest {
  public:
    void SetUp() override {
        ControllerTest::SetUp();
        window = makeWindow();
        root = recorder("Root");
        window->setRootViewController(root);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Recorder> root;
};

// Writes the callbacks of both delegate kinds into one list, so a single comparison checks their
// order as well as their arguments. A callback that is not overridden here leaves no trace in the
// log.
class AlertLog : public AlertViewDelegate, public ActionSheetDelegate {
  public:
    Log events;
    void alertView_clickedButtonAtIndex(AlertView& a, long i) override {
        // The tag identifies the alert: button 2 of an alert tagged 12 gives "clicked 2 of 12".
        events.push_back("clicked " + std::to_string(i) + " of " + std::to_string(a.tag()));
    }
    void willPresentAlertView(AlertView&) override { events.push_back("willPresent"); }
    void didPresentAlertView(AlertView&) override { events.push_back("didPresent"); }
    void alertView_willDismissWithButtonIndex(AlertView&, long i) override {
        events.push_back("willDismiss " + std::to_string(i));
    }
    void alertView_didDismissWithButtonIndex(AlertView&, long i) override {
        events.push_back("didDismiss " + std::to_string(i));
    }
    void actionSheet_clickedButtonAtIndex(ActionSheet& s, long i) override {
        // Looking the title up by the reported index proves that index and title belong together,
        // as in "sheet 2 More Switch".
        events.push_back("sheet " + std::to_string(i) + " " + s.buttonTitleAtIndex(i));
    }
    void actionSheet_didDismissWithButtonIndex(ActionSheet&, long i) override {
        events.push_back("sheet gone " + std::to_string(i));
    }
};
}  // namespace

// Runs the same three actions through both styles, plus a title that matches no action. A match
// must run its handler once the alert is gone; a miss must leave the alert up and run nothing.
TEST_F(AlertsTest, ActionsChosenByTitleRunAfterTheAlertHasGone) {
    struct Case {
        AlertControllerStyle style;
        const char* tap;
        bool chosen;
    };
    for (const Case& c : {Case{AlertControllerStyle::Alert, "OK", true},
                          Case{AlertControllerStyle::Alert, "Cancel", true},
                          Case{AlertControllerStyle::Alert, "Delete", true},
                          Case{AlertControllerStyle::Alert, "Nothing like it", false},
                          Case{AlertControllerStyle::ActionSheet, "OK", true},
                          Case{AlertControllerStyle::ActionSheet, "Cancel", true},
                          Case{AlertControllerStyle::ActionSheet, "Delete", true}}) {
        std::string chosen;
        // Starts as true so that the later check also fails if the handler never ran.
        bool stillPresented = true;
        // Captures this iteration's locals by reference, so the settling below has to happen
        // before they go out of scope.
        auto handler = [&](AlertAction& a) {
            chosen = a.title();
            // Sampled inside the handler, since looking only after settling could not tell whether
            // the alert left before or after the handler ran.
            stillPresented = root->presentedViewController() != nullptr;
        };
        auto alert = AlertController::alertControllerWithTitle_message_preferredStyle(
            "System Warning", "Something happened", c.style);
        alert->addAction(
            AlertAction::actionWithTitle_style_handler("OK", AlertActionStyle::Default, handler));
        alert->addAction(AlertAction::actionWithTitle_style_handler(
            "Cancel", AlertActionStyle::Cancel, handler));
        alert->addAction(AlertAction::actionWithTitle_style_handler(
            "Delete", AlertActionStyle::Destructive, handler));
        bool presented = false;
        root->presentViewController(alert, true, [&] { presented = true; });
        settle();
        ASSERT_TRUE(presented);
        Tester t(window);
        EXPECT_EQ(t.alertTitle(), "System Warning");
        EXPECT_EQ(t.alertMessage(), "Something happened");
        // The titles come back in the order they were added, with Cancel staying in the middle for
        // both styles.
        EXPECT_EQ(t.alertActionTitles(), (std::vector<std::string>{"OK", "Cancel", "Delete"}));
        EXPECT_EQ(t.tapAlertAction(c.tap), c.chosen) << c.tap;
        settle();
        if (c.chosen) {
            EXPECT_EQ(chosen, c.tap);
            EXPECT_FALSE(stillPresented);
            EXPECT_FALSE(t.isAlertShowing());
            EXPECT_EQ(root->presentedViewController(), nullptr);
        } else {
            EXPECT_EQ(chosen, "");
            EXPECT_TRUE(t.isAlertShowing());
            // The alert is still up after a failed tap. It is taken down without animation because
            // the next case presents from the same root.
            alert->dismissViewControllerAnimated(false);
        }
        EXPECT_NE(root->view()->window(), nullptr);  // an alert leaves the screen below it
    }
}

// Follows typed text from the keyboard into two fields and out again through the OK handler, with
// the second field masked on screen but readable in code.
TEST_F(AlertsTest, TextFieldsWithPlaceholderAndSecureEntry) {
    auto alert = AlertController::alertControllerWithTitle_message_preferredStyle(
        "Current monitor interval", "", AlertControllerStyle::Alert);
    // Fields are numbered in the order they are added: the interval is 0 and the password is 1.
    // The handler below and the typing helper rely on these numbers.
    alert->addTextFieldWithConfigurationHandler([](TextField& f) {
        f.setPlaceholder("Monitor Interval");
        f.setBorderStyle(TextBorderStyle::RoundedRect);
    });
    alert->addTextFieldWithConfigurationHandler([](TextField& f) {
        f.setPlaceholder("Password");
        f.setSecureTextEntry(true);
    });
    std::string typed, secret;
    alert->addAction(AlertAction::actionWithTitle_style_handler(
        "OK", AlertActionStyle::Default, [&](AlertAction&) {
            typed = alert->textFields()[0]->text();
            secret = alert->textFields()[1]->text();
        }));
    alert->addAction(
        AlertAction::actionWithTitle_style_handler("Cancel", AlertActionStyle::Cancel));
    root->presentViewController(alert, true);
    settle();
    Tester t(window);
    EXPECT_TRUE(t.isShowing("Monitor Interval"));
    // The first field has the keyboard as soon as the alert is up.
    EXPECT_TRUE(t.typeText("250"));
    EXPECT_TRUE(t.typeIntoAlertField(1, "s3cret"));
    // Six bullets stand for the six characters of "s3cret".
    EXPECT_TRUE(t.isShowing("\u2022\u2022\u2022\u2022\u2022\u2022"));
    EXPECT_FALSE(t.isShowing("s3cret", false));
    EXPECT_TRUE(t.tapAlertAction("OK"));
    settle();
    EXPECT_EQ(typed, "250");
    EXPECT_EQ(secret, "s3cret");
    // Closing the alert must also give up the keyboard and the first responder, which its text
    // field held.
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(window->firstResponder(), nullptr);
}

// Covers an action that is disabled and later enabled while the alert is showing, and the limit of
// one cancel-style action.
TEST_F(AlertsTest, DisabledActionsAndASecondCancelAction) {
    auto alert = AlertController::alertControllerWithTitle_message_preferredStyle(
        "Title", "", AlertControllerStyle::Alert);
    int runs = 0;
    auto later = AlertAction::actionWithTitle_style_handler("Later", AlertActionStyle::Default,
                                                            [&](AlertAction&) { ++runs; });
    later->setEnabled(false);
    alert->addAction(later);
    alert->addAction(
        AlertAction::actionWithTitle_style_handler("Cancel", AlertActionStyle::Cancel));
    alert->addAction(AlertAction::actionWithTitle_style_handler("Close", AlertActionStyle::Cancel));
    // Three actions were offered but two are kept: "Later" and "Cancel". The second cancel-style
    // action, "Close", is not added.
    EXPECT_EQ(alert->actions().size(), 2u);
    root->presentViewController(alert, false);
    Tester t(window);
    t.tapAlertAction("Later");
    settle();
    // The tap's return value is not checked; what counts is that the handler did not run and the
    // alert stayed.
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(t.isAlertShowing());
    later->setEnabled(true);
    EXPECT_TRUE(t.tapAlertAction("Later"));
    // Sent before settling, while the first tap is still being handled, so the count of 1 below
    // shows that a second tap in that gap is ignored.
    t.tapAlertAction("Later");  // only once
    settle();
    EXPECT_EQ(runs, 1);
}

// The presentation style depends on the device for a sheet: a popover here, while an alert covers
// the full screen on the same device. Nothing needs to be presented to read it.
TEST_F(AlertsTest, ActionSheetIsAPopoverOnATablet) {
    // Has to exist before the controllers are made and lasts until the end of the test.
    kvtest::DeviceFixture pad("ipad-air-wifi");
    auto sheet = AlertController::alertControllerWithTitle_message_preferredStyle(
        "", "Result of APIs", AlertControllerStyle::ActionSheet);
    EXPECT_EQ(sheet->modalPresentationStyle(), ModalPresentationStyle::Popover);
    auto alert = AlertController::alertControllerWithTitle_message_preferredStyle(
        "", "", AlertControllerStyle::Alert);
    EXPECT_EQ(alert->modalPresentationStyle(), ModalPresentationStyle::OverFullScreen);
}

// Checks three uses of the older alert view in turn: a tapped button, a dismissal by the program,
// and the text input style.
TEST_F(AlertsTest, LegacyAlertViewNamesButtonsByIndex) {
    auto delegate = std::make_shared<AlertLog>();
    // The cancel button takes index 0 and the others follow: "OK" 0, "More" 1, "Less" 2. "Extra",
    // added later, gets 3.
    auto alert = AlertView::make("Tips", "Try it", delegate, "OK", {"More", "Less"});
    alert->setTag(12);
    EXPECT_EQ(alert->numberOfButtons(), 3);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_EQ(alert->addButtonWithTitle("Extra"), 3);
    EXPECT_EQ(alert->buttonTitleAtIndex(2), "Less");
    // An index past the last button gives an empty title instead of failing.
    EXPECT_EQ(alert->buttonTitleAtIndex(9), "");
    alert->show();
    settle();
    EXPECT_TRUE(alert->isVisible());
    Tester t(window);
    EXPECT_EQ(t.alertTitle(), "Tips");
    EXPECT_EQ(t.findByTag(12), alert);
    EXPECT_TRUE(t.tapAlertAction("Less"));
    settle();
    // The click is reported before the dismissal starts, and all three callbacks carry the same
    // index.
    EXPECT_EQ(delegate->events, (Log{"willPresent", "didPresent", "clicked 2 of 12",
                                     "willDismiss 2", "didDismiss 2"}));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(t.isAlertShowing());

    // Dismissed by the program: no click is reported.
    delegate->events.clear();
    // Without a cancel title the cancel index is -1.
    auto other = AlertView::make("System Warning", "Hidden soon", delegate, std::nullopt);
    EXPECT_EQ(other->cancelButtonIndex(), -1);
    other->show();
    // Called straight after showing, before anything has settled. The log must still hold the
    // complete presenting pair before the dismissing pair, and the 0 passed here is reported as
    // given.
    other->dismissWithClickedButtonIndex_animated(0, true);
    settle();
    EXPECT_EQ(delegate->events,
              (Log{"willPresent", "didPresent", "willDismiss 0", "didDismiss 0"}));

    // Text input styles.
    auto login = AlertView::make("Login", "", delegate, "Cancel", {"OK"});
    login->setAlertViewStyle(AlertView::Style::LoginAndPasswordInput);
    // Stops the test on null, because the next line dereferences the field.
    ASSERT_NE(login->textFieldAtIndex(1), nullptr);
    EXPECT_TRUE(login->textFieldAtIndex(1)->isSecureTextEntry());
    // This style has exactly two fields, so index 2 gives null.
    EXPECT_EQ(login->textFieldAtIndex(2), nullptr);
    login->show();
    // Typing works without settling first and goes to field 0.
    EXPECT_TRUE(t.typeText("admin"));
    EXPECT_EQ(login->textFieldAtIndex(0)->text(), "admin");
    login->dismissWithClickedButtonIndex_animated(0, false);
}

// Sheet buttons are numbered differently from alert buttons: the destructive one comes first and
// cancel comes last.
TEST_F(AlertsTest, LegacyActionSheetPutsDestructiveFirstAndCancelLast) {
    auto delegate = std::make_shared<AlertLog>();
    auto sheet =
        ActionSheet::make("Welcome", delegate, std::nullopt, "Nothing", {"More", "More Switch"});
    sheet->setTag(-9999);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), -1);
    // "Nothing" is 0, "More" 1 and "More Switch" 2, so the added button gets 3.
    EXPECT_EQ(sheet->addButtonWithTitle("Reset App"), 3);
    sheet->showInView(*root->view());
    settle();
    Tester t(window);
    EXPECT_EQ(t.alertActionTitles(),
              (std::vector<std::string>{"Nothing", "More", "More Switch", "Reset App"}));
    EXPECT_TRUE(t.tapAlertAction("More Switch"));
    settle();
    EXPECT_EQ(delegate->events, (Log{"sheet 2 More Switch", "sheet gone 2"}));

    auto withCancel = ActionSheet::make("", delegate, "Cancel", std::nullopt, {"A", "B"});
    // "A" is 0 and "B" is 1, which puts cancel at 2, whereas the alert view above has it at 0.
    EXPECT_EQ(withCancel->cancelButtonIndex(), 2);
    EXPECT_EQ(withCancel->destructiveButtonIndex(), -1);
}
