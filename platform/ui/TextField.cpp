/*
 * Runs a one-line text field: taking and giving up focus, editing, layout and drawing. A touch
 * ending inside leads to becomeFirstResponder, which moves the window's focus here and starts
 * keyboard input; typed text and deletions then go through replace, which asks the delegate,
 * changes text_ and announces the change. The flag editing_ decides whether the caret and some
 * side views show, and whether ending has work to do. Text is UTF-8 and ranges count bytes.
 * Callbacks may release the field, so several entry points hold a strong reference while they run.
 */
#include "ui/TextField.h"

#include <algorithm>

#include "gfx/Context.h"
#include "os/NotificationCenter.h"
#include "ui/Window.h"

namespace ui {

// Counts code points by skipping continuation bytes, whose top two bits are 10. For "é", bytes C3
// A9, C3 masks to C0 and counts, A9 masks to 80 and does not, giving 1.
size_t utf8Length(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Walks back from the end to the last lead byte. For "a€", bytes 61 E2 82 AC, i goes from 3 to 1
// and the result is 4 - 1 = 3.
size_t utf8LastCharacterBytes(const std::string& text) {
    // Without this, size() - 1 would wrap round to a huge index.
    if (text.empty()) return 0;
    size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return text.size() - i;
}

TextField::TextField() : TextField(Rect{}) {}

TextField::TextField(const Rect& frame) : Control(frame) {
    setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

TextField::~TextField() {
    // Tells only the keyboard. Going through endEditing(true) would hand a half-destroyed field to
    // the delegate and observers.
    if (editing_) Keyboard::shared().inputEnded(static_cast<TextInput*>(this));
}

// A change made by the program: the delegate is not asked and no EditingChanged event or
// notification goes out, unlike in replace.
void TextField::setText(std::string text) {
    text_ = std::move(text);
    setNeedsLayout();
}

void TextField::setPlaceholder(std::string p) {
    placeholder_ = std::move(p);
}

void TextField::setFont(const Font& f) {
    font_ = f;
    setNeedsLayout();
}

// The old view must leave the hierarchy before its pointer is overwritten. Passing null just
// removes it.
void TextField::setLeftView(std::shared_ptr<View> v) {
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(v);
    if (leftView_) addSubview(leftView_);
    setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> v) {
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = std::move(v);
    if (rightView_) addSubview(rightView_);
    setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode m) {
    leftMode_ = m;
    setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode m) {
    rightMode_ = m;
    setNeedsLayout();
}

// The result can depend on editing_, so code that changes that flag must also call setNeedsLayout,
// as becomeFirstResponder and endEditing do.
bool TextField::sideShown(TextFieldViewMode mode) const {
    switch (mode) {
        case TextFieldViewMode::Never:
            return false;
        case TextFieldViewMode::Always:
            return true;
        case TextFieldViewMode::WhileEditing:
            return editing_;
        case TextFieldViewMode::UnlessEditing:
            return !editing_;
    }
    return false;
}

// Secure text gets one bullet per character, not per byte, so "é" shows one. A bullet takes three
// bytes itself, so byte offsets into the result do not match text_.
std::string TextField::shownText() const {
    if (!secure_) return text_;
    std::string bullets;
    for (size_t i = 0, n = utf8Length(text_); i < n; ++i) bullets += "\u2022";
    return bullets;
}

std::string TextField::displayedText() const {
    return text_.empty() ? placeholder_ : shownText();
}

// ---- editing ------------------------------------------------------------------------------------

bool TextField::becomeFirstResponder() {
    if (editing_) return true;
    Window* w = window();
    if (!w || !isEnabled()) return false;
    // Keeps the field alive if a callback drops the last other reference. For a field not owned by
    // a shared_ptr, lock() gives null instead of throwing.
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    TextInput* me = this;
    // Comes before the old responder resigns: if that is another TextField, its endEditing calls
    // inputEnded, and the keyboard should already know which input follows.
    Keyboard::shared().handOver(me);
    if (Responder* current = w->firstResponder(); current && current != this) {
        if (!current->resignFirstResponder()) {
            // The old responder refused and keeps the focus, so the announced handover is
            // withdrawn.
            Keyboard::shared().handOver(nullptr);
            return false;
        }
    }
    w->setFirstResponder(this);
    // Set before the callbacks, so a delegate that resigns from within textFieldDidBeginEditing
    // really ends the session instead of meeting the early return.
    editing_ = true;
    if (clearsOnBegin_) text_.clear();
    Keyboard::shared().inputBegan(me);
    setNeedsLayout();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    os::NotificationCenter::defaultCenter().post(kTextFieldTextDidBeginEditingNotification, this);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!editing_) return true;
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
    endEditing(true);
    return true;
}

// Ends editing without asking textFieldShouldEndEditing, so the delegate cannot refuse, though it
// still hears that editing ended.
void TextField::finishEditing() {
    if (editing_) endEditing(true);
}

void TextField::endEditing(bool notifyDelegate) {
    // Cleared first, so a nested resignFirstResponder or finishEditing returns at once and the end
    // events are not sent twice.
    editing_ = false;
    if (Window* w = window(); w && w->firstResponder() == this) w->setFirstResponder(nullptr);
    Keyboard::shared().inputEnded(static_cast<TextInput*>(this));
    setNeedsLayout();
    if (!notifyDelegate) return;
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidEnd);
    os::NotificationCenter::defaultCenter().post(kTextFieldTextDidEndEditingNotification, this);
}

// Also covers removal, when newWindow is null. window() still gives the old window here, which
// lets endEditing clear its first responder.
void TextField::willMoveToWindow(Window* newWindow) {
    if (editing_ && newWindow != window()) endEditing(true);
}

bool TextField::replace(TextRange range, const std::string& replacement) {
    // The location is clamped first so the subtraction below cannot wrap. With 5 bytes of text,
    // {3, 10} becomes {3, 2} and {9, 4} becomes {5, 0}, an append. The delegate sees the clamped
    // range.
    range.location = std::min(range.location, text_.size());
    range.length = std::min(range.length, text_.size() - range.location);
    if (auto d = delegate(); d && !d->textField_shouldChangeCharactersInRange_replacementString(
                                      *this, range, replacement))
        return false;
    text_.replace(range.location, range.length, replacement);
    setNeedsLayout();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    os::NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification, this);
    return true;
}

void TextField::insertText(const std::string& text) {
    auto keep = weak_from_this().lock();
    // Only a lone newline counts as the return key; it is reported and never inserted.
    if (text == "\n") {
        if (auto d = delegate()) d->textFieldShouldReturn(*this);
        sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
        return;
    }
    // Typed text goes in at the end, where the caret stays.
    replace({text_.size(), 0}, text);
}

void TextField::deleteBackward() {
    if (text_.empty()) return;
    auto keep = weak_from_this().lock();
    // Removes a whole code point, since cutting one byte of "é" would leave invalid UTF-8. For
    // "aé" the range is {1, 2}.
    size_t n = utf8LastCharacterBytes(text_);
    replace({text_.size() - n, n}, "");
}

void TextField::clear() {
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
    // The delegate has been asked by now, even for an empty field, but with nothing to clear no
    // change is announced.
    if (text_.empty()) return;
    text_.clear();
    setNeedsLayout();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    os::NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification, this);
}

void TextField::touchesEnded(const Touches& touches, const Event& event) {
    // Read before the base handler, which may reset the touch state.
    bool wasInside = isTouchInside();
    Control::touchesEnded(touches, event);
    if (isEnabled() && (isTouchInside() || wasInside)) becomeFirstResponder();
}

// ---- layout and drawing -------------------------------------------------------------------------

Rect TextField::textRectForBounds(const Rect& b) const {
    double inset = border_ == TextBorderStyle::None ? 0 : 7;
    double left = b.x() + inset, right = b.maxX() - inset;
    // A shown side view replaces the inset on its side. In a bordered field 200 wide with a left
    // view of 30, text runs from 30 to 193.
    if (leftView_ && sideShown(leftMode_)) left = b.x() + leftView_->frame().width();
    if (rightView_ && sideShown(rightMode_)) right = b.maxX() - rightView_->frame().width();
    return {left, b.y(), std::max(0.0, right - left), b.height()};
}

// Keeps each side view's own size, pins it to its edge and centres it vertically: a height of 20
// in a field of 30 gives an offset of 5.
void TextField::layoutSubviews() {
    Rect b = bounds();
    if (leftView_) {
        leftView_->setHidden(!sideShown(leftMode_));
        Rect f = leftView_->frame();
        leftView_->setFrame({b.x(), b.midY() - f.height() / 2, f.width(), f.height()});
    }
    if (rightView_) {
        rightView_->setHidden(!sideShown(rightMode_));
        Rect f = rightView_->frame();
        rightView_->setFrame(
            {b.maxX() - f.width(), b.midY() - f.height() / 2, f.width(), f.height()});
    }
}

Size TextField::sizeThatFits(Size size) const {
    gfx::TextLayoutOptions o;
    o.font = font_;
    // The 14 is the inset of 7 on both sides and must follow textRectForBounds.
    double w = gfx::measureText(displayedText(), 0, o).size.width +
               (border_ == TextBorderStyle::None ? 0 : 14);
    return {std::max(w, size.width), std::max(font_.lineHeight() + 8, 30.0)};
}

void TextField::draw(gfx::Context& ctx) {
    Rect b = bounds();
    switch (border_) {
        case TextBorderStyle::None:
            break;
        case TextBorderStyle::Line:
            ctx.setStrokeColor(Color::black());
            ctx.setLineWidth(1);
            // A stroke straddles its path, so insetting by half the line width keeps it inside the
            // bounds. The rounded border uses 0.25 for its 0.5 line for the same reason.
            ctx.strokeRect(b.insetBy(0.5, 0.5));
            break;
        case TextBorderStyle::Bezel:
            ctx.setStrokeColor(Color::gray());
            ctx.setLineWidth(1);
            ctx.strokeRect(b.insetBy(0.5, 0.5));
            break;
        case TextBorderStyle::RoundedRect:
            ctx.setFillColor(Color::white());
            ctx.fill(gfx::Path::roundedRect(b.insetBy(0.25, 0.25), 5));
            ctx.setStrokeColor(Color::white(0.8));
            ctx.setLineWidth(0.5);
            ctx.stroke(gfx::Path::roundedRect(b.insetBy(0.25, 0.25), 5));
            break;
    }
    Rect r = textRectForBounds(b);
    bool showingPlaceholder = text_.empty();
    gfx::TextLayoutOptions o;
    o.font = font_;
    o.color = showingPlaceholder ? placeholderColor_ : (isEnabled() ? textColor_ : Color::gray());
    o.alignment = alignment_;
    o.lineBreakMode = LineBreakMode::Clip;
    std::string shown = showingPlaceholder ? placeholder_ : shownText();
    double lineH = font_.lineHeight();
    Rect line{r.x(), r.midY() - lineH / 2, r.width(), lineH};
    gfx::drawText(ctx, shown, line, o);
    if (editing_) {
        // The caret sits after the text, where typing goes, or at the start when the placeholder
        // shows. The cap holds it at the edge: text 140 wide in a space of 100 puts it at 100.
        double x = showingPlaceholder
                       ? r.x()
                       : r.x() + std::min(r.width(), gfx::measureText(shown, 0, o).size.width);
        ctx.setFillColor(tintColor());
        ctx.fillRect({x + 1, line.y(), 2, lineH});
    }
}

}  // namespace ui
