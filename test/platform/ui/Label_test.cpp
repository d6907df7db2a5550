/*
 * Checks how a label measures, shrinks and draws its text. Expected sizes are worked out from the
 * fonts in use, as a line height or as the width of a word the label itself measured, so they do
 * not depend on one font's metrics. The shrinking tests read fontScaleForBounds and lay the text
 * out again at the scaled size, and the last test looks for the letters in the pixels of a
 * snapshot.
 */
#include "ui/Label.h"

#include "UITest.h"

using namespace ui;

namespace {
class LabelTest : public UITest {};

double lineOf(double size) {
    return Font::systemFont(size).lineHeight();
}
}  // namespace

TEST_F(LabelTest, SizeThatFitsForOneAndSeveralLines) {
    const std::string words = "wwww wwww wwww wwww";
    Label probe;
    probe.setText("wwww");
    // The natural width of one word is the unit for the widths offered below.
    const double word = probe.sizeThatFits({0, 0}).width;
    struct Case {
        const char* name;
        std::string text;
        int lines;
        double width;  // the width offered
        int expectLines;
    };
    // At 1.5 words a second word has no room, so each of the four takes its own line, and the
    // limit of two cuts that to 2. At 2.6 words, two of them and the space between fit but a third
    // does not, which gives 2 lines.
    const Case cases[] = {
        {"single line ignores the width", words, 1, 40, 1},
        {"unlimited lines wrap at the width", words, 0, word * 1.5, 4},
        {"two lines at most", words, 2, word * 1.5, 2},
        {"two words per line", words, 0, word * 2.6, 2},
        {"room for everything", words, 0, 1000, 1},
        {"new lines count", "a\nb", 0, 1000, 2},
    };
    for (const auto& c : cases) {
        Label label;
        label.setText(c.text);
        label.setNumberOfLines(c.lines);
        Size s = label.sizeThatFits({c.width, 0});
        // No font is set, so the height is counted in lines of the default 17-point font, with
        // just over one point of slack for rounding.
        EXPECT_NEAR(s.height, std::ceil(c.expectLines * lineOf(17)), 1.01) << c.name;
        if (c.lines != 1) {
            EXPECT_LE(s.width, c.width) << c.name;
        }
        EXPECT_EQ(s.width, std::ceil(s.width)) << c.name;  // whole points
    }
}

TEST_F(LabelTest, SizeToFitKeepsTheWidthForWrappingAndFitsTheHeight) {
    // The app's fitting: remember origin and width, fit, keep the fitted height.
    Label label(Rect{30, 39, 240, 10});
    label.setFont(Font::systemFont(16));
    label.setText(
        "A message long enough that it cannot possibly fit on one line of two hundred and forty "
        "points");
    label.setNumberOfLines(0);
    label.sizeToFit();
    EXPECT_LE(label.frame().width(), 240);
    EXPECT_GT(label.frame().height(), 2 * lineOf(16));
    EXPECT_EQ(label.frame().origin, (Point{30, 39}));

    Label empty(Rect{0, 0, 50, 50});
    empty.sizeToFit();
    EXPECT_EQ(empty.frame().size, (Size{0, 0}));
}

TEST_F(LabelTest, ShrinksToFitDownToItsMinimumScale) {
    Label label(Rect{0, 0, 100, 30});
    label.setText("A rather long single line of text");
    EXPECT_EQ(label.fontScaleForBounds(), 1);  // no shrinking unless asked
    label.setAdjustsFontSizeToFitWidth(true);
    double scale = label.fontScaleForBounds();
    EXPECT_LT(scale, 1);
    EXPECT_GT(scale, 0.2);
    label.setMinimumScaleFactor(0.8);
    // The text needs a scale below 0.8 to fit in 100 points, so the minimum comes back exactly.
    EXPECT_EQ(label.fontScaleForBounds(), 0.8);
    label.setText("Hi");
    EXPECT_EQ(label.fontScaleForBounds(), 1);
}

// A single line shrunk to its label's width is drawn whole: in no width between a third and the
// whole of its own does the line, laid out at the shrunk size, lose its end ("Aucun forf…").
TEST_F(LabelTest, AShrunkLineIsDrawnWhole) {
    for (const char* text : {"Aucun forfait", "Ngày thanh toán", "Téléchargement"}) {
        Label label;
        label.setFont(Font::systemFont(35.5));
        label.setAdjustsFontSizeToFitWidth(true);
        label.setText(text);
        const double natural = label.sizeThatFits({0, 0}).width;
        // Steps of a 97th of the natural width try about 65 widths per text, so a rounding error
        // that shows at a few odd widths is likely to be met.
        for (double width = natural / 3; width < natural; width += natural / 97) {
            SCOPED_TRACE(std::string(text) + " in " + std::to_string(width));
            label.setFrame({0, 0, width, 60});
            const double scale = label.fontScaleForBounds();
            gfx::TextLayoutOptions o;
            o.font = Font::systemFont(35.5 * scale);
            o.numberOfLines = 1;
            o.lineBreakMode = label.lineBreakMode();
            EXPECT_FALSE(gfx::measureText(text, width, o).truncated);
            // Guards the other side, since a scale that is far too small would also avoid
            // truncation: at half the natural width it must stay above 0.49.
            EXPECT_GT(scale, 0.98 * width / natural);
        }
    }
}

TEST_F(LabelTest, WrappedTextShrinksSoThatNoWordIsBroken) {
    struct Case {
        const char* text;
        bool shrinks;
    };
    // Two lines of 14-point bold in a 79-point box: a word wider than the box shrinks the text,
    // words that fit and text that may break between any two characters do not.
    const Case cases[] = {{"Front Microphone", true},
                          {"Rear Camera", false},
                          {"Hinterseitenmikrofon", true},
                          {"前置麥克風測試項目", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Label label(Rect{0, 0, 79, 40});
        label.setFont(Font::boldSystemFont(14));
        label.setNumberOfLines(3);
        label.setLineBreakMode(LineBreakMode::WordWrap);
        label.setAdjustsFontSizeToFitWidth(true);
        label.setText(c.text);
        const double scale = label.fontScaleForBounds();
        if (!c.shrinks) {
            EXPECT_EQ(scale, 1);
            continue;
        }
        EXPECT_LT(scale, 1);
        gfx::TextLayoutOptions o;
        o.font = Font::boldSystemFont(14 * scale);
        std::string longest = c.text;
        // Keeps the part after the space: "Front Microphone" gives "Microphone", while
        // "Hinterseitenmikrofon" has no space and is measured whole.
        if (const auto space = longest.find(' '); space != std::string::npos)
            longest = longest.substr(space + 1);
        EXPECT_LE(gfx::measureText(longest, 0, o).size.width, 79 + 1e-6);
    }
}

TEST_F(LabelTest, AttributedTextReplacesThePlainText) {
    Label label;
    gfx::AttributedString s("12 MB");
    gfx::TextAttributes small;
    small.font = Font::systemFont(8);
    // Start 3, length 2: the small font covers "MB" and leaves "12 " in the label's own font.
    s.addAttributes(small, 3, 2);
    label.setAttributedText(s);
    EXPECT_EQ(label.text(), "12 MB");
    EXPECT_EQ(label.displayedText(), "12 MB");
    double mixed = label.sizeThatFits({}).width;
    label.setText("12 MB");
    EXPECT_FALSE(label.attributedText().has_value());
    EXPECT_GT(label.sizeThatFits({}).width, mixed);
}

TEST_F(LabelTest, DrawsCentredVerticallyInItsColour) {
    auto label = std::make_shared<Label>(Rect{0, 0, 200, 100});
    label->setText("HHHH");
    label->setTextColor(Color::red());
    label->setTextAlignment(TextAlignment::Center);
    Image img = label->snapshot(1);
    int top = -1, bottom = -1, left = -1;
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x)
            if (img.pixel(x, y).a > 0.5) {
                // Rows are scanned from the top, so the first hit fixes top and the last one
                // leaves bottom; left needs the smallest x over all rows.
                if (top < 0) top = y;
                bottom = y;
                if (left < 0 || x < left) left = x;
            }
    // Ends the test when nothing was drawn, since left would still be -1 and the pixel read below
    // would mean nothing.
    ASSERT_GE(top, 0);
    EXPECT_NEAR((top + bottom) / 2.0, 50, 4);
    EXPECT_GT(left, 50);  // centred, not at the left edge
    Color c = img.pixel(left + 1, (top + bottom) / 2);
    EXPECT_GT(c.r, 0.9);
    EXPECT_LT(c.g, 0.2);
}
