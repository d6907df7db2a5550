/*
 * Joins ScrollView and TextInput in one class, so the same object scrolls its text and receives
 * what the keyboard types. Its delegate extends the scroll view's and is held weakly, so the owner
 * must keep it alive. Editing starts in becomeFirstResponder and ends in the private endEditing,
 * with editing_ as the shared record of which phase the view is in.
 */
#pragma once
// A scrolling, multi-line text: plain or attributed, editable or read-only, selectable, with a
// delegate for the editing cycle. Its content size follows the text.
#include <memory>
#include <optional>
#include <string>

#include "ui/Keyboard.h"
#include "ui/ScrollView.h"

namespace ui {

class TextView;

inline constexpr const char* kTextViewTextDidChangeNotification =
    "UITextViewTextDidChangeNotification";

// The questions answer true by default and the events do nothing, so a delegate overrides only
// what it needs.
class TextViewDelegate : public ScrollViewDelegate {
  public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    // Asked before a typed edit or deletion; false leaves the text as it was. The range is in
    // bytes and lies within the current text. A deletion comes with empty text.
    virtual bool textView_shouldChangeTextInRange_replacementText(TextView&, TextRange range,
                                                                  const std::string& text) {
        (void)range, (void)text;
        return true;
    }
    // Follows typed edits and deletions, not setText or setAttributedText.
    virtual void textViewDidChange(TextView&) {}
};

class TextView : public ScrollView, public TextInput {
  public:
    TextView();
    explicit TextView(const Rect& frame);
    ~TextView() override;

    // The plain text (of the attributed text, when set).
    std::string text() const;
    // Sets plain text in the view's font and colour.
    void setText(std::string text);
    // Refers to the view's own string, so a later edit changes what the caller sees; copy it to
    // keep a snapshot.
    const gfx::AttributedString& attributedText() const { return text_; }
    void setAttributedText(gfx::AttributedString text);
    Font font() const { return font_; }
    void setFont(const Font& f);
    Color textColor() const { return textColor_; }
    void setTextColor(const Color& c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    bool isEditable() const { return editable_; }
    void setEditable(bool e);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool s) { selectable_ = s; }
    EdgeInsets textContainerInset() const { return inset_; }
    void setTextContainerInset(const EdgeInsets& e);
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType k) { keyboardType_ = k; }

    void setDelegate(std::weak_ptr<TextViewDelegate> d);
    // Null once the delegate is gone, so callers test it each time.
    std::shared_ptr<TextViewDelegate> delegate() const { return textDelegate_.lock(); }
    bool isEditing() const { return editing_; }

    // Shows the end of the text.
    void scrollToEnd(bool animated = false);

    // Being editable is not enough to succeed: becomeFirstResponder also needs a window and the
    // delegate's consent.
    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override { return editing_; }

    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool hasText() const override { return !text_.empty(); }
    // Unlike resignFirstResponder, does not ask the delegate whether editing may end.
    void finishEditing() override;

    void layoutSubviews() override;
    void draw(gfx::Context& context) override;
    std::string displayedText() const override { return text(); }
    void touchesEnded(const Touches& touches, const Event& event) override;

  protected:
    void willMoveToWindow(Window* newWindow) override;

  private:
    void textChanged();
    // Does not test editing_ itself; callers do so first, or the delegate would hear of an end
    // without a beginning.
    void endEditing();
    gfx::TextLayoutOptions options() const;
    // Returns false when the delegate refuses the edit.
    bool replace(TextRange range, const std::string& replacement);

    gfx::AttributedString text_;
    Font font_ = Font::systemFont(12);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Natural;
    bool editable_ = true, selectable_ = true, editing_ = false;
    EdgeInsets inset_{8, 5, 8, 5};
    KeyboardType keyboardType_ = KeyboardType::Default;
    std::weak_ptr<TextViewDelegate> textDelegate_;
};

}  // namespace ui
