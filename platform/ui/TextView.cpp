/*
 * Keeps an attributed string inside a scroll view, sizes the content to the laid-out text, and
 * runs the editing cycle. Typed edits go through replace, which asks the delegate, splices the
 * string and then announces the change; setText and setAttributedText store directly and call
 * neither delegate nor notification. While editing_ is true, the view has made itself the window's
 * first responder and reported to the shared Keyboard; endEditing undoes all three.
 */
#include "ui/TextView.h"

#include "gfx/Context.h"
#include "os/NotificationCenter.h"
#include "ui/TextField.h"
#include "ui/Window.h"

namespace ui {

TextView::TextView() : TextView(Rect{}) {}

TextView::TextView(const Rect& frame) : ScrollView(frame) {
    setBackgroundColor(Color::white());
    setAlwaysBounceVertical(false);
}

TextView::~TextView() {
    // The keyboard is given the TextInput base pointer, the same one inputBegan received. The
    // delegate is not called from here.
    if (editing_) Keyboard::shared().inputEnded(static_cast<TextInput*>(this));
}

std::string TextView::text() const {
    return text_.string();
}

void TextView::setText(std::string text) {
    text_ = gfx::AttributedString(std::move(text));
    textChanged();
}

void TextView::setAttributedText(gfx::AttributedString text) {
    text_ = std::move(text);
    textChanged();
}

void TextView::setFont(const Font& f) {
    font_ = f;
    textChanged();
}

void TextView::setTextColor(const Color& c) {
    textColor_ = c;
}

void TextView::setTextAlignment(TextAlignment a) {
    alignment_ = a;
}

void TextView::setEditable(bool e) {
    editable_ = e;
    // Ends editing at once, without asking textViewShouldEndEditing.
    if (!e && editing_) endEditing();
}

void TextView::setTextContainerInset(const EdgeInsets& e) {
    inset_ = e;
    textChanged();
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> d) {
    // Kept twice: typed here for the text callbacks, and in ScrollView for the scrolling ones.
    textDelegate_ = d;
    ScrollView::setDelegate(std::move(d));
}

// Measuring and drawing both take these options, so the height found in layout matches the text
// drawn.
gfx::TextLayoutOptions TextView::options() const {
    gfx::TextLayoutOptions o;
    o.font = font_;
    o.color = textColor_;
    o.alignment = alignment_;
    o.lineBreakMode = LineBreakMode::WordWrap;
    o.numberOfLines = 0;
    return o;
}

void TextView::textChanged() {
    setNeedsLayout();
}

void TextView::layoutSubviews() {
    double width = std::max(0.0, bounds().width() - inset_.left - inset_.right);
    // Empty text still counts as one line high. Insets wider than the view give a width of 0, not
    // a negative one.
    double h =
        text_.empty() ? font_.lineHeight() : gfx::measureText(text_, width, options()).size.height;
    setContentSize({bounds().width(), h + inset_.top + inset_.bottom});
    ScrollView::layoutSubviews();
}

void TextView::draw(gfx::Context& ctx) {
    Size cs = contentSize();
    // Uses the taller of content and view: with insets of 8 above and below, content 40 high in a
    // view 100 high gives a text area of 84.
    Rect r{inset_.left, inset_.top, std::max(0.0, bounds().width() - inset_.left - inset_.right),
           std::max(cs.height, bounds().height()) - inset_.top - inset_.bottom};
    if (!text_.empty()) gfx::drawText(ctx, text_, r, options());
}

void TextView::scrollToEnd(bool animated) {
    // A text change only marks the layout as needed, so it is done now, before the maximum offset
    // is read.
    layoutIfNeeded();
    setContentOffset({contentOffset().x, maximumContentOffset().y}, animated);
}

// ---- editing ------------------------------------------------------------------------------------

bool TextView::becomeFirstResponder() {
    if (editing_) return true;
    Window* w = window();
    if (!w || !editable_) return false;
    // Holds a strong reference, so a callback that drops the last outside one cannot destroy the
    // view midway.
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
    TextInput* me = this;
    // Announced before the current responder resigns, and withdrawn with nullptr if it refuses.
    Keyboard::shared().handOver(me);
    if (Responder* current = w->firstResponder(); current && current != this) {
        if (!current->resignFirstResponder()) {
            Keyboard::shared().handOver(nullptr);
            return false;
        }
    }
    w->setFirstResponder(this);
    editing_ = true;
    Keyboard::shared().inputBegan(me);
    // Called last, so the delegate finds isEditing() already true.
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!editing_) return true;
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textViewShouldEndEditing(*this)) return false;
    endEditing();
    return true;
}

void TextView::finishEditing() {
    if (editing_) endEditing();
}

void TextView::endEditing() {
    // Cleared first, so that a nested resignFirstResponder or finishEditing finds nothing left to
    // end.
    editing_ = false;
    // Leaves the window alone if another responder has already taken over.
    if (Window* w = window(); w && w->firstResponder() == this) w->setFirstResponder(nullptr);
    Keyboard::shared().inputEnded(static_cast<TextInput*>(this));
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
}

void TextView::willMoveToWindow(Window* newWindow) {
    if (editing_ && newWindow != window()) endEditing();
}

bool TextView::replace(TextRange range, const std::string& replacement) {
    std::string plain = text_.string();
    // The range is cut to the text before the delegate sees it: in a text of 5 bytes, {3, 10}
    // becomes {3, 2}.
    range.location = std::min(range.location, plain.size());
    range.length = std::min(range.length, plain.size() - range.location);
    if (auto d = delegate();
        d && !d->textView_shouldChangeTextInRange_replacementText(*this, range, replacement))
        return false;
    // Typing keeps the attributes of the text before the caret.
    gfx::AttributedString out;
    std::string before = plain.substr(0, range.location);
    std::string after = plain.substr(range.location + range.length);
    // At the very start there is no text before, so the first character's attributes are used;
    // empty text gives default ones.
    gfx::TextAttributes at = plain.empty()
                                 ? gfx::TextAttributes{}
                                 : text_.attributesAt(range.location > 0 ? range.location - 1 : 0);
    out = gfx::AttributedString(before);
    // Ranges crossing the edit are cut at it: one at 2 of length 6, with the edit at 5, keeps
    // length 3.
    for (const auto& r : text_.ranges())
        if (r.start < range.location)
            out.addAttributes(r.attributes, r.start,
                              std::min(r.start + r.length, range.location) - r.start);
    out.append(replacement, at);
    gfx::AttributedString tail(after);
    // Old offset where the tail begins; ranges move back by it. With a shift of 6, a range over
    // bytes 2 to 10 becomes 0 to 4 in the tail.
    size_t shift = range.location + range.length;
    for (const auto& r : text_.ranges()) {
        size_t end = r.start + r.length;
        if (end > shift) {
            size_t s = std::max(r.start, shift) - shift;
            tail.addAttributes(r.attributes, s, end - std::max(r.start, shift));
        }
    }
    out.append(tail);
    text_ = std::move(out);
    textChanged();
    if (auto d = delegate()) d->textViewDidChange(*this);
    os::NotificationCenter::defaultCenter().post(kTextViewTextDidChangeNotification, this);
    return true;
}

void TextView::insertText(const std::string& text) {
    if (!editable_) return;
    auto keep = weak_from_this().lock();
    // Typing goes at the end of the text, wherever the user tapped.
    replace({text_.string().size(), 0}, text);
}

void TextView::deleteBackward() {
    if (!editable_ || text_.empty()) return;
    auto keep = weak_from_this().lock();
    // Removes a whole UTF-8 character, not a byte: for "né", 3 bytes long, the range is {1, 2}.
    size_t n = utf8LastCharacterBytes(text_.string());
    replace({text_.string().size() - n, n}, "");
}

void TextView::touchesEnded(const Touches& touches, const Event& event) {
    if (editable_ && !touches.empty() && bounds().contains(touches.front().location(this))) {
        becomeFirstResponder();
        return;
    }
    ScrollView::touchesEnded(touches, event);
}

}  // namespace ui
