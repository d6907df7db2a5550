#pragma once
// A one-line text input: text, placeholder, secure entry, border styles, side views, and the
// editing cycle with its delegate, control events, notifications and the keyboard. A tap makes it
// the first responder; the keyboard (or the Tester) types into it.
#include <memory>
#include <optional>
#include <string>

#include "ui/Control.h"
#include "ui/Keyboard.h"

namespace ui {

class TextField;

inline constexpr const char* kTextFieldTextDidBeginEditingNotification =
    "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* kTextFieldTextDidChangeNotification =
    "UITextFieldTextDidChangeNotification";
inline constexpr const char* kTextFieldTextDidEndEditingNotification =
    "UITextFieldTextDidEndEditingNotification";

class TextFieldDelegate {
  public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // `range` in bytes of the current text.
    virtual bool textField_shouldChangeCharactersInRange_replacementString(
        TextField&, TextRange range, const std::string& replacement) {
        (void)range, (void)replacement;
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

class TextField : public Control, public TextInput {
  public:
    TextField();
    explicit TextField(const Rect& frame);
    ~TextField() override;

    const std::string& text() const { return text_; }
    // Sets the text without editing events.
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p);
    // The placeholder's colour: light grey unless a field on a dark ground asks for another.
    Color placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const Color& c) { placeholderColor_ = c; }
    Font font() const { return font_; }
    void setFont(const Font& f);
    Color textColor() const { return textColor_; }
    void setTextColor(const Color& c) { textColor_ = c; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; }
    TextBorderStyle borderStyle() const { return border_; }
    void setBorderStyle(TextBorderStyle s) { border_ = s; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool s) { secure_ = s; }
    bool clearsOnBeginEditing() const { return clearsOnBegin_; }
    void setClearsOnBeginEditing(bool c) { clearsOnBegin_ = c; }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType k) { keyboardType_ = k; }
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKeyType r) { returnKey_ = r; }
    TextAutocapitalizationType autocapitalizationType() const { return autocap_; }
    void setAutocapitalizationType(TextAutocapitalizationType t) { autocap_ = t; }
    bool autocorrection() const { return autocorrection_; }
    void setAutocorrection(bool a) { autocorrection_ = a; }
    TextFieldViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(TextFieldViewMode m) { clearMode_ = m; }
    const std::shared_ptr<View>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<View> v);
    TextFieldViewMode leftViewMode() const { return leftMode_; }
    void setLeftViewMode(TextFieldViewMode m);
    const std::shared_ptr<View>& rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<View> v);
    TextFieldViewMode rightViewMode() const { return rightMode_; }
    void setRightViewMode(TextFieldViewMode m);

    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }

    bool isEditing() const { return editing_; }
    // The text as drawn: bullets for secure entry.
    std::string shownText() const;

    // Responder
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override { return editing_; }

    // TextInput
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool hasText() const override { return !text_.empty(); }
    void finishEditing() override;

    // Empties the text when the delegate agrees (the clear button).
    void clear();

    Rect textRectForBounds(const Rect& bounds) const;
    void layoutSubviews() override;
    void draw(gfx::Context& context) override;
    Size sizeThatFits(Size size) const override;
    // The text, else the placeholder; bullets for secure entry.
    std::string displayedText() const override;
    void touchesEnded(const Touches& touches, const Event& event) override;

  protected:
    void willMoveToWindow(Window* newWindow) override;

  private:
    bool replace(TextRange range, const std::string& replacement);
    void endEditing(bool notifyDelegate);
    bool sideShown(TextFieldViewMode mode) const;

    std::string text_, placeholder_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::black();
    Color placeholderColor_ = Color::white(0.7);
    TextAlignment alignment_ = TextAlignment::Natural;
    TextBorderStyle border_ = TextBorderStyle::None;
    bool secure_ = false, clearsOnBegin_ = false, autocorrection_ = true;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    TextAutocapitalizationType autocap_ = TextAutocapitalizationType::Sentences;
    TextFieldViewMode clearMode_ = TextFieldViewMode::Never;
    std::shared_ptr<View> leftView_, rightView_;
    TextFieldViewMode leftMode_ = TextFieldViewMode::Never, rightMode_ = TextFieldViewMode::Never;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;
};

// The number of characters (code points) of UTF-8 text, and the byte length of its last one.
size_t utf8Length(const std::string& text);
size_t utf8LastCharacterBytes(const std::string& text);

}  // namespace ui
