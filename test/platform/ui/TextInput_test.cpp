/*
 * Drives text fields and a text view the way a user would and checks focus, text, delegate calls
 * and keyboard notifications. The fixture puts two fields in one window, and a `Tester` on that
 * window taps, types and deletes; typed text goes to the window's first responder. Moving that
 * focus starts and ends editing, asks the delegate for leave, and raises or lowers the shared
 * keyboard, so the order of taps in a test matters.
 */
#include "ControllerTest.h"
#include "os/NotificationCenter.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

using namespace ui;

namespace {
class TextInputTest : public ControllerTest {
  public:
    void SetUp() override {
        ControllerTest::SetUp();
        window = makeWindow();
        name = std::make_shared<TextField>(Rect{20, 100, 300, 36});
        name->setPlaceholder("Your name");
        name->setBorderStyle(TextBorderStyle::RoundedRect);
        password = std::make_shared<TextField>(Rect{20, 150, 300, 36});
        password->setPlaceholder("Password");
        password->setSecureTextEntry(true);
        window->addSubview(name);
        window->addSubview(password);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TextField> name, password;
};

// Allows at most `limit` characters and records the calls.
class Limiter : public TextFieldDelegate {
  public:
    size_t limit = 100;
    bool allowEnd = true;
    Log calls;
    bool textFieldShouldBeginEditing(TextField&) override {
        calls.push_back("shouldBegin");
        return true;
    }
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
    bool textFieldShouldEndEditing(TextField&) override {
        calls.push_back("shouldEnd");
        return allowEnd;
    }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
    bool textField_shouldChangeCharactersInRange_replacementString(TextField& f, TextRange range,
                                                                   const std::string& s) override {
        // Works out the length after the edit: what is there, less the replaced range, plus the
        // new text. With a limit of 4, typing "5" into "1234" gives 4 - 0 + 1 = 5 and is refused.
        // This callback leaves no entry in `calls`.
        return f.text().size() - range.length + s.size() <= limit;
    }
    bool textFieldShouldReturn(TextField&) override {
        calls.push_back("return");
        return true;
    }
};

// Collects the four keyboard notifications in the order they arrive. The observers capture `this`,
// so the object has to stay where it was built.
class KeyboardWatch {
  public:
    KeyboardWatch() {
        for (const char* n : {kKeyboardWillShowNotification, kKeyboardDidShowNotification,
                              kKeyboardWillHideNotification, kKeyboardDidHideNotification})
            tokens.push_back(os::NotificationCenter::defaultCenter().addObserver(
                n, nullptr, [this](const os::Notification& note) {
                    names.push_back(note.name);
                    // Each notification overwrites this, so it tells where the latest one said the
                    // keyboard would end up.
                    lastEnd = note.userInfo[kKeyboardFrameEndUserInfoKey];
                }));
    }
    Log names;
    os::Value lastEnd;
    std::vector<os::NotificationCenter::Token> tokens;
};
}  // namespace

TEST_F(TextInputTest, TypingGoesIntoTheFieldThatWasTapped) {
    Tester t(window);
    // No control has focus yet, so the text has nowhere to go and typing reports failure.
    EXPECT_FALSE(t.typeText("nobody listens"));
    EXPECT_TRUE(t.isShowing("Your name"));  // the placeholder shows while empty
    EXPECT_TRUE(t.enterText(*name, "Ada"));
    EXPECT_EQ(name->text(), "Ada");
    EXPECT_TRUE(name->isEditing());
    EXPECT_EQ(window->firstResponder(), name.get());
    EXPECT_TRUE(t.isShowing("Ada"));

    EXPECT_TRUE(t.enterText(*password, "pa\u00dfword"));
    EXPECT_FALSE(name->isEditing());
    EXPECT_EQ(password->text(), "pa\u00dfword");
    // One bullet per character, not per byte: the sharp s takes two bytes in UTF-8, yet seven
    // characters give seven bullets.
    EXPECT_EQ(password->displayedText(), "\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
    EXPECT_FALSE(t.isShowing("pa\u00dfword", false));
    EXPECT_TRUE(t.deleteBackward(2));
    EXPECT_EQ(password->text(), "pa\u00dfwo");

    int changes = 0;
    name->addAction([&](Control&, const Event*) { ++changes; }, ControlEvent::EditingChanged);
    name->setText("Grace");  // no editing events
    EXPECT_EQ(changes, 0);
    t.dismissKeyboard();
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_FALSE(password->isEditing());
}

TEST_F(TextInputTest, DelegateLimitsAndEndsEditing) {
    auto limiter = std::make_shared<Limiter>();
    limiter->limit = 4;
    name->setDelegate(limiter);
    int exits = 0;
    name->addAction([&](Control&, const Event*) { ++exits; }, ControlEvent::EditingDidEndOnExit);
    Tester t(window);
    t.enterText(*name, "123456");
    EXPECT_EQ(name->text(), "1234");
    EXPECT_TRUE(t.pressReturn());
    // Return alone does not end editing here: the field still has focus for the refusals below.
    EXPECT_EQ(exits, 1);
    limiter->allowEnd = false;
    EXPECT_FALSE(name->resignFirstResponder());
    t.tap(*password);
    EXPECT_TRUE(name->isEditing());  // it would not let go
    EXPECT_FALSE(password->isEditing());
    limiter->allowEnd = true;
    t.tap(*password);
    EXPECT_TRUE(password->isEditing());
    // Three requests to end: the direct resign and the first tap are refused, the second tap is
    // granted and so brings the one "didEnd". The password field has no delegate and adds nothing.
    EXPECT_EQ(limiter->calls, (Log{"shouldBegin", "didBegin", "return", "shouldEnd", "shouldEnd",
                                   "shouldEnd", "didEnd"}));
}

TEST_F(TextInputTest, KeyboardShowsOnceAndHidesWhenEditingEnds) {
    KeyboardWatch watch;
    Tester t(window);
    t.tap(*name);
    t.tap(*password);  // focus moves: the keyboard stays up
    // Leaves time for the "did" notification, and for a stray hide to show up if the move of focus
    // had caused one.
    t.wait(1);
    EXPECT_EQ(watch.names, (Log{kKeyboardWillShowNotification, kKeyboardDidShowNotification}));
    EXPECT_TRUE(Keyboard::shared().isVisible());
    EXPECT_EQ(watch.lastEnd["height"].get<double>(), Keyboard::shared().height());
    // The screen is 844 points high, so a keyboard standing on its bottom edge starts at 844 less
    // its height. Once hidden it starts at 844, just off the screen.
    EXPECT_EQ(watch.lastEnd["y"].get<double>(), 844 - Keyboard::shared().height());

    password->removeFromSuperview();  // leaving the window ends editing
    t.wait(1);
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(watch.names.back(), kKeyboardDidHideNotification);
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_EQ(watch.lastEnd["y"].get<double>(), 844);
}

TEST_F(TextInputTest, TextViewHoldsAttributedTextAndEditsWhenEditable) {
    auto log = std::make_shared<TextView>(Rect{0, 300, 390, 100});
    window->addSubview(log);
    gfx::TextAttributes yellow, red;
    yellow.foregroundColor = Color::yellow();
    red.foregroundColor = Color::red();
    gfx::AttributedString line("12:00:01.00 Started\n", yellow);
    line.append("12:00:02.00 Failed", red);
    log->setAttributedText(line);
    log->setEditable(false);
    Tester t(window);
    EXPECT_EQ(log->text(), "12:00:01.00 Started\n12:00:02.00 Failed");
    // Passing false accepts a match within a longer text.
    EXPECT_TRUE(t.isShowing("Failed", false));
    t.tap(*log);
    EXPECT_FALSE(log->isEditing());
    EXPECT_FALSE(t.typeText("x"));

    struct Changes : TextViewDelegate {
        int count = 0;
        void textViewDidChange(TextView&) override { ++count; }
    };
    auto changes = std::make_shared<Changes>();
    log->setDelegate(changes);
    log->setEditable(true);
    t.tap(*log);
    EXPECT_TRUE(log->isEditing());
    // Four characters, the newline among them, are inserted one by one, hence the four change
    // calls.
    EXPECT_TRUE(t.typeText("!\nOK"));
    EXPECT_EQ(log->text(), "12:00:01.00 Started\n12:00:02.00 Failed!\nOK");
    EXPECT_EQ(changes->count, 4);
    // Typed text takes the attributes before it.
    EXPECT_EQ(log->attributedText().attributesAt(log->text().size() - 1).foregroundColor,
              Color::red());
    EXPECT_EQ(log->attributedText().attributesAt(0).foregroundColor, Color::yellow());

    // Long text scrolls; the end can be shown.
    std::string many;
    for (int i = 0; i < 40; ++i) many += "line " + std::to_string(i) + "\n";
    log->setText(many);
    log->scrollToEnd();
    // The view is only 100 points high, so there is a distance to scroll and the comparison below
    // is not 0 with 0.
    EXPECT_GT(log->contentSize().height, 300);
    EXPECT_EQ(log->contentOffset().y, log->maximumContentOffset().y);
}
