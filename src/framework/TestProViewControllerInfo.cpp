// The professional screen's info area: lines, title-and-value pairs, separators and margins
// added one below the other into the chosen container.
#include <algorithm>

#include "core/CustomSetting.h"
#include "framework/TestProViewController.h"
#include "ui/Label.h"

namespace {

// The unit of vertical spacing: minor separators use half of it on each side, major ones the
// whole.
constexpr double kInfoMargin = 14;

}  // namespace

// A side margin of 45 with content at most 400 wide. For a width of 375, 400 does not fit in 375 -
// 90 = 285, so the inset is 45; for 768 it fits and the content is centred at (768 - 400) / 2 =
// 184.
double TestProViewController::infoObjectOriginXWithContainerWidth(double width) {
    return objectOriginXWithContainerWidth_preferredOriginX_maxWidth(width, 45, 400);
}

// The same rule with wider content: 375 gives 30, and 768 gives (768 - 500) / 2 = 134.
double TestProViewController::objectOriginXWithContainerWidth(double width) {
    return objectOriginXWithContainerWidth_preferredOriginX_maxWidth(width, 30, 500);
}

double TestProViewController::objectOriginXWithContainerWidth_deltaOriginX(double width,
                                                                           double delta) {
    return objectOriginXWithContainerWidth_preferredOriginX_maxWidth(width, 30 + delta,
                                                                     500 + 2 * delta);
}

void TestProViewController::setCurrentInfoContainer(const std::shared_ptr<ui::View>& container) {
    currentInfoContainer_ = container;
    // With a null container the lines go to the root view, so the page width is the matching one.
    // Pointer and width have to change together, or lines would be laid out for one view and added
    // to another.
    infoContainerWidth_ = container ? container->frame().width() : viewWidth_;
}

std::shared_ptr<ui::View> TestProViewController::infoContainer() {
    if (auto container = currentInfoContainer_.lock()) return container;
    return view();
}

std::shared_ptr<ui::Label> TestProViewController::labelWithWidth_title_alignment_lines_fontSize(
    double width, const std::string& title, gfx::TextAlignment alignment, int32_t lines,
    double fontSize) {
    // The font size serves as a first height. Callers read the size back from the frame after this
    // method returns.
    auto label = std::make_shared<ui::Label>(gfx::Rect(0, 0, width, fontSize));
    label->setTextColor(CustomSetting::customColor(23));
    label->setFont(gfx::Font::systemFont(fontSize));
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    label->setText(title);
    // Comes last, so that the helper receives the label with its font, wrap mode and text already
    // in place.
    CustomSetting::setLabel_withLines_alignment(*label, lines, alignment);
    return label;
}

std::shared_ptr<ui::Label> TestProViewController::titleLabelWithWidth_title_alignment_lines(
    double width, const std::string& title, gfx::TextAlignment alignment, int32_t lines) {
    return labelWithWidth_title_alignment_lines_fontSize(width, title, alignment, lines, 18);
}

std::shared_ptr<ui::Label> TestProViewController::infoLabelWithWidth_title_alignment_lines(
    double width, const std::string& title, gfx::TextAlignment alignment, int32_t lines) {
    return labelWithWidth_title_alignment_lines_fontSize(width, title, alignment, lines, 14);
}

std::shared_ptr<ui::Label> TestProViewController::addInfoAtOriginY_title_alignment_lines_fontSize(
    double* y, const std::string& title, gfx::TextAlignment alignment, int32_t lines,
    double fontSize) {
    const double x0 = infoObjectOriginXWithContainerWidth(infoContainerWidth_);
    // Equal margins on both sides: a container 375 wide gives 375 - 2 * 45 = 285 for the text.
    auto label = labelWithWidth_title_alignment_lines_fontSize(infoContainerWidth_ - 2 * x0, title,
                                                               alignment, lines, fontSize);
    // Moves the label to its place and keeps the size it came back with; the bottom edge handed to
    // the caller depends on that height.
    label->setFrame({x0, *y, label->frame().width(), label->frame().height()});
    infoContainer()->addSubview(label);
    *y = label->frame().maxY();
    return label;
}

std::shared_ptr<ui::Label> TestProViewController::addInfoAtOriginY_title_alignment_lines(
    double* y, const std::string& title, gfx::TextAlignment alignment, int32_t lines) {
    return addInfoAtOriginY_title_alignment_lines_fontSize(y, title, alignment, lines, 14);
}

std::shared_ptr<ui::Label>
TestProViewController::addInfoWithHighlightBGColor_atOriginY_title_alignment_lines_fontSize(
    const gfx::Color& color, double* y, const std::string& title, gfx::TextAlignment alignment,
    int32_t lines, double fontSize) {
    // Margin 15 and at most 460 wide, against 45 and 400 for plain lines: at 375 the band is 345
    // wide where a line is 285.
    const double x =
        objectOriginXWithContainerWidth_preferredOriginX_maxWidth(infoContainerWidth_, 15, 460);
    auto label = labelWithWidth_title_alignment_lines_fontSize(infoContainerWidth_ - 2 * x, title,
                                                               alignment, lines, fontSize);
    // Half a font size is added to the height so the colour extends beyond the text: 7 points more
    // at size 14. *y includes this extra.
    label->setFrame({x, *y, label->frame().width(), label->frame().height() + fontSize / 2});
    label->setBackgroundColor(color);
    infoContainer()->addSubview(label);
    *y = label->frame().maxY();
    return label;
}

std::vector<std::shared_ptr<ui::Label>>
TestProViewController::addInfoAtOriginY_title_description_alignment_lines(
    double* y, const std::string& title, const std::string& description,
    gfx::TextAlignment alignment, int32_t lines) {
    const double width = infoContainerWidth_;
    const double x0 = infoObjectOriginXWithContainerWidth(width);
    auto titleLabel = infoLabelWithWidth_title_alignment_lines(width - 2 * x0, title,
                                                               gfx::TextAlignment::Left, 1);
    // Measured in practically unlimited space, this is the width the title wants on one line,
    // whatever width it was created with.
    double titleWidth = titleLabel->sizeThatFits({1e6, 1e6}).width;
    // A long title is held to 80 percent of the line and shrinks its font instead, which leaves
    // room for the value. At a width of 375 the line is 285, the title gets at most 228 and the
    // value keeps 57.
    if (titleWidth > 0.8 * (width - 2 * x0)) {
        titleWidth = 0.8 * (width - 2 * x0);
        titleLabel->setAdjustsFontSizeToFitWidth(true);
        titleLabel->setMinimumScaleFactor(0.3);
    }
    titleLabel->setFrame({x0, *y, titleWidth, titleLabel->frame().height()});
    const double valueX = titleLabel->frame().maxX();
    // The value starts where the title ends and runs to the right margin. The lower bound of 1
    // keeps its width positive in a very narrow container.
    auto value = infoLabelWithWidth_title_alignment_lines(std::max(width - x0 - valueX, 1.0),
                                                          description, alignment, lines);
    value->setFrame({valueX, *y, value->frame().width(), value->frame().height()});
    infoContainer()->addSubview(titleLabel);
    infoContainer()->addSubview(value);
    *y = std::max(titleLabel->frame().maxY(), value->frame().maxY());
    return {titleLabel, value};
}

std::shared_ptr<ui::View>
TestProViewController::addInfoSeparatorAtOriginY_lineWidth_edgeMargin_color(
    double* y, double lineWidth, double edgeMargin, const gfx::Color& color) {
    // A negative edgeMargin would make the line wider than its container; callers choose the
    // margin for the width in use.
    auto line = std::make_shared<ui::View>(
        gfx::Rect(edgeMargin, *y, infoContainerWidth_ - 2 * edgeMargin, lineWidth));
    line->setBackgroundColor(color);
    infoContainer()->addSubview(line);
    *y += lineWidth;
    return line;
}

std::shared_ptr<ui::View> TestProViewController::addInfoSeparatorAtOriginY(double* y) {
    // The line reaches 10 points past the text on both sides: at 375 it starts at 35 and is 305
    // wide.
    const double x0 = infoObjectOriginXWithContainerWidth(infoContainerWidth_);
    return addInfoSeparatorAtOriginY_lineWidth_edgeMargin_color(y, 1, x0 - 10,
                                                                CustomSetting::customColor(10));
}

// Moves *y by 7 + 1 + 7 = 15 in all.
std::shared_ptr<ui::View> TestProViewController::addInfoSeparatorBetweenInfoAtOriginY(double* y) {
    *y += kInfoMargin / 2;
    auto line = addInfoSeparatorAtOriginY(y);
    *y += kInfoMargin / 2;
    return line;
}

std::shared_ptr<ui::View> TestProViewController::addInfoMajorSeparatorBetweenInfoAtOriginY(
    double* y) {
    *y += kInfoMargin;
    // Uses a fixed margin of 20 instead of the text inset, so it stays nearly full width in a wide
    // container. With its margins it moves *y by 14 + 2 + 14 = 30.
    auto line = addInfoSeparatorAtOriginY_lineWidth_edgeMargin_color(
        y, 2, 20, CustomSetting::customColor(23));
    *y += kInfoMargin;
    return line;
}

void TestProViewController::addInfoMarginAtOriginY(double* y) {
    *y += kInfoMargin;
}

void TestProViewController::addInfoMarginAtOriginY_times(double* y, double times) {
    *y += kInfoMargin * times;
}

std::vector<std::shared_ptr<ui::View>> TestProViewController::addInfoAtOriginY_title_score(
    double* y, const std::string& title, int64_t score) {
    // Kept because adding the title moves *y to the label's bottom edge, while the dots belong
    // beside the title. They leave *y as the title set it.
    const double top = *y;
    auto label = addInfoAtOriginY_title_alignment_lines(y, title, gfx::TextAlignment::Left, 1);
    std::vector<std::shared_ptr<ui::View>> views{label};
    const double right =
        infoContainerWidth_ - infoObjectOriginXWithContainerWidth(infoContainerWidth_);
    // The first score dots take palette colour 26 and the rest 25. A score of 2 colours two; 0 or
    // less colours none, and 3 or more colours all three.
    for (int64_t k = 0; k < 3; ++k) {
        // The dots are 24 apart and end at the right margin: with right at 330 they start at 270,
        // 294 and 318, and the last one ends at 330.
        auto dot = std::make_shared<ui::View>(
            gfx::Rect(right - (3 - static_cast<double>(k)) * 24 + 12, top + 1, 12, 12));
        // Half of the 12-point side, which turns the square into a circle.
        dot->layer().setCornerRadius(6);
        dot->setBackgroundColor(CustomSetting::customColor(k < score ? 26 : 25));
        infoContainer()->addSubview(dot);
        views.push_back(dot);
    }
    return views;
}
