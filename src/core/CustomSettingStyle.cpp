// Label fitting, button styles, the row of main buttons and two helpers that move views.
#include <algorithm>
#include <cmath>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"

namespace {

using ui::ControlState::Disabled;
using ui::ControlState::Highlighted;
using ui::ControlState::Normal;

// Fits labels, styles buttons by a state number and moves views by arithmetic on their current
// frames. setMainButton_withState_withIndex_count first places a button in its row and then calls
// setButton_withState, which may read the height just set. The two shifting helpers move views
// through their centres and return the distance moved, so a caller can move other things by the
// same amount. Frames have to be up to date before any of these methods run.
gfx::Color halfWayToWhite(const gfx::Color& c) {
    return CustomUtil::getColorBetween_andColor_adjust(c, gfx::Color::white(), 0.5f);
}

}  // namespace

// Changes the label's height only and returns how much taller it became than a single line, so a
// caller can push down what lies below it.
double CustomSetting::setLabel_withLines_alignment(ui::Label& label, int32_t lines,
                                                   gfx::TextAlignment alignment) {
    const gfx::Rect frame = label.frame();
    // One line of the text in its own font (the first character's, or the system font when empty).
    gfx::TextLayoutOptions oneLine;
    oneLine.numberOfLines = 1;
    double oneLineHeight = 0;
    const std::string text = label.text();
    if (text.empty()) {
        oneLine.font = gfx::Font::systemFont(label.font().pointSize());
        oneLineHeight = gfx::measureText(std::string(), 0, oneLine).size.height;
    } else {
        // The text is not empty here, so there is a first character to read. Its attributes are
        // applied to the whole text for the measurement, and the label's own font steps in when
        // they carry none.
        const auto& attributed = label.attributedText();
        const gfx::TextAttributes first =
            attributed ? attributed->attributesAt(0) : gfx::TextAttributes{};
        oneLine.font = first.font.value_or(label.font());
        oneLineHeight =
            gfx::measureText(gfx::AttributedString(text, first), 0, oneLine).size.height;
    }
    label.setNumberOfLines(lines);
    label.setTextAlignment(alignment);
    // sizeToFit can change the width as well, so the old origin and width are put back and only
    // the fitted height is kept.
    label.sizeToFit();
    const double fitted = label.frame().height();
    label.setFrame({frame.origin, {frame.width(), fitted}});
    // Compared with the rounded-up line height, so a one-line label answers exactly 0.
    const double lineHeight = std::ceil(oneLineHeight);
    // With a measured line of 16.7 rounded up to 17, a fitted height of 17 gives 0 and one of 34
    // gives 17.
    return fitted > lineHeight ? fitted - lineHeight : 0;
}

// Numbers outside 1 to 5 get the default style. States 1 and 2 derive font size and corner radius
// from the height, so the button needs its final frame before the call.
void CustomSetting::setButton_withState(ui::Button& button, int64_t state) {
    const double height = button.frame().height();
    auto& layer = button.layer();
    switch (state) {
        case 1:
        case 2: {
            // States 1 and 2 differ only in these two background colours; the disabled, title and
            // tint colours are shared.
            const uint64_t normal = state == 1 ? 17 : 21;
            const uint64_t highlighted = state == 1 ? 18 : 22;
            button.setBackgroundImage(imageWithColor(customColor(normal)), Normal);
            button.setBackgroundImage(imageWithColor(customColor(highlighted)), Highlighted);
            button.setBackgroundImage(imageWithColor(customColor(20)), Disabled);
            button.setTitleColor(customColor(19), Normal);
            button.setTintColor(customColor(19));
            // A button 50 high gets a 20 point title and a corner radius of 5.
            button.titleLabel()->setFont(gfx::Font::systemFont(height / 2.5));
            layer.setCornerRadius(height * 0.1);
            break;
        }
        case 3:
            button.setBackgroundImage(imageWithColor(gfx::Color::white(1, 0.5)), Highlighted);
            button.setTitleColor(customColor(23), Normal);
            button.titleLabel()->setFont(gfx::Font::systemFont(12));
            layer.setCornerRadius(8);
            layer.setBorderWidth(1);
            layer.setBorderColor(gfx::Color::white(0.5, 1));
            break;
        case 4:
        case 5: {
            const gfx::Color fill = state == 4 ? customColor(14) : gfx::Color::rgb255(31, 122, 183);
            button.setBackgroundImage(imageWithColor(fill), Normal);
            // The pressed colour is derived from the fill, so changing the fill changes both.
            button.setBackgroundImage(imageWithColor(halfWayToWhite(fill)), Highlighted);
            button.setTitleColor(gfx::Color::white(), Normal);
            button.titleLabel()->setFont(gfx::Font::systemFont(16));
            layer.setCornerRadius(8);
            break;
        }
        default:
            button.setBackgroundImage(imageWithColor(customColor(1)), Normal);
            button.setBackgroundImage(imageWithColor(customColor(2)), Highlighted);
            button.setBackgroundImage(imageWithColor(customColor(3)), Disabled);
            button.setTitleColor(customColor(4), Normal);
            button.setTitleColor(customColor(5), Disabled);
            button.setTintColor(customColor(4));
            layer.setCornerRadius(5);
            layer.setBorderWidth(1.5);
            layer.setBorderColor(customColor(0));
            break;
    }
    // Without clipping, the square background images would cover the rounded corners.
    button.setClipsToBounds(true);
}

// Position and width come from the superview's frame, while margins and gaps come from the screen,
// so the button must already sit in a parent that has its final size.
void CustomSetting::setMainButton_withState_withIndex_count(ui::Button& button, int64_t state,
                                                            uint64_t index, uint64_t count) {
    const gfx::Rect screen = ui::Screen::main().bounds();
    const double s = scaledSizeOf(14);
    const gfx::Rect parent = button.superview() ? button.superview()->frame() : gfx::Rect{};
    button.titleLabel()->setFont(gfx::Font::systemFont(s));
    const double margin = 0.2 * screen.width();
    const double gap = 0.05 * screen.width();
    // A count of 0 is treated as 1 to keep the division below valid.
    const double n = static_cast<double>(std::max<uint64_t>(count, 1));
    // One gap is added because n buttons have only n - 1 gaps between them. With screen and parent
    // 400 wide and two buttons, margin is 80, gap 20 and width (400 - 160 + 20) / 2 - 20 = 110.
    // The buttons start at 80 and 210, and the second ends at 320, again 80 from the edge.
    const double width = (parent.width() - 2 * margin + gap) / n - gap;
    button.setFrame({margin + (width + gap) * static_cast<double>(index),
                     parent.height() - 3 * s - 0.05 * screen.height(), width, 3 * s});
    // Styling comes after the frame because states 1 and 2 use the height. They replace the font
    // set above with 3s / 2.5 = 1.2s, and states 3 to 5 set fixed sizes, so only the default style
    // keeps s.
    setButton_withState(button, state);
}

// Moves the subviews as one block, so their distances to each other stay the same. Excepted views
// are neither measured nor moved.
gfx::Point CustomSetting::shiftSubviewsToCenterInView_exceptedViews_inAxisX_inAxisY(
    ui::View& view, const std::vector<const ui::View*>& excepted, bool inAxisX, bool inAxisY) {
    std::vector<ui::View*> moving;
    for (const auto& subview : view.subviews()) {
        if (std::find(excepted.begin(), excepted.end(), subview.get()) == excepted.end())
            moving.push_back(subview.get());
    }
    if (moving.empty()) return {0, 0};
    // These hold the smallest gap to each edge, starting high so that the first subview's gaps
    // replace them.
    double left = 99999, right = 99999, top = 99999, bottom = 99999;
    const gfx::Rect frame = view.frame();
    for (const ui::View* subview : moving) {
        const gfx::Rect f = subview->frame();
        left = std::min(left, f.minX());
        right = std::min(right, frame.width() - f.maxX());
        top = std::min(top, f.minY());
        bottom = std::min(bottom, frame.height() - f.maxY());
    }
    // In a view 300 wide, a block from 20 to 200 has gaps of 20 and 100, so it moves by 40 and
    // both gaps become 60. A negative result moves it left or up.
    const gfx::Point shift{inAxisX ? (right - left) / 2 : 0, inAxisY ? (bottom - top) / 2 : 0};
    for (ui::View* subview : moving) subview->setCenter(subview->center() + shift);
    return shift;
}

// The two frames are compared directly, so both views must share one coordinate space, such as the
// same superview.
double CustomSetting::shiftYForView_fromView_withMargin(ui::View& view, const ui::View& other,
                                                        double margin) {
    const gfx::Rect mine = view.frame();
    const gfx::Rect theirs = other.frame();
    double shift = 0;
    // Equal tops count as above. With the other view at 100 to 150 and a margin of 10, a view
    // starting at 120 moves down 40 to 160, and one spanning 80 to 110 moves up 20 to end at 90.
    if (mine.y() > theirs.y()) {
        // Below the other view: only ever pushed down.
        shift = theirs.maxY() + margin - mine.minY();
        if (shift <= 0) return 0;
    } else {
        // Above it: only ever pushed up.
        shift = theirs.minY() - margin - mine.maxY();
        if (shift >= 0) return 0;
    }
    view.setCenter({view.center().x, view.center().y + shift});
    return shift;
}

void CustomUtil::adjustButtonImageViewUPTitleDownWithButton_withSpace(ui::Button& button,
                                                                      double space) {
    // The image frame is read next, so pending layout has to be finished first.
    if (button.superview()) button.superview()->layoutIfNeeded();
    const gfx::Size image = button.imageView()->frame().size;
    // The title normally starts to the right of the image; a negative left inset takes that width
    // back.
    double titleLeft = -image.width;
    if (getMachRawName().rfind("iPhone8,4", 0) == 0) titleLeft += space / 2;
    button.setTitleEdgeInsets({image.height + space, titleLeft, 0, 0});
    const double titleHeight = button.titleLabel()->intrinsicContentSize().height;
    const double side = (button.frame().width() - image.width) / 2;
    // The negative top inset lifts the image to make room for the title. Equal side insets centre
    // it: a 24 wide image in a 100 wide button gets 38 on each side.
    button.setImageEdgeInsets({-titleHeight, side, 0, side});
}
