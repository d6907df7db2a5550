/*
 * Measures and draws text through gfx and checks line counts, truncation, word breaks, alignment
 * and colour. Wrapping tests use no fixed widths: they measure a sample on one line first and
 * derive the limit for the wrapped text from it, so they follow the metrics of the font in use.
 * Drawing tests render into a Context, take its image and search the pixels for ink or for a
 * colour.
 */
#include "gfx/Text.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "gfx/Context.h"

using namespace gfx;

namespace {
class TextTest : public kvtest::EnvironmentTest {};

// Zero lines sets no limit. The 17-point default matches the size MeasuringOneAndSeveralLines
// takes its line height from; change both together or its heights no longer fit.
TextLayoutOptions opts(int lines, LineBreakMode mode = LineBreakMode::WordWrap, double size = 17) {
    TextLayoutOptions o;
    o.font = Font::systemFont(size);
    o.numberOfLines = lines;
    o.lineBreakMode = mode;
    return o;
}
}  // namespace

TEST_F(TextTest, FontNamesMapToInstalledFamilies) {
    struct Case {
        const char* name;
        bool known;
        FontWeight weight;
        bool mono;
    };
    // A known family with an unknown style, as in Helvetica-Wobbly, gives no font at all rather
    // than the regular face, the same as an unknown family.
    const Case cases[] = {
        {"Helvetica", true, FontWeight::Regular, false},
        {"Helvetica-Bold", true, FontWeight::Bold, false},
        {"Helvetica-Light", true, FontWeight::Light, false},
        {"HelveticaNeue-Thin", true, FontWeight::Thin, false},
        {"Menlo", true, FontWeight::Regular, true},
        {"Menlo-Bold", true, FontWeight::Bold, true},
        {"PingFangTC-Regular", true, FontWeight::Regular, false},
        {"PingFangTC-Semibold", true, FontWeight::Semibold, false},
        {"Arial-BoldMT", true, FontWeight::Bold, false},
        {"NoSuchFont", false, FontWeight::Regular, false},
        {"Helvetica-Wobbly", false, FontWeight::Regular, false},
    };
    for (const auto& c : cases) {
        auto f = Font::named(c.name, 12);
        ASSERT_EQ(f.has_value(), c.known) << c.name;
        if (!f) continue;
        EXPECT_EQ(f->name(), c.name);
        EXPECT_EQ(f->pointSize(), 12);
        EXPECT_EQ(f->weight(), c.weight) << c.name;
        EXPECT_EQ(f->isMonospaced(), c.mono) << c.name;
    }
}

TEST_F(TextTest, MetricsScaleWithTheSize) {
    Font small = Font::systemFont(10), big = Font::systemFont(20);
    EXPECT_GT(small.lineHeight(), 10);
    EXPECT_LT(small.lineHeight(), 14);
    EXPECT_NEAR(big.lineHeight(), 2 * small.lineHeight(), 0.05);
    EXPECT_LT(big.descender(), 0);
    EXPECT_GT(big.capHeight(), big.xHeight());
}

TEST_F(TextTest, MeasuringOneAndSeveralLines) {
    const double line = Font::systemFont(17).lineHeight();
    auto oneLine = [](const std::string& s) { return measureText(s, 0, opts(1)).size.width; };
    // Room for one word per line but never for two.
    const std::string words = "wwww wwww wwww wwww";
    // Halfway between one word and two: with widths of 50 and 105, say, the limit is 77.5, so
    // rounding in either direction leaves one word to a line.
    const double narrow = (oneLine("wwww") + oneLine("wwww wwww")) / 2;
    // Room for exactly four CJK characters per line.
    const std::string cjk = "一二三四五六七八九十";
    // The extra point absorbs rounding and is far less than a fifth character; ten characters then
    // fall into lines of 4, 4 and 2, the 3 lines expected below.
    const double fourChars = oneLine("一二三四") + 1;
    struct Case {
        const char* name;
        std::string text;
        double width;
        int lines;
        LineBreakMode mode;
        int expectShown;
        bool truncated;
    };
    // Width 0 and line count 0 each mean no limit. Clipping cuts the line without setting
    // truncated, while a line limit sets it even under WordWrap, and even when only explicit new
    // lines overflow, as in a, b, c held to one line.
    const Case cases[] = {
        {"short text on one line", "Hello", 0, 1, LineBreakMode::WordWrap, 1, false},
        {"no width limit", words, 0, 0, LineBreakMode::WordWrap, 1, false},
        {"a word per line when narrow", words, narrow, 0, LineBreakMode::WordWrap, 4, false},
        {"line limit cuts", words, narrow, 2, LineBreakMode::WordWrap, 2, true},
        {"tail truncation on two lines", words, narrow, 2, LineBreakMode::TruncateTail, 2, true},
        {"one line truncated", words, narrow, 1, LineBreakMode::TruncateTail, 1, true},
        {"one line clipped", words, narrow, 1, LineBreakMode::Clip, 1, false},
        {"limit above the need", words, narrow, 9, LineBreakMode::WordWrap, 4, false},
        {"explicit new lines", "a\nb\nc", 0, 0, LineBreakMode::WordWrap, 3, false},
        {"new lines with a limit", "a\nb\nc", 0, 1, LineBreakMode::WordWrap, 1, true},
        {"new lines truncated", "a\nb\nc", 50, 2, LineBreakMode::TruncateTail, 2, true},
        {"CJK breaks between characters", cjk, fourChars, 0, LineBreakMode::WordWrap, 3, false},
        {"char wrap", "abcdefghij", oneLine("abcd") + 0.5, 0, LineBreakMode::CharWrap, 3, false},
    };
    for (const auto& c : cases) {
        TextMetrics m = measureText(c.text, c.width, opts(c.lines, c.mode));
        EXPECT_EQ(m.lineCount, c.expectShown) << c.name;
        EXPECT_EQ(m.truncated, c.truncated) << c.name;
        EXPECT_NEAR(m.size.height, c.expectShown * line, 1.0) << c.name;
        // Width 0 gives no limit to compare with, and a clipped line is not required to report a
        // width inside it.
        if (c.width > 0 && c.mode != LineBreakMode::Clip) {
            EXPECT_LE(m.size.width, c.width + 0.01) << c.name;
        }
        EXPECT_GT(m.size.width, 0) << c.name;
    }
}

TEST_F(TextTest, WidthGrowsWithTextAndFont) {
    auto width = [](const std::string& s, const Font& f) {
        TextLayoutOptions o;
        o.font = f;
        return measureText(s, 0, o).size.width;
    };
    EXPECT_NEAR(width("abcabc", Font::systemFont(17)), 2 * width("abc", Font::systemFont(17)), 0.5);
    EXPECT_GT(width("Hello", Font::boldSystemFont(17)), width("Hello", Font::systemFont(17)));
    EXPECT_NEAR(width("Hello", Font::systemFont(34)), 2 * width("Hello", Font::systemFont(17)),
                0.5);
    // CJK glyphs come from the CJK face: about one em each, not empty boxes of another width.
    EXPECT_NEAR(width("中文", Font::systemFont(20)), 40, 4);
    EXPECT_EQ(measureText("", 0, TextLayoutOptions{}).size.width, 0);
}

TEST_F(TextTest, AttributedRangesChangeTheMeasureAndTheColour) {
    AttributedString s("ab 12 MB");
    TextLayoutOptions o;
    o.font = Font::systemFont(12);
    double plain = measureText(s, 0, o).size.width;
    TextAttributes big;
    big.font = Font::systemFont(24);
    big.foregroundColor = Color::red();
    // Offsets count from 0: a, b and the space take 0 to 2, so start 3 and length 2 cover the
    // digits 12, and MB begins at 6. The plain width had to be measured before this, because the
    // call changes the string in place.
    s.addAttributes(big, 3, 2);
    EXPECT_GT(measureText(s, 0, o).size.width, plain + 5);
    EXPECT_EQ(s.attributesAt(3).foregroundColor, Color::red());
    EXPECT_FALSE(s.attributesAt(0).foregroundColor.has_value());
    EXPECT_EQ(s.find("MB"), 6u);

    Context ctx({100, 30}, 2);
    drawText(ctx, s, {0, 0, 100, 30}, o);
    Image img = ctx.makeImage();
    bool sawRed = false, sawBlack = false;
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x) {
            Color c = img.pixel(x, y);
            // The limits near 0 and 1 pass over antialiased edge pixels. Red has to come from the
            // range, and black from the letters outside it, which carry no colour of their own.
            if (c.a > 0.9 && c.r > 0.9 && c.g < 0.1) sawRed = true;
            if (c.a > 0.9 && c.r < 0.1 && c.g < 0.1 && c.b < 0.1) sawBlack = true;
        }
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawBlack);
}

TEST_F(TextTest, DrawingHonoursAlignment) {
    auto inkLeft = [](TextAlignment a) {
        Context ctx({200, 30});
        TextLayoutOptions o;
        o.alignment = a;
        drawText(ctx, "Hi", {0, 0, 200, 30}, o);
        Image img = ctx.makeImage();
        // Columns are the outer loop, so the first hit is the leftmost ink; swapped loops would
        // find the topmost instead. A blank image gives -1, which the check on left catches.
        for (int x = 0; x < img.pixelWidth(); ++x)
            for (int y = 0; y < img.pixelHeight(); ++y)
                if (img.pixel(x, y).a > 0.5) return x;
        return -1;
    };
    int left = inkLeft(TextAlignment::Left), center = inkLeft(TextAlignment::Center),
        right = inkLeft(TextAlignment::Right);
    EXPECT_GE(left, 0);
    EXPECT_LT(left, 5);
    // With left at 2 this is 100 - 98 / 10 = 90.2, give or take 20, so the text has to start near
    // the middle of the 200 points.
    EXPECT_NEAR(center, 100 - (100 - left) / 10.0, 20);
    EXPECT_GT(right, 170);
}

TEST_F(TextTest, InvalidUtf8IsDrawnNotRejected) {
    std::string bad = "ok\xff\xfe!";
    TextMetrics m = measureText(bad, 0, TextLayoutOptions{});
    EXPECT_EQ(m.lineCount, 1);
    EXPECT_GT(m.size.width, 0);
}

// A word wider than the line is split where the language allows no break; the metrics say so,
// so that a caller can shrink the text instead.
TEST_F(TextTest, ALineThatBeginsInsideAWordIsReported) {
    auto oneLine = [](const std::string& s) { return measureText(s, 0, opts(1)).size.width; };
    const std::string word = "Grundfunktionen";
    struct Case {
        const char* name;
        std::string text;
        double width;
        int lines;
        bool brokeWord;
    };
    // brokeWord is about a line that starts inside a word. A break between CJK characters is a
    // normal one and does not count, and a text held to one line has no second line to start
    // anywhere, so it stays false even though the word is cut.
    const Case cases[] = {
        {"words wrapped between them", "wwww wwww wwww", oneLine("wwww") + 2, 0, false},
        {"a word wider than the line", word, oneLine("Grundfunkt"), 0, true},
        {"the same word given room", word, oneLine(word) + 1, 0, false},
        {"a word split after a space", "Die " + word, oneLine("Die Grundf"), 0, true},
        {"CJK breaks between characters", "一二三四五六七八九十", oneLine("一二三四") + 1, 0,
         false},
        {"one line truncated", word, oneLine("Grundfunkt"), 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(measureText(c.text, c.width, opts(c.lines)).brokeWord, c.brokeWord) << c.name;
}

// Korean wraps between its words, as its spaces set them, never between two syllables of a word
// that fits a line; a word wider than the line still breaks. Japanese and Chinese break between
// any two characters.
TEST_F(TextTest, KoreanWrapsBetweenItsWords) {
    auto oneLine = [](const std::string& s) { return measureText(s, 0, opts(1)).size.width; };
    struct Case {
        const char* name;
        std::string text;
        double width;
        int lines;
        std::string widestLine;  // the first line, which ends where the text may break
    };
    // The Korean heading and sentence get room for their expected first line plus the start of the
    // next word, so a break between syllables would make that line wider than widestLine. In the
    // other cases the line is simply full: 5 of 6 Japanese characters, 4 of 10 Chinese.
    const Case cases[] = {
        {"a Korean heading", "페이지에 접속할 수 없습니다", oneLine("페이지에 접속할 수 없") + 1, 2,
         "페이지에 접속할 수"},
        {"a Korean sentence", "서비스가 혼잡합니다. 잠시 후 다시 시도하세요.",
         oneLine("서비스가 혼잡합니다. 잠시 후 다시 시") + 1, 2,
         "서비스가 혼잡합니다. 잠시 후 다시"},
        {"a Korean word wider than the line", "없습니다", oneLine("없습") + 1, 2, "없습"},
        {"Japanese", "モバイル通信", oneLine("モバイル通") + 1, 2, "モバイル通"},
        {"Chinese", "一二三四五六七八九十", oneLine("一二三四") + 1, 3, "一二三四"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextMetrics m = measureText(c.text, c.width, opts(0));
        EXPECT_EQ(m.lineCount, c.lines);
        EXPECT_LE(m.size.width, c.width);
        // The measured width is that of the widest line, so matching it against the expected first
        // line pins where the break fell; the space at the break adds nothing to it.
        EXPECT_NEAR(m.size.width, oneLine(c.widestLine), 0.5);
    }
}

TEST_F(TextTest, AVeryLongWordWrapsAndKeepsItsAttributes) {
    // A word the engine must split is given break opportunities; its look does not change, and
    // ranges after the breaks still cover their own characters.
    AttributedString s(std::string(400, 'm') + "RR");
    TextAttributes red;
    red.foregroundColor = Color::red();
    s.addAttributes(red, 400, 2);
    const TextLayoutOptions o = opts(0, LineBreakMode::WordWrap, 12);
    const TextMetrics m = measureText(s, 120, o);
    EXPECT_GT(m.totalLineCount, 10);
    EXPECT_LE(m.size.width, 120);

    // Sized from the measured height, so the last line, the one with the red letters, lies inside
    // the image.
    Context ctx({120, m.size.height}, 1);
    drawText(ctx, s, {0, 0, 120, m.size.height}, o);
    const Image img = ctx.makeImage();
    int redRows = 0;
    for (int y = 0; y < img.pixelHeight(); ++y) {
        bool red = false;
        for (int x = 0; x < img.pixelWidth() && !red; ++x) {
            const Color c = img.pixel(x, y);
            red = c.a > 0.9 && c.r > 0.9 && c.g < 0.1;
        }
        redRows += red ? 1 : 0;
    }
    // Only the last line has the red letters.
    EXPECT_GT(redRows, 0);
    // Capitals at 12 points fill about nine rows, so 20 leaves room for one line but not for red
    // spread over several.
    EXPECT_LT(redRows, 20);
}
