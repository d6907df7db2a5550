/*
 * Holds one attributed string that both setters replace whole and draw lays out afresh, with plain
 * text given the log buffer's line font as its single attribute.
 */
#include "console/ConsoleTextView.h"

#include "console/ConsoleLogBuffer.h"

ConsoleTextView::ConsoleTextView() {
    setClipsToBounds(true);
}

void ConsoleTextView::setAttributedText(gfx::AttributedString text) {
    text_ = std::move(text);
}

void ConsoleTextView::setText(const std::string& text) {
    gfx::TextAttributes attributes;
    attributes.font = ConsoleLogBuffer::lineFont();
    text_ = gfx::AttributedString(text, attributes);
}

void ConsoleTextView::draw(gfx::Context& context) {
    if (text_.empty()) return;
    gfx::TextLayoutOptions options;
    options.font = ConsoleLogBuffer::lineFont();
    options.color = ui::Color::white();
    options.alignment = gfx::TextAlignment::Left;
    options.lineBreakMode = gfx::LineBreakMode::CharWrap;
    options.numberOfLines = 0;
    // Five points stay free on each side, so a view 100 wide wraps at 90.
    const ui::Rect inset = bounds().insetBy(5, 5);
    gfx::drawText(context, text_, inset, options);
}
